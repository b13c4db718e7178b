// The toss step itself (TossRecords: 100,000 received records appended to a
// 1,000,000-record UFO.DAT, exactly once, in locked blocks with its step
// record, on disk at the end) next to `cat >>` of the same bytes, with and
// without a sync, and to the old way of one AppendRecord per record.
// Median of 5 runs; run from anywhere, works in a scratch folder.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "exchanger/console.h"
#include "exchanger/step_record.h"
#include "exchanger/toss_records.h"
#include "testsupport/scratch_dir.h"
#include "records/record_file.h"

namespace {

std::string Records(int count, int seed) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count) * kRecordSize);
  for (int i = 0; i < count; ++i) {
    SightingRecord r;
    r.Set(Field::Shape, "SAUCER " + std::to_string((i + seed) % 97));
    r.Set(Field::CityCounty, "MOUNT RAINIER " + std::to_string(i + seed));
    r.Set(Field::Comments, "NINE OBJECTS IN A CHAIN, REPORT " + std::to_string(i));
    bytes.append(r.bytes.data(), kRecordSize);
  }
  return bytes;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

}  // namespace

int main() {
  ScratchDir dir;
  if (chdir(dir.path().c_str()) != 0) return 1;
  const std::string base = Records(1000000, 0), received = Records(100000, 7);
  WriteWholeFile("base", base);
  WriteWholeFile("received", received);
  mkdir("ZARKPOST.WRK", 0700);
  std::ostringstream sink;
  ResetConsole(&sink, false);
  std::vector<double> toss, perRecord, cat, catSync;
  // Each way in a series of its own, from a fresh copy on disk each time.
  auto series = [&](std::vector<double>& times, const auto& append) {
    for (int run = 0; run < 5; ++run) {
      Shell("rm -f UFO.DAT UFO.PND ZARKPOST.WRK/* && cp base UFO.DAT && sync");
      const auto t = std::chrono::steady_clock::now();
      append();
      times.push_back(Ms(t));
      if (RecordCount("UFO.DAT") != 1100000) std::fprintf(stderr, "the wrong count\n"), std::exit(1);
    }
  };
  series(toss, [&] {
    StepRecord step("ZARKPOST.WRK/INBOUND.JOB");
    TossRecords(received, step);
    sink.str("");
  });
  series(perRecord, [&] {
    SightingRecord r;
    for (std::size_t at = 0; at < received.size(); at += kRecordSize) {
      std::copy_n(received.data() + at, kRecordSize, r.bytes.data());
      AppendRecord("UFO.DAT", r);
    }
  });
  series(cat, [&] { Shell("cat received >> UFO.DAT"); });
  series(catSync, [&] { Shell("cat received >> UFO.DAT && sync -d UFO.DAT"); });
  const double z = Median(toss), c = Median(cat), s = Median(catSync), p = Median(perRecord);
  std::printf("toss of 100,000 records into 1,000,000 (median of 5, ms):\n");
  std::printf("  TossRecords (blocks of %d, on disk)   %8.1f\n", kTossBlockRecords, z);
  std::printf("  one AppendRecord per record          %8.1f\n", p);
  std::printf("  cat >>                               %8.1f\n", c);
  std::printf("  cat >> then sync                     %8.1f\n", s);
  std::printf("  ratio to cat >>: %.2f, to cat >> + sync: %.2f\n", z / c, z / s);
  return 0;
}
