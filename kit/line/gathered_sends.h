#pragma once
// What a caller's line gathers of the door's sends until the door next
// waits, so that a screen reaches the caller in one write instead of one
// per piece of text. Large or long gatherings go out early, so the caller
// sees a long job's screen grow.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class GatheredSends {
 public:
  // Gathered bytes beyond which they go out without waiting for a flush.
  static constexpr size_t kFlushAt = 16384;
  // Milliseconds after which gathered bytes go out with the next send.
  static constexpr int64_t kFlushAfterMs = 250;

  // Adds `bytes` gathered at `now` (MonotonicMilliseconds); true when what
  // has gathered should go out now.
  bool Add(std::string_view bytes, int64_t now) {
    if (bytes_.empty()) since_ = now;
    bytes_.append(bytes);
    return bytes_.size() >= kFlushAt || now - since_ >= kFlushAfterMs;
  }
  // Everything gathered, leaving none: a send from inside the sending (the
  // loss handling) starts afresh.
  std::string Take() {
    std::string out;
    out.swap(bytes_);
    return out;
  }
  bool Empty() const { return bytes_.empty(); }
  size_t Size() const { return bytes_.size(); }

 private:
  std::string bytes_;
  int64_t since_ = 0;  // when the oldest gathered byte came
};
