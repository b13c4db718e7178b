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

TEST(CommandLine, WordsJoinedWithOneBlank) {
  char prog[] = "zarkane", a[] = "  editor", b[] = "local", empty[] = "";
  char* one[] = {prog, a};
  char* two[] = {prog, a, b};
  char* trailing[] = {prog, b, empty};
  EXPECT_EQ(CommandLineText(1, one), "");
  EXPECT_EQ(CommandLineText(2, one), "  editor");
  EXPECT_EQ(CommandLineText(3, two), "  editor local");
  EXPECT_EQ(NormalisedCommandLine(CommandLineText(3, trailing)), "LOCAL ");
}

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
    if (!command) continue;
    EXPECT_EQ(command->list, c.list) << '"' << c.line << '"';
    if (!c.list) {
      EXPECT_EQ(command->node, c.node) << '"' << c.line << '"';
    }
  }
}
