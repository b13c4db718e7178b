// DOOR.CFG and the command line the BBS starts the door with.
// Invariant: any command line and configuration file are read or refused
// with a DoorError, nothing else; the configuration path is the line's first
// word as typed, LOCAL and /FD count only as whole words, and the drop-file
// path comes out upper-cased, trimmed before the environment's names are put in.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kit/state/call_arguments.h"
#include "kit/state/call_state.h"
#include "kit/state/door_config.h"
#include "platform/error.h"
#include "testsupport/call_reset.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool unset = [] {
    for (const char* v : {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"}) unsetenv(v);
    return true;
  }();
  (void)unset;
  FuzzedDataProvider in(data, size);
  const std::string words = in.ConsumeRandomLengthString(200);
  const std::string config = in.ConsumeRemainingBytesAsString();
  ClearScratch();
  ResetCall();
  WriteScratchFile("DOOR.CFG", config);
  // The path is ours (the door opens it); the words after it are the input.
  const std::string line = ScratchFile("DOOR.CFG") + " " + words;
  ReadCallArguments(line);
  FUZZ_CHECK(Call.ConfigPath.rfind(ScratchFile("DOOR.CFG"), 0) == 0,
             "config path: " + Visible(Call.ConfigPath));
  FUZZ_CHECK(Call.FossilMode == (HasWord(line, "/FD") ? 1 : 0), "/FD in " + Visible(line));
  FUZZ_CHECK(LocalCommandLine() == HasWord(line, "LOCAL"), "LOCAL in " + Visible(line));
  // The bare command line, too, whatever it holds.
  {
    ResetCall();
    ReadCallArguments(words);
    FUZZ_CHECK(Call.ConfigPath.size() <= words.size(), Visible(words));
    LeadingNumber(words);
  }
  ResetCall();
  ReadCallArguments(line);
  try {
    ReadDoorConfiguration();
  } catch (const DoorError&) {
    return 0;
  }
  const std::string& drop = Call.DropFilePath;
  // Trimmed before the environment's names are put in (an empty one may
  // leave a blank where it stood).
  if (config.find('%') == std::string::npos)
    FUZZ_CHECK(drop.empty() || (!IsBlank(drop.front()) && !IsBlank(drop.back())),
               "not trimmed: " + Visible(drop));
  for (char c : drop) FUZZ_CHECK(!(c >= 'a' && c <= 'z'), "not upper-cased: " + Visible(drop));
  return 0;
}
