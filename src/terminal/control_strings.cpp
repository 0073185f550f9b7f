#include "terminal/control_strings.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <string_view>

#include "base/control_bytes.h"

namespace ostrivane {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kStringTerminator = 0x9C;  // ST as a C1 control

bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// A colour component of 1-4 hex digits, scaled to 16 bits as X does: "c"
// and "cc" and "cccc" are one grey.
std::optional<std::uint16_t> ColourComponent(std::string_view digits) {
  constexpr std::size_t kMaxDigits = 4;
  if (digits.empty() || digits.size() > kMaxDigits) return std::nullopt;
  std::uint32_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value, 16);
  if (error != std::errc() || stop != end) return std::nullopt;
  const std::uint32_t largest = (1u << (4 * digits.size())) - 1;
  return static_cast<std::uint16_t>(value * 0xFFFFu / largest);
}

}  // namespace

bool IntroducesString(std::uint8_t escFinal) {
  return escFinal == ']' || escFinal == kDcs || escFinal == '_' || escFinal == '^';
}

// A control string runs to ST (ESC \, or in UTF-8 the C1 control U+009C) or
// BEL. No key looks like one; a terminal sends one only as the answer to a
// question (a DCS to the display's cursor-style question). It is taken whole
// and never typed, within a bound, so that a string start without its end
// (noise, or a late piece) cannot swallow the keyboard: a pause ends it, an
// Esc ends it unfinished, and after the bound the bytes that follow count as
// keys again.
ControlStringScan ScanControlString(Bytes bytes, std::size_t contentStart, bool utf8, std::size_t maxLength) {
  using State = ControlStringScan::State;
  const std::size_t bound = contentStart + maxLength;
  const std::size_t limit = std::min(bytes.size(), bound);
  for (std::size_t i = contentStart; i < limit; ++i) {
    const std::uint8_t b = bytes[i];
    if (b == kBell) return {State::Complete, i + 1, i};
    const bool escape = b == kEsc;
    if (!escape && !(utf8 && b == kUtf8C1Lead)) continue;
    // What follows decides; the start of an ST that got no further waits.
    if (i + 1 == bytes.size()) return {State::Partial, i};
    const std::uint8_t next = bytes[i + 1];
    if ((escape && next == '\\') || (!escape && next == kStringTerminator)) return {State::Complete, i + 2, i};
    if (escape) return {State::EndedByEscape, i};
  }
  if (limit == bound) return {State::Bounded, bound};
  return {State::Partial, bytes.size()};
}

// DECRQSS's answer for the cursor style: 1 $ r Ps SP q. The digit in front
// says whether the question was understood, and terminals have been seen to
// use it both ways round; an answer that names a style is taken either way.
std::optional<TerminalReply> CursorStyleReply(Bytes content) {
  constexpr std::size_t kLeadLength = 3;  // 1 $ r
  constexpr std::size_t kMaxStyleDigits = 3;
  if (content.size() < kLeadLength + 3) return std::nullopt;
  if ((content[0] != '0' && content[0] != '1') || content[1] != '$' || content[2] != 'r') return std::nullopt;
  const Bytes style = content.subspan(kLeadLength, content.size() - kLeadLength - 2);
  if (content[content.size() - 2] != ' ' || content.back() != 'q') return std::nullopt;
  if (style.empty() || style.size() > kMaxStyleDigits || !std::all_of(style.begin(), style.end(), IsDigit)) {
    return std::nullopt;
  }
  TerminalReply reply;
  reply.kind = TerminalReply::Kind::CursorStyle;
  for (const std::uint8_t digit : style) reply.value = reply.value * 10 + (digit - '0');
  return reply;
}

std::optional<TerminalReply> TrueColourReply(Bytes content) {
  const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
  // XTGETTCAP: 1 + r, the name in hex, then = and its value for a number.
  if (text.starts_with("1+r")) {
    const std::string_view rest = text.substr(3);
    const std::string_view found = rest.substr(0, rest.find('='));
    if (found == "524742" || found == "5463") return TerminalReply{TerminalReply::Kind::TrueColour, 0, 0};
    return std::nullopt;
  }
  // DECRQSS m: the pen as SGR, with the background set in one of its spellings.
  const bool penRead = (text.starts_with("1$r") || text.starts_with("0$r")) && text.ends_with('m');
  if (!penRead) return std::nullopt;
  for (const std::string_view background : {"48:2::1:2:3", "48:2:1:2:3", "48;2;1;2;3"}) {
    if (text.find(background) != std::string_view::npos) {
      return TerminalReply{TerminalReply::Kind::TrueColour, 0, 0};
    }
  }
  return std::nullopt;
}

std::optional<TerminalReply> CursorColourReply(Bytes content) {
  std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
  if (!text.starts_with(kCursorColourLead)) return std::nullopt;
  text.remove_prefix(kCursorColourLead.size());
  TerminalReply reply;
  reply.kind = TerminalReply::Kind::CursorColour;
  for (std::size_t component = 0; component < reply.colour.size(); ++component) {
    const bool last = component + 1 == reply.colour.size();
    const std::size_t end = last ? text.size() : text.find('/');
    if (end == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint16_t> value = ColourComponent(text.substr(0, end));
    if (!value) return std::nullopt;
    reply.colour[component] = *value;
    text.remove_prefix(last ? end : end + 1);
  }
  return reply;
}

std::optional<TerminalReply> SecondaryAttributesReply(const Sequence& sequence) {
  if (sequence.marker != '>' || sequence.finalByte != 'c' || sequence.intermediate != 0) return std::nullopt;
  TerminalReply reply;
  reply.kind = TerminalReply::Kind::SecondaryDeviceAttributes;
  reply.value = sequence.Parameter(0);
  reply.setting = sequence.Parameter(1);
  reply.third = sequence.Parameter(2);
  return reply;
}

std::optional<TerminalReply> PrivateReportReply(const Sequence& sequence) {
  if (sequence.marker != '?' || sequence.irregular) return std::nullopt;
  const bool bare = sequence.intermediate == 0 && !sequence.extraParameters;
  TerminalReply reply;
  reply.value = sequence.Parameter(0);
  switch (sequence.finalByte) {
    case 'u':
      if (!bare || sequence.parameterCount > 1) break;
      reply.kind = TerminalReply::Kind::KeyboardFlags;
      return reply;
    case 'c':
      // The attributes may run past the parameters kept; only the class counts.
      if (sequence.intermediate != 0) break;
      reply.kind = TerminalReply::Kind::DeviceAttributes;
      return reply;
    case 'y':
      if (sequence.intermediate != '$' || sequence.extraParameters || sequence.parameterCount != 2) break;
      reply.kind = TerminalReply::Kind::ModeReport;
      reply.setting = sequence.Parameter(1);
      return reply;
    default: break;
  }
  return std::nullopt;
}

std::optional<TerminalReply> CursorPositionReply(const Sequence& sequence) {
  if (sequence.finalByte != 'R' || !sequence.KeyShaped() || sequence.parameterCount != 2) return std::nullopt;
  if (sequence.Parameter(0) < 2) return std::nullopt;
  return TerminalReply{TerminalReply::Kind::CursorPosition, sequence.Parameter(0), sequence.Parameter(1)};
}

}  // namespace ostrivane
