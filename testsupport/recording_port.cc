/*
 * Sent bytes collect in one string with a mark for what TakeSent has already returned, and fed
 * bytes wait in a queue.
 */
#include "testsupport/recording_port.h"

#include <memory>

int RecordingPort::ReadChar() {
  if (input_.empty()) return 0;
  int c = input_.front();
  input_.pop_front();
  return c;
}

void RecordingPort::SendString(std::string_view bytes) {
  for (char c : bytes) {
    if (!carrier_) return;  // a real line stops sending when the carrier drops
    // Tested before the byte is recorded: after DropCarrierAfter(3), "abc" passes and the carrier
    // drops when 'd' is tried. The all-ones value means no drop is pending.
    if (drop_after_ == 0) {
      carrier_ = false;
      drop_after_ = static_cast<size_t>(-1);
      return;
    }
    if (drop_after_ != static_cast<size_t>(-1)) --drop_after_;
    sent_ += c;
  }
}

std::string RecordingPort::TakeSent() {
  std::string fresh = sent_.substr(taken_);
  taken_ = sent_.size();
  return fresh;
}

RecordingPort& InstallRecordingPort() {
  auto port = std::make_unique<RecordingPort>();
  RecordingPort& ref = *port;
  InstallPort(std::move(port));
  return ref;
}
