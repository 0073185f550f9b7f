#include "terminal/answer_string_shape.h"

#include <algorithm>
#include <string_view>

namespace ostrivane {

AnswerStringStart MatchAnswerStringStart(std::span<const std::uint8_t> afterIntroducer) {
  constexpr std::string_view kBeginnings[] = {"0$r", "1$r", "0+r", "1+r"};
  const std::size_t length = std::min(afterIntroducer.size(), kBeginnings[0].size());
  const std::string_view seen(reinterpret_cast<const char*>(afterIntroducer.data()), length);
  for (const std::string_view beginning : kBeginnings) {
    if (!beginning.starts_with(seen)) continue;
    return seen.size() == beginning.size() ? AnswerStringStart::Answer : AnswerStringStart::Unfinished;
  }
  return AnswerStringStart::Other;
}

}  // namespace ostrivane
