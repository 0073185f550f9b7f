#pragma once
// The questions the display asks the terminal at start-up, and what their
// answers tell. The first picture never waits for them: each answer changes
// the display from the moment it comes.

#include <optional>
#include <string_view>

#include "terminal/terminal_facts.h"
#include "terminal/terminal_reply.h"

namespace ostrivane {

// The kitty keyboard flags, whether mode 2026 (synchronized output) is
// known, the cursor style (DECRQSS), then the primary device attributes,
// which every terminal answers, as the round's end.
inline constexpr std::string_view kStartUpQueries = "\x1b[?u\x1b[?2026$p\x1bP$q q\x1b\\\x1b[c";

// Disambiguated keys (Esc as CSI 27 u) pushed onto the terminal's stack of
// keyboard modes, and taken off again.
inline constexpr std::string_view kPushDisambiguatedKeys = "\x1b[>1u";
inline constexpr std::string_view kPopKeyboardMode = "\x1b[<u";
inline constexpr std::string_view kBeginSynchronizedUpdate = "\x1b[?2026h";
inline constexpr std::string_view kEndSynchronizedUpdate = "\x1b[?2026l";

// Not where the queries could show as text: the Linux console reads ESC P
// as its palette and prints what it does not know; a terminal without
// cursor addressing is in line mode.
bool AsksTerminal(const TerminalFacts& facts);

// What the answers have told so far. Answers after the round's end are
// ignored: they can only be bytes typed to look like one.
class TerminalAnswers {
 public:
  enum class News : std::uint8_t { Nothing, KittyKeyboard, SynchronizedOutput, CursorStyle, RoundEnded };

  News Take(const TerminalReply& reply);

  bool roundOpen() const { return roundOpen_; }
  bool kittyKeyboard() const { return kittyKeyboard_; }
  bool synchronizedOutput() const { return synchronizedOutput_; }
  std::optional<int> cursorStyle() const { return cursorStyle_; }

 private:
  bool roundOpen_ = true;
  bool kittyKeyboard_ = false;
  bool synchronizedOutput_ = false;
  std::optional<int> cursorStyle_;
};

}  // namespace ostrivane
