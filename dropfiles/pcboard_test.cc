// PCBOARD.SYS and USERS.SYS with PCBOARD.DAT and the user file. The binary
// fixtures are built here from (offset, bytes) tables.
#include <gtest/gtest.h>

#include "dropfiles/day_number.h"
#include "dropfiles/read_drop_file.h"
#include "dropfiles/write_drop_file.h"
#include "testsupport/drop_test_support.h"

using namespace droptest;

namespace {

// A put's length comes from its bytes, so the tables pad each text to the width of its field; a
// shorter text would leave filler in the rest.
struct Put {
  int offset;
  std::string bytes;
};

// Stores the low byte first: Le(1200) is 0x04B0 and gives B0 04. The cast wraps negative numbers
// to 16 bits, so Le(-2) gives FE FF, which the record number test relies on.
std::string Le(int value) {
  auto u = static_cast<uint16_t>(value);
  return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

// The resize cuts as well as fills: a text longer than `width` loses its end, and "JOHN" at width
// 15 gains eleven blanks.
std::string Padded(const std::string& text, size_t width, char pad = ' ') {
  std::string s = text;
  s.resize(width, pad);
  return s;
}

// A record of `size` bytes: a filler that shows stray writes, then the puts.
std::string Record(size_t size, const std::vector<Put>& puts, char filler = '~') {
  // The filler stays in every gap between the fields, so the byte-for-byte tests also notice a
  // write to bytes that no put covers.
  std::string r(size, filler);
  // The same number of bytes is taken out as put in, which keeps the record's size as long as a
  // put ends inside it. A put reaching past the end would lengthen the record and spoil the
  // fixture.
  for (const auto& p : puts) r.replace(p.offset, p.bytes.size(), p.bytes);
  return r;
}

// Values here steer the readers: Le(3) at 23 selects the user file's third record, and the speed
// at 18 must not be blank or the read ends early. "AB  " at 80 is already left-aligned, so a write
// gives it back unchanged.
std::vector<Put> PcbSysPuts() {
  return {
      {0, "-1"},  {2, " 0"},  {4, "-1"},  {6, " 0"},
      {8, " "},   {9, "-1"},  {11, "Y"},  {13, "19200"},
      {18, "2400 "}, {23, Le(3)}, {25, Padded("JOHN", 15)}, {40, Padded("SECRET", 12)},
      {52, Le(1200)}, {54, Le(15)}, {56, "20:00"}, {61, Le(120)},
      {63, Le(500)}, {65, "2"}, {80, "AB  "}, {84, Padded("JOHN SMITH", 25)},
      {109, Le(45)}, {111, std::string(1, '\x02')}, {125, "1"},
  };
}

// One 400-byte record of the user file. Several fields are single raw bytes: 0x6E at 107 is
// security level 110 and 0x18 at 110 is page length 24. The dates are six digits, year first.
std::vector<Put> UserRecordPuts() {
  return {
      {25, Padded("ROSWELL", 24)}, {61, Padded("505-555-9876", 13)},
      {74, Padded("505-555-1234", 13)}, {87, "931224"}, {98, "N"}, {99, "Z"},
      {101, "950301"}, {107, std::string(1, '\x6E')}, {108, Le(27)},
      {110, std::string(1, '\x18')}, {111, Le(5)}, {113, Le(17)},
      {123, Padded("LIKES LIGHTS", 30)}, {183, Le(30)}, {185, "991231"},
  };
}

// The names, password and comment of USERS.SYS end in NULs, while its phone numbers are padded
// with blanks. The readers must strip both kinds of padding.
std::string UsersSysName(const std::string& text, size_t width) {
  return Padded(text, width, '\0');
}

// The values differ from those in PCBOARD.SYS and the user file wherever a test must tell which
// file a field came from, such as HOPKINSVILLE against ROSWELL. The expiration date is a two-byte
// day number here, not text.
std::vector<Put> UsersSysPuts(int version) {
  std::vector<Put> puts = {
      {0, Le(version)}, {39, std::string(1, '\x01')},
      {40, UsersSysName("JOHN DOE", 26)}, {66, UsersSysName("HOPKINSVILLE", 25)},
      {91, UsersSysName("PW", 13)}, {104, Padded("555-0001", 14)}, {118, Padded("555-0002", 14)},
      {134, "21:04 "}, {140, std::string(1, '\x01')}, {141, "G"}, {145, Le(100)},
      {147, Le(12)}, {149, std::string(1, '\x17')}, {150, Le(2)}, {152, Le(3)},
      {158, UsersSysName("KELLY FAMILY", 31)}, {220, Le(40)},
      {222, Le(DayNumberOfYymmdd("991231"))},
  };
  // These two puts start where the 258-byte short record ends. Without the version test they would
  // be appended to it and turn it into a 285-byte record.
  if (version >= 1500) {
    puts.push_back({258, "1"});
    puts.push_back({259, UsersSysName("GREEN MAN", 26)});
  }
  return puts;
}

class PcBoardTest : public DropFileTest {
 protected:
  // Lays out a complete set of files before each test: PCBOARD.SYS, the PCBOARD.DAT that names the
  // user file, and the user file itself. Tests then spoil or replace the one piece they are about.
  void SetUp() override {
    DropFileTest::SetUp();
    pcbsys_ = Record(128, PcbSysPuts());
    Spill(Path("PCBOARD.SYS"), pcbsys_);
    WritePcbDat("0");
    // Records 1 and 2 are solid 'a' and 'b', so an offset wrong by a whole record gives obviously
    // wrong fields. Record 3 starts at byte 800, which is (3 - 1) * 400.
    users_ = Record(400, {}, 'a') + Record(400, {}, 'b') + Record(400, UserRecordPuts());
    Spill(Path("USERS"), users_);
  }
  void WritePcbDat(const std::string& line78) {
    std::vector<std::string> dat(78, "x");
    dat[28] = Path("users");  // found case-blind
    dat[77] = line78;
    WriteLines("PCBOARD.DAT", dat);
  }
  // The bytes as first written, kept for comparison. Tests that change a record work on a copy.
  std::string pcbsys_;
  std::string users_;
};

TEST_F(PcBoardTest, PcBoardSysReadsTheRecordDatAndUserFile) {
  ASSERT_TRUE(ReadDrop(Path("PCBOARD.SYS")));
  EXPECT_EQ(Caller.DropFileType, 1);
  EXPECT_EQ(Caller.LocalDisplay, -1);
  EXPECT_EQ(Caller.PrinterOn, 0);
  EXPECT_EQ(Caller.PageBell, -1);
  EXPECT_EQ(Caller.SysopFlag, "");
  EXPECT_EQ(Caller.ErrorCorrected, 1);
  EXPECT_EQ(Caller.GraphicsText, "Y");
  EXPECT_EQ(Caller.ColourAllowed, -1);
  EXPECT_EQ(Caller.PortSpeed, "19200");
  EXPECT_EQ(Caller.ConnectSpeed, "2400");
  EXPECT_EQ(Caller.UserRecordNumber, 3);
  EXPECT_EQ(Caller.FirstName, "JOHN");
  EXPECT_EQ(Caller.Password, "SECRET");
  EXPECT_EQ(Caller.LogonMinute, 1200);
  EXPECT_EQ(Caller.MinutesUsed, 15);
  EXPECT_EQ(Caller.LogonTime, "20:00");
  EXPECT_EQ(Caller.DailyTimeLimit, 120);
  // The record counts kilobytes in two bytes, the caller record plain bytes: 500 becomes 512000.
  EXPECT_EQ(Caller.DownloadBytesAllowed, 500 * 1024);
  EXPECT_EQ(Caller.ConferenceNumber, "2");
  EXPECT_EQ(Caller.UserName, "JOHN SMITH");
  EXPECT_EQ(Caller.TimeLeftMinutes, 45);
  EXPECT_EQ(Caller.NodeNumber, 2);
  EXPECT_EQ(Caller.ComPort, 1);
  // Derived from the drop file's own path by replacing its last three characters with DAT, since
  // PCBDAT is not used here.
  EXPECT_EQ(Caller.PcbDatPath, Path("PCBOARD.DAT"));
  EXPECT_EQ(Caller.UsersFilePath, Path("users"));
  // The user file's record 3.
  EXPECT_EQ(Caller.City, "ROSWELL");
  EXPECT_EQ(Caller.BusinessPhone, "505-555-9876");
  EXPECT_EQ(Caller.HomePhone, "505-555-1234");
  // The stored "931224" is turned into month-day-year for this field, while the last new-files
  // scan and the expiration date keep their stored order.
  EXPECT_EQ(Caller.LastDateOn, "12-24-93");
  EXPECT_EQ(Caller.ExpertMode, "N");
  EXPECT_EQ(Caller.DefaultProtocol, "Z");
  EXPECT_EQ(Caller.LastNewFilesScan, "950301");
  EXPECT_EQ(Caller.SecurityLevel, 110);
  EXPECT_EQ(Caller.TimesOn, 27);
  EXPECT_EQ(Caller.PageLength, 24);
  EXPECT_EQ(Caller.Uploads, 5);
  EXPECT_EQ(Caller.Downloads, 17);
  // The comment keeps its padding to 30 characters, unlike the city, which is trimmed.
  EXPECT_EQ(Caller.UserComment, Padded("LIKES LIGHTS", 30));
  EXPECT_EQ(Caller.TimeUsedToday, 30);
  EXPECT_EQ(Caller.ExpirationDate, "991231");
}

TEST_F(PcBoardTest, DatLine78AndThePcbDatVariable) {
  WritePcbDat("-1");
  ASSERT_TRUE(ReadDrop(Path("PCBOARD.SYS")));
  EXPECT_EQ(Caller.SysopFlag, "X");

  // PCBDAT names another PCBOARD.DAT.
  ResetCallerRecord();
  // The file ends up in lower case while the variable names it in upper case, so this also covers
  // the case-blind search. PcbDatPath keeps the spelling of the variable.
  std::filesystem::create_directory(Path("main"));
  std::filesystem::rename(Path("PCBOARD.DAT"), Path("main/pcboard.dat"));
  setenv("PCBDAT", Path("main/PCBOARD.DAT").c_str(), 1);
  ASSERT_TRUE(ReadDrop(Path("PCBOARD.SYS")));
  EXPECT_EQ(Caller.PcbDatPath, Path("main/PCBOARD.DAT"));
  // The user file's path is known from PCBOARD.DAT alone, so the city proves that the moved file
  // was really opened.
  EXPECT_EQ(Caller.City, "ROSWELL");
}

TEST_F(PcBoardTest, ReadThenWriteGivesBothFilesBackByteForByte) {
  ASSERT_TRUE(ReadDrop(Path("PCBOARD.SYS")));
  // The write takes offset 109 from TimeLeft, while the read delivers the minutes in
  // TimeLeftMinutes. The copy sends the original 45 back.
  Caller.TimeLeft = Caller.TimeLeftMinutes;
  ASSERT_TRUE(WriteBack());
  EXPECT_EQ(Slurp(Path("PCBOARD.SYS")), pcbsys_);
  EXPECT_EQ(Slurp(Path("USERS")), users_);
}

TEST_F(PcBoardTest, ChangedFieldsLandAtTheirOffsets) {
  // Offset 80 goes back trimmed and left-aligned.
  std::string sys = pcbsys_;
  sys.replace(80, 4, "  AB");
  Spill(Path("PCBOARD.SYS"), sys);
  ASSERT_TRUE(ReadDrop(Path("PCBOARD.SYS")));
  Caller.TimeLeft = 33;
  Caller.SysopFlag = "X";
  Caller.LocalDisplay = 0;
  Caller.SecurityLevel = 120;
  Caller.DefaultProtocol = "Y";
  // The extra 1000 bytes are less than one kilobyte and must be dropped: the record gets 600, not
  // 601.
  Caller.DownloadBytesAllowed = 600 * 1024 + 1000;
  ASSERT_TRUE(WriteBack());
  std::string out = Slurp(Path("PCBOARD.SYS"));
  EXPECT_EQ(out.substr(0, 2), " 0");
  EXPECT_EQ(out.substr(8, 1), "X");
  EXPECT_EQ(out.substr(109, 2), Le(33));
  EXPECT_EQ(out.substr(63, 2), Le(600));
  EXPECT_EQ(out.substr(80, 4), "AB  ");
  // Byte 800 is the start of record 3, so the offsets below are those of UserRecordPuts.
  std::string user = Slurp(Path("USERS")).substr(800);
  EXPECT_EQ(static_cast<uint8_t>(user[107]), 120);
  EXPECT_EQ(user.substr(99, 1), "Y");
  EXPECT_EQ(user.substr(87, 6), "931224");

  // An empty flag must still fill its byte with a blank, or the fields behind it would move.
  Caller.SysopFlag = "";
  ASSERT_TRUE(WriteBack());
  EXPECT_EQ(Slurp(Path("PCBOARD.SYS")).substr(8, 1), " ");
}

// The user file has three records, so 0 and -2 lie below the first and 4 is just past the last.
// Both the read and the write must refuse them with error 63.
TEST_F(PcBoardTest, BadRecordNumbersAreRefusedAndNothingIsWritten) {
  for (int number : {0, -2, 4}) {
    std::string sys = pcbsys_;
    sys.replace(23, 2, Le(number));
    Spill(Path("PCBOARD.SYS"), sys);
    ResetCallerRecord();
    DoorError e = ReadError(Path("PCBOARD.SYS"));
    EXPECT_EQ(e.number(), 63) << number;
    EXPECT_EQ(e.line(), 50) << number;
  }
  Spill(Path("PCBOARD.SYS"), pcbsys_);
  ResetCallerRecord();
  ASSERT_TRUE(ReadDrop(Path("PCBOARD.SYS")));
  for (int number : {0, 4}) {
    // The number is changed after a good read, so here the write's own check has to catch it.
    // TimeLeft = 1 would alter offset 109, which makes a PCBOARD.SYS written too early visible;
    // the writer avoids that by handling the user record first.
    Caller.UserRecordNumber = static_cast<int16_t>(number);
    Caller.TimeLeft = 1;
    EXPECT_EQ(ErrorOf([] { WriteBack(); }).number(), 63) << number;
    EXPECT_EQ(Slurp(Path("USERS")), users_);
    EXPECT_EQ(Slurp(Path("PCBOARD.SYS")), pcbsys_);
  }
}

// The level is one byte in the user file, so 255 is its limit. Cut to a byte, 300 would become 44;
// instead error 6 is raised before USERS is touched.
TEST_F(PcBoardTest, ASecurityLevelBeyondAByteIsOverflow) {
  ASSERT_TRUE(ReadDrop(Path("PCBOARD.SYS")));
  Caller.SecurityLevel = 300;
  EXPECT_EQ(ErrorOf([] { WriteBack(); }).number(), 6);
  EXPECT_EQ(Slurp(Path("USERS")), users_);
}

// A record without a speed stops the read with a result of its own and no notice. The reader
// throws before it turns to PCBOARD.DAT, hence the empty user file path.
TEST_F(PcBoardTest, BlankConnectSpeedEndsSilently) {
  std::string sys = pcbsys_;
  sys.replace(18, 5, "     ");
  Spill(Path("PCBOARD.SYS"), sys);
  DropReadOutcome outcome = ReadDropFile(Path("PCBOARD.SYS"));
  EXPECT_EQ(outcome.result, DropReadResult::kNoConnectSpeed);
  EXPECT_STREQ(DropReadNotice(outcome.result), "");
  EXPECT_EQ(Caller.UsersFilePath, "") << "nothing is read after the record";
}

TEST_F(PcBoardTest, ShortPcBoardSysAndMissingPieces) {
  Spill(Path("PCBOARD.SYS"), pcbsys_.substr(0, 100));
  EXPECT_EQ(ReadError(Path("PCBOARD.SYS")).number(), 62);

  Spill(Path("PCBOARD.SYS"), pcbsys_);
  std::filesystem::remove(Path("USERS"));
  DoorError e = ReadError(Path("PCBOARD.SYS"));
  EXPECT_EQ(e.number(), 53);
  EXPECT_EQ(e.line(), 50);

  // USERS is still missing here, so getting 62 and not 53 shows that the short PCBOARD.DAT is met
  // first.
  WriteLines("PCBOARD.DAT", {"only", "two"});
  EXPECT_EQ(ReadError(Path("PCBOARD.SYS")).number(), 62);
}

// ---- USERS.SYS ----

class UsersSysTest : public PcBoardTest {
 protected:
  void WriteUsersSys(int version) {
    // The long record adds one flag byte and a 26-byte alias: 258 + 1 + 26 = 285. The limit must
    // match the one in UsersSysPuts.
    size_t size = version >= 1500 ? 285 : 258;
    users_sys_ = Record(size, UsersSysPuts(version));
    Spill(Path("USERS.SYS"), users_sys_);
  }
  std::string users_sys_;
};

// Three files feed this read. The caller's details come from USERS.SYS even where the others hold
// them too, so the city is HOPKINSVILLE and the time used 40, not the user file's ROSWELL and 30.
TEST_F(UsersSysTest, ReadsTheShortRecord) {
  WriteUsersSys(1000);
  ASSERT_TRUE(ReadDrop(Path("USERS.SYS")));
  EXPECT_EQ(Caller.DropFileType, 2);
  EXPECT_EQ(Caller.UsersSysVersion, 1000);
  EXPECT_EQ(Caller.UsersSysRecord.size(), 258u);
  EXPECT_EQ(Caller.UserName, "JOHN DOE");
  EXPECT_EQ(Caller.City, "HOPKINSVILLE");
  EXPECT_EQ(Caller.Password, "PW");
  EXPECT_EQ(Caller.BusinessPhone, "555-0001");
  EXPECT_EQ(Caller.HomePhone, "555-0002");
  EXPECT_EQ(Caller.ExpertMode, "Y");
  EXPECT_EQ(Caller.DefaultProtocol, "G");
  EXPECT_EQ(Caller.SecurityLevel, 100);
  EXPECT_EQ(Caller.TimesOn, 12);
  EXPECT_EQ(Caller.PageLength, 23);
  EXPECT_EQ(Caller.Uploads, 2);
  EXPECT_EQ(Caller.Downloads, 3);
  EXPECT_EQ(Caller.UserComment, "KELLY FAMILY");
  EXPECT_EQ(Caller.TimeUsedToday, 40);
  EXPECT_EQ(Caller.Alias, "");
  // From PCBOARD.SYS, without its password, minutes used and name.
  EXPECT_EQ(Caller.ConnectSpeed, "2400");
  EXPECT_EQ(Caller.FirstName, "JOHN");
  EXPECT_EQ(Caller.MinutesUsed, 0);
  // Only the dates from the user file.
  EXPECT_EQ(Caller.LastDateOn, "12-24-93");
  EXPECT_EQ(Caller.LastNewFilesScan, "950301");
  EXPECT_EQ(Caller.ExpirationDate, "991231");
}

TEST_F(UsersSysTest, TheLongRecordAddsTheAlias) {
  WriteUsersSys(1500);
  ASSERT_TRUE(ReadDrop(Path("USERS.SYS")));
  EXPECT_EQ(Caller.UsersSysRecord.size(), 285u);
  EXPECT_EQ(Caller.Alias, "GREEN MAN");

  std::string sys = users_sys_;
  // The name's bytes stay in the record; the flag '0' in front of them is enough to make the alias
  // empty.
  sys[258] = '0';
  Spill(Path("USERS.SYS"), sys);
  ResetCallerRecord();
  ASSERT_TRUE(ReadDrop(Path("USERS.SYS")));
  EXPECT_EQ(Caller.Alias, "");
}

TEST_F(UsersSysTest, ReadThenWriteGivesTheFilesBack) {
  // The user file's record takes the caller's details from USERS.SYS.
  std::string users = users_;
  std::string record = users.substr(800);
  // The fields are narrower than in USERS.SYS: the city goes from 25 to 24 bytes, the phones from
  // 14 to 13 and the comment from 31 to 30. Level 100 is written as the byte 0x64. The dates are
  // not listed because they come back unchanged.
  for (const auto& p : std::vector<Put>{
           {25, Padded("HOPKINSVILLE", 24)}, {61, Padded("555-0001", 13)},
           {74, Padded("555-0002", 13)}, {98, "Y"}, {99, "G"}, {107, std::string(1, '\x64')},
           {108, Le(12)}, {110, std::string(1, '\x17')}, {111, Le(2)}, {113, Le(3)},
           {123, Padded("KELLY FAMILY", 30)}})
    record.replace(p.offset, p.bytes.size(), p.bytes);
  users.replace(800, 400, record);

  for (int version : {1000, 1500}) {
    WriteUsersSys(version);
    // The round before has changed record 3, so USERS is restored. PCBOARD.SYS needs no restoring,
    // as each write must give it back as it was.
    Spill(Path("USERS"), users_);
    ResetCallerRecord();
    ASSERT_TRUE(ReadDrop(Path("USERS.SYS")));
    Caller.TimeLeft = Caller.TimeLeftMinutes;
    Caller.MinutesUsed = 15;  // the kit's count; PCBOARD.SYS gets it back
    ASSERT_TRUE(WriteBack());
    // Offset 134 receives the time of the write. It still equals the fixture because the test
    // clock stands at 21:04.
    std::string expected = users_sys_;
    if (version >= 1500) expected.replace(259, 26, Padded("GREEN MAN", 26));  // blank-padded
    EXPECT_EQ(Slurp(Path("USERS.SYS")), expected) << version;
    EXPECT_EQ(Slurp(Path("PCBOARD.SYS")), pcbsys_) << version;
    EXPECT_EQ(Slurp(Path("USERS")), users) << version;
  }
}

TEST_F(UsersSysTest, ChangedFieldsLandAtTheirOffsets) {
  WriteUsersSys(1500);
  ASSERT_TRUE(ReadDrop(Path("USERS.SYS")));
  Caller.SecurityLevel = 20;
  Caller.DefaultProtocol = "Z";
  Caller.SysopTimeAdjust = 5;
  Caller.Alias = "NEW";
  Caller.ExpirationDate = "000000";
  // The lambda is called at once and starts from TestNow, so the date stays and just the time
  // moves to 9:07. The write must pad it to "09:07 " to fill its six bytes.
  SetFakeClock([] {
    DateTime t = TestNow();
    t.hour = 9;
    t.minute = 7;
    return t;
  }());
  ASSERT_TRUE(WriteBack());
  std::string out = Slurp(Path("USERS.SYS"));
  EXPECT_EQ(out.substr(145, 2), Le(20));
  EXPECT_EQ(out.substr(141, 1), "Z");
  // The 40 minutes already used plus the sysop's adjustment of 5.
  EXPECT_EQ(out.substr(220, 2), Le(45));
  // The date "000000" is stored as day number 0, while the user file keeps the six zeros as text.
  EXPECT_EQ(out.substr(222, 2), Le(0));
  EXPECT_EQ(out.substr(134, 6), "09:07 ");
  EXPECT_EQ(out.substr(259, 26), Padded("NEW", 26));
  EXPECT_EQ(out.substr(40, 26), users_sys_.substr(40, 26));  // the name is not written
  // The user file gets the expiration date as text.
  EXPECT_EQ(Slurp(Path("USERS")).substr(800 + 185, 6), "000000");
}

TEST_F(UsersSysTest, ShortPcBoardSysStopsTheReadWithItsNotice) {
  WriteUsersSys(1000);
  // One record is a byte too short; the empty string stands for no file at all. Both must give the
  // same result and notice.
  for (const std::string& sys : {pcbsys_.substr(0, 127), std::string()}) {
    if (sys.empty()) std::filesystem::remove(Path("PCBOARD.SYS"));
    else Spill(Path("PCBOARD.SYS"), sys);
    DropReadOutcome outcome = ReadDropFile(Path("USERS.SYS"));
    EXPECT_EQ(outcome.result, DropReadResult::kCompanionTooShort);
    EXPECT_EQ(outcome.file, Path("PCBOARD.SYS"));
    EXPECT_STREQ(DropReadNotice(outcome.result), "Error reading PCBOARD.SYS");
    // When PCBOARD.SYS was missing, the failed read must not have created it. For the short file
    // the expression is plainly false.
    EXPECT_FALSE(sys.empty() ? std::filesystem::exists(Path("PCBOARD.SYS")) : false);
  }
}

}  // namespace
