/*
 * Checks the choice of program and the argument vector built for it, without starting a program.
 */
#include "door/protocol_run.h"

#include <gtest/gtest.h>

#include "dropfiles/caller_record.h"

TEST(ProtocolRun, ProgramByLetter) {
  EXPECT_EQ(ProtocolProgram("x"), "xdown.bat");
  EXPECT_EQ(ProtocolProgram("Y"), "ydown.bat");
  EXPECT_EQ(ProtocolProgram("z"), "zdown.bat");
  for (const char* other : {"K", "", "-1", "ZZ", "G"}) EXPECT_EQ(ProtocolProgram(other), "") << other;
}

TEST(ProtocolRun, ArgumentsArePortAndPathWithoutAShell) {
  // Caller is shared state, so it is reset before and after; otherwise the port and local mode set
  // here would reach other tests.
  ResetCallerRecord();
  Caller.ComPort = 2;
  EXPECT_EQ(ProtocolArguments("./xdown.bat", "C:\\FILES\\UFOPICS.ZIP"),
            (std::vector<std::string>{"./xdown.bat", "2", "C:\\FILES\\UFOPICS.ZIP"}));
  // A path with shell characters stays one argument, exactly as read.
  EXPECT_EQ(ProtocolArguments("./zdown.bat", "a b;rm -rf $HOME")[2], "a b;rm -rf $HOME");
  // The port is set as well, to show that local mode overrides it.
  Caller.LocalMode = 1;
  Caller.ComPort = 1;
  EXPECT_EQ(ProtocolArguments("./zdown.bat", "data.zip")[1], "0") << "0 in local mode";
  ResetCallerRecord();
}
