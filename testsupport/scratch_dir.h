#pragma once
// A private directory that removes itself with everything in it. Tests build
// their door directories in one; nothing in the programs depends on it.
#include <string>

class ScratchDir {
 public:
  // Creates a fresh directory under $TMPDIR (or /tmp).
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

// Whole file as bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// Replaces the file with `bytes`; throws std::runtime_error on failure.
void WriteWholeFile(const std::string& path, const std::string& bytes);
