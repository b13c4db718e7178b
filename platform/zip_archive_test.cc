/*
 * Writes archives through the zip functions and checks them in three ways: with the module's own
 * listing and comparison calls, by reading header bytes at fixed offsets, and by running an
 * outside unzip as a child process. The tests share a fixture that gives each one a fresh
 * directory and a clock fixed at 5 January 1994 09:03:08, so the stamps in the headers are
 * predictable. Archives with names the writing functions refuse are built straight through libzip.
 * Where a call has to fail, the tests look at the error and at what is left on disk.
 */
#include "platform/zip_archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/error.h"
#include "testsupport/simulated_clock.h"

namespace fs = std::filesystem;

namespace {

// Holds the scratch directory and the small file helpers the tests use. File names go through
// Path(), so tests that run at the same time do not meet in one directory.
class ZipArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char tmpl[] = "/tmp/zip_archive_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The seconds are even on purpose: DOS time counts in steps of two seconds, so 8 is stored
    // exactly, as 4.
    SetFakeClock(DateTime{1994, 1, 5, 9, 3, 8});
  }
  void TearDown() override {
    ClearFakeClock();
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Replaces what the file held. The stream is a temporary, so it is flushed and closed before the
  // call returns and the next step sees the whole content.
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  // A file that cannot be opened reads as an empty string, so where absence matters the tests ask
  // fs::exists as well.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Builds an archive with arbitrary member names, as a hostile sender could.
  void RawArchive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members) {
    int code = 0;
    // ZIP_TRUNCATE drops an earlier archive of the same name, which lets a loop build IN.UFO anew
    // for each case.
    zip_t* za = zip_open(Path(name).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(za, nullptr);
    // The sources borrow the contents, which outlive zip_close; libzip does
    // not take ownership of an empty buffer, so a copy of one would leak.
    for (const auto& [member, content] : members) {
      zip_source_t* src = zip_source_buffer(za, content.data(), content.size(), 0);
      // ZIP_FL_ENC_RAW stores the name's bytes as they are given, so paths, backslashes and lower
      // case reach the reader unchanged. The source belongs to the archive only after a successful
      // add; on failure it is still ours to free.
      if (src == nullptr || zip_file_add(za, member.c_str(), src, ZIP_FL_ENC_RAW) < 0) {
        zip_source_free(src);
        zip_discard(za);
        // FAIL returns from this helper only; the test that called it carries on with the failure
        // recorded.
        FAIL() << "cannot add " << member;
      }
    }
    ASSERT_EQ(zip_close(za), 0);
  }
  std::string dir_;
};

// Reads a little-endian 16-bit header field: bytes 14 00 (hex) give 20. The casts keep a byte
// above 0x7F from being sign-extended into the high half. There is no bounds check, so the caller
// makes sure that at + 1 is inside the string.
uint16_t Le16(const std::string& b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

// Runs a program found on PATH with its output discarded and waits for it. The result is its exit
// status, 127 when it could not be started, or -1 when a signal ended it.
int RunProgram(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    // The pointers borrow from argv, and execvp needs the closing null to find the end of the
    // list.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execvp(args[0], args.data());
    // Reached only when execvp failed. _exit skips the exit handlers and stream buffers copied
    // from the parent, which would otherwise run or be written twice.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Both ways of writing an archive: a member at a time, and a new archive
// from members deflated before.
TEST_F(ZipArchiveTest, WritesPlainDeflatedDosArchive) {
  std::string records(207 * 3, 'A');
  Write("ufo.tmp", records);
  Write("seenby.dat", "1\r\n234\r\n56\r\n0\r\n");
  // The first call creates the archive and the second adds to it, so the order of the calls is the
  // order of the members checked below.
  ZipAddOrReplace(Path("12253742.UFO"), "seenby.dat", Path("seenby.dat"));
  ZipAddOrReplace(Path("12253742.UFO"), "UFO.TMP", Path("ufo.tmp"));
  {
    // The inner scope ends the deflated members, and their unnamed stream files with them, before
    // the archive is read: it must hold its own copy of the bytes.
    const DeflatedMember seenBy(Path("NEW.UFO"), Path("seenby.dat"));
    const DeflatedMember ufoTmp(Path("NEW.UFO"), Path("ufo.tmp"));
    ZipCreateDeflated(Path("NEW.UFO"), {{"seenby.dat", &seenBy}, {"UFO.TMP", &ufoTmp}});
  }

  for (const char* archive : {"12253742.UFO", "NEW.UFO"}) {
    SCOPED_TRACE(archive);
    auto members = ZipListMembers(Path(archive));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].name, "SEENBY.DAT");
    // 3 + 5 + 4 + 3 bytes, the CR LF pairs included: nothing is translated on the way in.
    EXPECT_EQ(members[0].size, 15u);
    EXPECT_EQ(members[1].name, "UFO.TMP");
    EXPECT_EQ(members[1].size, 621u);
    EXPECT_LT(members[1].compressed_size, 621u);  // deflated

    std::string bytes = Read(Path(archive));
    // A local header has 30 fixed bytes before the name; the last field read below is at 28 and
    // 29.
    ASSERT_GE(bytes.size(), 30u);
    ASSERT_EQ(bytes.substr(0, 4), std::string("PK\3\4"));
    EXPECT_EQ(Le16(bytes, 4), 20);  // version needed: PKZIP 2.0
    EXPECT_EQ(Le16(bytes, 8), 8);   // deflate
    // Hours sit from bit 11, minutes from bit 5, and the low five bits hold half the seconds:
    // 18432 + 96 + 4 = 18532.
    EXPECT_EQ(Le16(bytes, 10), (9 << 11) | (3 << 5) | 4);             // 09:03:08
    // Years count from 1980 and sit from bit 9, the month from bit 5, the day below: 7168 + 32 + 5
    // = 7205.
    EXPECT_EQ(Le16(bytes, 12), ((1994 - 1980) << 9) | (1 << 5) | 5);  // 5 Jan 1994
    // No zip64 anywhere: no zip64 end records, no zip64 extra fields.
    EXPECT_EQ(bytes.find(std::string("PK\6\6")), std::string::npos);
    EXPECT_EQ(bytes.find(std::string("PK\6\7")), std::string::npos);
    EXPECT_EQ(Le16(bytes, 28), 0) << "local header carries an extra field";

    // A bare "unzip -v" prints its version and succeeds, so this asks whether unzip is installed;
    // without it the outside check is skipped.
    if (RunProgram({"unzip", "-v"}) == 0) {
      EXPECT_EQ(RunProgram({"unzip", "-tqq", Path(archive)}), 0) << "Info-ZIP cannot read the archive";
    }
  }
}

// A new archive goes straight into its file, in pieces larger and smaller
// than the writer's buffer, or leaves no file at all.
TEST_F(ZipArchiveTest, ANewArchiveIsWrittenWholeOrNotAtAll) {
  std::string noise;  // deflates to about its own size: a stream over the buffer
  uint32_t x = 12345;
  // A linear congruential generator that relies on uint32_t wrapping round. The top byte is taken
  // because the low bits of such a generator repeat after short cycles. The fixed seed gives the
  // same noise on every run.
  for (int i = 0; i < 1500000; ++i) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  Write("noise", noise);
  Write("small", "1\r\n234\r\n56\r\n0\r\n");
  const DeflatedMember big(Path("A.ZIP"), Path("noise"));
  const DeflatedMember small(Path("A.ZIP"), Path("small"));
  // Guards the premise: had the noise shrunk well, the large-stream path and the size limit
  // further down would not be exercised.
  ASSERT_GT(big.outcome().out_size, 1000000u);
  // The small stream is used twice, on either side of the big one, so writing a member must not
  // use up its stream or depend on where an earlier copy left off.
  ZipCreateDeflated(Path("A.ZIP"), {{"SMALL.DAT", &small}, {"NOISE.DAT", &big}, {"AGAIN.DAT", &small}});
  const auto members = ZipListMembers(Path("A.ZIP"));
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].name, "SMALL.DAT");
  EXPECT_EQ(members[1].name, "NOISE.DAT");
  EXPECT_EQ(members[2].name, "AGAIN.DAT");
  EXPECT_TRUE(ZipMemberMatchesFile(Path("A.ZIP"), "NOISE.DAT", Path("noise")));
  EXPECT_TRUE(ZipMemberMatchesFile(Path("A.ZIP"), "SMALL.DAT", Path("small")));
  EXPECT_TRUE(ZipMemberMatchesFile(Path("A.ZIP"), "AGAIN.DAT", Path("small")));
  EXPECT_EQ(RunProgram({"unzip", "-tqq", Path("A.ZIP")}), 0);

  // Each member holds its own stream, byte for byte.
  EXPECT_TRUE(ZipMemberHoldsStream(Path("A.ZIP"), "NOISE.DAT", big));
  // The lookup ignores case here too.
  EXPECT_TRUE(ZipMemberHoldsStream(Path("A.ZIP"), "again.dat", small));
  EXPECT_FALSE(ZipMemberHoldsStream(Path("A.ZIP"), "NOISE.DAT", small));
  EXPECT_FALSE(ZipMemberHoldsStream(Path("A.ZIP"), "SMALL.DAT", big));
  // An absent member gives false, not an exception.
  EXPECT_FALSE(ZipMemberHoldsStream(Path("A.ZIP"), "OTHER.DAT", small));
  {
    std::string bytes = Read(Path("A.ZIP"));
    // The two small members are tiny beside the noise, so the middle of the file falls in the big
    // one. One flipped bit has to be enough, and the check on SMALL.DAT shows that the damage
    // stays with its own member.
    bytes[bytes.size() / 2] ^= 0x20;  // inside NOISE.DAT's deflated bytes
    Write("A2.ZIP", bytes);
  }
  EXPECT_FALSE(ZipMemberHoldsStream(Path("A2.ZIP"), "NOISE.DAT", big));
  EXPECT_TRUE(ZipMemberHoldsStream(Path("A2.ZIP"), "SMALL.DAT", small));

  // Something already there is never written over.
  const std::string before = Read(Path("A.ZIP"));
  EXPECT_THROW(ZipCreateDeflated(Path("A.ZIP"), {{"SMALL.DAT", &small}}), ZipError);
  EXPECT_EQ(Read(Path("A.ZIP")), before);
  // The directory does not exist, so the file cannot be created.
  EXPECT_THROW(ZipCreateDeflated(Path("none/B.ZIP"), {{"SMALL.DAT", &small}}), ZipError);

  // The disk fills half way (a file size limit stands in for it): no file.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ kills the process; ignored, it lets the write fail with an error that can
  // be reported.
  void (*was)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small_files = old;
  // Only the soft limit is lowered, so it can be raised again without privileges. 300000 bytes let
  // the small member through and stop inside the big stream, which is over 1000000. Both streams
  // were deflated before, so the limit meets the archive alone.
  small_files.rlim_cur = 300000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small_files), 0);
  try {
    ZipCreateDeflated(Path("FULL.ZIP"), {{"SMALL.DAT", &small}, {"NOISE.DAT", &big}});
    ADD_FAILURE() << "a write past the limit was taken";
  } catch (const ZipError& e) {
    EXPECT_EQ(e.kind(), ZipErrorKind::kIo);
  }
  // Limit and signal handling belong to the whole process, so both go back before other tests
  // write files.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, was);
  EXPECT_FALSE(fs::exists(Path("FULL.ZIP")));

  // A member's source is a plain file of its own, never a link.
  fs::create_symlink(Path("small"), Path("link"));
  // The link points to a readable file and is refused all the same.
  for (const char* source : {"link", "missing"}) {
    EXPECT_THROW(DeflatedMember(Path("C.ZIP"), Path(source)), ZipError) << source;
  }
}

TEST_F(ZipArchiveTest, ReplacesAMemberOfTheSameName) {
  Write("a", "first version");
  Write("b", "second, longer version");
  ZipAddOrReplace(Path("DATA.ZIP"), "UFO.$$$", Path("a"));
  // The name differs only in case from the one stored, and must replace it rather than add a
  // second member.
  ZipAddOrReplace(Path("DATA.ZIP"), "ufo.$$$", Path("b"));
  auto members = ZipListMembers(Path("DATA.ZIP"));
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name, "UFO.$$$");
  EXPECT_TRUE(ZipMemberMatchesFile(Path("DATA.ZIP"), "UFO.$$$", Path("b")));
  EXPECT_FALSE(ZipMemberMatchesFile(Path("DATA.ZIP"), "UFO.$$$", Path("a")));
}

// The general purpose flags' bits 1-2 are the deflate level mark: 0 is
// normal (level 6, "Defl:N"), 1 the slowest ("Defl:X"). A member replaced in
// an existing archive keeps the normal level, in the local and central header.
TEST_F(ZipArchiveTest, TheLevelHoldsWhenAMemberIsReplaced) {
  std::string listing;
  // The multiplication scatters the numbers, so neighbouring lines differ and the text is not one
  // trivial run; the sequence repeats after 10007 lines.
  for (int i = 0; i < 40000; ++i) listing += "line " + std::to_string(i * 7919 % 10007) + " of the listing\r\n";
  Write("UFO.$$$", listing);
  // Round 0 creates the archive; rounds 1 and 2 replace the member in an existing one.
  for (int round = 0; round < 3; ++round) {
    ZipAddOrReplace(Path("DATA.ZIP"), "UFO.$$$", Path("UFO.$$$"));
    const std::string bytes = Read(Path("DATA.ZIP"));
    const std::size_t central = bytes.find(std::string("PK\1\2"));
    ASSERT_NE(central, std::string::npos);
    EXPECT_EQ(Le16(bytes, 6) & 6, 0) << "local header, round " << round;
    // The central header has one more 16-bit field in front, so flags and method sit two bytes
    // later than in the local header: 8 and 10 instead of 6 and 8.
    EXPECT_EQ(Le16(bytes, central + 8) & 6, 0) << "central header, round " << round;
    EXPECT_EQ(Le16(bytes, central + 10), 8) << "deflate";
    EXPECT_TRUE(ZipMemberMatchesFile(Path("DATA.ZIP"), "UFO.$$$", Path("UFO.$$$")));
    if (RunProgram({"unzip", "-v"}) == 0) {
      EXPECT_EQ(RunProgram({"unzip", "-tqq", Path("DATA.ZIP")}), 0);
    }
  }
}

// A source of no bytes is a valid member of size 0, and it compares equal to an empty file.
TEST_F(ZipArchiveTest, EmptySourceBecomesAnEmptyMember) {
  Write("ufo.tmp", "");
  ZipAddOrReplace(Path("X.UFO"), "UFO.TMP", Path("ufo.tmp"));
  auto members = ZipListMembers(Path("X.UFO"));
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].size, 0u);
  EXPECT_TRUE(ZipMemberMatchesFile(Path("X.UFO"), "UFO.TMP", Path("ufo.tmp")));
}

TEST_F(ZipArchiveTest, MemberMatchesFileSeesEveryDifference) {
  std::string content(200000, 'x');
  Write("src", content);
  ZipAddOrReplace(Path("X.ZIP"), "UFO.TMP", Path("src"));
  EXPECT_TRUE(ZipMemberMatchesFile(Path("X.ZIP"), "ufo.tmp", Path("src")));
  EXPECT_FALSE(ZipMemberMatchesFile(Path("X.ZIP"), "OTHER.TMP", Path("src")));
  // The file begins with the whole member, so a comparison that stops at the member's end would
  // miss the extra byte.
  Write("longer", content + "y");
  EXPECT_FALSE(ZipMemberMatchesFile(Path("X.ZIP"), "UFO.TMP", Path("longer")));
  // All bytes are the same, so the first 199999 agree and only the length tells the two apart.
  Write("shorter", content.substr(1));
  EXPECT_FALSE(ZipMemberMatchesFile(Path("X.ZIP"), "UFO.TMP", Path("shorter")));
  std::string changed = content;
  // The size is unchanged and the difference lies far in, so only a comparison of the content
  // finds it.
  changed[150000] = 'z';
  Write("changed", changed);
  EXPECT_FALSE(ZipMemberMatchesFile(Path("X.ZIP"), "UFO.TMP", Path("changed")));
}

// The check on a member deflated in several blocks, each ended by a sync
// flush: the same file matches, a change on either side of a block boundary
// or inside a block, a shorter or a longer file do not.
TEST_F(ZipArchiveTest, MemberMatchesFileAcrossDeflateBlocks) {
  // Taken from the default options, so the boundaries tested below move along if the default
  // changes.
  const std::size_t block = DeflateOptions{}.block_size;
  std::string content;
  // Fills at least three and a half blocks: three full ones and a partial last one.
  for (int i = 0; content.size() < 3 * block + block / 2; ++i)
    content += "SIGHTING " + std::to_string(i * 7919 % 100003) + "\r\n";
  Write("src", content);
  ZipAddOrReplace(Path("X.ZIP"), "UFO.TMP", Path("src"));
  EXPECT_TRUE(ZipMemberMatchesFile(Path("X.ZIP"), "UFO.TMP", Path("src")));
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases = {{"longer", content + "y"}, {"shorter", content.substr(1)}};
  for (std::size_t at :
       {std::size_t{0}, block - 1, block, 2 * block + block / 2, content.size() - 1}) {
    // The positions are the first byte, the last byte of block one, the first of block two, the
    // middle of block three and the last byte of the file.
    std::string changed = content;
    // Picks a letter that differs from the one there, so the change is real whatever the content
    // holds.
    changed[at] = changed[at] == 'z' ? 'y' : 'z';
    cases.push_back({"changed", changed});
  }
  for (const Case& c : cases) {
    Write("other", c.bytes);
    EXPECT_FALSE(ZipMemberMatchesFile(Path("X.ZIP"), "UFO.TMP", Path("other"))) << c.what;
  }
  EXPECT_TRUE(RunProgram({"unzip", "-tq", Path("X.ZIP")}) == 0);
}

TEST_F(ZipArchiveTest, RejectsNamesThatAreNotDos83) {
  Write("src", "x");
  // In order: empty, a base over 8 characters, an extension over 3, two paths, a space, a dot with
  // no extension, an extension with no base, and two dots.
  for (const char* name : {"", "TOOLONGNAME.DAT", "UFO.TMPX", "../X", "DIR/UFO.TMP", "A B.DAT", "UFO.", ".DAT",
                           "A.B.C"}) {
    try {
      ZipAddOrReplace(Path("X.ZIP"), name, Path("src"));
      ADD_FAILURE() << "accepted " << name;
    } catch (const ZipError& e) {
      EXPECT_EQ(e.kind(), ZipErrorKind::kBadName) << name;
    }
  }
  // The name is refused before an archive is created, so not even an empty one appears.
  EXPECT_FALSE(fs::exists(Path("X.ZIP")));
  EXPECT_EQ(DosMemberName("ufo.$$$"), "UFO.$$$");
  // The extension, dot included, may be left out.
  EXPECT_EQ(DosMemberName("README"), "README");
}

TEST_F(ZipArchiveTest, FailuresNameTheirKindAndLeaveTheArchiveAlone) {
  Write("src", "x");
  try {
    ZipAddOrReplace(Path("X.ZIP"), "UFO.TMP", Path("missing"));
    ADD_FAILURE();
  } catch (const ZipError& e) {
    EXPECT_EQ(e.kind(), ZipErrorKind::kNotFound);
    // Callers that report run-time error numbers see a missing source as "file not found".
    EXPECT_EQ(e.error_number(), err::kFileNotFound);
  }
  Write("CORRUPT.ZIP", "this is not an archive at all, just text");
  try {
    ZipAddOrReplace(Path("CORRUPT.ZIP"), "UFO.TMP", Path("src"));
    ADD_FAILURE();
  } catch (const ZipError& e) {
    EXPECT_EQ(e.kind(), ZipErrorKind::kUnreadable);
  }
  EXPECT_EQ(Read(Path("CORRUPT.ZIP")), "this is not an archive at all, just text");
  try {
    ZipListMembers(Path("nothing.zip"));
    ADD_FAILURE();
  } catch (const ZipError& e) {
    EXPECT_EQ(e.kind(), ZipErrorKind::kNotFound);
  }
}

// Shared by the two tests that follow. The cap of 1000 on UFO.TMP is what the oversized case
// exceeds by one byte.
const std::vector<ZipExpectedMember> kExchange = {{"SEENBY.DAT", 4096}, {"UFO.TMP", 1000}};

TEST_F(ZipArchiveTest, ExtractsTheExpectedMembersOnly) {
  fs::create_directory(Path("out"));
  // The stored name is lower case; the file must still come out as SEENBY.DAT.
  RawArchive("IN.UFO", {{"seenby.dat", "1\r\n2\r\n3\r\n0\r\n"}, {"UFO.TMP", std::string(414, 'R')}});
  ZipExtractExpected(Path("IN.UFO"), kExchange, Path("out"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Path("out"))) names.push_back(e.path().filename().string());
  // Directory iteration has no defined order. Comparing the full list also shows that no temporary
  // file was left behind.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"SEENBY.DAT", "UFO.TMP"}));
  EXPECT_EQ(Read(Path("out/SEENBY.DAT")), "1\r\n2\r\n3\r\n0\r\n");
  EXPECT_EQ(Read(Path("out/UFO.TMP")), std::string(414, 'R'));
}

TEST_F(ZipArchiveTest, HostileAndBrokenArchivesWriteNothing) {
  const std::string seen = "1\r\n2\r\n3\r\n0\r\n";
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> members;
    ZipErrorKind kind;
  };
  // Apart from the two missing-member cases, each archive holds one thing too many, misnamed or
  // too big beside a good SEENBY.DAT, so the expected kind can come from that fault alone. In
  // "twice" the two names differ in case only and count as the same member.
  const std::vector<Case> cases = {
      {"member stepping out", {{"SEENBY.DAT", seen}, {"UFO.TMP", "r"}, {"../x", "evil"}}, ZipErrorKind::kUnexpected},
      {"expected name behind a directory", {{"SEENBY.DAT", seen}, {"SUB/UFO.TMP", "r"}}, ZipErrorKind::kUnexpected},
      {"absolute path", {{"SEENBY.DAT", seen}, {"/tmp/UFO.TMP", "r"}}, ZipErrorKind::kUnexpected},
      {"DOS path", {{"SEENBY.DAT", seen}, {"..\\UFO.TMP", "r"}}, ZipErrorKind::kUnexpected},
      {"directory entry", {{"SEENBY.DAT", seen}, {"UFO.TMP", "r"}, {"DIR/", ""}}, ZipErrorKind::kUnexpected},
      {"stranger", {{"SEENBY.DAT", seen}, {"UFO.TMP", "r"}, {"VIRUS.EXE", "MZ"}}, ZipErrorKind::kUnexpected},
      {"twice", {{"SEENBY.DAT", seen}, {"UFO.TMP", "r"}, {"ufo.tmp", "s"}}, ZipErrorKind::kUnexpected},
      {"oversized", {{"SEENBY.DAT", seen}, {"UFO.TMP", std::string(1001, 'R')}}, ZipErrorKind::kTooLarge},
      {"no SEENBY.DAT", {{"UFO.TMP", "r"}}, ZipErrorKind::kMissingMember},
      {"no UFO.TMP", {{"SEENBY.DAT", seen}}, ZipErrorKind::kMissingMember},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts with an empty directory, so a file found afterwards was written by that
    // case.
    fs::remove_all(Path("out"));
    fs::create_directory(Path("out"));
    RawArchive("IN.UFO", c.members);
    try {
      ZipExtractExpected(Path("IN.UFO"), kExchange, Path("out"));
      ADD_FAILURE() << "extracted";
    } catch (const ZipError& e) {
      EXPECT_EQ(e.kind(), c.kind) << e.what();
    }
    EXPECT_TRUE(fs::is_empty(Path("out")));
    // "../x" taken from out would land here, one level up.
    EXPECT_FALSE(fs::exists(Path("x")));
    // Another program may own a file of this name in the shared /tmp, so it counts only when it
    // holds this case's content.
    EXPECT_FALSE(fs::exists("/tmp/UFO.TMP") && Read("/tmp/UFO.TMP") == "r");
  }
}

TEST_F(ZipArchiveTest, CorruptArchivesAreUnreadable) {
  fs::create_directory(Path("out"));
  std::string records;
  // 50 records of 207 bytes, 10350 in all, with the letter going back to A after Z.
  for (int i = 0; i < 50; ++i) records += std::string(207, static_cast<char>('A' + i % 26));
  Write("ufo.tmp", records);
  Write("seenby.dat", "1\r\n2\r\n3\r\n0\r\n");
  ZipAddOrReplace(Path("GOOD.UFO"), "SEENBY.DAT", Path("seenby.dat"));
  ZipAddOrReplace(Path("GOOD.UFO"), "UFO.TMP", Path("ufo.tmp"));
  std::string good = Read(Path("GOOD.UFO"));

  std::string flipped = good;
  // Damage the compressed data of the second member (CRC or inflate error).
  std::size_t second = good.find(std::string("PK\3\4"), 4);
  ASSERT_NE(second, std::string::npos);
  // Skips the 30 fixed header bytes and the 7 of "UFO.TMP" to reach the eleventh byte of the
  // compressed data. This holds only while the local header carries no extra field.
  flipped[second + 30 + 7 + 10] ^= 0x5A;
  std::ofstream(Path("FLIP.UFO"), std::ios::binary) << flipped;
  // The central directory is at the end of a zip file, so half a file has lost it.
  std::ofstream(Path("CUT.UFO"), std::ios::binary) << good.substr(0, good.size() / 2);
  std::ofstream(Path("TEXT.UFO"), std::ios::binary) << "hello";

  for (const char* name : {"FLIP.UFO", "CUT.UFO", "TEXT.UFO"}) {
    SCOPED_TRACE(name);
    try {
      // The cap of 1048576 is far above the 10350 bytes, so size cannot be the reason for refusal.
      // In FLIP.UFO the first member is intact, yet it must not appear in out either.
      ZipExtractExpected(Path(name), {{"SEENBY.DAT", 4096}, {"UFO.TMP", 1 << 20}}, Path("out"));
      ADD_FAILURE() << "extracted";
    } catch (const ZipError& e) {
      EXPECT_EQ(e.kind(), ZipErrorKind::kUnreadable) << e.what();
    }
    EXPECT_TRUE(fs::is_empty(Path("out")));
  }
}

}  // namespace
