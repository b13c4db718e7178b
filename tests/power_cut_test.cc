// A power cut at every point of a door's save, a toss, a pack and an
// editor's delete, on a model of the disk that keeps only what was synced
// (testsupport/power_cut_disk.h): every sighting the caller was told was
// saved is there, nothing is doubled or torn, and the next run finishes the
// work. A finished job, cut right after, loses nothing at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>

#include "exchanger/exchanger_run.h"
#include "records/record_delete.h"
#include "records/record_file.h"
#include "records/records_lock.h"
#include "support/exchanger_network.h"
#include "testsupport/power_cut_disk.h"
#include "testsupport/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// Files a power cut may take without harm: the lock files hold no data, and
// the run logs are notes for the sysop, written as they go.
bool Kept(const std::string& rel) {
  const std::string name = fs::path(rel).filename().string();
  return !(name.size() > 4 && (name.ends_with(".LCK") || name.ends_with(".LOG") ||
                               name.ends_with(".lck") || name.ends_with(".log")));
}

std::map<std::string, std::string> DataFiles(const std::map<std::string, std::string>& files) {
  std::map<std::string, std::string> out;
  for (const auto& [rel, data] : files)
    if (Kept(rel)) out[rel] = data;
  return out;
}

std::string Names(const std::map<std::string, std::string>& files) {
  std::string text;
  for (const auto& [rel, data] : files)
    text += rel + " (" + std::to_string(data.size()) + " bytes)\n";
  return text;
}

std::map<std::string, int> Counts(const std::string& path) {
  std::map<std::string, int> counts;
  for (const auto& shape : ShapesOf(path)) ++counts[shape];
  return counts;
}

// Runs the exchanger in `dir` in this process, as zarkpost does, its report
// to the console left out of the test's output.
int ExchangeIn(const std::string& dir) {
  struct Back {
    fs::path to = fs::current_path();
    int out = dup(STDOUT_FILENO);
    ~Back() {
      std::fflush(stdout);
      dup2(out, STDOUT_FILENO);
      close(out);
      fs::current_path(to);
    }
  } back;
  fs::current_path(dir);
  std::fflush(stdout);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(null, STDOUT_FILENO);
  close(null);
  return RunExchanger();
}

class PowerCutTest : public ::testing::Test {
 protected:
  // `job` in `dir` as it is now, with the power cut at its first sync, then
  // its second, and so on, and once after its end; each time the folder is
  // put back first. After each cut: the folder as the disk kept it, `next`
  // (the next run), then `check` (told: whether the job had finished).
  // Gives the number of syncs the finished job made.
  int AtEveryCut(const std::string& dir, const std::function<void()>& job,
                 const std::function<void()>& next,
                 const std::function<void(bool finished)>& check) {
    const std::string start = root_.File("start-" + std::to_string(++copies_));
    fs::copy(dir, start, fs::copy_options::recursive);
    for (int cut = 1; cut < 500; ++cut) {
      fs::remove_all(dir);
      fs::copy(start, dir, fs::copy_options::recursive);
      bool finished = false;
      {
        PowerCutDisk disk(dir);
        disk.CutAtSync(cut);
        try {
          job();
          finished = true;
        } catch (const PowerCut&) {
        }
        if (finished) {
          // Done is on disk: the cut right after the end changes nothing.
          EXPECT_EQ(Names(DataFiles(disk.OnDisk())), Names(DataFiles(disk.Live())));
          EXPECT_TRUE(DataFiles(disk.OnDisk()) == DataFiles(disk.Live()))
              << "a finished job's file is torn on disk";
        }
        disk.PowerCutNow();
      }
      SCOPED_TRACE("power cut at sync " + std::to_string(cut) +
                   (finished ? " (after the end)" : ""));
      next();
      check(finished);
      if (HasFailure() || finished) {
        std::cout << "power cut at each of " << cut - 1 << " syncs and after the end" << std::endl;
        return cut - 1;
      }
    }
    ADD_FAILURE() << "the job never finished";
    return -1;
  }

  ScratchDir root_;
  int copies_ = 0;
};

// Whole records only, each sighting at most once, in both files or neither.
void ExpectWholeAndSingle(const std::string& dir, const std::set<std::string>& known) {
  for (const char* name : {"/UFO.DAT", "/UFO.TMP"}) {
    const std::string path = dir + name;
    if (!fs::exists(path)) continue;
    EXPECT_EQ(fs::file_size(path) % kRecordSize, 0u) << name << " ends in a torn record";
    for (const auto& [shape, n] : Counts(path)) {
      EXPECT_TRUE(known.count(shape))
          << name << " holds a record nobody saved: \"" << shape << "\"";
      EXPECT_EQ(n, 1) << name << " holds \"" << shape << "\" " << n << " times";
    }
  }
}

TEST_F(PowerCutTest, ADoorsSaveKeepsWhatTheCallerWasToldAndIsFinishedByTheNextOne) {
  const std::string dir = root_.File("door");
  fs::create_directories(dir);
  SaveNewSighting(TaggedSighting("EARLIER"), dir);
  std::vector<std::string> told;
  const int syncs = AtEveryCut(
      dir,
      [&] {
        told.clear();
        for (const char* tag : {"FIRST", "SECOND"}) {
          SaveNewSighting(TaggedSighting(tag), dir);
          told.push_back(tag);  // the caller sees "saved" now
        }
      },
      [&] { SaveNewSighting(TaggedSighting("NEXT"), dir); },
      [&](bool) {
        ExpectWholeAndSingle(dir, {"EARLIER", "FIRST", "SECOND", "NEXT"});
        const auto dat = Counts(dir + "/UFO.DAT");
        const auto tmp = Counts(dir + "/UFO.TMP");
        for (const auto& tag : told) {
          EXPECT_EQ(dat.count(tag), 1u) << tag << " was saved, and UFO.DAT lost it";
          EXPECT_EQ(tmp.count(tag), 1u) << tag << " was saved, and UFO.TMP lost it";
        }
        for (const char* tag : {"FIRST", "SECOND", "NEXT"})
          EXPECT_EQ(dat.count(tag), tmp.count(tag)) << tag << " is in one file of the two";
        EXPECT_EQ(dat.count("EARLIER"), 1u);
        EXPECT_EQ(dat.count("NEXT"), 1u);
      });
  EXPECT_GT(syncs, 0);
}

TEST_F(PowerCutTest, AnEditorsDeleteLeavesTheOldFileOrTheNewOneWhole) {
  const std::string dir = root_.File("door");
  fs::create_directories(dir);
  const std::vector<std::string> all = {"ONE", "TWO", "THREE", "FOUR", "FIVE"};
  for (const auto& tag : all) SaveNewSighting(TaggedSighting(tag), dir);
  const std::vector<std::string> after = {"ONE", "TWO", "FOUR", "FIVE"};
  AtEveryCut(
      dir, [&] { DeleteRecord(dir + "/UFO.DAT", 3); }, [&] { RecordsLock settle(dir); },
      [&](bool finished) {
        const auto shapes = ShapesOf(dir + "/UFO.DAT");
        if (finished) {
          EXPECT_EQ(shapes, after);
        } else {
          EXPECT_TRUE(shapes == all || shapes == after) << ::testing::PrintToString(shapes);
        }
      });
}

// Two systems: `a` saves and packs, `b` tosses what `a` sent.
class PowerCutExchangeTest : public PowerCutTest {
 protected:
  void SetUp() override {
    a_ = MakeTestNode(root_.File("a"), 1, 1, 1);
    b_ = MakeTestNode(root_.File("b"), 1, 1, 2);
    WriteNodeList(a_, {&b_});
    WriteNodeList(b_, {&a_});
    for (const auto& tag : tags_) SaveNewSighting(TaggedSighting(tag), a_.dir);
  }
  int Carry() {
    std::vector<TestNode*> both = {&a_, &b_};
    return CarryNetmail(both);
  }
  void ExpectEachOnceAt(const TestNode& node) {
    const auto counts = Counts(node.dir + "/UFO.DAT");
    for (const auto& tag : tags_)
      EXPECT_EQ(counts.count(tag) ? counts.at(tag) : 0, 1) << tag << " at " << node.dir;
  }

  TestNode a_, b_;
  const std::vector<std::string> tags_ = {"SENT-1", "SENT-2", "SENT-3"};
};

TEST_F(PowerCutExchangeTest, APackCutAnywhereIsSentOnceByTheNextRun) {
  const std::string bStart = root_.File("b-start");
  fs::copy(b_.dir, bStart, fs::copy_options::recursive);
  AtEveryCut(
      a_.dir, [&] { ASSERT_EQ(ExchangeIn(a_.dir), 0); }, [&] { ASSERT_EQ(ExchangeIn(a_.dir), 0); },
      [&](bool) {
        fs::remove_all(b_.dir);
        fs::copy(bStart, b_.dir, fs::copy_options::recursive);
        EXPECT_EQ(Carry(), 1) << "one archive for the one link";
        const ZarkpostOutput tossed = RunZarkpost(b_.dir);
        ASSERT_EQ(tossed.status, 0) << tossed.out << tossed.err;
        ExpectEachOnceAt(b_);
        for (const auto& [shape, n] : Counts(a_.dir + "/UFO.TMP"))
          ADD_FAILURE() << "\"" << shape << "\" waits to be sent again";
      });
}

TEST_F(PowerCutExchangeTest, ATossCutAnywhereIsFinishedByTheNextRunOnce) {
  const ZarkpostOutput packed = RunZarkpost(a_.dir);
  ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
  ASSERT_EQ(Carry(), 1);
  AtEveryCut(
      b_.dir, [&] { ASSERT_EQ(ExchangeIn(b_.dir), 0); }, [&] { ASSERT_EQ(ExchangeIn(b_.dir), 0); },
      [&](bool) {
        ExpectEachOnceAt(b_);
        std::set<std::string> known(tags_.begin(), tags_.end());
        ExpectWholeAndSingle(b_.dir, known);
        EXPECT_TRUE(fs::is_empty(b_.Inbound())) << "the archive waits to be tossed again";
      });
}

}  // namespace
