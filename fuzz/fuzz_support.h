#pragma once
// What every fuzz target shares: a scratch folder of its own, whole-file
// writes into it, and the check that stops the run with the invariant that
// broke (libFuzzer keeps the input that did it).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A folder under /tmp for this process, made at the first call, emptied by
// ClearScratch.
const std::string& ScratchFolder();
void ClearScratch();
// `name` inside the scratch folder.
std::string ScratchFile(const std::string& name);
void WriteScratchFile(const std::string& name, std::string_view bytes);
std::string ReadScratchFile(const std::string& name);
// The names of the regular files the scratch folder holds, sorted.
std::string ScratchListing();

[[noreturn]] void BrokenInvariant(const char* invariant, const std::string& detail);
#define FUZZ_CHECK(condition, detail)                        \
  do {                                                       \
    if (!(condition)) BrokenInvariant(#condition, (detail)); \
  } while (0)

// A text for the failure report: bytes outside printable ASCII as \xHH.
std::string Visible(std::string_view bytes);
