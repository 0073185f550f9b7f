#pragma once
// Finds the terminal's answers to the start-up queries at the front of the
// keyboard's bytes, so that they never reach the keys.

#include <cstddef>
#include <cstdint>
#include <span>

#include "terminal/terminal_reply.h"

namespace ostrivane {

struct ReplyScan {
  enum class Outcome : std::uint8_t {
    NotAReply,  // the key decoder's to read
    NeedMore,   // the start of an answer: wait for its rest
    Reply,      // reply holds the answer
    Ignored,    // an answer that tells nothing (DECRQSS of a setting not known)
  };
  Outcome outcome = Outcome::NotAReply;
  std::size_t length = 0;
  TerminalReply reply{};
};

// With endOfInput no more bytes follow soon: a partial answer is left to
// the key decoder, which drops it.
ReplyScan ScanTerminalReply(std::span<const std::uint8_t> bytes, bool endOfInput);

}  // namespace ostrivane
