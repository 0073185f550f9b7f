#include "terminal/renderer.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace ostrivane {

TerminalRenderer::TerminalRenderer(TerminalProfile profile) : profile_(std::move(profile)) {}

void TerminalRenderer::SetCursorShapes(CursorShapeBytes shapes) {
  profile_.cursorShapes = std::move(shapes);
  state_.cursorShape.reset();  // the shape shown may have had no bytes of its own
}

void TerminalRenderer::TakeRepeatCarriedOut() { ostrivane::TakeRepeatCarriedOut(profile_); }

void TerminalRenderer::AllowCursorColour() { ostrivane::AllowCursorColour(profile_); }

void TerminalRenderer::TakeCursorColourBefore(const std::array<std::uint16_t, 3>& colour) {
  ostrivane::TakeCursorColourBefore(profile_, colour);
}

void TerminalRenderer::TakeTrueColour() {
  const ColourDepth before = profile_.colours;
  ostrivane::TakeTrueColour(profile_);
  if (profile_.colours == before) return;
  Invalidate();
}

void TerminalRenderer::Invalidate() { state_.cells.clear(); }

void TerminalRenderer::SetTerminalSize(int rows, int columns) {
  size_ = {std::max(rows, 0), std::max(columns, 0)};
  Invalidate();
}

std::optional<Frame> TerminalRenderer::Crop(const Frame& whole) {
  Cropped cropped = CropToTerminal(whole, window_, size_.rows, size_.columns);
  // A move of the window redraws everything.
  if (cropped.window.rows.first != window_.rows.first || cropped.window.columns.first != window_.columns.first) {
    Invalidate();
  }
  window_ = cropped.window;
  return std::move(cropped.frame);
}

std::string TerminalRenderer::Render(const Frame& frame) {
  // Cropped first: a move of the window forgets what the terminal shows.
  const std::optional<Frame> cropped = Crop(frame);
  Rendered rendered = ostrivane::Render(std::move(state_), cropped ? *cropped : frame, profile_, size_);
  state_ = std::move(rendered.state);
  lastChangedOneRun_ = rendered.oneRun;
  return std::move(rendered.bytes);
}

std::string TerminalRenderer::LastFrame(const Frame& frame, const RunChanges& changes) {
  std::string bytes = Render(frame);
  bytes += HandBackAfter(state_, profile_, changes);
  return bytes;
}

}  // namespace ostrivane
