#pragma once
// How a run ends, as the one exception that every layer throws to end it.
// Services throw; only the frame catches, at the top of the run, and takes
// the ending that the kind names (frame/ending.h lists their steps).

#include <cstdint>
#include <exception>

namespace ostrivane {

class RunEnding : public std::exception {
 public:
  enum class Kind {
    NormalEnd,       // the questionnaire is done
    Error,           // RaiseError, with the code
    Break,           // Ctrl-C or Ctrl-Break in a line input
    InputExhausted,  // a key poll found redirected standard input at its end
    Termination,     // SIGTERM, SIGHUP or SIGQUIT, with the signal's number
  };

  static RunEnding NormalEnd() noexcept { return RunEnding(Kind::NormalEnd, 0); }
  // A numbered error (1-255, high byte 0) or a code of class 90h or 98h.
  static RunEnding Error(std::uint16_t code) noexcept { return RunEnding(Kind::Error, code); }
  static RunEnding Break() noexcept { return RunEnding(Kind::Break, 0); }
  static RunEnding InputExhausted() noexcept { return RunEnding(Kind::InputExhausted, 0); }
  static RunEnding Termination(int signalNumber) noexcept { return RunEnding(Kind::Termination, signalNumber); }

  Kind kind() const noexcept { return kind_; }
  // The error's code; 0 for every other kind.
  std::uint16_t code() const noexcept { return kind_ == Kind::Error ? static_cast<std::uint16_t>(detail_) : 0; }
  // The signal's number; 0 for every other kind.
  int signalNumber() const noexcept { return kind_ == Kind::Termination ? detail_ : 0; }

  const char* what() const noexcept override {
    return kind_ == Kind::Error ? "ostrivane run-time error" : "ostrivane run ending";
  }
  friend bool operator==(const RunEnding& a, const RunEnding& b) noexcept {
    return a.kind_ == b.kind_ && a.detail_ == b.detail_;
  }

 private:
  RunEnding(Kind kind, int detail) noexcept : kind_(kind), detail_(detail) {}

  Kind kind_;
  int detail_;
};

}  // namespace ostrivane
