/*
 * Checks how command lines are sorted into editor, monitor, usage request or ordinary call. Each
 * table pairs accepted spellings with near misses, such as EDITOR LOCAL or MONITORS.CFG, which
 * must stay ordinary calls. The functions take plain text or an argument vector, so no program is
 * started.
 */
#include "door/program_mode.h"

#include <gtest/gtest.h>

TEST(CommandLine, EditorOnlyWhenTheWholeLineIsTheWord) {
  struct Case { const char* line; bool editor; } cases[] = {
      {"EDITOR", true},       {"editor", true},  {"  EdItOr", true},  {"EDITOR ", false},
      {"EDITOR LOCAL", false}, {"EDIT", false},   {"", false},         {"XEDITOR", false},
      {"DOOR.CFG", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsEditorCommandLine(c.line), c.editor) << '"' << c.line << '"';
}

// The blanks inside an argument are kept by the joining; only NormalisedCommandLine strips those
// in front.
TEST(CommandLine, WordsJoinedWithOneBlank) {
  char prog[] = "zarkane", a[] = "  editor", b[] = "local", empty[] = "";
  char* one[] = {prog, a};
  char* two[] = {prog, a, b};
  // The empty last word leaves "local " after joining, and the normalised line keeps that blank.
  char* trailing[] = {prog, b, empty};
  EXPECT_EQ(CommandLineText(1, one), "");
  EXPECT_EQ(CommandLineText(2, one), "  editor");
  EXPECT_EQ(CommandLineText(3, two), "  editor local");
  EXPECT_EQ(NormalisedCommandLine(CommandLineText(3, trailing)), "LOCAL ");
}

// A bad node, as in "MONITOR x" or "MONITOR -1", is still a monitor command, with node -1; only a
// line that does not begin with the separate word MONITOR gives no command.
TEST(CommandLine, MonitorAloneListsWithANumberWatches) {
  struct Case {
    const char* line;
    bool monitor;
    bool list;
    int node;
  } cases[] = {
      {"MONITOR", true, true, 0},       {"monitor  ", true, true, 0},  {"  Monitor 3", true, false, 3},
      {"MONITOR 12 ", true, false, 12}, {"MONITOR x", true, false, -1}, {"MONITOR 3 4", true, false, -1},
      {"MONITOR -1", true, false, -1},  {"MONITORS.CFG", false, false, 0}, {"DOOR.CFG MONITOR", false, false, 0},
      {"", false, false, 0},
  };
  for (const auto& c : cases) {
    auto command = MonitorCommandLine(c.line);
    ASSERT_EQ(command.has_value(), c.monitor) << '"' << c.line << '"';
    // The rows without a command end here, since reading an empty optional is undefined.
    if (!command) continue;
    EXPECT_EQ(command->list, c.list) << '"' << c.line << '"';
    // The node has a meaning only when one node is watched, so the listing rows do not compare it.
    if (!c.list) {
      EXPECT_EQ(command->node, c.node) << '"' << c.line << '"';
    }
  }
}

// What a sysop types at a shell to learn the program, never what a BBS
// starts it with.
TEST(CommandLine, UsageForNothingHelpAndUnknownOptions) {
  struct Case {
    std::vector<std::string> words;
    bool usage;
  } cases[] = {
      {{}, true},           {{"-V"}, true},         {{"help"}, true},         {{"HELP"}, true},
      {{"/?"}, true},       {{"--usage"}, true},    {{"DOOR.CFG"}, false},    {{"LOCAL"}, false},
      {{"-"}, false},       {{"EDITOR"}, false},    {{"-V", "x"}, false},     {{"door.cfg", "/FD"}, false},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("zarkane")};
    // The pointers refer to the strings in the table, which outlive argv. The cast only fits the
    // char** parameter; AsksForUsage does not write through it.
    for (const auto& w : c.words) argv.push_back(const_cast<char*>(w.c_str()));
    EXPECT_EQ(AsksForUsage(static_cast<int>(argv.size()), argv.data()), c.usage)
        << (c.words.empty() ? "nothing" : c.words[0]);
  }
  // Guards the usage text against losing a drop file, an option, a variable or a file name that a
  // sysop looks up there.
  EXPECT_NE(UsageText().find("DOOR32.SYS, CHAIN.TXT"), std::string::npos);
  for (const char* named : {"TELNET", "UTF8", "CP437", "MONITOR", "ZARK_COMn", "ZARKANE_MONITOR_GROUP",
                            "ZARKPOST_WAIT", "PCBNODE", "ZARK.LOG", "HXWERK.ERR", "NODES/<n>.sock"})
    EXPECT_NE(UsageText().find(named), std::string::npos) << named;
}
