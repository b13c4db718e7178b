#include "dropfiles/drop_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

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

std::vector<std::string> Parts(const std::string& dir) {
  std::vector<std::string> parts;
  size_t pos = dir[0] == '/' ? 1 : 0;
  while (pos <= dir.size()) {
    size_t next = dir.find('/', pos);
    if (next == std::string::npos) next = dir.size();
    std::string part = dir.substr(pos, next - pos);
    pos = next + 1;
    if (!part.empty() && part != ".") parts.push_back(part);
  }
  return parts;
}

std::string Join(const std::string& dir, const std::string& part) {
  return dir == "/" ? "/" + part : dir + "/" + part;
}

// The directories below `dir` that `part` may name: as written first, then
// every other spelling of it, case-blind.
std::vector<std::string> Candidates(const std::string& dir, const std::string& part) {
  std::vector<std::string> found;
  if (part == ".." || IsDirectory(Join(dir, part))) found.push_back(Join(dir, part));
  if (part == "..") return found;
  std::vector<std::string> others;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string entry = e->d_name;
      if (entry != part && SameDosName(entry, part) && IsDirectory(Join(dir, entry))) others.push_back(entry);
    }
    closedir(d);
  }
  std::sort(others.begin(), others.end());
  for (const std::string& entry : others) found.push_back(Join(dir, entry));
  return found;
}

// The directory the parts from `i` on lead to below `current`; with a
// `name`, only one that holds that file. Where a part has several spellings
// on disk (a configured path is upper-cased, so node1 and NODE1 both match),
// the one the rest of the path goes on in is meant. "" when none.
std::string FindDirectory(const std::string& current, const std::vector<std::string>& parts, size_t i,
                          const std::string& name) {
  if (i == parts.size()) {
    if (name.empty()) return current;
    const std::string file = FindDosName(name, current);
    return !file.empty() && !IsDirectory(file) ? current : "";
  }
  for (const std::string& candidate : Candidates(current, parts[i])) {
    std::string found = FindDirectory(candidate, parts, i + 1, name);
    if (!found.empty()) return found;
  }
  return "";
}

std::string RootOf(const std::string& dir) { return dir[0] == '/' ? "/" : "."; }

}  // namespace

std::string FindDropFile(std::string_view configured) {
  SplitPath p = Split(configured);
  if (p.name.empty()) return "";
  const std::string dir = FindDirectory(RootOf(p.dir), Parts(p.dir), 0, p.name);
  return dir.empty() ? "" : FindDosName(p.name, dir);
}

std::string DropFileForWriting(std::string_view configured) {
  SplitPath p = Split(configured);
  const std::vector<std::string> parts = Parts(p.dir);
  // The folder that holds the file, else any the path names, else the path
  // as written (the write then fails as not found).
  std::string dir = FindDirectory(RootOf(p.dir), parts, 0, p.name);
  if (dir.empty()) dir = FindDirectory(RootOf(p.dir), parts, 0, "");
  if (dir.empty()) dir = p.dir;
  return ResolveDosName(p.name, dir);
}

std::string ReplaceTail(std::string_view path, size_t count, std::string_view tail) {
  if (count > path.size()) count = path.size();
  return std::string(path.substr(0, path.size() - count)) + std::string(tail);
}
