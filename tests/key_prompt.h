#pragma once
// Answering the program's "Hit any key to return to system" on a terminal.

#include <chrono>
#include <optional>
#include <string_view>

#include "terminal/pty_harness.h"

namespace ostrivane::testing {

// The key prompt drops what was typed before its pause ended, so the key is
// typed again until the program takes one; the exit status, or nothing
// when the program is still running after about ten seconds.
inline std::optional<int> AnswerKeyPrompt(TerminalSession& session, std::string_view key) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    session.Type(key);
    if (auto status = session.WaitForExit(std::chrono::milliseconds(100))) return status;
  }
  return std::nullopt;
}

}  // namespace ostrivane::testing
