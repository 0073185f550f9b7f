#pragma once
// The terminal's answers among the typed bytes: control strings (OSC, DCS,
// APC, PM) framed whole, and what the answers to the display's questions
// say. No key looks like either, so they are recognised by their form alone,
// however far apart their bytes come.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "terminal/sequence_scanner.h"
#include "terminal/terminal_reply.h"

namespace ostrivane {

inline constexpr std::uint8_t kUtf8C1Lead = 0xC2;  // U+0080-U+009F in UTF-8
inline constexpr std::uint8_t kDcs = 'P';
inline constexpr std::uint8_t kC1Dcs = 0x90;
inline constexpr std::uint8_t kOsc = ']';
inline constexpr std::uint8_t kC1Osc = 0x9D;

// ESC ] (OSC), ESC P (DCS), ESC _ (APC), ESC ^ (PM).
bool IntroducesString(std::uint8_t escFinal);

struct ControlStringScan {
  enum class State : std::uint8_t {
    Complete,        // ended by ST or BEL
    Partial,         // no end yet; length: the bytes that cannot begin its end
    EndedByEscape,   // an Esc that is no ST ends it unfinished; length stops before that Esc
    Bounded,         // too long to be an answer; length is the bound
  };
  State state;
  std::size_t length;
  std::size_t contentEnd = 0;  // Complete: where its terminator begins
};

// A string's bound: every answer a terminal gives to ordinary questions
// fits (colour reports, a few terminfo strings in hex, all within a few
// hundred bytes); only a clipboard read, never asked for here, runs longer.
inline constexpr std::size_t kMaxControlStringLength = 512;

// The string whose content begins at contentStart, after its introducer,
// and runs at most maxLength bytes. utf8: U+009C ends it too. Partial: its
// length stops before an Esc (or C1 lead) at the very end, which may begin
// the ST.
ControlStringScan ScanControlString(std::span<const std::uint8_t> bytes, std::size_t contentStart, bool utf8,
                                    std::size_t maxLength);

// How the answers' contents begin: a DCS's with 0 or 1 (whether the
// question was understood), then $ r (DECRQSS) or + r (XTGETTCAP); the
// cursor colour's OSC with 12;rgb:.
inline constexpr std::string_view kDcsAnswerLeads[] = {"0$r", "1$r", "0+r", "1+r"};
inline constexpr std::string_view kCursorColourLead = "12;rgb:";

// A DCS's content as the answer to the cursor-style question.
std::optional<TerminalReply> CursorStyleReply(std::span<const std::uint8_t> content);
// A DCS's content as an answer that says 24-bit colour shows: RGB or Tc
// found by XTGETTCAP, or DECRQSS m reading back the 24-bit background set.
std::optional<TerminalReply> TrueColourReply(std::span<const std::uint8_t> content);
// An OSC's content as the answer to the cursor-colour question: 12 ; rgb:
// and three components of 1-4 hex digits each, split by '/'.
std::optional<TerminalReply> CursorColourReply(std::span<const std::uint8_t> content);
// CSI > ... c, whatever its parameters: the secondary device attributes.
std::optional<TerminalReply> SecondaryAttributesReply(const Sequence& sequence);
// A CSI ? sequence as the answer it is: the kitty keyboard flags, the
// device attributes, a mode report; nothing for any other.
std::optional<TerminalReply> PrivateReportReply(const Sequence& sequence);
// CSI row ; column R as a cursor report; nothing on row 1, where it is a
// function key with a modifier (CSI 1 ; 2 R is Shift-F3).
std::optional<TerminalReply> CursorPositionReply(const Sequence& sequence);

}  // namespace ostrivane
