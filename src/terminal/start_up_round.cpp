#include "terminal/start_up_round.h"

#include "terminal/cursor_shapes.h"

namespace ostrivane {

StartUpRound::Decision StartUpRound::Take(const TerminalReply& reply, const TerminalProfile& profile) {
  Decision decision;
  switch (answers_.Take(reply)) {
    case TerminalAnswers::News::KittyKeyboard:
      decision.pushKeyboard = true;
      break;
    case TerminalAnswers::News::CursorStyle:
      if (!profile.cursorShapes.styleAskable) break;
      if (const std::optional<std::string> restore = CursorStyleSequence(*answers_.cursorStyle())) {
        decision.cursorShapes = ReportedCursorShapes(*restore);
        decision.rescueChanged = true;
      }
      break;
    case TerminalAnswers::News::CursorColour:
      if (!asked_.cursorColour) break;
      decision.cursorColourBefore = answers_.cursorColour();
      decision.rescueChanged = true;
      break;
    case TerminalAnswers::News::CursorShapeNotGivenBack:
      // Its user's shape stays rather than the PC's two, which could not
      // be undone.
      if (!profile.cursorShapes.styleAskable) break;
      decision.cursorShapes = CursorShapeBytes{};
      decision.rescueChanged = true;
      break;
    case TerminalAnswers::News::TrueColour:
      decision.trueColour = true;
      break;
    case TerminalAnswers::News::RepeatCarriedOut:
      decision.repeatCarriedOut = true;
      break;
    case TerminalAnswers::News::SynchronizedOutput:
      decision.rescueChanged = true;
      break;
    case TerminalAnswers::News::RoundEnded:
      decision.cursorColourAllowed = true;
      decision.rescueChanged = true;  // it gives the cursor's colour back
      break;
    case TerminalAnswers::News::Nothing: break;
  }
  return decision;
}

std::string Synchronized(std::string bytes, bool synchronizedOutput) {
  if (bytes.empty() || !synchronizedOutput) return bytes;
  bytes.insert(0, kBeginSynchronizedUpdate);
  bytes += kEndSynchronizedUpdate;
  return bytes;
}

}  // namespace ostrivane
