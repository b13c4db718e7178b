// The exchanger takes ufo.tmp for packing only under the records lock: a
// door's save that has ufo.tmp open and not yet written must finish first,
// or its sighting goes into the taken file after it was packed, and is lost.
//
// Both run in this process, steered through the sync seam, so that the
// outcome never depends on timing: the exchanger is held at its first sync
// (finishing a pack a killed run left, past its clean-up and before it looks
// at ufo.tmp); then a door's save is held at the sync of its note, which
// comes after it opened ufo.tmp and before it writes it; then the exchanger
// goes on, and the save is let go once the exchanger has finished or sleeps
// waiting for the lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "exchanger/exchanger_run.h"
#include "platform/file_io.h"
#include "records/record_file.h"
#include "support/exchanger_network.h"
#include "testsupport/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

std::string LinkTarget(const std::string& link) {
  char target[4096];
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "";
}

// Whether thread `tid` of this process sleeps in a futex wait (where a
// thread waits for the records lock another thread holds).
bool SleepsInFutex(pid_t tid) {
  const std::string task = "/proc/self/task/" + std::to_string(tid);
  const std::string call = ReadWholeFile(task + "/syscall");
  const std::string stat = ReadWholeFile(task + "/stat");
  const auto state = stat.rfind(") ");
  return call.rfind(std::to_string(SYS_futex) + " ", 0) == 0 && state != std::string::npos &&
         stat[state + 2] == 'S';
}

class Steering : public SyncWatcher {
 public:
  Steering() { SetSyncWatcher(this); }
  ~Steering() override { SetSyncWatcher(nullptr); }

  void BeforeSync(int fd) override {
    const pid_t me = static_cast<pid_t>(syscall(SYS_gettid));
    std::unique_lock<std::mutex> guard(mutex_);
    if (me == exchanger_ && !exchangerHeld_) {
      exchangerHeld_ = true;
      changed_.notify_all();
      changed_.wait(guard, [&] { return exchangerGoes_; });
    } else if (me == door_ && !saveHeld_ &&
               LinkTarget("/proc/self/fd/" + std::to_string(fd)).find("UFO.PND.new-") !=
                   std::string::npos) {
      saveHeld_ = true;
      exchangerGoes_ = true;
      changed_.notify_all();
      guard.unlock();
      // Until the exchanger is done, or sleeps on the lock without a break;
      // the bound is only against a hang.
      int asleep = 0;
      for (int i = 0; i < 120000 && asleep < 50; ++i) {
        if (exchangerDone_) {
          exchangerDoneDuringTheSave_ = true;
          return;
        }
        asleep = SleepsInFutex(exchanger_) ? asleep + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }
  void AfterSync(int) override {}

  void WaitUntilTheExchangerIsHeld() {
    std::unique_lock<std::mutex> guard(mutex_);
    changed_.wait(guard, [&] { return exchangerHeld_; });
  }

  std::atomic<pid_t> exchanger_{-1};
  pid_t door_ = static_cast<pid_t>(syscall(SYS_gettid));
  std::atomic<bool> exchangerDone_{false};
  bool saveHeld_ = false;
  bool exchangerDoneDuringTheSave_ = false;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool exchangerHeld_ = false;
  bool exchangerGoes_ = false;
};

TEST(PackDuringSaveTest, ASaveWithUfoTmpOpenIsPackedWholeOrLeftForTheNextPack) {
  if (access("/proc/self/task", R_OK) != 0 || ReadWholeFile("/proc/self/syscall").empty())
    GTEST_SKIP() << "no /proc/self/task/<tid>/syscall to see a waiting thread";
  ScratchDir root;
  TestNode a = MakeTestNode(root.File("a"), 1, 1, 1);
  TestNode b = MakeTestNode(root.File("b"), 1, 1, 2);
  WriteNodeList(a, {&b});
  WriteNodeList(b, {&a});
  SaveNewSighting(TaggedSighting("BEFORE"), a.dir);
  // What a run killed after taking ufo.tmp leaves: the next run packs it
  // first, after its clean-up and before it looks at ufo.tmp.
  fs::create_directories(a.dir + "/ZARKPOST.WRK");
  const SightingRecord leftover = TaggedSighting("LEFTOVER");
  WriteWholeFile(a.dir + "/ZARKPOST.WRK/OUT.TMP",
                 std::string(leftover.bytes.data(), leftover.bytes.size()));

  const fs::path here = fs::current_path();
  fs::current_path(a.dir);
  int exchanged = -1;
  bool saved = false;
  {
    Steering steering;
    std::fflush(stdout);
    const int out = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, STDOUT_FILENO);
    close(null);
    std::thread exchanger([&] {
      steering.exchanger_ = static_cast<pid_t>(syscall(SYS_gettid));
      exchanged = RunExchanger();
      steering.exchangerDone_ = true;
    });
    while (steering.exchanger_ < 0) std::this_thread::yield();
    steering.WaitUntilTheExchangerIsHeld();
    SaveNewSighting(TaggedSighting("HELD"), a.dir);
    saved = true;
    exchanger.join();
    std::fflush(stdout);
    dup2(out, STDOUT_FILENO);
    close(out);
    EXPECT_TRUE(steering.saveHeld_) << "the save wrote no note";
    EXPECT_FALSE(steering.exchangerDoneDuringTheSave_)
        << "the exchanger took ufo.tmp while a save had it open, without the records lock";
  }
  fs::current_path(here);
  ASSERT_TRUE(saved);
  ASSERT_EQ(exchanged, 0);

  // What was packed reaches b; what was not waits in a's ufo.tmp.
  std::vector<TestNode*> both = {&a, &b};
  CarryNetmail(both);
  // One run may toss one archive at a time: as many runs as there are.
  for (int run = 0; run < 5 && !fs::is_empty(b.Inbound()); ++run) {
    const ZarkpostOutput tossed = RunZarkpost(b.dir);
    ASSERT_EQ(tossed.status, 0) << tossed.out << tossed.err;
  }
  for (const char* tag : {"BEFORE", "LEFTOVER", "HELD"}) {
    int copies = 0;
    for (const auto& shape : ShapesOf(b.dir + "/UFO.DAT")) copies += shape == tag;
    for (const auto& shape : ShapesOf(a.dir + "/UFO.TMP")) copies += shape == tag;
    EXPECT_EQ(copies, 1) << tag << ": sent, or waiting to be sent, once";
  }
}

}  // namespace
