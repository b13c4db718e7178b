#pragma once
// MAIL.CFG: eight values read as input fields (leading blanks skipped, a
// comma ends a value as a line end does, double quotes enclose one).
#include <string>
#include <vector>

struct ExchangerConfig {
  std::string firstValue;  // read, not used
  std::string ownZone;
  std::string ownNet;
  std::string ownNode;
  std::string ownPoint;
  std::string doorDir;
  std::string netmailDir;
  std::string inboundDir;
};

// The first `count` input fields of `text`; "Input past end of file" when
// the text holds fewer. `lines`, when given, receives the line (from 1) on
// which each field begins, so that a check can name it.
std::vector<std::string> ReadInputFields(const std::string& text, std::size_t count,
                                         std::vector<int>* lines = nullptr);

ExchangerConfig ParseMailConfig(const std::string& text, std::vector<int>* lines = nullptr);

// Opens MAIL.CFG (any case) in the current directory: "File not found" when
// it is missing.
std::string OpenMailConfig();
