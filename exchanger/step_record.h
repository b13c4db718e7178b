#pragma once
// How far a piece of the exchanger's work got: a few named values in a small
// file of the work folder, replaced in one step and put on disk each time,
// so that a run killed anywhere leaves either the old record or the new one.
#include <map>
#include <string>

class StepRecord {
 public:
  explicit StepRecord(std::string path) : path_(std::move(path)) {}

  // Reads the file; false (and no values) when there is none.
  bool Load();
  // Replaces the file with the values now held.
  void Save() const;
  // Deletes the file: the work it described is done.
  void Remove();

  bool Empty() const { return values_.empty(); }
  std::string Get(const std::string& key) const;
  long long Number(const std::string& key) const;  // 0 when unset
  void Set(const std::string& key, const std::string& value) { values_[key] = value; }
  void Set(const std::string& key, long long value) { values_[key] = std::to_string(value); }
  void Erase(const std::string& key) { values_.erase(key); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::map<std::string, std::string> values_;
};
