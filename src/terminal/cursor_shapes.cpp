#include "terminal/cursor_shapes.h"

#include "terminal/terminfo_padding.h"

namespace ostrivane {
namespace {

constexpr int kHighestStyle = 6;  // DECSCUSR's last style

// The Linux console's cursor sizes: CSI ? n c with 0 its default.
constexpr std::string_view kLinuxUnderline = "\x1b[?2c";
constexpr std::string_view kLinuxLowerHalf = "\x1b[?4c";
constexpr std::string_view kLinuxDefault = "\x1b[?0c";

constexpr std::string_view kTmuxDefaultStyle = "\x1b[0 q";

bool IsLinuxConsole(const std::string& term) { return term == "linux" || term.rfind("linux-", 0) == 0; }

}  // namespace

std::optional<std::string> CursorStyleSequence(int style) {
  if (style < 0 || style > kHighestStyle) return std::nullopt;
  return "\x1b[" + std::to_string(style) + " q";
}

CursorShapeBytes ChooseCursorShapes(const TerminalFacts& facts) {
  CursorShapeBytes shapes;
  if (IsLinuxConsole(facts.term)) {
    shapes.underline = kLinuxUnderline;
    shapes.halfBlock = kLinuxLowerHalf;
    shapes.restore = kLinuxDefault;
    return shapes;
  }
  if (facts.underlineCursorStyle.empty() || facts.blockCursorStyle.empty()) return shapes;
  shapes.underline = WithoutPadding(facts.underlineCursorStyle);
  shapes.halfBlock = WithoutPadding(facts.blockCursorStyle);
  // tmux answers no cursor-style question, and its Se is a steady block;
  // its default style is the outer terminal's own cursor.
  shapes.restore = facts.tmux ? std::string(kTmuxDefaultStyle) : WithoutPadding(facts.resetCursorStyle);
  shapes.styleAskable = true;
  return shapes;
}

}  // namespace ostrivane
