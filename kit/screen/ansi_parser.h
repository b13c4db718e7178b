#pragma once
// A byte-at-a-time parser of the escape sequences a PC ANSI console driver
// understands. It keeps its state across calls, so a sequence may arrive split
// over several writes, and it hands what it recognises to a small sink.
// Parameters are bounded in number and size: hostile input cannot grow it.
#include <array>
#include <cstdint>

class AnsiSink {
 public:
  virtual ~AnsiSink() = default;
  // A byte to show at the cursor (printable, CP437 128-255, or a control code
  // that the driver shows as a glyph).
  virtual void Print(uint8_t ch) = 0;
  // One of the control codes the driver acts on: BEL, BS, TAB, LF, CR.
  virtual void Control(uint8_t ch) = 0;
  // A complete control sequence ESC [ ... final. `params` holds `count`
  // numbers, -1 for an omitted one. `marker` is a private marker ('?', '=',
  // '>' or '<') that came first, or 0.
  virtual void Sequence(char final, const int* params, int count, char marker) = 0;
};

class AnsiParser {
 public:
  static constexpr int kMaxParams = 16;
  static constexpr int kMaxParamValue = 9999;

  void Feed(uint8_t byte, AnsiSink& sink);
  void Reset();
  bool Idle() const { return state_ == State::kGround; }

 private:
  enum class State : uint8_t { kGround, kEscape, kParams };

  void StartSequence();
  void Dispatch(uint8_t byte, AnsiSink& sink);
  void Ground(uint8_t byte, AnsiSink& sink);

  State state_ = State::kGround;
  std::array<int, kMaxParams> params_{};
  int count_ = 0;
  char marker_ = 0;
  bool bad_ = false;  // an intermediate byte or a misplaced marker was seen
};

// True for the control codes the driver acts on rather than showing.
bool IsConsoleControl(uint8_t byte);
