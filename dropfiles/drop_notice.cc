/*
 * Shows one notice on the local screen, restores the text attribute, and presents the result
 * before blocking the caller for four seconds.
 */
#include "dropfiles/drop_notice.h"

#include "kit/screen/local_screen.h"
#include "platform/clock.h"

void ShowDropFileNotice(std::string_view text) {
  LocalScreen& screen = Screen();
  screen.ClearAll(0x07);
  screen.Write("\a");
  screen.SetCursor(19, 20);
  uint8_t before = screen.TextAttribute();
  screen.SetTextAttribute(0x0C);  // light red on black
  screen.Write(text);
  screen.SetTextAttribute(before);
  screen.Present();
  SleepMilliseconds(4000);
}
