#pragma once
// Answers are upper-cased before they are compared, as DOS does it: only the
// letters a to z change.
#include <string>
#include <string_view>

std::string UpperCaseAnswer(std::string_view text);
