#include "kit/input/program_relay.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "dropfiles/caller_record.h"
#include "kit/input/call_limits.h"
#include "kit/input/input.h"
#include "kit/input/sysop_keys.h"
#include "kit/line/carrier_watch.h"
#include "kit/line/line_program.h"
#include "kit/line/port_wrapper.h"
#include "kit/line/remote.h"
#include "kit/line/telnet_filter.h"
#include "kit/output/kit_clock.h"
#include "kit/output/status_line.h"
#include "kit/screen/local_keys.h"
#include "kit/screen/local_screen.h"
#include "kit/screen/monitor_server.h"
#include "kit/state/call_state.h"
#include "platform/clock.h"

namespace {

constexpr size_t kChunk = 16384;
// A receiver answers a sender's last frame at once; one that has said nothing
// for this long after it is done (its last ACK may have been flushed away on
// its own side), and the sender, still waiting for it, is ended.
constexpr int64_t kReceiverDoneQuietMs = 3000;

// The sender's last frame of a session: an Xmodem or Ymodem EOT written on
// its own, or the block 0 without a file name that ends a Ymodem batch.
bool LastSenderFrame(std::string_view bytes) {
  if (bytes == "\x04") return true;
  constexpr size_t kBlock = 133;
  if (bytes.size() < kBlock) return false;
  const std::string_view block = bytes.substr(bytes.size() - kBlock);
  if (block[0] != '\x01' || block[1] != '\x00' || block[2] != '\xff') return false;
  return block[3] == '\0';  // no file name: the batch is over
}

struct Relay {
  SerialPort* line = nullptr;
  std::string to_program;  // from the caller, not yet taken by the program
  bool stop = false;
  bool discard_output = false;  // the program is being ended after its session
  int64_t last_frame_ms = 0;    // when the sender's last frame went out and
                                // the receiver last spoke since; 0: none
  bool channel_closed = false;  // the program closed its side (it may still run)
  RelayEnding ending = RelayEnding::kProgramEnded;

  void Stop(RelayEnding why) {
    if (stop) return;
    stop = true;
    ending = why;
  }

  void ToCaller(std::string_view bytes) {
    if (discard_output || (stop && ending == RelayEnding::kLineGone)) return;
    last_frame_ms = LastSenderFrame(bytes) ? MonotonicMilliseconds() : 0;
    line->SendString(bytes);
    line->Flush();
  }

  // What the caller sent, taken off the line.
  void FromCaller() {
    const size_t before = to_program.size();
    while (line->CharsWaiting() > 0) to_program += static_cast<char>(line->ReadChar());
    // The receiver's answers are the caller's activity.
    if (to_program.size() != before) {
      Call.LastActivity = ClockSeconds();
      if (last_frame_ms != 0) last_frame_ms = MonotonicMilliseconds();
    }
  }

  void FeedProgram(int channel) {
    if (stop) to_program.clear();  // a program being stopped reads no more
    while (!to_program.empty()) {
      const ssize_t n = write(channel, to_program.data(), to_program.size());
      if (n > 0) {
        to_program.erase(0, static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n < 0 && errno != EAGAIN) to_program.clear();  // the program is gone
        return;
      }
    }
  }

  void Limits() {
    if (CarrierLossPending() || CarrierLossRaised() || line->CarrierLost()) {
      Stop(RelayEnding::kLineGone);
      return;
    }
    UpdateTimeAccounting();
    if (Caller.TimeLeft < 2) Stop(RelayEnding::kTimeUp);
    if (Call.LastActivity < 1) Call.LastActivity = ClockSeconds();
    if (SecondsSince(Call.LastActivity, ClockSeconds()) > kInactivityLimit)
      Stop(RelayEnding::kInactive);
    if (!stop && last_frame_ms != 0 &&
        MonotonicMilliseconds() - last_frame_ms >= kReceiverDoneQuietMs) {
      // The session is over; what the sender says on its way out (its
      // cancel sequence) is not for the caller.
      Stop(RelayEnding::kProgramEnded);
      discard_output = true;
    }
  }

  // The sysop's keys: the time and level keys, the flags and the display
  // act at once; F8 stops the program and then logs the caller off. The
  // shell and the chat would write into the transfer and wait for the end.
  void SysopKeys() {
    for (std::string local = ReadLocalKey(); !local.empty(); local = ReadLocalKey()) {
      const int code = KeyCode(local);
      Call.LastActivity = ClockSeconds();
      if (code == key::kF8) Stop(RelayEnding::kSysopLogoff);
      else if (code != key::kF5 && code != key::kF10 && code > 0xFF) SysopKey(code);
      Screen().Present();  // the status line as the key left it
    }
  }

  void Step(int channel, int max_ms) {
    Limits();
    SysopKeys();
    FromCaller();
    FeedProgram(channel);
    pollfd fds[4 + kMaxMonitors + 1];
    int n = 0;
    const short wanted = static_cast<short>(POLLIN | (to_program.empty() ? 0 : POLLOUT));
    fds[n++] = {channel_closed ? -1 : channel, wanted, 0};
    const int line_fd = line->PollDescriptor();
    if (line_fd >= 0 && !stop) fds[n++] = {line_fd, POLLIN, 0};
    const int key_fd = LocalKeyboardDescriptor();
    if (key_fd >= 0 && !Call.Wait.LocalKeyboardDead) fds[n++] = {key_fd, POLLIN, 0};
    const int wake_fd = CarrierWakeDescriptor();
    if (wake_fd >= 0) fds[n++] = {wake_fd, POLLIN, 0};
    const int monitors_from = n;
    n += MonitorPollDescriptors(fds + n, kMaxMonitors + 1);
    if (poll(fds, static_cast<nfds_t>(n), max_ms) <= 0) return;
    bool monitor_ready = false;
    for (int i = monitors_from; i < n; ++i) monitor_ready = monitor_ready || fds[i].revents != 0;
    if (monitor_ready) ServiceMonitors();
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      char buffer[kChunk];
      const ssize_t got = read(channel, buffer, sizeof buffer);
      if (got > 0) ToCaller(std::string_view(buffer, static_cast<size_t>(got)));
      else if (got == 0) channel_closed = true;
    }
    FromCaller();
    FeedProgram(channel);
  }
};

}  // namespace

SerialPort* TransferPort() {
  SerialPort* port = Port();
  while (port && !dynamic_cast<TelnetPort*>(port)) {
    auto* layer = dynamic_cast<PortWrapper*>(port);
    if (!layer) break;
    port = &layer->Inner();
  }
  return port;
}

RelayedRun RunRelayed(const std::vector<std::string>& argv, int stderr_fd) {
  RelayedRun run;
  Relay relay;
  relay.line = TransferPort();
  if (!relay.line) {
    run.result.outcome = RunOutcome::kFailed;
    return run;
  }
  // The door's own bytes go first.
  if (Port()) Port()->Flush();
  relay.line->Flush();
  ChannelRun channel;
  channel.argv = argv;
  channel.stderr_fd = stderr_fd;
  channel.relay = [&relay](int fd, int max_ms) { relay.Step(fd, max_ms); };
  channel.stop_requested = [&relay] { return relay.stop; };
  channel.leftover = [&relay](std::string_view bytes) { relay.ToCaller(bytes); };
  run.result = RunOnChannel(channel);
  relay.line->Flush();
  run.ending = relay.ending;
  return run;
}
