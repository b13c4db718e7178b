/*
 * Feeds whole command lines to ReadCallArguments and compares what it leaves in the shared Call
 * record, with LeadingNumber checked on its own. Each reading replaces the command line, path, IRQ
 * and fossil mode, but the character set and telnet words only ever set their fields. Tables that
 * look at those must therefore reset the record before every line.
 */
#include "kit/state/call_arguments.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "kit/state/call_state.h"

namespace {

// One line and what it must leave behind. config_path keeps the blank that ended the path, so
// "DOOR.CFG /5" gives "DOOR.CFG " while a line of one word gives no trailing blank.
struct CommandLineCase {
  const char* line;
  const char* irq_env;  // nullptr: IRQ unset
  int irq;
  int fossil;
  const char* config_path;
};

TEST(CommandLine, WordsIrqAndFossil) {
  // Only two characters after the "/" are read, so "/123" gives 12. "/FDX" sets nothing: it is not
  // the whole word "/FD", and "FD" has no leading digits.
  const CommandLineCase cases[] = {
      {"DOOR.CFG /FD", nullptr, 0, 1, "DOOR.CFG "},
      {"DOOR.CFG /5", nullptr, 5, 0, "DOOR.CFG "},
      // The IRQ always comes from the first "/": "FD" reads as 0.
      {"DOOR.CFG /FD /5", nullptr, 0, 1, "DOOR.CFG "},
      {"DOOR.CFG /5 /FD", nullptr, 5, 1, "DOOR.CFG "},
      {"DOOR.CFG /%IRQ%", "7", 7, 0, "DOOR.CFG "},
      {"DOOR.CFG *%IRQ%", "7", 7, 0, "DOOR.CFG "},
      // %IRQ% without "/" or "*" is not honoured.
      {"DOOR.CFG %IRQ%", "7", 0, 0, "DOOR.CFG "},
      {"DOOR.CFG /12", nullptr, 12, 0, "DOOR.CFG "},
      {"DOOR.CFG /123", nullptr, 12, 0, "DOOR.CFG "},
      // "*" and a number without "/": the line's first two characters.
      {"12.CFG *5", nullptr, 12, 0, "12.CFG "},
      {"DOOR.CFG *5", nullptr, 0, 0, "DOOR.CFG "},
      {"/home/bbs/door.cfg /fd", nullptr, 0, 1, "/home/bbs/door.cfg "},
      // The path's own "/" are not options: the IRQ and /FD come from the words after it.
      {"/home/bbs/door.cfg /5", nullptr, 5, 0, "/home/bbs/door.cfg "},
      {"/usr/local/bbs/fdoors/door.cfg", nullptr, 0, 0, "/usr/local/bbs/fdoors/door.cfg"},
      {"/bbs/fd/door.cfg /FD", nullptr, 0, 1, "/bbs/fd/door.cfg "},
      {"/bbs/door.cfg /%IRQ%", "7", 7, 0, "/bbs/door.cfg "},
      {"DOOR.CFG /FDX", nullptr, 0, 0, "DOOR.CFG "},
      {"DOOR.CFG X/FD", nullptr, 0, 0, "DOOR.CFG "},
      {"door.cfg", nullptr, 0, 0, "door.cfg"},
      {"LOCAL", nullptr, 0, 0, "LOCAL"},
      {"", nullptr, 0, 0, ""},
      {"   door.cfg /7", nullptr, 7, 0, "door.cfg "},  // leading blanks go first
  };
  for (const auto& c : cases) {
    ResetCallState();
    // The environment outlasts a case, so IRQ is set or removed each time; a value from an earlier
    // row or the calling shell would otherwise show up in "/%IRQ%".
    if (c.irq_env) setenv("IRQ", c.irq_env, 1);
    else unsetenv("IRQ");
    ReadCallArguments(c.line);
    EXPECT_EQ(Call.IrqNumber, c.irq) << c.line;
    EXPECT_EQ(Call.FossilMode, c.fossil) << c.line;
    EXPECT_EQ(Call.ConfigPath, c.config_path) << c.line;
  }
  unsetenv("IRQ");
}

TEST(CommandLine, LocalOnlyAsAWholeWord) {
  ResetCallState();
  ReadCallArguments("door.cfg local");
  EXPECT_TRUE(LocalCommandLine());
  EXPECT_EQ(Call.CommandLine, "DOOR.CFG LOCAL");
  struct Case { const char* line; bool local; } cases[] = {
      {"LOCAL", true},
      {"  local", true},
      {"/bbs/door.cfg /FD LOCAL", true},
      {"door.cfg /fd", false},
      {"/usr/local/bbs/door.cfg /FD", false},
      {"/bbs/LOCAL.CFG", false},
      {"DOOR.CFG LOCALLY", false},
  };
  // No reset is needed between these lines, since LocalCommandLine looks only at CommandLine,
  // which each reading replaces.
  for (const auto& c : cases) {
    ReadCallArguments(c.line);
    EXPECT_EQ(LocalCommandLine(), c.local) << c.line;
  }
}

TEST(CommandLine, LeadingNumberReadsLikeVal) {
  // " 12x" skips the blank and stops at the "x", giving 12; "FD" stops before any digit and gives
  // 0.
  struct Case { const char* text; long value; } cases[] = {
      {"7", 7}, {" 12x", 12}, {"FD", 0}, {"", 0}, {"-3", -3}, {"5 ", 5}};
  for (const auto& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text;
}

}  // namespace

TEST(CommandLine, CallersLineWordsAfterTheConfigurationFile) {
  struct Case {
    const char* line;
    int16_t charset;
    int16_t telnet;
  } cases[] = {
      {"door.cfg", 0, 0},
      {"door.cfg utf8", 2, 0},
      {"door.cfg /FD UTF-8", 2, 0},
      {"door.cfg cp437 telnet", 1, 1},
      {"/bbs/utf8/door.cfg", 0, 0},  // a word of the path is no setting
      {"door.cfg utf8x", 0, 0},
  };
  for (const auto& c : cases) {
    // Without this the 1 and 1 left by "cp437 telnet" would still stand when the path-only line
    // after it expects 0 and 0.
    ResetCallState();
    ReadCallArguments(c.line);
    EXPECT_EQ(Call.CharsetChoice, c.charset) << c.line;
    EXPECT_EQ(Call.TelnetServer, c.telnet) << c.line;
  }
  // Leaves the shared record at its defaults for whatever test runs next.
  ResetCallState();
}
