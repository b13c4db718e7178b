/*
 * Packs colours into an attribute and back: foreground 30 on background 1 gives 16 + 128 + 14 =
 * 158, which splits into 30 and 1 again.
 */
#include "kit/screen/attribute.h"


int MakeAttribute(int fg, int bg) { return (bg * 16 + (fg & 16) * 8 + (fg & 15)) & 0xFF; }

ColourPair SplitAttribute(int attribute) {
  ColourPair pair;
  pair.fg = (attribute & 15) + ((attribute & 0x80) ? 16 : 0);
  pair.bg = (attribute >> 4) & 7;
  return pair;
}
