/*
 * Keeps a map of named values in step with one small file of key=value lines. Load fills the map
 * from the file; after that changes stay in memory until Save writes them all.
 */
#include "exchanger/step_record.h"

#include <cstdlib>

#include "platform/durable_file.h"
#include "platform/error.h"

bool StepRecord::Load() {
  values_.clear();
  const std::string text = ReadPlainFile(path_);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c"; an empty line has none
    // and is refused.
    const auto eq = line.find('=');
    if (eq == std::string::npos) RaiseError(err::kBadFileName, 0, path_ + ": not a step record; move it away");
    values_[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return !values_.empty();
}

void StepRecord::Save() const {
  std::string text;
  for (const auto& [key, value] : values_) text += key + "=" + value + "\n";
  WriteFileAtomically(path_, text);
}

void StepRecord::Remove() {
  RemoveDurably(path_);
  values_.clear();
}

std::string StepRecord::Get(const std::string& key) const {
  const auto it = values_.find(key);
  return it == values_.end() ? "" : it->second;
}

long long StepRecord::Number(const std::string& key) const {
  const std::string text = Get(key);
  // Text that does not start with a number also gives 0.
  return text.empty() ? 0 : std::strtoll(text.c_str(), nullptr, 10);
}
