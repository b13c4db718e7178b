// The listing download's whole step from UFO.DAT to DATA.ZIP (UFO.$$$
// written and deflated in one pipeline) against `pigz -6 -p N` compressing
// the finished UFO.$$$, N the door's thread count, timed as interleaved pairs
// (A B A B) so that the load of other work falls on both; printed are the
// medians and the median and range of the pair ratios. Then the peak resident
// memory of the whole step and of pigz, each in a child of its own, and the
// archive checked with `unzip -t`, its listing against WriteListing's byte
// for byte. Asserts nothing.
//
//   listing_bench [pairs] [records...]  (default 7 pairs; 100000 1000000; pigz, unzip from Debian)
//
// The files go under $TMPDIR (default /tmp); a listing of 1,000,000 records
// is 1.2 GB, and on a disk that other work keeps busy every run varies with
// the disk's writeback: TMPDIR=/dev/shm measures the same work in memory.
// 10,000,000 records would make a listing of 12 GB; the peak memory does not
// grow with the database (compare 100,000 and 1,000,000).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/paired_runs.h"
#include "door/listing_file.h"
#include "platform/run_program.h"
#include "platform/zip_archive.h"
#include "records/record_scan.h"
#include "records/sighting_record.h"

namespace {

void MakeDatabase(const std::string& dat, long records) {
  std::ofstream out(dat, std::ios::binary);
  for (long i = 0; i < records; ++i) {
    SightingRecord r;
    r.Set(Field::Shape, i % 3 ? "SAUCER" : "TRIANGLE WITH LIGHTS");
    r.Set(Field::DateSighted, "01/20/92");
    r.Set(Field::CityCounty, "CITY " + std::to_string(i % 977));
    r.Set(Field::State, i % 2 ? "AL" : "MN");
    r.Set(Field::Time, "2:03AM");
    r.Set(Field::Hynek, "CE" + std::to_string(i % 3 + 1));
    r.Set(Field::Witnesses, std::to_string(i % 7 + 1));
    r.Set(Field::Sound, "HUMMING");
    r.Set(Field::Duration, std::to_string(i % 59 + 1) + " MINUTES");
    r.Set(Field::Comments, "SIGHTING NUMBER " + std::to_string(i) + " SEEN OVER THE RIDGE");
    out.write(r.bytes.data(), r.bytes.size());
  }
}

// Runs a program with its standard output into `out`; true when it succeeded.
bool Run(const std::vector<std::string>& argv, const std::string& out, const std::string& dir) {
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  RunOptions options;
  options.directory = dir;
  options.stdout_fd = fd;
  const bool ok = RunProgram(argv, options).Succeeded();
  close(fd);
  return ok;
}

// Runs `argv` with its standard output into `out`, in `dir`, and returns its
// peak resident memory in KB.
long RunForPeak(const std::vector<std::string>& argv, const std::string& out,
                const std::string& dir) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0 || chdir(dir.c_str()) != 0) _exit(127);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return usage.ru_maxrss;
}

std::string Self() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// The peak resident memory of a program run on its own, in MB. A child
// counts the memory it had before its exec, a copy of this benchmark's, so
// the program is started from a freshly started copy of this one ("--peak"),
// which reports what it saw.
double PeakMegabytes(const std::vector<std::string>& argv, const std::string& out,
                     const std::string& dir) {
  std::vector<std::string> peak = {Self(), "--peak", out, dir};
  peak.insert(peak.end(), argv.begin(), argv.end());
  const std::string report = dir + "/peak.txt";
  RunForPeak(peak, report, dir);
  std::ifstream in(report);
  long kb = 0;
  in >> kb;
  std::filesystem::remove(report);
  return static_cast<double>(kb) / 1024.0;
}

void Measure(int pairs, long records, const std::string& dir) {
  const std::string dat = dir + "/UFO.DAT", listing = dir + "/UFO.$$$", archive = dir + "/DATA.ZIP";
  const std::string plain = dir + "/PLAIN.$$$";
  MakeDatabase(dat, records);
  const int cores = ScanWorkers();
  const std::string threads = std::to_string(cores);
  WriteListing(dat, plain);  // pigz's input: the finished listing
  const std::vector<std::string> pigz = {"pigz", "-6", "-p", threads, "-c", "PLAIN.$$$"};
  const auto clean = [&] {
    std::filesystem::remove(listing);
    std::filesystem::remove(archive);
    std::filesystem::remove(dir + "/pigz.gz");
  };
  std::printf(
      "records: %ld, UFO.$$$ %.1f MB, in %s; the door on %d threads (ScanWorkers, of %u cores), "
      "pigz -p %d\n",
      records, std::filesystem::file_size(plain) / 1048576.0, dir.c_str(), cores,
      std::thread::hardware_concurrency(), cores);
  PrintPairs("whole step, new DATA.ZIP, " + threads + " threads",
             "pigz -6 -p " + threads + " UFO.$$$",
             TimePairs(
                 pairs, [&] { WriteAndCompressListing(dat, listing, archive); },
                 [&] { Run(pigz, dir + "/pigz.gz", dir); }, clean),
             "<= 1.30");
  // The member replaced: a DATA.ZIP left from before.
  WriteAndCompressListing(dat, listing, archive);
  PrintPairs(
      "whole step, member replaced, " + threads + " thr.", "pigz -6 -p " + threads + " UFO.$$$",
      TimePairs(
          pairs, [&] { WriteAndCompressListing(dat, listing, archive); },
          [&] { Run(pigz, dir + "/pigz.gz", dir); }, [&] { std::filesystem::remove(listing); }));
  clean();
  const double door_mb = PeakMegabytes({Self(), "--once", dat, listing, archive}, "/dev/null", dir);
  { std::ofstream(dir + "/EMPTY.DAT"); }
  const double empty_mb =
      PeakMegabytes({Self(), "--once", dir + "/EMPTY.DAT", dir + "/EMPTY.$$$", dir + "/EMPTY.ZIP"},
                    "/dev/null", dir);
  const double pigz_mb = PeakMegabytes(pigz, dir + "/pigz.gz", dir);
  std::printf(
      "  peak resident memory: whole step %.1f MB (goal <= 16; %.1f MB of it this program with an "
      "empty "
      "database), pigz -6 -p %d %.1f MB\n",
      door_mb, empty_mb, cores, pigz_mb);
  const bool tested = Run({"unzip", "-tq", "DATA.ZIP"}, dir + "/test.txt", dir);
  const bool same = ZipMemberMatchesFile(archive, "UFO.$$$", plain);
  std::printf(
      "  DATA.ZIP %llu bytes, pigz's .gz %llu bytes; unzip -t %s; the member %s WriteListing's "
      "listing\n\n",
      static_cast<unsigned long long>(std::filesystem::file_size(archive)),
      static_cast<unsigned long long>(std::filesystem::file_size(dir + "/pigz.gz")),
      tested ? "no errors" : "FAILED", same ? "is byte for byte" : "DIFFERS FROM");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--once") {
    WriteAndCompressListing(argv[2], argv[3], argv[4]);
    return 0;
  }
  if (argc > 4 && std::string(argv[1]) == "--peak") {
    std::printf("%ld\n",
                RunForPeak(std::vector<std::string>(argv + 4, argv + argc), argv[2], argv[3]));
    return 0;
  }
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::vector<long> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {100000, 1000000};
  std::printf(
      "Interleaved pairs (figure, anchor, figure, anchor, ...); other work on this machine loads "
      "both "
      "sides of each pair alike.\n");
  for (long records : sizes) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir_template = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zark-bench-XXXXXX";
    const std::string dir = mkdtemp(dir_template.data());
    Measure(pairs, records, dir);
    std::filesystem::remove_all(dir);
  }
  return 0;
}
