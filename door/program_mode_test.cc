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
