#include "terminal/cursor_shapes.h"

#include "terminal/terminfo_padding.h"

namespace ostrivane {
namespace {

constexpr int kHighestStyle = 6;  // DECSCUSR's last style

// The Linux console's cursor sizes: CSI ? n c with 0 its default.
constexpr std::string_view kLinuxUnderline = "\x1b[?2c";
constexpr std::string_view kLinuxLowerHalf = "\x1b[?4c";
constexpr std::string_view kLinuxDefault = "\x1b[?0c";

// DECSCUSR 0: the shape the user set the terminal to.
constexpr std::string_view kDefaultStyle = "\x1b[0 q";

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
  if (facts.underlineCursorStyle.empty() || facts.blockCursorStyle.empty()) {
    shapes.styleAskable = true;
    return shapes;
  }
  shapes.underline = WithoutPadding(facts.underlineCursorStyle);
  shapes.halfBlock = WithoutPadding(facts.blockCursorStyle);
  const bool decscusr =
      shapes.underline == kDecscusrCursorShapes.underline && shapes.halfBlock == kDecscusrCursorShapes.halfBlock;
  // Se is mostly a steady block, which would replace the user's bar; where
  // the terminal does not tell its style, its own default is the better guess.
  shapes.restore = decscusr ? std::string(kDefaultStyle) : WithoutPadding(facts.resetCursorStyle);
  shapes.styleAskable = decscusr;
  return shapes;
}

CursorShapeBytes ReportedCursorShapes(std::string restore) {
  CursorShapeBytes shapes = kDecscusrCursorShapes;
  shapes.restore = std::move(restore);
  return shapes;
}

}  // namespace ostrivane
