// Start-up: the time from exec to the title's prompt on the caller's line
// (FOSSIL mode, the line a socket), with every probe the door sends (the
// ANSI probe, the two position requests of the character-set probe)
// answered at once as a UTF-8 terminal answers them, and the resident
// memory of one door idling at the title's prompt. Beside the floor: a
// trivial C program, compiled here with cc, that reads the same drop file,
// sends the same probes, waits for the same answers and writes the same
// prompt text. Timed as interleaved pairs (floor, door, floor, door ...);
// prints medians and the median and range of the pair ratios. Prints its
// figures; asserts nothing.
//
//   startup_bench [zarkane] [sample dir] [runs]   (defaults: build-bench/zarkane, sample, 15)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kDefaultRuns = 15;
const std::string kPrompt = "to Continue";

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Reads what arrives within `ms`; empty when nothing came.
std::string ReadFor(int fd, int ms) {
  std::string got;
  const double end = Now() + ms;
  for (;;) {
    const int left = static_cast<int>(end - Now());
    if (left <= 0) return got;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) return got;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return got;
    got.append(buf, static_cast<std::size_t>(n));
    return got;
  }
}

long ResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = -1;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 20, '\n');
  }
  return value;
}

struct Start {
  double prompt_ms = -1;  // from exec to the title's prompt text
  long rss_kb = -1;
};

// Answers every position request in `seen` from `answered` on, as a UTF-8
// terminal does: the request after the probe's three-byte character finds
// the cursor one column on.
void AnswerProbes(int fd, const std::string& seen, size_t& answered) {
  for (size_t at; (at = seen.find("\x1b[6n", answered)) != std::string::npos; answered = at + 4) {
    const bool after_glyph = at >= 3 && seen.compare(at - 3, 3, "\xE2\xA3\xBF") == 0;
    const char* answer = after_glyph ? "\x1b[1;2R" : "\x1b[1;1R";
    if (write(fd, answer, 6) != 6) std::perror("write");
  }
}

// Starts `argv` in `dir` with the caller's line on a socket; answers every
// probe; times the arrival of the title's prompt.
Start Run(const std::vector<std::string>& argv, const std::string& dir) {
  int sv[2];
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
  const double start = Now();
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no sysop's terminal: the floor has none either
    if (chdir(dir.c_str()) != 0) _exit(127);
    dup2(sv[1], 0);
    dup2(sv[1], 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(sv[1]);
  Start s;
  std::string seen;
  size_t answered = 0;
  while (seen.find(kPrompt) == std::string::npos) {
    const std::string more = ReadFor(sv[0], 5000);
    if (more.empty()) break;
    seen += more;
    AnswerProbes(sv[0], seen, answered);
  }
  if (seen.find(kPrompt) != std::string::npos) s.prompt_ms = Now() - start;
  // Idle at the title's prompt: let it finish drawing, then look.
  while (!ReadFor(sv[0], 300).empty()) {
  }
  s.rss_kb = ResidentKilobytes(pid);
  kill(pid, SIGTERM);
  close(sv[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return s;
}

template <typename T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string zarkane = fs::absolute(argc > 1 ? argv[1] : "build-bench/zarkane");
  const std::string sample = argc > 2 ? argv[2] : "sample";
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : kDefaultRuns;
  char dir_template[] = "/tmp/zark-bench-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  fs::copy(sample, dir, fs::copy_options::recursive);

  // The floor: the drop file read, the same probes sent and their answers
  // awaited, the prompt written; then it waits for the line to close.
  const std::string floor_c = dir + "/floor.c", floor_bin = dir + "/floor";
  std::ofstream(floor_c)
      << "#include <stdio.h>\n#include <string.h>\n#include <unistd.h>\n"
         "static void await(int reports) { char c; while (reports > 0 && read(0, &c, 1) == 1)"
         " if (c == 'R') --reports; }\n"
         "int main(void) { char buf[4096]; FILE* f = fopen(\"DOOR.SYS\", \"rb\");\n"
         "  size_t n = f ? fread(buf, 1, sizeof buf, f) : 0; if (f) fclose(f); (void)n;\n"
         "  write(1, \"\\033[6n\", 4); await(1);\n"
         "  const char* probe = \"\\r\\033[6n\\xE2\\xA3\\xBF\\033[6n\";\n"
         "  write(1, probe, strlen(probe)); await(2);\n"
         "  const char* prompt = \"\\r   \\r Press (ENTER) to Continue \";\n"
         "  write(1, prompt, strlen(prompt));\n"
         "  while (read(0, buf, sizeof buf) > 0) {} return 0; }\n";
  if (std::system(("cc -O2 -o " + floor_bin + " " + floor_c).c_str()) != 0) {
    std::fprintf(stderr, "startup_bench: cc could not build the floor program\n");
    return 1;
  }

  std::vector<double> door_ms, floor_ms, ratios;
  std::vector<long> door_kb, floor_kb;
  for (int i = 0; i < runs; ++i) {
    const Start f = Run({floor_bin}, dir);
    const Start d = Run({zarkane, "DOOR.CFG", "/FD"}, dir);
    if (f.prompt_ms < 0 || d.prompt_ms < 0) {
      std::fprintf(stderr,
                   "startup_bench: run %d never reached the prompt (door %.1f, floor %.1f)\n", i,
                   d.prompt_ms, f.prompt_ms);
      continue;
    }
    floor_ms.push_back(f.prompt_ms);
    floor_kb.push_back(f.rss_kb);
    door_ms.push_back(d.prompt_ms);
    door_kb.push_back(d.rss_kb);
    ratios.push_back(d.prompt_ms / f.prompt_ms);
  }
  if (door_ms.empty()) return 1;
  std::sort(ratios.begin(), ratios.end());
  const double dm = Median(door_ms), fm = Median(floor_ms);
  std::printf(
      "start-up, exec to the title's prompt, every probe answered (%zu interleaved pairs, one "
      "thread "
      "each): door median %.2f ms, floor median %.2f ms; pair ratio median %.2f x (range "
      "%.2f-%.2f, "
      "goal at most 2.00)\n",
      door_ms.size(), dm, fm, ratios[ratios.size() / 2], ratios.front(), ratios.back());
  std::printf("resident memory idling at the title: door %.1f MB (goal under 8 MB), floor %.1f MB\n",
              Median(door_kb) / 1024.0, Median(floor_kb) / 1024.0);
  fs::remove_all(dir);
  return 0;
}
