/*
 * Discards waiting input by source; without a port, mode 1 does nothing.
 */
#include "kit/input/flush_input.h"

#include "kit/line/remote.h"
#include "kit/screen/local_keys.h"

void FlushInput(int mode) {
  if (mode != 2 && Port()) Port()->EmptyReceiveBuffer();
  if (mode != 1) FlushLocalKeys();
}
