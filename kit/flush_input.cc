/*
 * Each mode skips the other side; without a port, only keys.
 */
#include "kit/input.h"
#include "kit/local_keys.h"
#include "kit/remote.h"

void FlushInput(int mode) {
  if (mode != 2 && Port()) Port()->EmptyReceiveBuffer();
  if (mode != 1) FlushLocalKeys();
}
