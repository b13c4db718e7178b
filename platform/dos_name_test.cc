/*
 * Checks the case-blind lookup against real directories, using names that differ only in case, so
 * it needs a file system that tells them apart. ResolveDosName and FindDosName are mostly tried
 * side by side: they must agree on an existing file, while for a missing one the first returns an
 * upper-case path and the second an empty text. The last test compares names without touching the
 * disk.
 */
#include "platform/dos_name.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>

#include <gtest/gtest.h>

#include "testsupport/scratch_dir.h"

TEST(DosName, EverySpellingReachesTheOneExistingFile) {
  ScratchDir dir;
  struct Case { const char* existing; const char* asked; } cases[] = {
      {"ufo.dat", "UFO.DAT"}, {"ufo.dat", "UFO.dat"}, {"ufo.dat", "ufo.DAT"},
      {"UFO.DAT", "ufo.dat"}, {"Ufo.Tmp", "ufo.tmp"}, {"ufo.$$$", "UFO.$$$"},
      {"UFO.TMP", "UFO.tmp"},
  };
  for (const auto& c : cases) {
    WriteWholeFile(dir.File(c.existing), "x");
    EXPECT_EQ(ResolveDosName(c.asked, dir.path()), dir.File(c.existing)) << c.asked;
    EXPECT_EQ(FindDosName(c.asked, dir.path()), dir.File(c.existing)) << c.asked;
    // Removed so that the next case finds only its own spelling; a leftover UFO.DAT would win over
    // ufo.dat.
    std::remove(dir.File(c.existing).c_str());
  }
}

TEST(DosName, MissingFileGetsTheUpperCaseName) {
  ScratchDir dir;
  for (const char* asked : {"ufo.tmp", "UFO.tmp", "ufo.$$$", "Node.dat"}) {
    std::string upper(asked);
    // The cast matters because toupper is undefined for negative values other than EOF, and char
    // may be signed.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(ResolveDosName(asked, dir.path()), dir.File(upper)) << asked;
    EXPECT_EQ(FindDosName(asked, dir.path()), "") << asked;
  }
}

TEST(DosName, TwoLeftoverSpellingsStillMeetInOneFile) {
  ScratchDir dir;
  WriteWholeFile(dir.File("ufo.dat"), "a");
  WriteWholeFile(dir.File("Ufo.dat"), "b");
  // Neither is the DOS spelling: the byte-wise smallest wins ("U" < "u").
  const std::string chosen = ResolveDosName("ufo.dat", dir.path());
  EXPECT_EQ(chosen, dir.File("Ufo.dat"));
  EXPECT_EQ(FindDosName("ufo.dat", dir.path()), chosen);
  // The result depends on what the directory holds and not on the spelling asked for, so these
  // spellings must all lead to Ufo.dat, even though "ufo.dat" exists too.
  for (const char* asked : {"UFO.DAT", "Ufo.dat", "ufo.DAT"})
    EXPECT_EQ(ResolveDosName(asked, dir.path()), chosen) << asked;
  // Once the full upper-case spelling exists it takes precedence over both others.
  WriteWholeFile(dir.File("UFO.DAT"), "c");
  EXPECT_EQ(ResolveDosName("ufo.dat", dir.path()), dir.File("UFO.DAT"));
}

TEST(DosName, DirectoryPartsResolvedPartByPart) {
  ScratchDir dir;
  ASSERT_EQ(mkdir(dir.File("Files").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("Files/Inbound").c_str(), 0755), 0);
  WriteWholeFile(dir.File("Files/Inbound/abc.ufo"), "x");
  struct Case { const char* asked; std::string want; } cases[] = {
      {"FILES\\INBOUND\\ABC.UFO", dir.File("Files/Inbound/abc.ufo")},
      {"files/inbound/Abc.Ufo", dir.File("Files/Inbound/abc.ufo")},
      {"files//inbound/new.msg", dir.File("Files/Inbound/NEW.MSG")},
      {"nodir\\sub\\x.txt", dir.File("NODIR/SUB/X.TXT")},
      {"files/./inbound/../inbound/abc.ufo", dir.File("Files/./Inbound/../Inbound/abc.ufo")},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveDosName(c.asked, dir.path()), c.want) << c.asked;
  // A single missing directory makes the whole lookup fail; no partial path comes back.
  EXPECT_EQ(FindDosName("nodir\\x.txt", dir.path()), "");
  // An absolute name ignores the directory it is resolved in.
  EXPECT_EQ(ResolveDosName(dir.File("files/INBOUND/abc.UFO"), "/nonexistent"),
            dir.File("Files/Inbound/abc.ufo"));
}

// The default directory "." is dropped from the result, so no "./" is put in front of the name.
TEST(DosName, WorkingDirectoryNamesStayBare) {
  EXPECT_EQ(ResolveDosName("surely-missing-name.xyz"), "SURELY-MISSING-NAME.XYZ");
}

TEST(DosName, OnlyAsciiLettersChangeCase) {
  // Bytes above 127 are PC glyphs, never letters to fold, in any locale.
  EXPECT_EQ(UpperDosName("ufo.tmp"), "UFO.TMP");
  // Digits, "~", "$" and the byte E9 come through unchanged; only c, a and f are raised.
  EXPECT_EQ(UpperDosName("caf\xe9~1.$$$"), "CAF\xe9~1.$$$");
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Covers a plain match, a difference in length, two high bytes that are a case pair in Latin-1,
  // and brackets, which lie 32 apart from braces just as the letters' two cases do.
  const Case cases[] = {
      {"SeenBy.Dat", "SEENBY.DAT", true},
      {"UFO.TMP", "UFO.TM", false},
      {"\xe9.TMP", "\xc9.TMP", false},
      {"A[1]", "a{1}", false},  // brackets and braces are not one letter's two cases
  };
  for (const auto& c : cases) EXPECT_EQ(SameDosName(c.a, c.b), c.same) << c.a << " / " << c.b;
}
