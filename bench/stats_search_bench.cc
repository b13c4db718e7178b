// How fast the full passes go over UFO.DAT of 100,000, 1,000,000 and
// 10,000,000 records, each timed against the read floor on the same number
// of threads: pread of the cached file in 200 KiB pieces into each thread's
// own buffer, memchr over every piece (the least a pass that looks at every
// byte can do). The passes:
//   - the percentage statistics' count;
//   - the global search's ordered pass (every match handed to the caller in
//     file order), for a word in about one record of twelve and for the
//     empty word (every record);
//   - the global search's first match for a word found only in the last
//     record, against the count of that word (the goal: as fast);
//   - the record-by-record pass of the QuickScan, against the floor on one
//     thread.
// Figure and anchor run as interleaved pairs (A B A B), so that the load
// other work puts on this machine falls on both; printed are the medians and
// the median and range of the pair ratios. Asserts nothing.
//
//   stats_search_bench [pairs] [records ...]     (default 9 pairs; 100000 1000000 10000000)
//
// With ZARK_BENCH_DATA set to a folder, the data files are kept there
// (UFO-<records>.DAT) and made only when missing, so that two builds can be
// timed on the same files without writing 2 GB for each run.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/paired_runs.h"
#include "door/match_count.h"
#include "door/search_text.h"
#include "records/record_file.h"
#include "records/record_scan.h"

namespace {

const char* kShapes[] = {"SAUCER", "LIGHT", "CIGAR", "TRIANGLE", "FIREBALL", "DISC", "SPHERE",
                         "BOOMERANG", "METALLIC DISC", "BALL OF LIGHT", "CHEVRON", "OVAL"};
const char* kStates[] = {"AL", "AZ", "CA", "MN", "NV", "TX", "WA", "NM", "ME", "OH", "FL", "AK"};
const char* kClasses[] = {"NL", "DD", "RV", "CE1", "CE2", "CE3"};
// Only the last record holds it.
constexpr const char* kLastOnly = "ZETA RETICULI";

template <std::size_t N>
const char* Pick(const char* (&table)[N], std::mt19937& rng) {
  return table[rng() % N];
}

void MakeData(const std::string& dat, long records) {
  std::mt19937 rng(1947);
  std::ofstream d(dat, std::ios::binary);
  for (long i = 0; i < records; ++i) {
    SightingRecord r;
    char date[16];
    const unsigned month = 1 + rng() % 12, day = 1 + rng() % 28, year = rng() % 100;
    std::snprintf(date, sizeof date, "%02u/%02u/%02u", month, day, year);
    r.Set(Field::Shape, i + 1 == records ? kLastOnly : Pick(kShapes, rng));
    r.Set(Field::DateSighted, date);
    r.Set(Field::CityCounty, "SPRINGFIELD");
    r.Set(Field::State, Pick(kStates, rng));
    r.Set(Field::Time, "10:30PM");
    r.Set(Field::Hynek, Pick(kClasses, rng));
    r.Set(Field::Witnesses, "2");
    r.Set(Field::Sound, "NONE");
    r.Set(Field::Duration, "5 MINUTES");
    r.Set(Field::Comments, "GENERATED FOR THE BENCHMARK");
    d.write(r.bytes.data(), r.bytes.size());
  }
}

// The floor: `threads` threads take 200 KiB pieces of the file in turn,
// pread each into their own buffer and memchr it for a byte it lacks.
long long ReadFloor(const std::string& path, int threads) {
  constexpr std::size_t kPiece = 200 * 1024;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const off_t size = lseek(fd, 0, SEEK_END);
  const long long pieces = (static_cast<long long>(size) + kPiece - 1) / kPiece;
  std::atomic<long long> next{0}, found{0};
  auto body = [&] {
    std::vector<char> buffer(kPiece);
    long long hits = 0;
    for (;;) {
      const long long p = next.fetch_add(1, std::memory_order_relaxed);
      if (p >= pieces) break;
      const ssize_t n = pread(fd, buffer.data(), kPiece, static_cast<off_t>(p * kPiece));
      if (n > 0 && std::memchr(buffer.data(), '\n', static_cast<std::size_t>(n)) != nullptr) ++hits;
    }
    found += hits;
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(body);
  body();
  for (auto& t : pool) t.join();
  close(fd);
  return found.load();
}

// The matcher the workers read and the count the caller writes, on cache
// lines of their own (as in the door, whose caller writes elsewhere): on one
// line the caller's every match would make every worker miss.
struct alignas(64) Matcher {
  explicit Matcher(const std::string& word) : matcher(word) {}
  SearchMatcher matcher;
};
struct alignas(64) Tally {
  long long n = 0;
};

// The global search's pass with a caller that only counts.
long long SearchAll(const std::string& dat, const std::string& word, const ScanOptions& options) {
  const Matcher m(word);
  Tally found;
  ForEachMatchingRecord(
      dat, options, [&](const char* r) { return m.matcher.Matches(r); },
      [&](int32_t, const SightingRecord&) {
        ++found.n;
        return true;
      });
  return found.n;
}

// The global search up to its first match: its record number.
long long FirstMatch(const std::string& dat, const std::string& word, const ScanOptions& options) {
  const Matcher m(word);
  Tally first;
  ForEachMatchingRecord(
      dat, options, [&](const char* r) { return m.matcher.Matches(r); },
      [&](int32_t k, const SightingRecord&) {
        first.n = k;
        return false;
      });
  return first.n;
}

void Measure(int pairs, long records) {
  const char* kept = std::getenv("ZARK_BENCH_DATA");
  char dir_template[] = "/tmp/zark-bench-XXXXXX";
  const std::string dir = kept != nullptr && *kept != 0 ? kept : mkdtemp(dir_template);
  const std::string dat = dir + "/UFO-" + std::to_string(records) + ".DAT";
  if (!std::filesystem::exists(dat) ||
      std::filesystem::file_size(dat) != static_cast<std::uintmax_t>(records) * kRecordSize) {
    MakeData(dat + ".new", records);
    std::filesystem::rename(dat + ".new", dat);
  }
  const int cores = ScanWorkers();
  const ScanOptions one{1, 1024}, several{cores, 1024};
  const std::string n = std::to_string(cores);
  ReadFloor(dat, 1);  // the file in the page cache
  const long long saucers = CountMatches(dat, "SAUCER", several).count;
  const bool agree =
      SearchAll(dat, "SAUCER", several) == saucers && SearchAll(dat, "SAUCER", one) == saucers &&
      FirstMatch(dat, kLastOnly, several) == records && SearchAll(dat, "", several) == records;
  std::printf(
      "records: %ld (%.1f MB); the door's passes on %d threads (ScanWorkers, of %u cores); SAUCER "
      "in %lld "
      "records; %s\n",
      records, records * 207.0 / 1048576.0, cores, std::thread::hardware_concurrency(), saucers,
      agree ? "the passes agree" : "THE PASSES DISAGREE");
  long long sink = 0;
  const std::string floorn = "pread+memchr, " + n + " threads", floor1 = "pread+memchr, 1 thread";
  PrintPairs("statistics' count SAUCER, " + n + " threads", floorn,
             TimePairs(
                 pairs, [&] { sink += CountMatches(dat, "SAUCER", several).count; },
                 [&] { sink += ReadFloor(dat, cores); }));
  PrintPairs("search SAUCER in order, " + n + " threads", floorn,
             TimePairs(
                 pairs, [&] { sink += SearchAll(dat, "SAUCER", several); },
                 [&] { sink += ReadFloor(dat, cores); }),
             "<= 1.30");
  PrintPairs("search of the empty word in order, " + n + " thr.", floorn,
             TimePairs(
                 pairs, [&] { sink += SearchAll(dat, "", several); },
                 [&] { sink += ReadFloor(dat, cores); }));
  PrintPairs("first match in the last record, " + n + " threads", "its count, " + n + " threads",
             TimePairs(
                 pairs, [&] { sink += FirstMatch(dat, kLastOnly, several); },
                 [&] { sink += CountMatches(dat, kLastOnly, several).count; }),
             "<= 1.00");
  PrintPairs("statistics' count SAUCER, 1 thread", floor1,
             TimePairs(
                 pairs, [&] { sink += CountMatches(dat, "SAUCER", one).count; },
                 [&] { sink += ReadFloor(dat, 1); }));
  PrintPairs("search SAUCER in order, 1 thread", floor1,
             TimePairs(
                 pairs, [&] { sink += SearchAll(dat, "SAUCER", one); },
                 [&] { sink += ReadFloor(dat, 1); }),
             "<= 1.30");
  PrintPairs("record-by-record pass (QuickScan), 1 thread", floor1,
             TimePairs(
                 std::max(3, pairs / 3),
                 [&] {
                   ForEachRecord(dat, [&](int32_t, const SightingRecord& r) {
                     sink += r.bytes[0] == 'S';
                     return true;
                   });
                 },
                 [&] { sink += ReadFloor(dat, 1); }));
  std::printf("\n");
  if (sink == 42) std::printf(" ");
  if (kept == nullptr || *kept == 0) std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  std::vector<long> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {100000, 1000000, 10000000};
  std::printf(
      "Interleaved pairs (figure, anchor, figure, anchor, ...) on a warm page cache; other work on "
      "this "
      "machine loads both sides of each pair alike.\n");
  for (long records : sizes) Measure(pairs, records);
  return 0;
}
