#pragma once
// Menu letter G: the three reference screens on UFO classification schemes,
// in the ANSI or the plain version as the caller's terminal suits.
void InformationFiles();
