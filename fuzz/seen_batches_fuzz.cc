// ZARKPOST.IDS as a kill or a full disk may leave it.
// Invariant: whatever the file holds, a batch recorded (id and records'
// hash) is seen afterwards, an id in neither the file nor a record is not,
// and the file keeps at most its cap of ids.
#include <unistd.h>

#include <string>

#include "exchanger/seen_batches.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool inside = chdir(ScratchFolder().c_str()) == 0;
  FUZZ_CHECK(inside, ScratchFolder());
  const std::string text(reinterpret_cast<const char*>(data), size);
  WriteScratchFile(kSeenBatchesName, text);
  const std::string id = "21:4/180.0-5f3a-0011223344556677";
  const std::string hash = "00112233445566778899aabbccddeeff";
  const std::string never = id + "-never";
  if (text.find(never) == std::string::npos) FUZZ_CHECK(!BatchSeen(never, hash), Visible(text));
  RecordBatchSeen(id, hash);
  FUZZ_CHECK(BatchSeen(id, hash), Visible(text));
  const std::string after = ReadScratchFile(kSeenBatchesName);
  std::size_t lines = 0;
  for (char c : after) lines += c == '\n';
  FUZZ_CHECK(lines <= kMaxSeenBatches, std::to_string(lines) + " ids");
  return 0;
}
