// How long the listing download's whole step from UFO.DAT to DATA.ZIP takes
// (UFO.$$$ written and compressed in one pipeline), beside its anchors
// measured in the same run on the same cores: `pigz -6` writing the finished
// UFO.$$$ (the goal's anchor) and `cat` of it into a file. Both the first
// listing (a new DATA.ZIP) and a later one (its member replaced) are timed,
// and so are the two steps one after the other (formatting, then deflating
// the finished file), the way the door did it before. The archive is checked
// with `unzip -t` and `unzip -v` (method Defl:N, the level-6 mark), its
// listing against the two-step one byte for byte, and its size is printed
// beside the two-step archive's and one zlib level-6 stream's.
// Each time is the median of five runs. Prints its figures; asserts nothing.
//
//   listing_bench [records...]  (default 100000 1000000; pigz, unzip, cmp from Debian)
//
// The files go under $TMPDIR (default /tmp). On a disk that other work keeps
// busy, the 1.2 GB of UFO.$$$ make every run that writes it vary with the
// disk's writeback; TMPDIR=/dev/shm measures the same work in memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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

double Milliseconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Every run starts with the dirty pages of the runs before it on disk, as a
// listing made once a call does: otherwise the 1.2 GB of the earlier runs'
// UFO.$$$ throttle the later runs' writes to the disk's speed.
double Median(const std::function<void()>& work, const std::function<void()>& before = {}) {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    if (before) before();
    sync();
    times.push_back(Milliseconds(work));
  }
  std::sort(times.begin(), times.end());
  return times[2];
}

// The peak resident memory of `work` run once in a child of its own, in MB.
double PeakMegabytes(const std::function<void()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    work();
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs a program with its standard output into `out` (or /dev/null).
int Run(const std::vector<std::string>& argv, const std::string& out, const std::string& dir) {
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  RunOptions options;
  options.directory = dir;
  options.stdout_fd = fd;
  const int status = RunProgram(argv, options).Succeeded() ? 0 : 1;
  close(fd);
  return status;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The size of one raw zlib stream at level 6 with libzip's memory level, the
// way the door compressed the listing before.
uint64_t OneStreamSize(const std::string& path) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY);
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> buf(1 << 20), out(1 << 20);
  uint64_t size = 0;
  int flush = Z_NO_FLUSH;
  do {
    in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
    z.next_in = buf.data();
    z.avail_in = static_cast<uInt>(in.gcount());
    flush = in.eof() ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      size += out.size() - z.avail_out;
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&z);
  return size;
}

void Measure(long records, const std::string& dir) {
  const std::string dat = dir + "/UFO.DAT", listing = dir + "/UFO.$$$", archive = dir + "/DATA.ZIP";
  const std::string two_step_listing = dir + "/TWOSTEP.$$$", two_step_archive = dir + "/TWOSTEP.ZIP";
  MakeDatabase(dat, records);
  const int cores = ScanWorkers();
  const std::string pigz_cores = std::to_string(cores);

  // The two steps one after the other, as before: formatting, then the
  // finished file deflated on all cores into the archive.
  // Each listing is written afresh, as after the door's clean-up has deleted
  // the last one; so is cat's copy.
  const auto fresh = [](const std::string& path) { return [path] { std::filesystem::remove(path); }; };
  const double format_ms = Median([&] { WriteListing(dat, two_step_listing); }, fresh(two_step_listing));
  const double two_step_ms = Median(
      [&] {
        WriteListing(dat, two_step_listing);
        CompressListing(two_step_listing, two_step_archive);
      },
      [&] {
        std::filesystem::remove(two_step_listing);
        std::filesystem::remove(two_step_archive);
      });
  // The anchors, on the finished UFO.$$$.
  const double cat_ms = Median([&] { Run({"cat", "TWOSTEP.$$$"}, dir + "/copy.txt", dir); }, fresh(dir + "/copy.txt"));
  std::filesystem::remove(dir + "/copy.txt");
  const double pigz_ms = Median([&] { Run({"pigz", "-6", "-p", pigz_cores, "-c", "TWOSTEP.$$$"}, dir + "/pigz.gz", dir); },
                                fresh(dir + "/pigz.gz"));
  // The whole step in one pipeline: a new archive, then its member replaced.
  const double first_ms = Median([&] { WriteAndCompressListing(dat, listing, archive); },
                                 [&] {
                                   std::filesystem::remove(listing);
                                   std::filesystem::remove(archive);
                                 });
  const double again_ms = Median([&] { WriteAndCompressListing(dat, listing, archive); }, fresh(listing));

  const double peak_mb = PeakMegabytes([&] { WriteAndCompressListing(dat, listing, archive); });

  const int test_status = Run({"unzip", "-t", "DATA.ZIP"}, dir + "/test.txt", dir);
  Run({"unzip", "-v", "DATA.ZIP"}, dir + "/list.txt", dir);
  const std::string list = Slurp(dir + "/list.txt");
  const bool same_listing = Run({"cmp", "-s", "UFO.$$$", "TWOSTEP.$$$"}, "/dev/null", dir) == 0;
  const bool same_member = ZipMemberMatchesFile(archive, "UFO.$$$", two_step_listing);
  const uint64_t listing_size = std::filesystem::file_size(listing);
  const uint64_t zip_size = std::filesystem::file_size(archive);
  const uint64_t two_step_zip_size = std::filesystem::file_size(two_step_archive);
  const uint64_t pigz_size = std::filesystem::file_size(dir + "/pigz.gz");
  const uint64_t one_stream_size = OneStreamSize(listing);

  std::printf("\nrecords: %ld, UFO.$$$: %.1f MB, %d cores (pigz -p %d), in %s\n", records, listing_size / 1048576.0,
              cores, cores, dir.c_str());
  std::printf("pigz -6 -p %d on UFO.$$$:          %9.1f ms  (anchor)\n", cores, pigz_ms);
  std::printf("cat UFO.$$$ > file:               %9.1f ms  (anchor)\n", cat_ms);
  std::printf("whole step, new DATA.ZIP:         %9.1f ms  (%.2f x pigz -6; goal at most 1.20)\n", first_ms,
              first_ms / pigz_ms);
  std::printf("whole step, member replaced:      %9.1f ms  (%.2f x pigz -6; goal at most 1.20)\n", again_ms,
              again_ms / pigz_ms);
  std::printf("before: formatting, then deflating:%9.1f ms  (%.2f x pigz -6)\n", two_step_ms, two_step_ms / pigz_ms);
  std::printf("whole step's peak resident memory: %7.1f MB\n", peak_mb);
  std::printf("formatting alone:                 %9.1f ms  (%.2f x cat; goal at most 2.00)\n", format_ms,
              format_ms / cat_ms);
  std::printf("DATA.ZIP: %llu bytes (%+.3f%% against the two-step archive's %llu; one zlib level-6 stream: %llu "
              "bytes; pigz's .gz: %llu bytes)\n",
              static_cast<unsigned long long>(zip_size),
              100.0 * (static_cast<double>(zip_size) - static_cast<double>(two_step_zip_size)) /
                  static_cast<double>(two_step_zip_size),
              static_cast<unsigned long long>(two_step_zip_size), static_cast<unsigned long long>(one_stream_size),
              static_cast<unsigned long long>(pigz_size));
  std::printf("unzip -t: %s; method listed: %s; UFO.$$$ %s the two-step one; the member %s it\n",
              test_status == 0 ? "no errors" : "FAILED",
              list.find("Defl:N") != std::string::npos   ? "Defl:N (level 6)"
              : list.find("Defl:X") != std::string::npos ? "Defl:X (slowest level!)"
                                                         : "other",
              same_listing ? "is byte for byte" : "DIFFERS FROM", same_member ? "matches" : "DOES NOT MATCH");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {100000, 1000000};
  for (long records : sizes) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir_template = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zark-bench-XXXXXX";
    const std::string dir = mkdtemp(dir_template.data());
    Measure(records, dir);
    std::filesystem::remove_all(dir);
  }
  return 0;
}
