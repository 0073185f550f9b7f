#pragma once
// The cell screen on a terminal: keeps what the terminal was last given and
// the window a smaller terminal shows, and hands each new frame to the pure
// render step.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "screen/frame.h"
#include "terminal/hand_back.h"
#include "terminal/pen.h"
#include "terminal/render.h"
#include "terminal/terminal_profile.h"
#include "terminal/viewport.h"

namespace ostrivane {

class TerminalRenderer {
 public:
  explicit TerminalRenderer(TerminalProfile profile);
  const TerminalProfile& profile() const { return profile_; }

  // The bytes that bring the terminal from what it last showed to the
  // frame's cells and cursor; empty when nothing changed. The first call,
  // and the first after Invalidate, clears the terminal and turns autowrap off.
  std::string Render(const Frame& frame);
  // The last flush of a run: what Render gives, then the terminal handed
  // back (hand_back.h), the cursor standing at the frame's.
  std::string LastFrame(const Frame& frame, const RunChanges& changes = {});
  // After a size change, a stop and continue, or a direct write: the next
  // Render redraws everything.
  void Invalidate();
  // The terminal's size when the host knows it (0 for unknown: taken to
  // hold the whole screen); the next Render redraws everything. A terminal
  // smaller than the screen shows the window of it that holds the cursor.
  void SetTerminalSize(int rows, int columns);
  // The last Render or LastFrame changed at most one run of one row: such
  // bytes need no synchronized update around them.
  bool lastChangedOneRun() const { return lastChangedOneRun_; }
  // Whether the terminal showed every cell of the frame that holds text
  // at the last Render.
  bool ShowedAllText(const Frame& frame) const { return WindowHoldsAllText(frame, window_); }

  // The terminal told its cursor style before the run (DECRQSS): its
  // shapes from now on, and that style back at the last frame and the rescue.
  void SetCursorShapes(CursorShapeBytes shapes);
  // The terminal was seen to carry REP out: later renders may repeat and
  // erase as its entry offers.
  void TakeRepeatCarriedOut();
  // The terminal answered the start-up questions: the cursor may take its
  // cell's colour (OSC 12).
  void AllowCursorColour();
  // The terminal told the cursor's colour before the run: the last frame
  // and the rescue set it again.
  void TakeCursorColourBefore(const std::array<std::uint16_t, 3>& colour);
  // The terminal shows 24-bit colour: everything is drawn again in the
  // exact VGA palette.
  void TakeTrueColour();

  // What the signal path writes when the run cannot end in order.
  std::string RescueBytes(const RunChanges& changes = {}) const {
    return ostrivane::RescueBytes(profile_, changes);
  }

 private:
  // The part of the frame the terminal shows, after the window followed
  // the cursor (a move of the window redraws everything); none when it
  // shows the whole frame.
  std::optional<Frame> Crop(const Frame& whole);

  TerminalProfile profile_;
  KnownSize size_;
  ShownWindow window_;  // of the screen, the terminal shows (all of it when it can)
  TerminalState state_;
  bool lastChangedOneRun_ = false;
};

}  // namespace ostrivane
