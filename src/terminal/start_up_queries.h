#pragma once
// The questions the display asks the terminal at start-up, and what their
// answers tell. The first picture never waits for them: each answer changes
// the display from the moment it comes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/terminal_facts.h"
#include "terminal/terminal_reply.h"

namespace ostrivane {

// Whether REP is carried out: a blank at row 2, column 1, repeated once,
// then a cursor report, which says column 3 only where it was. Emulators
// that take an entry with rep have been seen to lack it (mosh). Row 2, since
// a report on row 1 reads as F3 with a modifier; the first picture clears
// the two blanks.
inline constexpr std::string_view kRepeatProbe = "\x1b[2;1H \x1b[1b\x1b[6n";
inline constexpr int kRepeatProbeRow = 2;
inline constexpr int kColumnAfterRepeat = 3;

// Whether 24-bit colour shows, beside TERM and COLORTERM: the terminfo
// flags RGB and Tc as the terminal itself knows them (XTGETTCAP, the names
// in hex), and a 24-bit background set and read back (DECRQSS m), then the
// pen reset again.
inline constexpr std::string_view kTrueColourQueries =
    "\x1bP+q524742\x1b\\\x1bP+q5463\x1b\\\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[m";

// The secondary device attributes: a terminal that answers neither 24-bit
// question, or cannot be given its own cursor shape back, may still be
// known by its name and version.
inline constexpr std::string_view kSecondaryAttributesQuery = "\x1b[>c";

// The cursor's colour, where the entry has no Cr to give it back: the
// ending sets it again as the terminal told it, since some terminals
// ignore OSC 112.
inline constexpr std::string_view kCursorColourQuery = "\x1b]12;?\x1b\\";

// The kitty keyboard flags, whether mode 2026 (synchronized output) is
// known, the cursor style (DECRQSS).
inline constexpr std::string_view kFirstQueries = "\x1b[?u\x1b[?2026$p\x1bP$q q\x1b\\";
// The primary device attributes, which every terminal answers: the round's end.
inline constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";

// What the round asks beside its first queries.
struct StartUpAsks {
  bool trueColour = false;    // 24-bit colour is worth asking about
  bool cursorColour = false;  // the cursor's colour before the run
};

// The first queries, the cursor's colour and 24-bit colour where each is
// asked, the secondary device attributes, the REP probe, then the primary
// device attributes.
std::string StartUpQueries(StartUpAsks asks);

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
  enum class News : std::uint8_t {
    Nothing,
    KittyKeyboard,
    SynchronizedOutput,
    CursorStyle,
    CursorColour,
    RepeatCarriedOut,
    TrueColour,
    CursorShapeNotGivenBack,  // the terminal knows no way back to its own cursor shape
    RoundEnded
  };

  News Take(const TerminalReply& reply);

  bool roundOpen() const { return roundOpen_; }
  bool kittyKeyboard() const { return kittyKeyboard_; }
  bool synchronizedOutput() const { return synchronizedOutput_; }
  std::optional<int> cursorStyle() const { return cursorStyle_; }
  bool repeatCarriedOut() const { return repeatCarriedOut_; }
  // The repeat probe's cursor report came, whatever it said.
  bool positionReported() const { return positionReported_; }
  bool trueColour() const { return trueColour_; }
  // OSC 12's answer: red, green, blue in 16 bits each.
  std::optional<std::array<std::uint16_t, 3>> cursorColour() const { return cursorColour_; }

 private:
  News TakeTrueColour();

  bool roundOpen_ = true;
  bool kittyKeyboard_ = false;
  bool synchronizedOutput_ = false;
  std::optional<int> cursorStyle_;
  bool positionReported_ = false;
  bool repeatCarriedOut_ = false;
  bool trueColour_ = false;
  std::optional<std::array<std::uint16_t, 3>> cursorColour_;
};

// The secondary device attributes of a terminal that shows 24-bit colour
// though it answers neither XTGETTCAP nor DECRQSS m.
bool ShowsTrueColourByAttributes(const TerminalReply& attributes);
// Those of a terminal that does not tell its cursor style and takes
// DECSCUSR 0 as a blinking block: no sequence gives it back the shape its
// user set.
bool KeepsNoWayBackToItsCursorShape(const TerminalReply& attributes);

}  // namespace ostrivane
