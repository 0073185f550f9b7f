#pragma once
// The ending a call throws, for tests that check which ending it is and
// what it carries.

#include <optional>
#include <ostream>

#include "base/run_ending.h"

namespace ostrivane {

// A failed check names the ending, not its bytes.
inline void PrintTo(const RunEnding& ending, std::ostream* os) {
  switch (ending.kind()) {
    case RunEnding::Kind::NormalEnd: *os << "normal end"; return;
    case RunEnding::Kind::Error: *os << "error " << ending.code(); return;
    case RunEnding::Kind::Break: *os << "break"; return;
    case RunEnding::Kind::InputExhausted: *os << "input exhausted"; return;
    case RunEnding::Kind::Termination: *os << "termination by signal " << ending.signalNumber(); return;
  }
  *os << "unknown ending";
}

namespace testing {

// Nothing when the call returns.
template <typename Call>
std::optional<RunEnding> EndingOf(Call&& call) {
  try {
    call();
  } catch (const RunEnding& ending) {
    return ending;
  }
  return std::nullopt;
}

}  // namespace testing
}  // namespace ostrivane
