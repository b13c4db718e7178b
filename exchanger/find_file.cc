/*
 * Lists a folder once and hands out the matching names one call at a time. A pattern reads the
 * whole directory and leaves the sorted names in the caller's FileSearch; an empty pattern only
 * steps through that list. Files that arrive meanwhile are therefore not seen, and a listed file
 * may be gone by its turn.
 */
#include "exchanger/find_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "platform/ascii_case.h"

namespace {

bool Match(const char* mask, const char* name) {
  for (; *mask != '\0'; ++mask, ++name) {
    if (*mask == '*') {
      // The star tries every tail of the name, the empty one included: for A*B on AxxB, the rest B
      // is tried on xxB, xB and then B, which matches.
      for (const char* rest = name;; ++rest) {
        if (Match(mask + 1, rest)) return true;
        if (*rest == '\0') return false;
      }
    }
    if (*name == '\0') return false;
    if (*mask != '?' && UpperAsciiChar(*mask) != UpperAsciiChar(*name)) return false;
  }
  return *name == '\0';
}

struct Found {
  struct timespec mtime;
  std::string name;
};

}  // namespace

bool MaskMatches(const std::string& mask, const std::string& name) { return Match(mask.c_str(), name.c_str()); }

std::string FindFile(FileSearch& search, const std::string& pattern) {
  if (!pattern.empty()) {
    search = FileSearch{};
    const auto slash = pattern.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : pattern.substr(0, slash));
    const std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    std::vector<Found> found;
    if (DIR* d = opendir(dir.c_str())) {
      while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.' || !MaskMatches(mask, name)) continue;
        struct stat st;
        // stat follows symlinks, so a link to a regular file is listed.
        if (stat((dir + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        found.push_back({st.st_mtim, name});
      }
      closedir(d);
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
      return std::tie(a.mtime.tv_sec, a.mtime.tv_nsec, a.name) < std::tie(b.mtime.tv_sec, b.mtime.tv_nsec, b.name);
    });
    for (auto& f : found) search.names.push_back(std::move(f.name));
  }
  // `next` stays at the end, so asking again keeps giving an empty result.
  if (search.next >= search.names.size()) return "";
  return search.names[search.next++];
}
