#pragma once
// What a caller types in letters the door cannot keep: records travel to
// systems that read plain text, and answers are compared in capitals, so a
// letter with a plain base letter becomes that letter in the case it was
// typed (e to e, N with tilde to N, sharp s to ss, AE ligature to AE) and
// everything else is dropped.
#include <cstdint>
#include <string_view>

// The plain letters `code` folds to, "" when it has none. ASCII gives "".
std::string_view FoldedLetter(char32_t code);
