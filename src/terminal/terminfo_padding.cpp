#include "terminal/terminfo_padding.h"

namespace ostrivane {

std::string WithoutPadding(std::string_view capability) {
  std::string out;
  for (std::size_t at = 0; at < capability.size();) {
    const std::size_t close = capability.find('>', at);
    if (capability.compare(at, 2, "$<") == 0 && close != std::string_view::npos) {
      at = close + 1;
    } else {
      out += capability[at++];
    }
  }
  return out;
}

}  // namespace ostrivane
