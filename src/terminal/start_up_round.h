#pragma once
// The round of questions the display asks the terminal at start-up, and
// what each answer decides for the display: the keyboard mode to push,
// synchronized output, the cursor style and colour the ending gives back.

#include <optional>
#include <string>
#include <string_view>

#include "terminal/start_up_queries.h"
#include "terminal/terminal_profile.h"
#include "terminal/terminal_reply.h"

namespace ostrivane {

class StartUpRound {
 public:
  // asks: the questions go out (the profile allows them and the keyboard is
  // the display's terminal, since the answers arrive as typed bytes);
  // asked: what is asked beside the first queries.
  StartUpRound(bool asks, StartUpAsks asked)
      : asks_(asks), asked_(asked), questions_(asks ? StartUpQueries(asked) : std::string()) {}

  // What to write at start: the questions, or nothing.
  std::string_view Questions() const { return questions_; }

  struct Decision {
    bool pushKeyboard = false;                // a kitty keyboard: push disambiguated keys
    // DECSCUSR and the reported style at the end, or no shapes at all
    std::optional<CursorShapeBytes> cursorShapes;
    bool rescueChanged = false;               // what a rescue writes is different now
    bool repeatCarriedOut = false;            // REP (and ECH) may be used now
    bool cursorColourAllowed = false;         // the round ended: OSC 12 may be sent
    bool trueColour = false;                  // the terminal shows 24-bit colour
    // The cursor's colour before the run, as asked: the ending sets it again.
    std::optional<std::array<std::uint16_t, 3>> cursorColourBefore;
  };
  Decision Take(const TerminalReply& reply, const TerminalProfile& profile);

  // The questions went out and the round has not ended yet.
  bool awaitingAnswers() const { return asks_ && answers_.roundOpen(); }
  bool synchronizedOutput() const { return answers_.synchronizedOutput(); }
  // The repeat probe went out and its cursor report has not come yet.
  bool awaitingRepeatProbe() const { return awaitingAnswers() && !answers_.positionReported(); }

 private:
  bool asks_;
  StartUpAsks asked_;
  std::string questions_;
  TerminalAnswers answers_;
};

// The bytes of one flush, wrapped in a synchronized update where the
// terminal has mode 2026, so that it shows them at once.
std::string Synchronized(std::string bytes, bool synchronizedOutput);

}  // namespace ostrivane
