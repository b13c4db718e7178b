/*
 * Runs a program as a child on pseudo-terminals, one for the sysop's screen and one for the
 * caller's line, and keeps what it prints in virtual terminals that tests can search. The
 * constructor starts the child at once and leaves any failure in start_error_. From then on Pump
 * does the work: it drains the ptys into the screens and collects the exit status, and the waiting
 * methods loop around it. An exit is therefore noticed only while something pumps. The scratch
 * directory gives each test its own files and removes them afterwards.
 */
#include "support/call_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

namespace {

// A steady clock, so a change of the system time moves no deadline. The faked time is preloaded
// into the child only and does not reach this clock.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The masters are non-blocking, so a full line gives EAGAIN; this waits up to 50 ms for room and
// tries again until all is taken. Any other error drops the rest, and a negative descriptor, as
// after DropCarrier, writes nothing.
void WriteAll(int fd, std::string_view bytes) {
  while (fd >= 0 && !bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 50);
    } else {
      return;
    }
  }
}

// Close-on-exec on both ends means the program gets only the descriptors that Start duplicates for
// it. The master is non-blocking because ReadSide reads until nothing is left; the slave stays
// blocking, as a program expects of a terminal.
bool OpenPty(int* master, int* slave, std::string* name, int rows, int columns) {
  char path[256];
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (openpty(master, slave, path, nullptr, &size) != 0) return false;
  fcntl(*master, F_SETFD, FD_CLOEXEC);
  fcntl(*master, F_SETFL, fcntl(*master, F_GETFL) | O_NONBLOCK);
  fcntl(*slave, F_SETFD, FD_CLOEXEC);
  if (name) *name = path;
  return true;
}

// Asking for DOOR.SYS also finds door.sys. If several names differ only in case, the first one
// readdir returns wins. The result is empty when nothing matches or the directory cannot be
// opened.
std::string FindCaseBlind(const std::string& directory, const std::string& name) {
  DIR* dir = opendir(directory.c_str());
  if (!dir) return "";
  std::string found;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = directory + "/" + entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

// A file that cannot be opened reads as empty, the same as one with no content.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

constexpr const char* kFakeTimeLibraries[] = {
    "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
    "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
    "/usr/lib/faketime/libfaketime.so.1",
};

// The first readable path wins; an empty result means the library is not installed.
std::string FakeTimeLibrary() {
  for (const char* path : kFakeTimeLibraries)
    if (access(path, R_OK) == 0) return path;
  return "";
}

// In the child, before exec: only async-signal-safe calls.
[[noreturn]] void ChildFail(const char* what) {
  [[maybe_unused]] ssize_t n = write(2, what, strlen(what));
  // _exit skips the exit handlers and stream buffers copied from the parent, which would otherwise
  // run or be flushed twice.
  _exit(126);
}

}  // namespace

// The screens take their sizes from options_ after the move, so options_ must be declared before
// them in the class. A caller_rows of 0 means the same height as rows.
CallHarness::CallHarness(CallOptions options)
    : options_(std::move(options)),
      caller_(options_.caller_rows ? options_.caller_rows : options_.rows, options_.columns,
              VirtualTerminal::Encoding::kBytes),
      sysop_(options_.rows, options_.columns, VirtualTerminal::Encoding::kUtf8) {
  Start();
}

CallHarness::~CallHarness() {
  // SIGKILL cannot be caught, so the blocking Reap ends and leaves no zombie. This comes before
  // the files the child may still use are removed.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  for (int fd : {sysop_master_, caller_master_, caller_slave_})
    if (fd >= 0) close(fd);
  if (!stderr_path_.empty()) unlink(stderr_path_.c_str());
  if (!fake_time_path_.empty()) unlink(fake_time_path_.c_str());
}

bool CallHarness::FakeTimeAvailable() { return !FakeTimeLibrary().empty(); }

// Does nothing unless Start set up a clock file, which needs both the option and the library.
void CallHarness::SetFakeTime(const std::string& setting) {
  if (fake_time_path_.empty()) return;
  // Written whole and renamed, so the program never reads half a setting.
  std::string next = fake_time_path_ + ".new";
  {
    // The inner block closes the stream, so the text is written out before the rename.
    std::ofstream out(next, std::ios::trunc);
    out << setting << "\n";
  }
  std::rename(next.c_str(), fake_time_path_.c_str());
}

// On failure it sets start_error_ and returns without a child; descriptors already in members are
// closed by the destructor.
void CallHarness::Start() {
  std::string program = options_.program;
#ifdef ZARKANE_PATH
  if (program.empty()) program = ZARKANE_PATH;
#endif
  if (program.empty()) {
    start_error_ = "no program";
    return;
  }
  std::string directory = options_.directory.empty() ? "." : options_.directory;
  // The process id separates test programs running side by side, the counter separates harnesses
  // within one program.
  static int started = 0;
  stderr_path_ = (std::filesystem::temp_directory_path() /
                  ("zark-e2e-stderr-" + std::to_string(getpid()) + "-" + std::to_string(++started)))
                     .string();

  int sysop_slave = -1;
  std::string caller_name;
  // These two lines have no sysop pty, so nothing is ever fed to the sysop's screen.
  bool has_sysop = options_.line != CallerLine::kFossilControllingTerminal &&
                   options_.line != CallerLine::kUartHeadless;
  bool has_caller = options_.line != CallerLine::kNone;
  if (has_sysop && !OpenPty(&sysop_master_, &sysop_slave, nullptr, options_.rows, options_.columns)) {
    start_error_ = std::string("openpty: ") + std::strerror(errno);
    return;
  }
  if (has_caller &&
      !OpenPty(&caller_master_, &caller_slave_, &caller_name,
               options_.caller_rows ? options_.caller_rows : options_.rows, options_.columns)) {
    start_error_ = std::string("openpty: ") + std::strerror(errno);
    return;
  }
  // Taken before the program can touch the line, as the state to compare with later.
  if (has_caller) tcgetattr(caller_slave_, &initial_line_);
  // A terminal answers on the line it was asked on.
  if (options_.caller_answers_probe)
    caller_.SetAnswerSink([this](std::string_view reply) { WriteAll(caller_master_, reply); });
  sysop_.SetAnswerSink([this](std::string_view reply) { WriteAll(sysop_master_, reply); });

  // Everything the child needs is prepared here; after fork only system calls.
  std::vector<std::string> words{program};
  words.insert(words.end(), options_.args.begin(), options_.args.end());
  std::vector<char*> argv;
  // The pointers refer to the strings in words, which must not change or grow from here on.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // Later settings win; an empty value removes the name.
  std::map<std::string, std::string> settings = {
      {"TERM", "xterm"}, {"LC_ALL", "C.UTF-8"}, {"COLUMNS", ""}, {"LINES", ""}};
  // With com_port 1 this sets ZARK_COM1 to the pty's path, and the program opens the line itself.
  if (options_.line == CallerLine::kUart || options_.line == CallerLine::kUartHeadless)
    settings["ZARK_COM" + std::to_string(options_.com_port)] = caller_name;
  if (!options_.fake_time.empty() && FakeTimeAvailable()) {
    fake_time_path_ = stderr_path_ + ".faketime";
    // Needs fake_time_path_ set just above, and runs before the fork so that the file exists when
    // the child starts.
    SetFakeTime(options_.fake_time);
    settings["LD_PRELOAD"] = FakeTimeLibrary();
    settings["FAKETIME"] = "";  // it would win over the file
    settings["FAKETIME_TIMESTAMP_FILE"] = fake_time_path_;
    settings["FAKETIME_NO_CACHE"] = "1";
    // The sanitizer runtime wants to be first; the preload comes before it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    settings["ASAN_OPTIONS"] =
        std::string(asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
  }
  // Applied last, so a test can replace or, with an empty value, remove any setting made above.
  for (const auto& [key, value] : options_.environment) settings[key] = value;
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // Inherited entries named in settings are dropped, so no name appears twice. COLUMNS and
    // LINES, empty above, thus vanish and the program does not see the test runner's own.
    if (!settings.count(entry.substr(0, entry.find('=')))) environment.push_back(entry);
  }
  for (const auto& [key, value] : settings)
    if (!value.empty()) environment.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Close-on-exec applies to this descriptor only; the copy dup2 makes on 2 stays open in the
  // program.
  int error_fd = open(stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const bool line_is_headless = options_.line == CallerLine::kUartHeadless;
  int null_fd = line_is_headless ? open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
  int caller_slave = caller_slave_;
  CallerLine line = options_.line;

  pid_ = fork();
  if (pid_ < 0) {
    start_error_ = std::string("fork: ") + std::strerror(errno);
    return;
  }
  if (pid_ == 0) {
    // An ignored signal stays ignored across exec, so a test runner that ignores SIGHUP would
    // otherwise pass that on to the program.
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGPIPE, SIGCHLD}) signal(sig, SIG_DFL);
    // Starts a session without a controlling terminal; TIOCSCTTY below works only for a session
    // leader.
    if (setsid() < 0) ChildFail("setsid\n");
    // No terminal is attached here: standard input and output are the null device, and the
    // caller's line is reached only through its ZARK_COM path.
    if (line == CallerLine::kUartHeadless) {
      if (null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(null_fd, 1) < 0) ChildFail("dup2\n");
      if (error_fd >= 0 && dup2(error_fd, 2) < 0) ChildFail("dup2\n");
      if (chdir(directory.c_str()) != 0) ChildFail("chdir\n");
      execve(argv[0], argv.data(), envp.data());
      ChildFail("execve failed\n");
    }
    // The kernel sends SIGHUP when the controlling terminal hangs up. With kFossil that is the
    // sysop's pty although standard input and output are the caller's, so dropping the caller
    // brings no such signal.
    int terminal = line == CallerLine::kFossilControllingTerminal ? caller_slave : sysop_slave;
    if (ioctl(terminal, TIOCSCTTY, 0) != 0) ChildFail("TIOCSCTTY\n");
    int standard = (line == CallerLine::kFossil || line == CallerLine::kFossilControllingTerminal)
                       ? caller_slave
                       : sysop_slave;
    if (dup2(standard, 0) < 0 || dup2(standard, 1) < 0) ChildFail("dup2\n");
    if (error_fd >= 0 && dup2(error_fd, 2) < 0) ChildFail("dup2\n");
    // execve searches no PATH and runs after this change, so a relative program path counts from
    // the new directory.
    if (chdir(directory.c_str()) != 0) ChildFail("chdir\n");
    execve(argv[0], argv.data(), envp.data());
    ChildFail("execve failed\n");
  }
  if (error_fd >= 0) close(error_fd);
  if (null_fd >= 0) close(null_fd);
  // With the parent's copy gone, the sysop master reports a hang-up once the child's side closes.
  // caller_slave_ stays open so that LineSettings works after the exit.
  if (sysop_slave >= 0) close(sysop_slave);
}

void CallHarness::TypeCaller(std::string_view bytes) { WriteAll(caller_master_, bytes); }

void CallHarness::TypeSysop(std::string_view bytes) { WriteAll(sysop_master_, bytes); }

void CallHarness::ReadSide(int& fd, VirtualTerminal& screen) {
  if (fd < 0) return;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      // Feeding can call the answer sink, so a terminal probe is answered while its output is
      // being read.
      screen.Feed(std::string_view(buffer, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    // EIO: every holder of the slave has closed it. Keep the descriptor
    // (closing it would hang up a line that is reopened), stop reading.
    return;
  }
}

// Collects the status once. After that the process id may belong to another process, which is why
// signals are sent only while exited_ is false.
void CallHarness::Reap(bool wait) {
  if (pid_ <= 0 || exited_) return;
  int status = 0;
  pid_t got;
  do got = waitpid(pid_, &status, wait ? 0 : WNOHANG);
  while (got < 0 && errno == EINTR);
  if (got == pid_) {
    exited_ = true;
    status_ = status;
  }
}

// Makes at least one pass, so Pump(0) still reads what is waiting and checks for an exit.
void CallHarness::Pump(int ms) {
  int64_t end = NowMs() + ms;
  for (;;) {
    pollfd fds[2];
    int count = 0;
    VirtualTerminal* screens[2];
    int* descriptors[2];
    if (sysop_master_ >= 0) {
      fds[count] = {sysop_master_, POLLIN, 0};
      screens[count] = &sysop_;
      descriptors[count++] = &sysop_master_;
    }
    if (caller_master_ >= 0) {
      fds[count] = {caller_master_, POLLIN, 0};
      // With the caller's pty as the controlling terminal, it is the only screen.
      screens[count] = &caller_;
      descriptors[count++] = &caller_master_;
    }
    int64_t left = end - NowMs();
    // Waits in slices of at most 20 ms so that an exit is noticed soon. With 50 ms and a silent
    // child that is about 20, 20 and 10, then a last pass with 0; a negative remainder also
    // becomes 0, since poll would take it as no limit.
    int wait = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(left, 20)));
    int ready = poll(fds, static_cast<nfds_t>(count), wait);
    bool idle = true;
    for (int i = 0; ready > 0 && i < count; ++i) {
      if (fds[i].revents & POLLIN) {
        ReadSide(*descriptors[i], *screens[i]);
        idle = false;
      }
    }
    Reap(false);
    if (left <= 0) return;
    // A side whose slave is gone keeps reporting POLLHUP; do not spin on it.
    if (idle && ready > 0) usleep(static_cast<useconds_t>(std::min<int64_t>(left, 10) * 1000));
  }
}

// The condition comes before the deadline, so one that already holds succeeds even with a timeout
// of 0, and it is tested once more after the last Pump.
bool CallHarness::WaitFor(const std::function<bool()>& condition, int timeout_ms) {
  int64_t end = NowMs() + timeout_ms;
  for (;;) {
    if (condition()) return true;
    if (NowMs() >= end) return false;
    Pump(20);
  }
}

// Looks at the whole screen, not just new output: text left from an earlier step satisfies it at
// once.
bool CallHarness::WaitCaller(std::string_view text, int timeout_ms) {
  return WaitFor([&] { return caller_.Contains(text); }, timeout_ms);
}

bool CallHarness::WaitSysop(std::string_view text, int timeout_ms) {
  return WaitFor([&] { return sysop_.Contains(text); }, timeout_ms);
}

void CallHarness::DropCarrier() {
  if (caller_master_ < 0) return;
  // Keeps the last output before the close throws it away. Closing the master hangs up the line,
  // and the -1 makes later typing and pumping skip it.
  ReadSide(caller_master_, caller_);
  close(caller_master_);
  caller_master_ = -1;
}

void CallHarness::SendSignal(int signo) {
  if (pid_ > 0 && !exited_) kill(pid_, signo);
}

bool CallHarness::WaitExit(int timeout_ms) {
  bool done = WaitFor([this] { return exited_; }, timeout_ms);
  if (done) Pump(30);  // what was still in the ptys
  return done;
}

// Gives -1 while the program runs and when a signal killed it, so expecting 0 rules out both.
int CallHarness::ExitCode() const {
  if (!exited_ || !WIFEXITED(status_)) return -1;
  return WEXITSTATUS(status_);
}

std::string CallHarness::ReadDoorFile(const std::string& name) const {
  std::string path = FindCaseBlind(options_.directory.empty() ? "." : options_.directory, name);
  return path.empty() ? "" : Slurp(path);
}

bool CallHarness::DoorFileExists(const std::string& name) const {
  return !FindCaseBlind(options_.directory.empty() ? "." : options_.directory, name).empty();
}

std::string CallHarness::ErrorOutput() const { return Slurp(stderr_path_); }

// Asks through the harness's own slave descriptor; false when the line has no caller pty or the
// query fails.
bool CallHarness::LineSettings(termios* settings) const {
  return caller_slave_ >= 0 && tcgetattr(caller_slave_, settings) == 0;
}

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zark-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in place and so needs a writable, terminated buffer. If it fails,
  // path_ stays empty and the destructor removes nothing.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data())) path_ = buffer.data();
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // The error_code form reports failure without throwing, as a destructor must not throw.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

// Overwrites files of the same name, so a test's own versions must be written after this. Without
// ZARK_SOURCE_DIR it copies nothing.
void ScratchDirectory::CopySample() const {
#ifdef ZARK_SOURCE_DIR
  std::filesystem::copy(std::string(ZARK_SOURCE_DIR) + "/sample", path_,
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing);
#endif
}

// Replaces the whole file; binary mode keeps CR LF line ends as given.
void ScratchDirectory::Write(const std::string& name, std::string_view content) const {
  std::ofstream out(path_ + "/" + name, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}
