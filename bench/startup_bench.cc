// Start-up: the time from exec to the first byte of the title screen on the
// caller's line (FOSSIL mode, the line a socket, the ANSI probe answered at
// once), and the resident memory of one door idling at the title's prompt,
// beside the floor: a trivial C program, compiled here with cc, that reads
// the same drop file and writes one byte. Medians of nine runs. Prints its
// figures; asserts nothing.
//
//   startup_bench [zarkane] [sample dir]   (defaults: build-bench/zarkane, sample)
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

constexpr int kRuns = 9;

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
  double first_byte_ms = -1;  // from exec to the first byte after the probe
  long rss_kb = -1;
};

// Starts `argv` in `dir` with the caller's line on a socket; answers the ANSI
// probe; times the first byte that follows it.
Start Run(const std::vector<std::string>& argv, const std::string& dir, bool answers_probe) {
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
  if (answers_probe) {
    while (seen.find("\x1b[6n") == std::string::npos) {
      const std::string more = ReadFor(sv[0], 5000);
      if (more.empty()) break;
      seen += more;
    }
    if (write(sv[0], "\x1b[24;80R", 8) != 8) std::perror("write");
    seen.erase(0, seen.find("\x1b[6n") + 4);
  }
  if (seen.empty()) seen = ReadFor(sv[0], 5000);
  s.first_byte_ms = Now() - start;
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
  char dir_template[] = "/tmp/zark-bench-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  fs::copy(sample, dir, fs::copy_options::recursive);

  // The floor: read the drop file, write a byte, wait for the line to close.
  const std::string floor_c = dir + "/floor.c", floor_bin = dir + "/floor";
  std::ofstream(floor_c) << "#include <stdio.h>\n#include <unistd.h>\n"
                            "int main(void) { char buf[4096]; FILE* f = fopen(\"DOOR.SYS\", \"rb\");\n"
                            "  size_t n = f ? fread(buf, 1, sizeof buf, f) : 0; if (f) fclose(f);\n"
                            "  char c = n > 0 ? buf[0] : '?'; write(1, &c, 1);\n"
                            "  while (read(0, buf, sizeof buf) > 0) {} return 0; }\n";
  if (std::system(("cc -O2 -o " + floor_bin + " " + floor_c).c_str()) != 0) {
    std::fprintf(stderr, "startup_bench: cc could not build the floor program\n");
    return 1;
  }

  std::vector<double> door_ms, floor_ms;
  std::vector<long> door_kb, floor_kb;
  for (int i = 0; i < kRuns; ++i) {
    const Start f = Run({floor_bin}, dir, false);
    floor_ms.push_back(f.first_byte_ms);
    floor_kb.push_back(f.rss_kb);
    const Start d = Run({zarkane, "DOOR.CFG", "/FD"}, dir, true);
    door_ms.push_back(d.first_byte_ms);
    door_kb.push_back(d.rss_kb);
  }
  const double dm = Median(door_ms), fm = Median(floor_ms);
  std::printf("start-up, exec to the title's first byte (median of %d): door %.2f ms, floor %.2f ms: %.2f x "
              "(goal at most 3.00)\n",
              kRuns, dm, fm, dm / fm);
  std::printf("resident memory idling at the title: door %.1f MB (goal under 8 MB), floor %.1f MB\n",
              Median(door_kb) / 1024.0, Median(floor_kb) / 1024.0);
  fs::remove_all(dir);
  return 0;
}
