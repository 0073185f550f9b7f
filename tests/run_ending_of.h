#pragma once
// The ending a call throws, for tests that check which ending it is and
// what it carries, or only which error it raised.

#include <cstdint>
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

// The code of the error the call raised, or nothing when it raised none;
// any other ending goes on up, so that the test fails on it.
template <typename Call>
std::optional<std::uint16_t> RaisedBy(Call&& call) {
  const std::optional<RunEnding> ending = EndingOf(call);
  if (!ending) return std::nullopt;
  if (ending->kind() != RunEnding::Kind::Error) throw *ending;
  return ending->code();
}

}  // namespace testing
}  // namespace ostrivane
