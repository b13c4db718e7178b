/*
 * Names, creates, cleans and removes the exchanger's work folder. PrepareWorkFolder makes it or
 * refuses what stands in its place, and WorkFile builds the paths inside it. RemoveRunScratch
 * lists three folders and deletes the names that a test for each folder accepts. The tests go by
 * name alone, so a new kind of work file must not match them unless it may be lost between runs.
 */
#include "exchanger/work_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/durable_file.h"
#include "platform/error.h"

namespace {

// The list is complete before the caller deletes anything, so the folder does not change under
// readdir. A folder that cannot be opened gives an empty list.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

// libzip writes an archive as NAME.XXXXXX beside it and renames it at the end.
bool IsZipTemporary(std::string_view name, std::string_view archive) {
  // The 7 is the dot and six characters: "FWD.ZIP" is 7 long, so its temporary is 14.
  if (!name.starts_with(archive) || name.size() != archive.size() + 7 || name[archive.size()] != '.') return false;
  for (char c : name.substr(archive.size() + 1))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// Eight letters or digits and a four-character ending, as in "AB12CD34.UFO"; a mixed-case ".Ufo"
// does not match.
bool IsArchiveName(std::string_view name) {
  if (name.size() != 12) return false;
  for (std::size_t i = 0; i < 8; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return name.substr(8, 4) == ".UFO" || name.substr(8, 4) == ".ufo";
}

// What killed runs leave in the door's directory: an archive temporary of
// libzip (NAME.UFO.XXXXXX) or a copy being made for a further node; the
// temporaries of the seen-batch record and the archive counter, which are
// replaced whole (NAME.new-XXXXXX).
bool IsDoorScratch(std::string_view name) {
  // 12 for the archive's name and 7 for libzip's ending make 19.
  if (name.size() == 19 && IsArchiveName(name.substr(0, 12)) &&
      IsZipTemporary(name, name.substr(0, 12)))
    return true;
  // ".new-copy" is 9 long, hence 21.
  if (name.size() == 21 && IsArchiveName(name.substr(0, 12)) && name.substr(12) == ".new-copy")
    return true;
  // The 11 is ".new-" and six more characters, so the kept files themselves never match.
  for (std::string_view kept : {"ZARKPOST.IDS", "ZARKPOST.CNT"})
    if (name.size() == kept.size() + 11 && name.starts_with(kept) &&
        name.substr(kept.size(), 5) == ".new-")
      return true;
  return false;
}

int RemoveMatching(const std::string& dir, bool (*scratch)(std::string_view)) {
  int removed = 0;
  // A file that cannot be deleted is passed over and not counted; the cleanup goes on.
  for (const std::string& name : Names(dir))
    if (scratch(name) && ::unlink((dir + "/" + name).c_str()) == 0) ++removed;
  if (removed > 0) SyncFolder(dir);
  return removed;
}

// The step records OUTBOUND.JOB and INBOUND.JOB match nothing here, so unfinished work outlives
// the cleanup.
bool IsWorkScratch(std::string_view name) {
  return name.starts_with(".unzip-") || name.find(".new-") != std::string_view::npos ||
         name.starts_with("OUT.ZIP") || name.starts_with("FWD.ZIP");
}

// A staged message (".stage") is no scratch: its step record relies on it.
bool IsNetmailScratch(std::string_view name) {
  return name.starts_with(".zarkpost-") && !name.ends_with(".stage");
}

}  // namespace

std::string WorkFile(const std::string& name) { return std::string(kTossWorkDir) + "/" + name; }

void PrepareWorkFolder() {
  if (::mkdir(kTossWorkDir, 0700) != 0 && errno != EEXIST) RaiseErrno(errno, 0, kTossWorkDir);
  struct stat st;
  // An existing folder passes mkdir as EEXIST, so what is really there is checked here; lstat sees
  // a link as a link.
  if (::lstat(kTossWorkDir, &st) != 0) RaiseErrno(errno, 0, kTossWorkDir);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    RaiseError(err::kBadFileName, 0,
               std::string(kTossWorkDir) + " is not a folder of this user (a link?); nothing was done: remove it");
}

bool WorkFileExists(const std::string& name) {
  struct stat st;
  const std::string path = WorkFile(name);
  if (::lstat(path.c_str(), &st) != 0) {
    // Only ENOENT means missing. Any other error is raised, or a caller could take a file it
    // cannot see for one not yet written.
    if (errno == ENOENT) return false;
    RaiseErrno(errno, 0, path);
  }
  if (!S_ISREG(st.st_mode))
    RaiseError(err::kBadFileName, 0, path + " is not a plain file (a link?); nothing was done: remove it");
  return true;
}

int RemoveRunScratch(const std::string& netmailDir) {
  int removed = 0;
  struct stat st;
  // A link in the folder's place is skipped, so nothing is deleted through it.
  if (::lstat(kTossWorkDir, &st) == 0 && S_ISDIR(st.st_mode)) removed += RemoveMatching(kTossWorkDir, IsWorkScratch);
  removed += RemoveMatching(".", IsDoorScratch);
  removed += RemoveMatching(netmailDir, IsNetmailScratch);
  return removed;
}

void RemoveWorkFolderIfEmpty() {
  // rmdir refuses a folder that still holds anything, which is what keeps unfinished work.
  if (::rmdir(kTossWorkDir) == 0) SyncFolder(".");
}
