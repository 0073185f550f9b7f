#include "terminal/cursor_shapes.h"

#include <cctype>
#include <vector>

namespace ostrivane {
namespace {

// DECSCUSR numbers: steady underline for overwrite, steady block for insert
// (the lower half of a cell is as near as a terminal's block comes).
constexpr int kSteadyUnderline = 4;
constexpr int kSteadyBlock = 2;
constexpr int kHighestStyle = 6;

// The Linux console's cursor sizes: CSI ? n c with 0 its default.
constexpr std::string_view kLinuxUnderline = "\x1b[?2c";
constexpr std::string_view kLinuxLowerHalf = "\x1b[?4c";
constexpr std::string_view kLinuxDefault = "\x1b[?0c";

bool IsLinuxConsole(const std::string& term) { return term == "linux" || term.rfind("linux-", 0) == 0; }

// terminfo's $<n> delays matter only to real serial lines.
std::string_view SkipPadding(std::string_view rest) {
  if (rest.size() < 2 || rest[0] != '$' || rest[1] != '<') return rest;
  const std::size_t close = rest.find('>');
  return close == std::string_view::npos ? rest : rest.substr(close + 1);
}

}  // namespace

std::optional<std::string> ExpandWithNumber(std::string_view capability, int parameter) {
  std::string out;
  std::vector<int> stack;
  auto pop = [&stack]() -> std::optional<int> {
    if (stack.empty()) return std::nullopt;
    const int top = stack.back();
    stack.pop_back();
    return top;
  };
  for (std::string_view rest = capability; !rest.empty();) {
    if (const std::string_view after = SkipPadding(rest); after.size() != rest.size()) {
      rest = after;
      continue;
    }
    if (rest[0] != '%') {
      out += rest[0];
      rest.remove_prefix(1);
      continue;
    }
    if (rest.size() < 2) return std::nullopt;
    const char operation = rest[1];
    rest.remove_prefix(2);
    if (operation == '%') {
      out += '%';
    } else if (operation == 'p' && !rest.empty() && rest[0] == '1') {
      stack.push_back(parameter);
      rest.remove_prefix(1);
    } else if (operation == 'd') {
      const std::optional<int> value = pop();
      if (!value) return std::nullopt;
      out += std::to_string(*value);
    } else if (operation == '{') {
      const std::size_t close = rest.find('}');
      if (close == std::string_view::npos || close == 0) return std::nullopt;
      int number = 0;
      for (const char digit : rest.substr(0, close)) {
        if (std::isdigit(static_cast<unsigned char>(digit)) == 0) return std::nullopt;
        number = number * 10 + (digit - '0');
      }
      stack.push_back(number);
      rest.remove_prefix(close + 1);
    } else if (operation == '+' || operation == '-') {
      const std::optional<int> right = pop();
      const std::optional<int> left = pop();
      if (!left || !right) return std::nullopt;
      stack.push_back(operation == '+' ? *left + *right : *left - *right);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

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
  if (facts.setCursorStyle.empty()) return shapes;
  const std::optional<std::string> underline = ExpandWithNumber(facts.setCursorStyle, kSteadyUnderline);
  const std::optional<std::string> halfBlock = ExpandWithNumber(facts.setCursorStyle, kSteadyBlock);
  const std::optional<std::string> restore = ExpandWithNumber(facts.resetCursorStyle, 0);
  if (!underline || !halfBlock || underline->empty() || halfBlock->empty()) return shapes;
  shapes.underline = *underline;
  shapes.halfBlock = *halfBlock;
  if (restore) shapes.restore = *restore;
  shapes.styleAskable = true;
  return shapes;
}

}  // namespace ostrivane
