/*
 * Runs the packing program as a child process and then counts, by shape, where sightings ended up.
 * StartZarkpost forks and execs, and its pid goes to WaitZarkpost to be reaped. TakeCensus reads
 * the files of a door directory and its netmail, so its counts are steady only while nothing is
 * writing there.
 */
#include "support/zarkpost_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "testsupport/scratch_dir.h"
#include "platform/zip_archive.h"
#include "support/exchanger_network.h"

namespace fs = std::filesystem;

pid_t StartZarkpost(const ZarkpostStart& how) {
  const std::string program = how.program.empty() ? ZARKPOST_PATH : how.program;
  const pid_t pid = fork();
  // The parent leaves here, also with -1 when fork failed; everything below runs in the child.
  if (pid != 0) return pid;
  if (chdir(how.dir.c_str()) != 0) _exit(127);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
  // putenv keeps the pointer, which stays good because the child's copy of `how` lives until exec.
  for (const auto& e : how.environment) putenv(const_cast<char*>(e.c_str()));
  // An ignored signal and a resource limit both survive exec, so they hold in the started program.
  if (how.fileSizeLimit > 0) {
    // Writes past the limit fail as on a full disk instead of killing.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{static_cast<rlim_t>(how.fileSizeLimit), static_cast<rlim_t>(how.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

int WaitZarkpost(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Census TakeCensus(const std::string& dir, const std::string& netmailDir) {
  Census c;
  for (const auto& s : ShapesOf(dir + "/UFO.DAT")) ++c.database[s];
  // One archive packed goes out under a name per node, all links of one
  // file: the archive counts once, under its lowest name.
  std::map<std::pair<dev_t, ino_t>, std::set<std::string>> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    struct stat st;
    if (e.path().extension() == ".UFO" && e.is_regular_file() && ::stat(e.path().c_str(), &st) == 0)
      files[{st.st_dev, st.st_ino}].insert(e.path().filename().string());
  }
  std::map<std::string, std::string> archiveOf;
  // Names in a set are sorted: if A.UFO and B.UFO share an inode, both map to A.UFO and its shapes
  // count once.
  for (const auto& [file, names] : files) {
    auto shapes = ArchivedShapes(dir + "/" + *names.begin());
    for (const auto& s : shapes) ++c.outgoing[s];
    c.archiveShapes[*names.begin()] = std::move(shapes);
    for (const auto& n : names) archiveOf[n] = *names.begin();
  }
  for (const char* taken : {"UFO.TMP", "ZARKPOST.WRK/OUT.TMP"})
    if (fs::exists(dir + "/" + taken))
      for (const auto& s : ShapesOf(dir + "/" + taken)) ++c.outgoing[s];
  for (const auto& e : fs::directory_iterator(netmailDir)) {
    if (e.path().extension() != ".msg") continue;
    const StoredMessage m = ReadStoredMessage(e.path().string());
    const std::string name = fs::path(m.subject).filename().string();
    // A message naming B.UFO thus counts under A.UFO; a name with no archive here counts under
    // itself.
    ++c.messages[archiveOf.count(name) ? archiveOf[name] : name];
  }
  return c;
}

void MakeReceivedArchive(const std::string& path, const std::string& seenBy, const std::string& records) {
  ScratchDir tmp;
  WriteWholeFile(tmp.File("SEENBY.DAT"), seenBy);
  WriteWholeFile(tmp.File("UFO.TMP"), records);
  ZipAddOrReplace(path, "SEENBY.DAT", tmp.File("SEENBY.DAT"));
  ZipAddOrReplace(path, "UFO.TMP", tmp.File("UFO.TMP"));
}
