#pragma once
// Runs a program with its standard input taken from a text and its standard
// output and error caught, in a chosen directory.
#include <string>
#include <vector>

struct PipedResult {
  std::string out;
  std::string err;
  int exit_code = -1;  // -1 when it did not exit normally
};

PipedResult RunPiped(const std::vector<std::string>& argv, const std::string& directory,
                     const std::string& input);
