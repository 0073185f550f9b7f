/*
 * Tells by prefix whether the bytes after an introducer begin one of the known answers.
 */
#include "terminal/answer_string_shape.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "terminal/control_strings.h"

namespace ostrivane {

AnswerStringStart MatchAnswerStringStart(std::span<const std::uint8_t> afterIntroducer, bool osc) {
  using Beginnings = std::span<const std::string_view>;
  const Beginnings beginnings = osc ? Beginnings(&kCursorColourLead, 1) : Beginnings(kDcsAnswerLeads);
  // Every DCS lead has three bytes, so the first one's size fits all.
  const std::size_t length = std::min(afterIntroducer.size(), beginnings[0].size());
  const std::string_view seen(reinterpret_cast<const char*>(afterIntroducer.data()), length);
  for (const std::string_view beginning : beginnings) {
    // Empty input matches any lead and gives Unfinished, as a DCS's 1$ does; 1$x gives Other.
    if (!beginning.starts_with(seen)) continue;
    return seen.size() == beginning.size() ? AnswerStringStart::Answer : AnswerStringStart::Unfinished;
  }
  return AnswerStringStart::Other;
}

}  // namespace ostrivane
