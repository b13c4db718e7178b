// How long the listing download's formatting and compressing take for a
// large database, beside its anchors measured in the same run on the same
// cores: `cat` of the finished UFO.$$$ into a file (formatting's anchor) and
// `pigz -6` writing the same UFO.$$$ (compression's anchor). Both the first
// listing (a new DATA.ZIP) and a later one (its member replaced) are timed,
// the archive is checked with `unzip -t` and `unzip -v` (method Defl:N, the
// level-6 mark), and its size is printed beside the size of one zlib level-6
// stream of the same listing, which is what the door wrote before.
// Each time is the median of three runs. Prints its figures; asserts nothing.
//
//   listing_bench [records]     (default 1000000; pigz, unzip from Debian)
#include <fcntl.h>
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

double Median(const std::function<void()>& work, const std::function<void()>& before = {}) {
  std::vector<double> times;
  for (int i = 0; i < 3; ++i) {
    if (before) before();
    times.push_back(Milliseconds(work));
  }
  std::sort(times.begin(), times.end());
  return times[1];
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

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  char dir_template[] = "/tmp/zark-bench-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string dat = dir + "/UFO.DAT", listing = dir + "/UFO.$$$", archive = dir + "/DATA.ZIP";
  MakeDatabase(dat, records);
  const int cores = ScanWorkers();
  const std::string pigz_cores = std::to_string(cores);

  const double format_ms = Median([&] { WriteListing(dat, listing); });
  const double cat_ms = Median([&] { Run({"cat", "UFO.$$$"}, dir + "/copy.txt", dir); });
  std::filesystem::remove(dir + "/copy.txt");
  const double first_ms = Median([&] { CompressListing(listing, archive); },
                                 [&] { std::filesystem::remove(archive); });
  const double again_ms = Median([&] { CompressListing(listing, archive); });
  const double pigz_ms = Median([&] { Run({"pigz", "-6", "-p", pigz_cores, "-c", "UFO.$$$"}, dir + "/pigz.gz", dir); });
  const double whole_ms = Median([&] {
    WriteListing(dat, listing);
    CompressListing(listing, archive);
  });

  const int test_status = Run({"unzip", "-t", "DATA.ZIP"}, dir + "/test.txt", dir);
  Run({"unzip", "-v", "DATA.ZIP"}, dir + "/list.txt", dir);
  const std::string list = Slurp(dir + "/list.txt");
  const uint64_t listing_size = std::filesystem::file_size(listing);
  const uint64_t zip_size = std::filesystem::file_size(archive);
  const uint64_t pigz_size = std::filesystem::file_size(dir + "/pigz.gz");
  const uint64_t member_size = ZipListMembers(archive).at(0).compressed_size;
  const uint64_t before_size = OneStreamSize(listing);

  std::printf("records: %ld, UFO.$$$: %.1f MB, %d cores (pigz -p %d)\n", records, listing_size / 1048576.0, cores,
              cores);
  std::printf("formatting UFO.$$$:            %9.1f ms  (%.2f x cat's %.1f ms; goal at most 2.00)\n", format_ms,
              format_ms / cat_ms, cat_ms);
  std::printf("compressing, new DATA.ZIP:     %9.1f ms  (%.2f x pigz -6; goal at most 1.20)\n", first_ms,
              first_ms / pigz_ms);
  std::printf("compressing, member replaced:  %9.1f ms  (%.2f x pigz -6; goal at most 1.20)\n", again_ms,
              again_ms / pigz_ms);
  std::printf("pigz -6 -p %d on UFO.$$$:       %9.1f ms\n", cores, pigz_ms);
  std::printf("formatting + compressing:      %9.1f ms  (%.2f x pigz -6 alone)\n", whole_ms, whole_ms / pigz_ms);
  std::printf("DATA.ZIP: %llu bytes, its member's deflate stream %llu bytes (%+.3f%% against one zlib level-6 "
              "stream, the door before: %llu bytes); pigz's .gz: %llu bytes\n",
              static_cast<unsigned long long>(zip_size), static_cast<unsigned long long>(member_size),
              100.0 * (static_cast<double>(member_size) - static_cast<double>(before_size)) / static_cast<double>(before_size),
              static_cast<unsigned long long>(before_size), static_cast<unsigned long long>(pigz_size));
  std::printf("unzip -t: %s; method listed: %s\n", test_status == 0 ? "no errors" : "FAILED",
              list.find("Defl:N") != std::string::npos   ? "Defl:N (level 6)"
              : list.find("Defl:X") != std::string::npos ? "Defl:X (slowest level!)"
                                                         : "other");
  std::filesystem::remove_all(dir);
  return 0;
}
