#include "exchanger/toss_records.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "exchanger/console.h"
#include "records/record_file.h"
#include "records/records_lock.h"
#include "records/sighting_record.h"

namespace {

// How many records of the block the killed run was writing at `offset` are
// in UFO.DAT: the file's bytes there tell (the records lock has cut any torn
// tail before anyone could append after it).
int32_t RecordsThatGotIn(const std::string& records, int64_t first, int64_t offset, int64_t count) {
  RecordsLock lock(".");
  const std::string there = ReadRecordBytes("UFO.DAT", offset, static_cast<std::size_t>(count) * kRecordSize);
  int32_t in = 0;
  while (in < count && there.size() >= static_cast<std::size_t>(in + 1) * kRecordSize &&
         std::memcmp(there.data() + static_cast<std::size_t>(in) * kRecordSize,
                     records.data() + static_cast<std::size_t>(first + in) * kRecordSize, kRecordSize) == 0)
    ++in;
  return in;
}

}  // namespace

// Appends the records not yet in UFO.DAT, in large blocks, noting before
// each block where it goes and after it how far the toss got.
void TossRecords(const std::string& records, StepRecord& step) {
  const int64_t total = static_cast<int64_t>(records.size() / kRecordSize);
  int64_t done = step.Number("tossed");
  if (!step.Get("block_at").empty()) {
    done += RecordsThatGotIn(records, done, step.Number("block_at"), step.Number("block_count"));
    step.Erase("block_at");
    step.Erase("block_count");
    step.Set("tossed", done);
    step.Save();
  }
  if (done > 0 && done < total)
    ConsoleLine("Going on with the toss at sighting # " + std::to_string(done + 1) + " of " + std::to_string(total));
  while (done < total) {
    const auto count = static_cast<int32_t>(std::min<int64_t>(kTossBlockRecords, total - done));
    AppendRecordBlock("UFO.DAT", records.data() + static_cast<std::size_t>(done) * kRecordSize, count,
                      [&](int64_t at) {
                        step.Set("block_at", at);
                        step.Set("block_count", count);
                        step.Save();
                      });
    // One write for the block's lines, formatted in place.
    std::string lines;
    lines.reserve(static_cast<std::size_t>(count) * 48);
    char number[24];
    for (int64_t k = done + 1; k <= done + count; ++k) {
      if (!lines.empty()) lines += '\n';
      lines += " Tossing Sighting #  ";
      const auto end = std::to_chars(number, number + sizeof number, k).ptr;
      lines.append(number, static_cast<std::size_t>(end - number));
      lines += " into main Database.";
    }
    done += count;
    step.Erase("block_at");
    step.Erase("block_count");
    step.Set("tossed", done);
    step.Save();
    ConsoleLines(lines);
  }
}

