#pragma once
// A program started with standard input, output or error closed would hand
// those numbers to the next files it opens, and then read, write or take
// them for the caller's line. Each closed one is filled with /dev/null the
// wrong way round (input write-only, output read-only), so nothing lands
// there and the inherited line still counts as not usable.
void GuardStandardDescriptors();
