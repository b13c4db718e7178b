// How fast the full pass goes (the percentage statistics' count, the global
// search's scan, the plain record-by-record pass the QuickScan and the
// listing use) over UFO.DAT of 100,000, 1,000,000 and 10,000,000 records,
// beside its anchors measured in the same run on the same data:
//   - the floor: one read of the mapped file (every byte loaded once), on one
//     core and on as many cores as the pass uses;
//   - LC_ALL=C grep -c on a copy with one record per line;
//   - sqlite3 counting the same matches with instr() over the same four fields;
//   - the straightforward pass (each record copied out, its search text built,
//     std::string_view::find), which is what the door did before.
// Each figure is the median of several runs on a warm file cache; the door's
// passes and the floor run in a child process each, so that the peak resident
// memory printed is that of the pass alone. Prints its figures; asserts nothing.
//
//   stats_search_bench [word] [records ...]     (default SAUCER 100000 1000000 10000000)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "door/match_count.h"
#include "door/search_text.h"
#include "platform/run_program.h"
#include "records/record_file.h"
#include "records/record_scan.h"

namespace {

const char* kShapes[] = {"SAUCER", "LIGHT", "CIGAR", "TRIANGLE", "FIREBALL", "DISC", "SPHERE",
                         "BOOMERANG", "METALLIC DISC", "BALL OF LIGHT", "CHEVRON", "OVAL"};
const char* kStates[] = {"AL", "AZ", "CA", "MN", "NV", "TX", "WA", "NM", "ME", "OH", "FL", "AK"};
const char* kClasses[] = {"NL", "DD", "RV", "CE1", "CE2", "CE3"};
constexpr int kRuns = 7;

template <std::size_t N>
const char* Pick(const char* (&table)[N], std::mt19937& rng) {
  return table[rng() % N];
}

// Writes UFO.DAT, the same four fields as CSV and the records one per line,
// streaming in fixed memory.
void MakeData(const std::string& dat, const std::string& csv, const std::string& lines, long records) {
  std::mt19937 rng(1947);
  std::ofstream d(dat, std::ios::binary), c(csv, std::ios::binary), l(lines, std::ios::binary);
  for (long i = 0; i < records; ++i) {
    SightingRecord r;
    char date[16];
    const unsigned month = 1 + rng() % 12, day = 1 + rng() % 28, year = rng() % 100;
    std::snprintf(date, sizeof date, "%02u/%02u/%02u", month, day, year);
    r.Set(Field::Shape, Pick(kShapes, rng));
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
    l.write(r.bytes.data(), r.bytes.size());
    l.put('\n');
    c << '"' << std::string(r.Get(Field::DateSighted)) << "\",\"" << std::string(r.Get(Field::Shape))
      << "\",\"" << std::string(r.Get(Field::Hynek)) << "\",\"" << std::string(r.Get(Field::State))
      << "\"\n";
  }
}

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Figure {
  double ms = 0;        // median
  long peak_kb = 0;     // peak resident memory of the child that ran it
  long long value = 0;  // what the work answered (a count)
};

// Runs `work` kRuns times in a child process; the median time, the child's
// peak resident memory and the work's answer.
Figure InChild(const std::function<long long()>& work, int runs = kRuns) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::vector<double> times;
    long long value = 0;
    for (int i = 0; i < runs; ++i) {
      const double start = Now();
      value = work();
      times.push_back(Now() - start);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    if (write(fds[1], &median, sizeof median) != sizeof median) _exit(1);
    if (write(fds[1], &value, sizeof value) != sizeof value) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Figure f;
  if (read(fds[0], &f.ms, sizeof f.ms) != sizeof f.ms || read(fds[0], &f.value, sizeof f.value) != sizeof f.value)
    f.ms = -1;
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  f.peak_kb = usage.ru_maxrss;
  return f;
}

// The floor: every byte of the mapped file loaded once, by `threads` threads
// over equal ranges.
long long MappedRead(const std::string& path, int threads) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  fstat(fd, &st);
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  close(fd);
  const char* bytes = static_cast<const char*>(map);
  std::atomic<long long> sum{0};
  auto range = [&](std::size_t from, std::size_t to) {
    long long s = 0;
#if defined(__SSE2__)
    __m128i acc = _mm_setzero_si128();
    std::size_t i = from;
    for (; i + 64 <= to; i += 64) {
      const __m128i* p = reinterpret_cast<const __m128i*>(bytes + i);
      acc = _mm_add_epi64(acc, _mm_xor_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)));
      acc = _mm_add_epi64(acc, _mm_xor_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
    }
    long long lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), acc);
    s = lanes[0] + lanes[1];
    for (; i < to; ++i) s += bytes[i];
#else
    for (std::size_t i = from; i < to; ++i) s += bytes[i];
#endif
    sum += s;
  };
  std::vector<std::thread> pool;
  const std::size_t part = (size / static_cast<std::size_t>(threads) + 4095) & ~std::size_t{4095};
  for (int t = 1; t < threads; ++t) {
    const std::size_t from = std::min(size, part * static_cast<std::size_t>(t));
    pool.emplace_back(range, from, std::min(size, from + part));
  }
  range(0, std::min(size, part));
  for (auto& t : pool) t.join();
  munmap(map, size);
  return sum.load();
}

// The pass as the door did it before: record by record through ForEachRecord,
// the search text built and searched with std::string_view::find.
long long StraightforwardCount(const std::string& dat, const std::string& word) {
  long long count = 0;
  ForEachRecord(dat, [&](int32_t, const SightingRecord& r) {
    if (word.empty() || SearchText(r).find(word) != std::string::npos) ++count;
    return true;
  });
  return count;
}

long long RunCount(const std::vector<std::string>& argv, const std::string& out) {
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  RunOptions options;
  options.stdout_fd = fd;
  RunProgram(argv, options);
  close(fd);
  std::ifstream in(out);
  long long count = -1;
  in >> count;
  return count;
}

void Row(const char* what, const Figure& f, double floor1, const char* note = "") {
  std::printf("  %-44s %9.1f ms  %6.2f x floor(1)  %7.1f MB peak  %10lld  %s\n", what, f.ms, f.ms / floor1,
              f.peak_kb / 1024.0, f.value, note);
}

void Measure(const std::string& word, long records) {
  char dir_template[] = "/tmp/zark-bench-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string dat = dir + "/UFO.DAT", csv = dir + "/fields.csv", db = dir + "/fields.db",
                    lines = dir + "/lines.txt";
  MakeData(dat, csv, lines, records);
  {
    const std::string script = dir + "/import.sql";
    std::ofstream(script) << "CREATE TABLE s(date TEXT, shape TEXT, hynek TEXT, state TEXT);\n"
                          << ".mode csv\n.import " << csv << " s\n";
    const int in = open(script.c_str(), O_RDONLY | O_CLOEXEC);
    RunOptions options;
    options.stdin_fd = in;
    RunProgram({"sqlite3", db}, options);
    close(in);
    std::filesystem::remove(csv);
  }
  const int cores = ScanWorkers();
  const ScanOptions one{1, 1024}, several{cores, 1024};
  MappedRead(dat, 1);  // warm the file cache

  const Figure floor1 = InChild([&] { return MappedRead(dat, 1); });
  const Figure floorn = InChild([&] { return MappedRead(dat, cores); });
  const Figure stats1 = InChild([&] { return static_cast<long long>(CountMatches(dat, word, one).count); });
  const Figure statsn = InChild([&] { return static_cast<long long>(CountMatches(dat, word, several).count); });
  auto scan = [&](const ScanOptions& options) {
    return [&dat, &word, options] {
      const SearchMatcher matcher(word);
      long long found = 0;
      ForEachMatchingRecord(
          dat, options, [&](const char* r) { return matcher.Matches(r); },
          [&](int32_t, const SightingRecord&) {
            ++found;
            return true;
          });
      return found;
    };
  };
  const Figure search1 = InChild(scan(one));
  const Figure searchn = InChild(scan(several));
  const Figure plain = InChild([&] {
    long long n = 0;
    ForEachRecord(dat, [&](int32_t, const SightingRecord& r) {
      n += r.bytes[0] == 'S';
      return true;
    });
    return n;
  });
  const Figure before = InChild([&] { return StraightforwardCount(dat, word); }, 3);
  const int sql_runs = records > 2000000 ? 3 : kRuns;
  const Figure grep = InChild(
      [&] { return RunCount({"env", "LC_ALL=C", "grep", "-c", word, lines}, dir + "/grep.txt"); }, sql_runs);
  const std::string query =
      "SELECT count(*) FROM s WHERE instr(date || ' ' || shape || ' ' || hynek || ' ' || state, '" + word +
      "') > 0;";
  const Figure sqlite = InChild([&] { return RunCount({"sqlite3", db, query}, dir + "/sql.txt"); }, sql_runs);

  const bool same = stats1.value == before.value && statsn.value == before.value &&
                    search1.value == before.value && searchn.value == before.value &&
                    sqlite.value == before.value;
  std::printf("records: %ld (%.1f MB), word %s, %d cores for the parallel pass; matches %lld%s\n", records,
              records * 207.0 / 1048576.0, word.c_str(), cores, before.value,
              same ? " (all agree)" : "  (DIFFERENT!)");
  std::printf("  %-44s %12s  %16s  %15s  %10s\n", "", "median", "ratio", "memory", "answer");
  Row("floor: mapped read, 1 core", floor1, floor1.ms);
  Row(("floor: mapped read, " + std::to_string(cores) + " cores").c_str(), floorn, floor1.ms);
  Row("statistics' count, 1 core", stats1, floor1.ms, "goal <= 1.20");
  Row(("statistics' count, " + std::to_string(cores) + " cores").c_str(), statsn, floor1.ms, "goal < 1.00");
  Row("search's scan, 1 core", search1, floor1.ms, "goal <= 1.20");
  Row(("search's scan, " + std::to_string(cores) + " cores").c_str(), searchn, floor1.ms, "goal < 1.00");
  Row("record-by-record pass (QuickScan, listing)", plain, floor1.ms);
  Row("before: straightforward count, 1 core", before, floor1.ms);
  Row("LC_ALL=C grep -c, one record per line", grep, floor1.ms,
      grep.value == before.value ? "" : "(grep counts whole lines)");
  Row("sqlite3 instr() on the four fields", sqlite, floor1.ms);
  std::printf("  statistics (%d cores) against sqlite3: %.3f x, against grep: %.3f x\n\n", cores,
              statsn.ms / sqlite.ms, statsn.ms / grep.ms);
  std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string word = argc > 1 ? argv[1] : "SAUCER";
  std::vector<long> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {100000, 1000000, 10000000};
  std::fflush(stdout);
  for (long records : sizes) {
    Measure(word, records);
    std::fflush(stdout);
  }
  return 0;
}
