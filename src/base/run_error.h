#pragma once
// The one way a service reports a failure, and the other ways a run can be
// cut short. Services throw; only the frame catches, at the top of the run.

#include <cstdint>
#include <exception>

namespace ostrivane {

// A numbered error (1-255, high byte 0) or a code of class 90h or 98h.
class RunError : public std::exception {
 public:
  explicit RunError(std::uint16_t code) noexcept : code_(code) {}
  std::uint16_t code() const noexcept { return code_; }
  const char* what() const noexcept override { return "ostrivane run-time error"; }

 private:
  std::uint16_t code_;
};

[[noreturn]] inline void RaiseError(std::uint16_t code) { throw RunError(code); }

// Ctrl-C or Ctrl-Break in a line input: the frame runs the break ending.
struct BreakRequested {};

// A key poll found redirected standard input at its end: the frame ends the
// run as at its normal end, with no message.
struct InputExhausted {};

// SIGTERM, SIGHUP or SIGQUIT arrived: the frame closes every channel and ends
// without the key prompt.
struct TerminationRequested {
  int signalNumber;
};

}  // namespace ostrivane
