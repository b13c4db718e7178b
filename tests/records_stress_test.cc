// Many writers at once: door nodes saving sightings while the sysop's editor
// deletes records in a loop. Nothing appended may be lost or doubled, and no
// record may be torn.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/record_file.h"
#include "records/sighting_record.h"
#include "testsupport/scratch_dir.h"

namespace {

constexpr int kWriters = 8;
constexpr int kAppendsEach = 500;
constexpr int kSeeds = 2000;  // the editor only ever deletes record 1, a seed

SightingRecord Marked(const std::string& id) {
  SightingRecord r;
  r.Set(Field::Shape, id);
  r.Set(Field::DateSighted, "06/24/47");
  r.Set(Field::CityCounty, "MOUNT RAINIER " + id);
  r.Set(Field::State, "WA");
  r.Set(Field::Time, "3:00PM");
  r.Set(Field::Hynek, "DD");
  r.Set(Field::Witnesses, "1");
  r.Set(Field::Sound, "NONE");
  r.Set(Field::Duration, "3 MINUTES");
  r.Set(Field::Comments, "NINE OBJECTS IN A CHAIN " + id + " " + std::string(40, '#') + " END");
  return r;
}

std::string WriterId(int writer, int n) { return "W" + std::to_string(writer) + "-" + std::to_string(n); }
std::string SeedId(int n) { return "SEED-" + std::to_string(n); }
std::string Bytes(const SightingRecord& r) { return std::string(r.bytes.begin(), r.bytes.end()); }

std::string Trim(std::string_view s) {
  const auto end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

// A door node: half the writers save sightings as callers do (UFO.DAT, then
// UFO.TMP), the others append to UFO.DAT alone, each in its own spelling.
[[noreturn]] void Writer(const ScratchDir& dir, int writer, int go_fd) {
  char c;
  if (read(go_fd, &c, 1) != 1) _exit(10);
  const char* spellings[] = {"UFO.DAT", "ufo.dat", "Ufo.Dat", "UFO.dat"};
  try {
    for (int n = 0; n < kAppendsEach; ++n) {
      const SightingRecord r = Marked(WriterId(writer, n));
      if (writer % 2 == 0)
        SaveNewSighting(r, dir.path());
      else
        AppendRecord(dir.File(spellings[writer % 4]), r);
      usleep(1000);  // a caller's pace, so that the editor's deletes fall between
    }
  } catch (...) {
    _exit(11);
  }
  _exit(0);
}

struct Editor {
  pid_t pid = -1;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
  std::string seen;
};

Editor StartEditor(const std::string& dir) {
  int to[2], from[2];
  if (pipe(to) != 0 || pipe(from) != 0) return {};
  Editor e;
  e.pid = fork();
  if (e.pid == 0) {
    dup2(to[0], 0);
    dup2(from[1], 1);
    for (int fd : {to[0], to[1], from[0], from[1]}) close(fd);
    if (chdir(dir.c_str()) != 0) _exit(20);
    execl(ZARKANE_PATH, ZARKANE_PATH, "EDITOR", static_cast<char*>(nullptr));
    _exit(21);
  }
  close(to[0]);
  close(from[1]);
  e.in = to[1];
  e.out = from[0];
  return e;
}

// Reads the editor's output until `text` has appeared `times` times in all.
bool WaitOutput(Editor& e, const std::string& text, std::size_t times) {
  auto count = [&] {
    std::size_t found = 0;
    for (auto at = e.seen.find(text); at != std::string::npos; at = e.seen.find(text, at + 1)) ++found;
    return found;
  };
  while (count() < times) {
    pollfd p{e.out, POLLIN, 0};
    if (poll(&p, 1, 30000) != 1) return false;
    char buf[4096];
    const ssize_t n = read(e.out, buf, sizeof buf);
    if (n <= 0) return false;
    e.seen.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

bool AllExited(std::vector<pid_t>& pids, std::vector<int>& statuses) {
  bool all = true;
  for (std::size_t i = 0; i < pids.size(); ++i) {
    if (pids[i] < 0) continue;
    if (waitpid(pids[i], &statuses[i], WNOHANG) == pids[i])
      pids[i] = -1;
    else
      all = false;
  }
  return all;
}

}  // namespace

TEST(RecordsStress, AppendsSurviveDeletesWholeAndOnce) {
  signal(SIGPIPE, SIG_IGN);
  ScratchDir dir;
  std::string seeds;
  for (int n = 0; n < kSeeds; ++n) seeds += Bytes(Marked(SeedId(n)));
  WriteWholeFile(dir.File("UFO.DAT"), seeds);

  Editor editor = StartEditor(dir.path());
  ASSERT_GT(editor.pid, 0);
  ASSERT_TRUE(WaitOutput(editor, "? ", 1)) << editor.seen;

  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) Writer(dir, w, go[0]);
    writers.push_back(pid);
  }
  ASSERT_EQ(write(go[1], std::string(kWriters, 'g').data(), kWriters), kWriters);

  // Delete record 1 again and again for as long as the writers write.
  std::vector<int> statuses(kWriters, 0);
  std::size_t deletes = 0, deletes_while_writing = 0;
  while (deletes < kSeeds - 1) {
    const bool writing = !AllExited(writers, statuses);
    if (!writing && deletes_while_writing > 0) break;
    ASSERT_EQ(write(editor.in, "4\n1\n", 4), 4);
    ++deletes;
    ASSERT_TRUE(WaitOutput(editor, "Done\n", deletes)) << editor.seen.substr(editor.seen.size() - 300);
    if (writing) ++deletes_while_writing;
  }
  while (!AllExited(writers, statuses)) usleep(10000);
  ASSERT_EQ(write(editor.in, "5\n", 2), 2);
  close(editor.in);
  int editor_status = 0;
  ASSERT_EQ(waitpid(editor.pid, &editor_status, 0), editor.pid);
  close(editor.out);
  close(go[0]);
  close(go[1]);
  EXPECT_TRUE(WIFEXITED(editor_status) && WEXITSTATUS(editor_status) == 0);
  for (int s : statuses) EXPECT_TRUE(WIFEXITED(s) && WEXITSTATUS(s) == 0) << s;
  EXPECT_GT(deletes_while_writing, 0u) << "the deletes never overlapped the appends";

  // Every record whole and known; each appended one exactly once; the seeds
  // that are left are the last ones, in order.
  std::map<std::string, int> seen;
  std::vector<std::string> seeds_left;
  int torn = 0;
  ForEachRecord(dir.File("UFO.DAT"), [&](int32_t, const SightingRecord& r) {
    const std::string id = Trim(r.Get(Field::Shape));
    if (Bytes(r) != Bytes(Marked(id))) ++torn;
    if (id.rfind("SEED-", 0) == 0) seeds_left.push_back(id);
    else ++seen[id];
    return true;
  });
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(ReadWholeFile(dir.File("UFO.DAT")).size() % kRecordSize, 0u);
  ASSERT_EQ(seeds_left.size(), kSeeds - deletes);
  for (std::size_t i = 0; i < seeds_left.size(); ++i)
    ASSERT_EQ(seeds_left[i], SeedId(static_cast<int>(deletes + i)));
  int missing = 0, doubled = 0;
  for (int w = 0; w < kWriters; ++w)
    for (int n = 0; n < kAppendsEach; ++n) {
      const int times = seen.count(WriterId(w, n)) ? seen[WriterId(w, n)] : 0;
      missing += times == 0;
      doubled += times > 1;
    }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(doubled, 0);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kAppendsEach));

  // The outbound file got the saved sightings alone, each once.
  std::map<std::string, int> outbound;
  ForEachRecord(dir.File("ufo.tmp"), [&](int32_t, const SightingRecord& r) {
    ++outbound[Trim(r.Get(Field::Shape))];
    return true;
  });
  EXPECT_EQ(outbound.size(), static_cast<std::size_t>(kWriters / 2 * kAppendsEach));
  for (const auto& [id, times] : outbound) {
    EXPECT_EQ(times, 1) << id;
    EXPECT_EQ(id[1] % 2, 0) << id;  // written by a saving writer
  }
}
