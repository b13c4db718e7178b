#pragma once
// The door's screen helpers that every feature prints and asks with.
#include <string>

// The door's line buffer: a feature puts a line here and prints it with
// PrintLine.
extern std::string LineText;
// One-shot: the next PrintLine leaves the cursor after the text.
extern bool StayOnLine;

// LineText in `colour` (1-15) on black at the cursor, with colour markup,
// ending the line unless StayOnLine was set (which it clears).
void PrintLine(int colour);

// Three 80-column rows of half and full blocks, only on an ANSI terminal.
void PrintBar();

// A 180-second answer of at most n characters, echoed yellow on blue, into
// InputText ("-1" after the time-out).
void AskAnswer(int n);

// Back to the start state, for tests.
void ResetScreenHelpers();
