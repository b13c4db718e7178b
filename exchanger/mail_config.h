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
// the text holds fewer.
std::vector<std::string> ReadInputFields(const std::string& text, std::size_t count);

ExchangerConfig ParseMailConfig(const std::string& text);

// Raises "Path not found" for an empty directory value: joined to a file
// name it would point into the root directory.
void CheckDirectories(const ExchangerConfig& config);

// Opens MAIL.CFG (any case) in the current directory: "File not found" when
// it is missing.
std::string OpenMailConfig();
