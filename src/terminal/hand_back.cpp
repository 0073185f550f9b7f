#include "terminal/hand_back.h"

#include "base/control_bytes.h"
#include "terminal/line_mode.h"
#include "terminal/mode_bytes.h"
#include "terminal/start_up_queries.h"

namespace ostrivane {

namespace {

// `known`: what the terminal has; nothing when it may have anything.
std::string HandBack(const TerminalState* known, const TerminalProfile& profile, const RunChanges& changes) {
  std::string out;
  if (known == nullptr && changes.synchronizedOutput) out += kEndSynchronizedUpdate;
  if (known == nullptr || known->lineDrawing) out += profile.glyphs.lineDrawing().exit;
  out += kAutowrapOn;
  out += kResetPen;
  if (known == nullptr || known->cursorShape != CursorShape::TerminalDefault) out += profile.cursorShapes.restore;
  if (profile.cursorColour && (known == nullptr || known->cursorColour)) out += profile.cursorColourBack;
  if (known == nullptr || known->cursorShown != true) out += kShowCursor;
  out += changes.keyboardPop;
  out += profile.keypadOff;
  return out;
}

}  // namespace

std::string HandBackAfter(TerminalState& state, const TerminalProfile& profile, const RunChanges& changes) {
  std::string out = HandBack(&state, profile, changes);
  state.lineDrawing = false;
  state.autowrapOff = false;
  state.pen = {PenKind::Default, 0};
  state.cursorShape = CursorShape::TerminalDefault;
  state.cursorColour.reset();
  state.cursorShown = true;
  return out;
}

std::string RescueBytes(const TerminalProfile& profile, const RunChanges& changes) {
  if (profile.lineMode) return {};
  return HandBack(nullptr, profile, changes);
}

std::string WholeTextBelow(const Frame& frame, const GlyphEncoding& glyphs) {
  std::string out(kLineEnd);
  out += kEraseScreenEnd;
  out += ScreenAsPlainLines(frame, glyphs);
  return out;
}

}  // namespace ostrivane
