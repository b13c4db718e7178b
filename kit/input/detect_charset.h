#pragma once
// Whether the caller's terminal is UTF-8. The sysop's CP437 or UTF8 word
// decides; otherwise, once the ANSI probe found a terminal that answers, the
// cursor position is asked for before and after one three-byte UTF-8
// character: a UTF-8 terminal moved one column (two for a wide glyph), one
// that shows each byte as a PC character moved three. No answer, or anything
// else, keeps CP437. The probe's character is wiped again.
#include <string>

// Call.CallerUtf8 from the sysop's word (start-up).
void ApplyCharsetChoice();

// The probe; only when no word decided and a caller's line is open. It goes
// on as soon as both answers are in.
void DetectCallerCharset();

// The first prompt after the probe drops one position report that arrives
// late (ESC [ digits ; digits R): true when `c`, a byte from the caller's
// line, is part of it.
bool SwallowLateReport(int c);

// The cursor column in a position report ESC [ row ; column R, or 0.
int ReportedColumn(const std::string& report);
