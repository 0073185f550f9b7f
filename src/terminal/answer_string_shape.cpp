#include "terminal/answer_string_shape.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace ostrivane {

AnswerStringStart MatchAnswerStringStart(std::span<const std::uint8_t> afterIntroducer, bool osc) {
  constexpr std::string_view kDcsBeginnings[] = {"0$r", "1$r", "0+r", "1+r"};
  constexpr std::string_view kOscBeginnings[] = {"12;rgb:"};
  using Beginnings = std::span<const std::string_view>;
  const Beginnings beginnings = osc ? Beginnings(kOscBeginnings) : Beginnings(kDcsBeginnings);
  const std::size_t length = std::min(afterIntroducer.size(), beginnings[0].size());
  const std::string_view seen(reinterpret_cast<const char*>(afterIntroducer.data()), length);
  for (const std::string_view beginning : beginnings) {
    if (!beginning.starts_with(seen)) continue;
    return seen.size() == beginning.size() ? AnswerStringStart::Answer : AnswerStringStart::Unfinished;
  }
  return AnswerStringStart::Other;
}

}  // namespace ostrivane
