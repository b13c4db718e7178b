/*
 * Plays a killed writer and the next lock holder against real files in a scratch folder. Each case
 * writes the files as the kill left them, leaves a note under one lock, then takes the lock again
 * and compares the files with the expected outcome. A second test plants a malformed note and
 * expects taking the lock to fail with the data file unchanged.
 */
#include "records/pending_write.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "testsupport/scratch_dir.h"
#include "records/record_file.h"
#include "records/records_lock.h"

namespace {

std::string Rec(char c) { return std::string(kRecordSize, c); }

struct Case {
  const char* what;
  std::string dat, tmp;                 // the files as the killed writer left them
  std::vector<PendingWrite> note;
  std::string wantDat, wantTmp;         // after the next lock holder settled
};

TEST(PendingWriteTest, TheNextHolderOfTheLockSettlesWhatAKilledWriterLeft) {
  const std::string a = Rec('A'), b = Rec('B'), n = Rec('N');
  // Offset 207 is where the one record already in each file ends. In the third case 50 bytes of a
  // torn record follow it; rewriting the full record from 207 covers them and gives 414 bytes.
  const std::vector<Case> cases = {
      {"save killed between its two appends", a + n, b, {{"UFO.DAT", 207, true, n}, {"UFO.TMP", 207, true, n}},
       a + n, b + n},
      {"save killed before either append", a, b, {{"UFO.DAT", 207, true, n}, {"UFO.TMP", 207, true, n}}, a + n,
       b + n},
      {"save killed inside its first write", a + n.substr(0, 50), b,
       {{"UFO.DAT", 207, true, n}, {"UFO.TMP", 207, true, n}}, a + n, b + n},
      {"toss block torn in its third record", a + n + n + n.substr(0, 150), b, {{"UFO.DAT", 207, false, ""}},
       a + n + n, b},
      {"toss block written whole", a + n + n, b, {{"UFO.DAT", 207, false, ""}}, a + n + n, b},
      {"toss block never begun", a, b, {{"UFO.DAT", 207, false, ""}}, a, b},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteWholeFile(dir.File("UFO.DAT"), c.dat);
    WriteWholeFile(dir.File("UFO.TMP"), c.tmp);
    {
      RecordsLock lock(dir.path());
      NotePendingWrites(dir.path(), c.note);
    }
    // The note was written after its lock was taken, so that lock could not settle it; the files
    // may change only when the lock is taken again.
    EXPECT_EQ(ReadWholeFile(dir.File("UFO.DAT")).size(), c.dat.size()) << c.what << ": settled too early";
    { RecordsLock lock(dir.path()); }
    EXPECT_EQ(ReadWholeFile(dir.File("UFO.DAT")), c.wantDat) << c.what;
    EXPECT_EQ(ReadWholeFile(dir.File("UFO.TMP")), c.wantTmp) << c.what;
    EXPECT_EQ(ReadWholeFile(dir.File("UFO.PND")), "") << c.what;
    // Settled once: a save after it is an ordinary append.
    SaveNewSighting(SightingRecord{}, dir.path());
    EXPECT_EQ(RecordCount(dir.File("UFO.DAT")), static_cast<int32_t>(c.wantDat.size() / kRecordSize) + 1) << c.what;
  }
}

TEST(PendingWriteTest, ANoteThatIsNotOursTouchesNothing) {
  ScratchDir dir;
  WriteWholeFile(dir.File("UFO.DAT"), Rec('A'));
  // The header promises 207 bytes but 5 follow, so parsing gives up before any file is opened for
  // repair.
  WriteWholeFile(dir.File("UFO.PND"), "W UFO.DAT 0 207\nshort");
  try {
    RecordsLock lock(dir.path());
    ADD_FAILURE() << "a broken note was taken";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.number(), err::kBadFileName);
  }
  EXPECT_EQ(ReadWholeFile(dir.File("UFO.DAT")), Rec('A'));
}

}  // namespace
