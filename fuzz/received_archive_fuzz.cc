// An archive as it arrives from another system.
// Invariant: extracting takes exactly the two expected members, within their
// caps, into the work folder, or nothing at all; no other file anywhere is
// made or changed, and no error but a ZipError comes out.
#include <string>

#include "exchanger/seen_by.h"
#include "exchanger/toss.h"
#include "fuzz/fuzz_support.h"
#include "platform/zip_archive.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ClearScratch();
  std::filesystem::create_directory(ScratchFile("WORK"));
  WriteScratchFile("IN.ZIP", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string before = ScratchListing();
  try {
    ZipExtractExpected(ScratchFile("IN.ZIP"), {{kSeenByName, 4096}, {"UFO.TMP", 1 << 20}},
                       ScratchFile("WORK"));
  } catch (const ZipError&) {
    FUZZ_CHECK(ScratchListing() == before, ScratchListing());
    return 0;
  }
  FUZZ_CHECK(ScratchListing() == "IN.ZIP\nWORK\nWORK/SEENBY.DAT\nWORK/UFO.TMP\n", ScratchListing());
  FUZZ_CHECK(ReadScratchFile("WORK/SEENBY.DAT").size() <= 4096, "SEENBY.DAT over its cap");
  FUZZ_CHECK(ReadScratchFile("WORK/UFO.TMP").size() <= (1u << 20), "UFO.TMP over its cap");
  return 0;
}
