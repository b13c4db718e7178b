// How fast the percentage statistics' pass and the global search's scan go
// over a large UFO.DAT, next to sqlite3 counting the same matches with
// instr() over a table of the same four fields, and how much memory the
// door needs for it. Prints its figures; asserts nothing.
//
//   stats_search_bench [records] [word]     (default 1000000 SAUCER)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "door/match_count.h"
#include "door/search_text.h"
#include "platform/run_program.h"
#include "records/record_file.h"

namespace {

const char* kShapes[] = {"SAUCER", "LIGHT", "CIGAR", "TRIANGLE", "FIREBALL", "DISC", "SPHERE",
                         "BOOMERANG", "METALLIC DISC", "BALL OF LIGHT", "CHEVRON", "OVAL"};
const char* kStates[] = {"AL", "AZ", "CA", "MN", "NV", "TX", "WA", "NM", "ME", "OH", "FL", "AK"};
const char* kClasses[] = {"NL", "DD", "RV", "CE1", "CE2", "CE3"};

template <std::size_t N>
const char* Pick(const char* (&table)[N], std::mt19937& rng) {
  return table[rng() % N];
}

// Writes UFO.DAT and the same four fields as CSV, streaming in fixed memory.
void MakeData(const std::string& dat, const std::string& csv, long records) {
  std::mt19937 rng(1947);
  std::ofstream d(dat, std::ios::binary), c(csv, std::ios::binary);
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
    r.Set(Field::Comments, "GENERATED FOR THE BENCHMARK, SAUCER IN THE COMMENTS IS NEVER FOUND");
    d.write(r.bytes.data(), r.bytes.size());
    c << '"' << std::string(r.Get(Field::DateSighted)) << "\",\"" << std::string(r.Get(Field::Shape))
      << "\",\"" << std::string(r.Get(Field::Hynek)) << "\",\"" << std::string(r.Get(Field::State))
      << "\"\n";
  }
}

double Milliseconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The best of three runs, so that a cold file cache does not decide.
double Best(const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < 3; ++i) best = std::min(best, Milliseconds(work));
  return best;
}

long SqliteCount(const std::string& db, const std::string& word, const std::string& out) {
  const std::string query =
      "SELECT count(*) FROM s WHERE instr(date || ' ' || shape || ' ' || hynek || ' ' || state, '" +
      word + "') > 0;";
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  RunOptions options;
  options.stdout_fd = fd;
  RunProgram({"sqlite3", db, query}, options);
  close(fd);
  std::ifstream in(out);
  long count = -1;
  in >> count;
  return count;
}

long PeakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string word = argc > 2 ? argv[2] : "SAUCER";
  char dir_template[] = "/tmp/zark-bench-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string dat = dir + "/UFO.DAT", csv = dir + "/fields.csv", db = dir + "/fields.db";

  std::printf("records: %ld, word: %s\n", records, word.c_str());
  MakeData(dat, csv, records);
  {
    const std::string script = dir + "/import.sql";
    std::ofstream(script) << "CREATE TABLE s(date TEXT, shape TEXT, hynek TEXT, state TEXT);\n"
                          << ".mode csv\n.import " << csv << " s\n";
    const int in = open(script.c_str(), O_RDONLY | O_CLOEXEC);
    RunOptions options;
    options.stdin_fd = in;
    RunProgram({"sqlite3", db}, options);
    close(in);
  }

  MatchCount stats;
  const double stats_ms = Best([&] { stats = CountMatches(dat, word); });
  long scanned = 0;
  const double scan_ms = Best([&] {
    scanned = 0;
    ForEachRecord(dat, [&](int32_t, const SightingRecord& r) {
      if (MatchesSearch(r, word)) ++scanned;
      return true;
    });
  });
  long sqlite = -1;
  const double sqlite_ms = Best([&] { sqlite = SqliteCount(db, word, dir + "/count.txt"); });

  std::printf("matches: statistics %lld of %lld, search scan %ld, sqlite3 %ld%s\n",
              static_cast<long long>(stats.count), static_cast<long long>(stats.total), scanned,
              sqlite, stats.count == sqlite && scanned == sqlite ? "" : "  (DIFFERENT!)");
  std::printf("statistics pass: %8.1f ms  (%.2f x sqlite3; goal at most 0.50)\n", stats_ms,
              stats_ms / sqlite_ms);
  std::printf("search scan:     %8.1f ms  (%.2f x sqlite3; goal at most 0.50)\n", scan_ms,
              scan_ms / sqlite_ms);
  std::printf("sqlite3 instr(): %8.1f ms\n", sqlite_ms);
  std::printf("peak resident memory of the door's side: %.1f MB (goal under 16 MB)\n",
              PeakResidentKilobytes() / 1024.0);
  std::filesystem::remove_all(dir);
  return 0;
}
