// The listing download: UFO.$$$ built block by block in the call's own
// folder, compressed into DATA.ZIP, and what each answer at the protocol
// question leaves behind.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/run_program.h"
#include "platform/zip_archive.h"
#include "support/feature_call.h"

namespace {

// DOOR.SYS of the tests puts the caller on node 3.
const std::string kFolder = "LISTING/NODE3";

// unzip -p writes the member's bare bytes to standard output, which is pointed at a file beside
// the archive and read back in binary, so the CR LF pairs survive for Lines. O_TRUNC makes a
// second call on the same archive start afresh.
std::string Unzipped(const std::string& archive, const std::string& member) {
  const std::string out = archive + ".out";
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  RunOptions options;
  options.stdout_fd = fd;
  RunProgram({"unzip", "-p", archive, member}, options);
  close(fd);
  std::ifstream in(out, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// unzip -t unpacks each member in memory and checks its CRC, so the archive is judged by a program
// other than the door's own zip code. Its report is thrown away; the exit code is the answer.
bool UnzipAccepts(const std::string& archive) {
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  RunOptions options;
  options.stdout_fd = null_fd;
  options.stderr_fd = null_fd;
  const RunResult r = RunProgram({"unzip", "-t", archive}, options);
  close(null_fd);
  return r.Succeeded();
}

// Splits at CR LF, and a closing CR LF adds no empty line: "a\r\nb\r\n" gives "a" and "b", the
// second start being 6, the size of the text. An empty line in the middle is kept, and empty text
// gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    // A last piece without CR LF still counts as a line; start then lands past the end and the
    // loop stops.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Offer answered, formatting and compressing waited for.
bool BuildListing(FeatureCall& door, const std::string& answer) {
  if (!door.Choose("F", " Download the Database : ")) return false;
  door.TakeReceived();
  door.Type(answer);
  return door.WaitRaw(" Selection.... ", 20000);
}

std::string Archive(FeatureCall& door) { return door.Directory().Path() + "/" + kFolder + "/DATA.ZIP"; }

}  // namespace

TEST(ListingDownloadTest, ThreeRecordsGiveFiftyOneLinesAndEnterKeepsTheArchive) {
  std::vector<SightingRecord> records = NumberedRecords(3);
  // Two lengths on either side of the box's width. With the three characters in front, 75 reach
  // column 78 and leave room for the border in column 79; 77 reach column 80 and push the border
  // onto a line of its own.
  records[1].Set(Field::Comments, std::string(75, 'S'));
  records[2].Set(Field::Comments, std::string(77, 'L'));
  FeatureCall door(records);
  // An old listing of an interrupted call is emptied, not added to.
  std::filesystem::create_directories(door.Directory().Path() + "/" + kFolder);
  door.WriteFile(kFolder + "/UFO.$$$", "LEFT OVER\r\n");
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(BuildListing(door, "y"));
  EXPECT_TRUE(door.Screen().Contains(" [Z] Zmodem")) << door.Screen().Text();
  door.TakeReceived();
  door.Type("\r");  // Enter alone: the listing goes, DATA.ZIP stays
  ASSERT_TRUE(door.AtMenu());

  const std::string archive = Archive(door);
  EXPECT_FALSE(std::filesystem::exists(door.Directory().Path() + "/" + kFolder + "/UFO.$$$"));
  ASSERT_TRUE(std::filesystem::exists(archive));
  EXPECT_TRUE(UnzipAccepts(archive));
  // Read with the project's own zip reader, next to the check by unzip above: UFO.$$$ is the one
  // member, stored without a folder in its name.
  const std::vector<ZipMember> members = ZipListMembers(archive);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name, "UFO.$$$");

  const std::vector<std::string> lines = Lines(Unzipped(archive, "UFO.$$$"));
  // 17 lines a block; the 77-character comment takes one more.
  ASSERT_EQ(lines.size(), 17u * 3 + 1);
  EXPECT_EQ(lines[0], "       ________________");
  std::string date_line = " \xB3 Date Sighted: DATE 1";
  // Text is padded to 78 characters so that the right border stands in column 79.
  date_line.resize(78, ' ');
  EXPECT_EQ(lines[6], date_line + "\xB3");
  EXPECT_EQ(lines[17 + 15], " \xB3 " + std::string(75, 'S') + "\xB3");
  EXPECT_EQ(lines[34 + 15], " \xB3 " + std::string(77, 'L'));
  EXPECT_EQ(lines[34 + 16], std::string(78, ' ') + "\xB3");
  // The bottom edge is 79 characters wide, 1 + 1 + 76 + 1, the same as the bordered lines.
  EXPECT_EQ(lines.back(), " \xC0" + std::string(76, '\xC4') + "\xD9");
  EXPECT_EQ(door.DoorFile("UFO.$$$"), "") << "nothing in the door's directory itself";
  EXPECT_TRUE(door.Quit());
}

TEST(ListingDownloadTest, ExactlyFiftyOneLinesForThreeShortRecords) {
  FeatureCall door(NumberedRecords(3));
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(BuildListing(door, "\r"));  // Enter at the offer goes on
  door.Type("\r");
  ASSERT_TRUE(door.AtMenu());
  // Three blocks of 17 lines, with no comment long enough to add another.
  EXPECT_EQ(Lines(Unzipped(Archive(door), "UFO.$$$")).size(), 51u);
}

TEST(ListingDownloadTest, NoWritesNothingAndAnyOtherLetterDeletesBoth) {
  FeatureCall door(NumberedRecords(3));
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("f", " Download the Database : "));
  door.TakeReceived();
  door.Type("n");
  ASSERT_TRUE(door.AtMenu());
  EXPECT_FALSE(std::filesystem::exists(door.Directory().Path() + "/" + kFolder + "/UFO.$$$"));
  EXPECT_FALSE(std::filesystem::exists(Archive(door)));

  ASSERT_TRUE(BuildListing(door, "x"));
  // Seeing the archive here first is what makes its absence further down prove a deletion.
  ASSERT_TRUE(std::filesystem::exists(Archive(door)));
  door.TakeReceived();
  door.Type("k");
  ASSERT_TRUE(door.WaitRaw(" Download complete..."));
  ASSERT_TRUE(door.AtMenu());
  EXPECT_FALSE(std::filesystem::exists(Archive(door)));
  EXPECT_FALSE(std::filesystem::exists(door.Directory().Path() + "/" + kFolder + "/UFO.$$$"));
  EXPECT_TRUE(door.Quit());
}

TEST(ListingDownloadTest, AMissingProtocolProgramIsCarriedOnFrom) {
  FeatureCall door(NumberedRecords(2));
  // Only the script behind the Z answer is taken away; the listing is still built and the protocol
  // question still comes.
  std::filesystem::remove(door.Directory().Path() + "/zdown.bat");
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(BuildListing(door, "y"));
  door.TakeReceived();
  door.Type("z");
  ASSERT_TRUE(door.WaitRaw(" Download complete...", 10000)) << door.Screen().Text();
  ASSERT_TRUE(door.AtMenu());
  // The message is looked for on the sysop's side. The caller just sees the usual completion text,
  // and the archive is cleared away as after any other letter.
  EXPECT_NE(door.Call().Sysop().Received().find("ZDOWN.BAT is missing"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Archive(door)));
}

// The progress line of a large listing comes at a bounded rate, in its place
// and form, and ends on the last record's number.
TEST(ListingDownloadTest, ALargeListingSendsLittleProgressText) {
  // Enough records that progress sent for each one would show plainly in the byte count.
  FeatureCall door(NumberedRecords(100000));
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("F", " Download the Database : "));
  door.Type("y");
  ASSERT_TRUE(door.WaitRaw(" Please wait... Formatting Database Listing To File: "));
  // Counting starts once the heading has arrived, so the size below covers progress text and not
  // the menus before it.
  const size_t start = door.Screen().Received().size();
  ASSERT_TRUE(door.WaitRaw(" List Formatting Complete.", 180000));
  const std::string& received = door.Screen().Received();
  const std::string progress =
      received.substr(start, received.find(" List Formatting Complete.", start) - start);
  // Fewer bytes than records: less than one byte a record, which rules out a redraw for each.
  EXPECT_LT(progress.size(), 100000u);
  EXPECT_NE(progress.find("\x1b[15;1f"), std::string::npos);
  // The last number shown, where the numbers go.
  const size_t last = progress.rfind("\x1b[15;23f");
  ASSERT_NE(last, std::string::npos);
  EXPECT_NE(progress.find(" 100000", last), std::string::npos);
  // The first match after the last move is also the last match of all, so the final number is not
  // sent again after it.
  EXPECT_EQ(progress.find(" 100000", last), progress.rfind(" 100000"));
}
