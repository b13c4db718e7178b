#include "dropfiles/drop_path.h"

#include <sys/stat.h>

#include "platform/dos_name.h"

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct SplitPath {
  std::string dir;  // "." when the path has no directory part
  std::string name;
};

SplitPath Split(std::string_view configured) {
  std::string path(configured);
  for (char& c : path)
    if (c == '\\') c = '/';
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  return {dir, path.substr(slash + 1)};
}

// The directory as it exists: taken as written when it exists, otherwise
// each part matched case-blind (a configured path may have been upper-cased).
std::string ExistingDirectory(const std::string& dir) {
  if (IsDirectory(dir)) return dir;
  std::string current = dir[0] == '/' ? "/" : ".";
  size_t pos = dir[0] == '/' ? 1 : 0;
  while (pos <= dir.size()) {
    size_t next = dir.find('/', pos);
    if (next == std::string::npos) next = dir.size();
    std::string part = dir.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty() || part == ".") continue;
    std::string exact = current == "/" ? "/" + part : current + "/" + part;
    if (part == ".." || IsDirectory(exact)) {
      current = exact;
      continue;
    }
    std::string found = FindDosName(part, current);
    if (found.empty() || !IsDirectory(found)) return dir;  // fails later as not found
    current = found;
  }
  return current;
}

}  // namespace

std::string FindDropFile(std::string_view configured) {
  SplitPath p = Split(configured);
  if (p.name.empty()) return "";
  std::string found = FindDosName(p.name, ExistingDirectory(p.dir));
  if (found.empty() || IsDirectory(found)) return "";
  return found;
}

std::string DropFileForWriting(std::string_view configured) {
  SplitPath p = Split(configured);
  return ResolveDosName(p.name, ExistingDirectory(p.dir));
}

std::string ReplaceTail(std::string_view path, size_t count, std::string_view tail) {
  if (count > path.size()) count = path.size();
  return std::string(path.substr(0, path.size() - count)) + std::string(tail);
}
