// The toss step itself (TossRecords: 100,000 received records appended to a
// 1,000,000-record UFO.DAT, exactly once, in locked blocks with its step
// record, on disk at the end) against the least that puts the same bytes on
// disk: one append of them and an fsync; and the old way of one
// AppendRecord per record against the same. Interleaved pairs (A B A B),
// each run from a fresh copy; run from anywhere, works in a scratch folder.
//
//   toss_bench [pairs]     (default 7)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "bench/paired_runs.h"
#include "exchanger/console.h"
#include "exchanger/step_record.h"
#include "exchanger/toss_records.h"
#include "records/record_file.h"
#include "testsupport/scratch_dir.h"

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

int Shell(const std::string& command) { return std::system(command.c_str()); }

// The anchor: the bytes appended in one write and made durable.
void AppendAndSync(const std::string& bytes) {
  const int fd = open("UFO.DAT", O_WRONLY | O_APPEND | O_CLOEXEC);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::exit(1);
    done += static_cast<std::size_t>(n);
  }
  fsync(fd);
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  ScratchDir dir;
  if (chdir(dir.path().c_str()) != 0) return 1;
  const std::string base = Records(1000000, 0), received = Records(100000, 7);
  WriteWholeFile("base", base);
  WriteWholeFile("received", received);
  mkdir("ZARKPOST.WRK", 0700);
  std::ostringstream sink;
  ResetConsole(&sink, false);
  const auto fresh = [] {
    Shell("rm -f UFO.DAT UFO.PND ZARKPOST.WRK/* && cp base UFO.DAT && sync");
  };
  const auto check = [] {
    if (RecordCount("UFO.DAT") != 1100000) std::fprintf(stderr, "the wrong count\n"), std::exit(1);
  };
  std::printf("toss of 100,000 records into 1,000,000, on disk, interleaved pairs (one thread):\n");
  PrintPairs("TossRecords (blocks of " + std::to_string(kTossBlockRecords) + ")",
             "one append + fsync",
             TimePairs(
                 pairs,
                 [&] {
                   StepRecord step("ZARKPOST.WRK/INBOUND.JOB");
                   TossRecords(received, step);
                   sink.str("");
                   check();
                 },
                 [&] {
                   AppendAndSync(received);
                   check();
                 },
                 fresh));
  PrintPairs("one AppendRecord per record", "one append + fsync",
             TimePairs(
                 std::max(1, pairs / 3),
                 [&] {
                   SightingRecord r;
                   for (std::size_t at = 0; at < received.size(); at += kRecordSize) {
                     std::copy_n(received.data() + at, kRecordSize, r.bytes.data());
                     AppendRecord("UFO.DAT", r);
                   }
                   check();
                 },
                 [&] {
                   AppendAndSync(received);
                   check();
                 },
                 fresh));
  return 0;
}
