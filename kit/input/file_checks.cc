// FileExists, FileMissing and DeleteFile over case-blind DOS names.
#include "kit/input/file_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "kit/state/door_config.h"
#include "platform/dos_name.h"

namespace {

constexpr size_t kLongestName = 79;

std::string DosName(std::string name) {
  // The cut comes before the NULs are stripped, so a longer name is looked up by its first 79
  // bytes.
  if (name.size() > kLongestName) name.resize(kLongestName);
  while (!name.empty() && name.back() == '\0') name.pop_back();
  return name;
}

}  // namespace

int FileExists(const std::string& name) {
  std::string n = Trimmed(DosName(name));
  if (n.empty()) return 0;
  std::string path = FindDosName(n);
  if (path.empty()) return 0;
  struct stat st;
  // A directory counts as no file here, though FileMissing reports it as present.
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  // Opening the file tests read permission, which stat does not.
  std::ifstream in(path, std::ios::binary);
  return in ? -1 : 0;
}

int FileMissing(const std::string& name) {
  std::string n = DosName(name);
  if (n.empty()) return -1;
  std::string path = FindDosName(n);
  struct stat st;
  // An unreadable file is thus not missing here, yet FileExists gives 0 for it.
  return !path.empty() && stat(path.c_str(), &st) == 0 ? 0 : -1;
}

int DeleteFile(const std::string& name) {
  std::string n = DosName(name);
  if (n.empty()) return 2;
  std::string path = FindDosName(n);
  if (path.empty()) return 2;
  if (unlink(path.c_str()) == 0) return 0;
  switch (errno) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    // Other failures, such as EACCES, all become 5.
    default: return 5;
  }
}
