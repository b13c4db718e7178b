#include "platform/dos_name.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "platform/ascii_case.h"

std::string UpperDosName(std::string_view s) { return UpperAscii(s); }

bool SameDosName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAsciiChar(a[i]) != UpperAsciiChar(b[i])) return false;
  return true;
}

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& dir, std::string_view part) {
  if (dir.empty()) return std::string(part);
  if (dir.back() == '/') return dir + std::string(part);
  return dir + "/" + std::string(part);
}

// The entry of `dir` that matches `part` case-blind. The choice depends only on
// what the directory holds, never on the spelling asked for, so that every
// spelling meets in the same file even when an outside tool has left two: the
// upper-case DOS spelling first, else the byte-wise smallest match.
std::optional<std::string> MatchEntry(const std::string& dir, std::string_view part) {
  const std::string upper = UpperDosName(part);
  if (Exists(Join(dir, upper))) return upper;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* e = readdir(d)) {
    std::string_view entry(e->d_name);
    if (SameDosName(entry, part) && (!best || entry < *best)) best = std::string(entry);
  }
  closedir(d);
  return best;
}

std::vector<std::string_view> SplitParts(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      if (i > start) parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Resolves `name` below `dir`; a missing part is spelt in upper case when
// `create_missing`, else the whole lookup fails.
std::optional<std::string> Resolve(std::string_view name, const std::string& dir, bool create_missing) {
  const bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
  std::string path = absolute ? "/" : (dir == "." ? "" : dir);
  const auto parts = SplitParts(name);
  bool missing = false;  // once a directory is missing, nothing below it exists
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    const bool last = i + 1 == parts.size();
    std::string chosen;
    if (part == "." || part == "..") {
      chosen = std::string(part);
    } else if (!missing && !last && Exists(Join(path, part))) {
      // A directory spelt exactly as the sysop wrote it is the one meant.
      chosen = std::string(part);
    } else if (auto match = missing ? std::nullopt : MatchEntry(path, part)) {
      chosen = *match;
    } else {
      if (!create_missing) return std::nullopt;
      missing = true;
      chosen = UpperDosName(part);
    }
    path = Join(path, chosen);
  }
  if (path.empty()) return dir.empty() ? std::string(".") : dir;
  return path;
}

}  // namespace

std::string ResolveDosName(std::string_view name, const std::string& dir) {
  return *Resolve(name, dir, true);
}

std::string FindDosName(std::string_view name, const std::string& dir) {
  return Resolve(name, dir, false).value_or(std::string());
}
