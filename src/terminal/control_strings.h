#pragma once
// The terminal's answers among the typed bytes: control strings (OSC, DCS,
// APC, PM) framed whole, and what the answers to the display's questions
// say. No key looks like either, so they are recognised by their form alone,
// however far apart their bytes come.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "terminal/sequence_scanner.h"
#include "terminal/terminal_reply.h"

namespace ostrivane {

inline constexpr std::uint8_t kUtf8C1Lead = 0xC2;  // U+0080-U+009F in UTF-8
inline constexpr std::uint8_t kDcs = 'P';
inline constexpr std::uint8_t kC1Dcs = 0x90;

// ESC ] (OSC), ESC P (DCS), ESC _ (APC), ESC ^ (PM).
bool IntroducesString(std::uint8_t escFinal);
// The same as C1 controls: 9Dh, 90h, 9Fh, 9Eh.
bool IsC1StringIntroducer(char32_t codePoint);

struct ControlStringScan {
  enum class State : std::uint8_t {
    Complete,        // ended by ST or BEL
    Partial,         // no end yet
    EndedByEscape,   // an Esc that is no ST ends it unfinished; length stops before that Esc
    Bounded,         // too long to be an answer; length is the bound
  };
  State state;
  std::size_t length;
  std::size_t contentEnd = 0;  // Complete: where its terminator begins
};

// The string whose content begins at contentStart, after its introducer.
// utf8: U+009C ends it too.
ControlStringScan ScanControlString(std::span<const std::uint8_t> bytes, std::size_t contentStart, bool utf8);

// A DCS's content as the answer to the cursor-style question.
std::optional<TerminalReply> CursorStyleReply(std::span<const std::uint8_t> content);
// A DCS's content as an answer that says 24-bit colour shows: RGB or Tc
// found by XTGETTCAP, or DECRQSS m reading back the 24-bit background set.
std::optional<TerminalReply> TrueColourReply(std::span<const std::uint8_t> content);
// A CSI ? sequence as the answer it is: the kitty keyboard flags, the
// device attributes, a mode report; nothing for any other.
std::optional<TerminalReply> PrivateReportReply(const Sequence& sequence);
// CSI row ; column R as a cursor report; nothing on row 1, where it is a
// function key with a modifier (CSI 1 ; 2 R is Shift-F3).
std::optional<TerminalReply> CursorPositionReply(const Sequence& sequence);

}  // namespace ostrivane
