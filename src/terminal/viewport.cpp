#include "terminal/viewport.h"

#include <algorithm>

namespace ostrivane {

ViewportSpan FollowCursor(ViewportSpan current, int cursor, int screenSize, int terminalSize) {
  if (terminalSize <= 0 || terminalSize >= screenSize) return {1, screenSize};
  const int lastFirst = screenSize - terminalSize + 1;
  const int at = std::clamp(cursor, 1, screenSize);
  const int margin = std::max(terminalSize / 4, 1);
  int first = std::clamp(current.first, 1, lastFirst);
  if (at < first) {
    first = at - margin + 1;
  } else if (at >= first + terminalSize) {
    first = at - terminalSize + margin;
  }
  return {std::clamp(first, 1, lastFirst), terminalSize};
}

}  // namespace ostrivane
