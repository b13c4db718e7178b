// How long a caller's save waits while zarkpost packs a ufo.tmp of 1,000,000
// records (and then tosses 100,000 received ones): every SaveNewSighting
// during the run is timed; prints the longest and the median wait beside the
// run's own time. Usage: save_wait_bench [path of zarkpost] (default
// build-bench/zarkpost, relative to where it is started).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/scratch_dir.h"
#include "platform/zip_archive.h"
#include "records/record_file.h"

namespace {

std::string Records(int count, int seed) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count) * kRecordSize);
  for (int i = 0; i < count; ++i) {
    SightingRecord r;
    r.Set(Field::Shape, "SAUCER " + std::to_string((i + seed) % 97));
    r.Set(Field::CityCounty, "MOUNT RAINIER " + std::to_string(i + seed));
    bytes.append(r.bytes.data(), kRecordSize);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  // Made absolute before the fork: the child changes into the door folder before it execs, and a
  // relative path would then be looked up there.
  const std::string zarkpost = std::filesystem::absolute(argc > 1 ? argv[1] : "build-bench/zarkpost").string();
  ScratchDir dir;
  const std::string door = dir.File("door");
  std::filesystem::create_directories(door + "/net");
  std::filesystem::create_directories(door + "/in");
  WriteWholeFile(door + "/MAIL.CFG", "Bench\r\n1\r\n234\r\n56\r\n0\r\n" + door + "\r\n" + door + "/net\r\n" + door +
                                         "/in\r\n");
  WriteWholeFile(door + "/node.dat", "1\r\n100\r\n1\r\n0\r\n");
  WriteWholeFile(door + "/UFO.DAT", Records(1000000, 0));
  WriteWholeFile(door + "/UFO.TMP", Records(1000000, 3));
  WriteWholeFile(dir.File("SEENBY.DAT"), "1\r\n100\r\n1\r\n0\r\n");
  // These go beside the door folder, not into it, because door/UFO.TMP already holds the million
  // records to be packed.
  WriteWholeFile(dir.File("UFO.TMP"), Records(100000, 9));
  ZipAddOrReplace(door + "/in/10000000.UFO", "SEENBY.DAT", dir.File("SEENBY.DAT"));
  ZipAddOrReplace(door + "/in/10000000.UFO", "UFO.TMP", dir.File("UFO.TMP"));

  // The clock starts once the files and the archive are built, so the run's time leaves out that
  // set-up.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(door.c_str()) != 0) _exit(127);
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    execl(zarkpost.c_str(), zarkpost.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit ends the child without running the destructors it
    // shares with the parent or falling into the timing loop; the 127 then shows up as a failed
    // run.
    _exit(127);
  }
  std::vector<double> waits;
  SightingRecord r;
  r.Set(Field::Shape, "WHILE PACKING");
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the child still runs. Any other result ends the loop, and
  // status is filled in when the child is reaped.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    const auto t = std::chrono::steady_clock::now();
    SaveNewSighting(r, door);
    waits.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
    // The pause lies outside the timed span, so it spaces the saves out without adding to a wait.
    usleep(2000);
  }
  const double run = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::fprintf(stderr, "zarkpost failed\n"), 1;
  std::sort(waits.begin(), waits.end());
  std::printf("saves during a run packing 1,000,000 records and tossing 100,000: %zu\n", waits.size());
  // Both figures rely on the sort above: the last element is the longest wait, and of four waits
  // the median printed is the third.
  std::printf("  longest wait %.1f ms, median %.2f ms; the run took %.0f ms\n", waits.back(),
              waits[waits.size() / 2], run);
  return 0;
}
