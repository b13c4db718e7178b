// Real transfers, with lrzsz's receivers on the caller's side the way a
// terminal program runs them (the line handed to rz, rb or rx until it ends,
// then taken back): the file arrives intact and the caller gets the door's
// screen back afterwards, on a pty, on a DOOR32.SYS telnet socket and on a
// pty carrying telnet (the TELNET word).
//
// ZARK_TRANSFER_RUNS sets how often each download is repeated (by default
// twice for the pty downloads callers make most, once for the others; 20
// for a field check by hand).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run_program.h"
#include "support/call_harness.h"
#include "support/feature_call.h"
#include "support/loopback_bbs.h"
#include "support/receiver_terminal.h"
#include "support/virtual_terminal.h"

namespace fs = std::filesystem;

namespace {

enum class LineKind { kPty, kTelnetSocket, kTelnetSocketUtf8, kPtyTelnet };

const char* Name(LineKind kind) {
  switch (kind) {
    case LineKind::kPty: return "pty";
    case LineKind::kTelnetSocket: return "telnet socket";
    case LineKind::kTelnetSocketUtf8: return "telnet socket, UTF-8 caller";
    case LineKind::kPtyTelnet: return "pty with TELNET";
  }
  return "?";
}

int Runs(int suite_runs = 2) {
  const char* runs = std::getenv("ZARK_TRANSFER_RUNS");
  const int n = runs ? std::atoi(runs) : 0;
  return n > 0 ? n : suite_runs;
}

// A file that holds every byte value, with runs of 0xFF, telnet commands,
// the line ends telnet changes and a Zmodem header's start among them; a
// whole number of 128-byte blocks, so that Xmodem adds no padding.
std::string EveryByteValue() {
  std::string bytes(32, '\xff');
  bytes += std::string("\xff\xfb\x01\xff\xfd\x18\xff\xfa\x1f\x00\x50\xff\xf0\r\n\r\x00\r**\x18" "B08", 24);
  bytes.resize(128, '\xff');
  for (int round = 0; round < 136; ++round)
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>((b * 7 + round) & 0xFF);
  return bytes;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The caller: a terminal on the door's line, with its raw bytes and screen.
class Caller {
 public:
  virtual ~Caller() = default;
  virtual bool Start() = 0;
  virtual void Type(const std::string& keys) = 0;
  // Reads the line for `ms` milliseconds.
  virtual void Pump(int ms) = 0;
  virtual VirtualTerminal& Screen() = 0;
  virtual int Line() = 0;
  virtual std::string Directory() = 0;
  virtual bool Telnet() const = 0;
  // Reads the sysop's side only (while a receiver has the caller's line).
  virtual void PumpSysop(int ms) = 0;
  // Until `text` is among the bytes received since the last Mark.
  bool WaitRaw(const std::string& text, int timeout_ms = 15000) {
    for (int waited = 0;; waited += 20) {
      if (Screen().Received().find(text, mark_) != std::string::npos) {
        mark_ = Screen().Received().find(text, mark_) + text.size();
        return true;
      }
      if (waited >= timeout_ms) return false;
      Pump(20);
    }
  }
  void Mark() { mark_ = Screen().Received().size(); }
  std::string SinceMark() const {
    return mark_ < received().size() ? received().substr(mark_) : "";
  }

 private:
  const std::string& received() const { return const_cast<Caller*>(this)->Screen().Received(); }
  size_t mark_ = 0;
};

class PtyCaller : public Caller {
 public:
  PtyCaller(const std::vector<SightingRecord>& records, bool telnet)
      : door_(records), telnet_(telnet) {
    if (telnet) door_.UseWords({"TELNET"});
  }
  bool Start() override { return door_.Start(); }
  void Type(const std::string& keys) override { door_.Type(keys); }
  void Pump(int ms) override { door_.Call().Pump(ms); }
  VirtualTerminal& Screen() override { return door_.Screen(); }
  int Line() override { return door_.Call().CallerDescriptor(); }
  std::string Directory() override { return door_.Directory().Path(); }
  bool Telnet() const override { return telnet_; }
  void PumpSysop(int ms) override {
    door_.Call().SetCallerReading(false);
    door_.Call().Pump(ms);
    door_.Call().SetCallerReading(true);
  }
  FeatureCall& Door() { return door_; }

 private:
  FeatureCall door_;
  bool telnet_;
};

// A socket BBS that hands the door the caller's connection (DOOR32.SYS).
class SocketCaller : public Caller {
 public:
  SocketCaller(const std::vector<SightingRecord>& records, const char* charset)
      : charset_(charset), screen_(25, 80, VirtualTerminal::Encoding::kBytes) {
    dir_.CopySample();
    dir_.Write("UFO.DAT", RecordFile(records));
    dir_.Write("DOOR.CFG", "DOOR32.SYS\r\nSocket BBS\r\nSam\r\nSysop\r\n");
    screen_.SetAnswerSink([this](std::string_view answer) { Type(std::string(answer)); });
  }
  ~SocketCaller() override {
    if (line_ >= 0) close(line_);
  }
  bool Start() override {
    bbs_ = std::make_unique<LoopbackBbs>(
        BbsOptions{BbsKind::kDoor32Socket, dir_.Path(), {"DOOR.CFG", charset_}});
    if (!bbs_->Started()) return false;
    line_ = ConnectLoopback(bbs_->Port());
    if (line_ < 0) return false;
    for (int waited = 0; !screen_.Contains("Press (ENTER) to Continue"); waited += 20) {
      if (waited > 20000) return false;
      Pump(20);
    }
    Type("\r");
    return WaitRaw("Node Number :");
  }
  void Type(const std::string& keys) override {
    ssize_t n = write(line_, keys.data(), keys.size());
    (void)n;
  }
  void Pump(int ms) override {
    pollfd p{line_, POLLIN, 0};
    if (poll(&p, 1, ms) > 0) {
      char buffer[4096];
      ssize_t n = read(line_, buffer, sizeof buffer);
      if (n > 0) screen_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    }
  }
  VirtualTerminal& Screen() override { return screen_; }
  int Line() override { return line_; }
  std::string Directory() override { return dir_.Path(); }
  bool Telnet() const override { return true; }
  void PumpSysop(int ms) override { poll(nullptr, 0, ms); }  // the door is headless

 private:
  ScratchDirectory dir_;
  std::string charset_;  // the sysop's word for the caller's character set
  std::unique_ptr<LoopbackBbs> bbs_;
  int line_ = -1;
  VirtualTerminal screen_;
};

std::unique_ptr<Caller> MakeCaller(LineKind kind, const std::vector<SightingRecord>& records) {
  if (kind == LineKind::kTelnetSocket) return std::make_unique<SocketCaller>(records, "CP437");
  if (kind == LineKind::kTelnetSocketUtf8) return std::make_unique<SocketCaller>(records, "UTF8");
  return std::make_unique<PtyCaller>(records, kind == LineKind::kPtyTelnet);
}

std::vector<std::string> Receiver(char protocol, const std::string& xmodem_name) {
  if (protocol == 'Z') return {"rz", "-y"};
  if (protocol == 'Y') return {"rb", "-y"};
  return {"rx", "-c", xmodem_name};
}

// Hands the line to the receiver, then shows the caller what came after it.
Received Receive(Caller& caller, char protocol, const std::string& inbox,
                 const std::string& xmodem_name = "DATA.ZIP") {
  fs::create_directories(inbox);
  Received got =
      ReceiveOnLine(caller.Line(), {Receiver(protocol, xmodem_name), inbox, caller.Telnet(), 90,
                                    [&caller](int ms) { caller.PumpSysop(ms); }});
  caller.Screen().Feed(got.after);
  return got;
}

// Features the caller never chose: none of them may start after a download.
const char* const kOtherFeatures[] = {" Selection >",
                                      "Search Word",
                                      "-- QuickScan UFO Database",
                                      "-- Download Database Sightings",
                                      "You will now be able to add",
                                      " MORE : "};

// After a transfer: the door's screen on the caller's, then nothing else.
::testing::AssertionResult BackAtTheMenu(Caller& caller, bool complete_line) {
  const size_t from = caller.Screen().Received().size();
  if (complete_line && !caller.WaitRaw(" Download complete...", 20000))
    return ::testing::AssertionFailure() << "no \" Download complete...\"";
  if (!caller.WaitRaw("Node Number :", 20000)) return ::testing::AssertionFailure() << "no menu";
  caller.Pump(300);
  caller.Mark();
  // rz's retries would come at +1 s and +3 s; nothing may start meanwhile.
  for (int i = 0; i < 40; ++i) caller.Pump(50);
  const std::string since = caller.Screen().Received().substr(from);
  for (const char* feature : kOtherFeatures)
    if (since.find(feature) != std::string::npos)
      return ::testing::AssertionFailure() << "a feature the caller did not choose: " << feature;
  return ::testing::AssertionSuccess();
}

bool ArchiveIsGood(const std::string& path) {
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  RunOptions unzip;
  unzip.stdout_fd = quiet;
  unzip.stderr_fd = quiet;
  const bool good = RunProgram({"unzip", "-t", path}, unzip).Succeeded();
  close(quiet);
  return good;
}

// The one file that arrived in `inbox` ("" when none or several).
std::string Arrived(const std::string& inbox) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(inbox)) files.push_back(entry.path().string());
  return files.size() == 1 ? files[0] : "";
}

struct Download {
  LineKind line;
  bool listing;  // the listing (F), else the download library's entry 1 (X)
  char protocol;
};

std::string Describe(const Download& d) {
  return std::string(Name(d.line)) + (d.listing ? ", listing by " : ", library entry by ") +
         d.protocol;
}

// One whole download from the menu on a fresh call; "" when it ended well.
std::string OneDownload(const Download& d, const std::vector<SightingRecord>& records,
                        const std::string& library_file) {
  std::unique_ptr<Caller> caller = MakeCaller(d.line, records);
  if (!library_file.empty()) {
    std::ofstream(caller->Directory() + "/download.ctl") << "The file\r\nfiles/EVERY.BIN\r\n";
    std::ofstream(caller->Directory() + "/files/EVERY.BIN", std::ios::binary) << library_file;
  }
  if (!caller->Start()) return "no main menu";
  caller->Mark();
  if (d.listing) {
    caller->Type("F");
    if (!caller->WaitRaw(" Download the Database : ")) return "no offer";
    caller->Type("y");
    if (!caller->WaitRaw(" Selection.... ", 60000)) return "no protocol question";
    caller->Type(std::string(1, d.protocol));
    if (!caller->WaitRaw(d.protocol == 'Z' ? " Zmodem Download Beginning"
                                           : " Download of DATA.ZIP NOW!"))
      return "no start message";
  } else {
    caller->Type("X");
    if (!caller->WaitRaw("Input NUMBER of file to Download")) return "no library";
    caller->Type("1\r");
    if (!caller->WaitRaw("Download Protocol : ")) return "no protocol question";
    caller->Type(std::string(1, d.protocol));
  }
  const std::string inbox = caller->Directory() + "/caller-inbox";
  const Received got = Receive(*caller, d.protocol, inbox, d.listing ? "DATA.ZIP" : "EVERY.BIN");
  const std::string file = Arrived(inbox);
  std::string fault;
  if (!got.result.Succeeded())
    fault = "receiver ended " + std::to_string(got.result.exit_code) + "; ";
  if (file.empty()) fault += "no file; ";
  else if (d.listing && !ArchiveIsGood(file)) fault += "a broken archive; ";
  else if (!d.listing && ReadAll(file) != library_file) fault += "the file differs; ";
  const auto back = BackAtTheMenu(*caller, d.listing);
  if (!back) fault += back.message();
  if (!fault.empty())
    fault +=
        "\n" + caller->Screen().Text() + "\n(" + std::to_string(got.after.size()) +
        " bytes after the receiver; its last from the door: " + std::to_string(got.during.size()) +
        ", the receiver's last: " +
        ::testing::PrintToString(got.sent.substr(got.sent.size() > 12 ? got.sent.size() - 12 : 0)) +
        ")";
  return fault;
}

class DownloadEndsAtTheMenu : public ::testing::TestWithParam<Download> {};

// The listing of 5,000 records and a library entry, repeated: every run ends
// with the door's screen on the caller's and no feature the caller did not
// choose.
TEST_P(DownloadEndsAtTheMenu, EveryRun) {
  if (!LrzszInstalled() || !ProgramInstalled("unzip"))
    GTEST_SKIP() << "lrzsz or unzip is not installed";
  const Download& d = GetParam();
  const std::vector<SightingRecord> records = NumberedRecords(d.listing ? 5000 : 3);
  const std::string library = d.listing ? "" : EveryByteValue();
  const bool most_used = d.line == LineKind::kPty && (d.listing || d.protocol == 'Z');
  const int runs = Runs(most_used ? 2 : 1);
  int good = 0;
  std::string first_fault;
  for (int run = 0; run < runs; ++run) {
    const std::string fault = OneDownload(d, records, library);
    if (fault.empty()) ++good;
    else if (first_fault.empty()) first_fault = "run " + std::to_string(run + 1) + ": " + fault;
  }
  std::printf("[ counts   ] %s: %d of %d runs ended at the menu\n", Describe(d).c_str(), good,
              runs);
  EXPECT_EQ(good, runs) << Describe(d) << "\n" << first_fault;
}

std::string CaseName(const ::testing::TestParamInfo<Download>& info) {
  const Download& d = info.param;
  const char* line = d.line == LineKind::kPty                ? "Pty"
                     : d.line == LineKind::kTelnetSocket     ? "TelnetSocket"
                     : d.line == LineKind::kTelnetSocketUtf8 ? "Utf8Socket"
                                                             : "PtyTelnet";
  return std::string(line) + (d.listing ? "Listing" : "Library") + d.protocol;
}

INSTANTIATE_TEST_SUITE_P(Lines, DownloadEndsAtTheMenu,
                         ::testing::Values(Download{LineKind::kPty, true, 'Z'},
                                           Download{LineKind::kPty, true, 'Y'},
                                           Download{LineKind::kPty, false, 'Z'},
                                           Download{LineKind::kPty, false, 'Y'},
                                           Download{LineKind::kPty, false, 'X'},
                                           Download{LineKind::kTelnetSocket, true, 'Z'},
                                           Download{LineKind::kTelnetSocket, false, 'Z'},
                                           Download{LineKind::kTelnetSocket, false, 'Y'},
                                           Download{LineKind::kTelnetSocket, false, 'X'},
                                           Download{LineKind::kTelnetSocketUtf8, false, 'Z'},
                                           Download{LineKind::kPtyTelnet, false, 'Z'},
                                           Download{LineKind::kPtyTelnet, false, 'Y'},
                                           Download{LineKind::kPtyTelnet, false, 'X'}),
                         CaseName);

}  // namespace

// A key the caller types 0.1 s after rz has ended acts on a menu the caller
// has seen (its text came first), or is dropped.
TEST(TransferTest, AKeyRightAfterTheReceiverEndsMeetsTheMenuOrNothing) {
  if (!LrzszInstalled()) GTEST_SKIP() << "lrzsz is not installed";
  for (int run = 0; run < Runs(1); ++run) {
    PtyCaller caller(NumberedRecords(3), false);
    ASSERT_TRUE(caller.Start());
    caller.Mark();
    caller.Type("X");
    ASSERT_TRUE(caller.WaitRaw("Input NUMBER of file to Download"));
    caller.Type("1\r");
    ASSERT_TRUE(caller.WaitRaw("Download Protocol : "));
    caller.Type("Z");
    const size_t from = caller.Screen().Received().size();
    const Received got = Receive(caller, 'Z', caller.Directory() + "/caller-inbox");
    ASSERT_TRUE(got.result.Succeeded());
    usleep(100 * 1000);
    caller.Type("E");  // percentage statistics: its first question
    caller.WaitRaw("Search Word", 5000);
    const std::string since = caller.Screen().Received().substr(from);
    const size_t question = since.find("Search Word");
    if (question != std::string::npos) {
      const size_t menu = since.find("Node Number :");
      EXPECT_LT(menu, question) << "run " << run + 1 << ": a key for a menu the caller never saw";
    }
  }
}

// A protocol script that is missing or cannot be run: the caller is told,
// ZARK.LOG names it and the error, and the menu comes back.
TEST(TransferTest, AScriptThatCannotRunIsToldAndLogged) {
  struct Case {
    const char* what;
    bool remove;
    const char* error;
  } cases[] = {{"missing", true, "File not found"}, {"not executable", false, "Permission denied"}};
  for (const auto& c : cases) {
    PtyCaller caller(NumberedRecords(3), false);
    const std::string script = caller.Directory() + "/zdown.bat";
    if (c.remove) fs::remove(script);
    else fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(caller.Start()) << c.what;
    caller.Mark();
    caller.Type("X");
    ASSERT_TRUE(caller.WaitRaw("Input NUMBER of file to Download"));
    caller.Type("1\r");
    ASSERT_TRUE(caller.WaitRaw("Download Protocol : "));
    caller.Type("Z");
    EXPECT_TRUE(caller.WaitRaw(" The transfer could not be started.")) << c.what;
    EXPECT_TRUE(caller.WaitRaw("Node Number :")) << c.what;
    const std::string log = caller.Door().DoorFile("ZARK.LOG");
    EXPECT_NE(log.find("zdown.bat"), std::string::npos) << c.what << ": " << log;
    EXPECT_NE(log.find(c.error), std::string::npos) << c.what << ": " << log;
  }
}

// A protocol program that never ends, ignoring SIGHUP and SIGTERM, while the
// caller stays: at the caller's time limit it is killed and the call ends as
// a time-out, logged.
TEST(TransferTest, AProgramThatNeverEndsIsStoppedAtTheTimeLimit) {
  if (!CallHarness::FakeTimeAvailable()) GTEST_SKIP() << "libfaketime is not installed";
  FeatureCall door(NumberedRecords(3));
  door.UseFakeTime();
  std::string drop = TestDoorSys(true, 3);
  const size_t limit = drop.find("\r\n3600\r\n60\r\n");
  ASSERT_NE(limit, std::string::npos);
  drop.replace(limit, 12, "\r\n120\r\n2\r\n");  // two minutes left
  door.WriteFile("DOOR.SYS", drop);
  door.WriteFile("zdown.bat",
                 "#!/bin/sh\ntrap '' HUP TERM\necho $$ > stub.pid\nprintf 'STUCK\\r\\n'\n"
                 "while :; do sleep 1; done\n");
  fs::permissions(door.Directory().Path() + "/zdown.bat", fs::perms::owner_all);
  ASSERT_TRUE(door.Start()) << door.Screen().Text();
  ASSERT_TRUE(door.Choose("X", "Input NUMBER of file to Download"));
  door.Type("1\r");
  ASSERT_TRUE(door.WaitRaw("Download Protocol : "));
  door.Type("Z");
  ASSERT_TRUE(door.WaitRaw("STUCK"));
  door.Call().SetFakeTime("+150");
  EXPECT_TRUE(door.Wait("Sorry, but your time has expired!", 20000)) << door.Screen().Text();
  ASSERT_TRUE(door.Call().WaitExit(20000));
  const std::string log = door.DoorFile("ZARK.LOG");
  EXPECT_NE(log.find("zdown.bat"), std::string::npos) << log;
  EXPECT_NE(log.find("Device Timeout"), std::string::npos) << log;
  const int stub = std::atoi(door.DoorFile("stub.pid").c_str());
  ASSERT_GT(stub, 0);
  EXPECT_NE(kill(stub, 0), 0) << "the program is gone";
}
