/*
 * Splits zone:net/node at its separators and turns each piece into a 16-bit number, or joins three
 * numbers back into that text. Each failure ends in one HandOverError that quotes the whole input,
 * not the piece at fault.
 */
#include "mailer/node_address.h"

#include <charconv>

#include "mailer/hand_over_error.h"

namespace ostrivane {
namespace {

[[noreturn]] void Refuse(std::string_view whole) {
  throw HandOverError("'" + std::string(whole) + "' is no node address zone:net/node");
}

std::uint16_t ReadNumber(std::string_view text, std::string_view whole, unsigned lowest) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The range is tested before the cast, which would otherwise turn 65536 into 0. Comparing `end`
  // refuses leftovers such as the "x" of "12x".
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 0xFFFF || value < lowest) {
    Refuse(whole);
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

NodeAddress ReadNodeAddress(std::string_view text) {
  const std::size_t colon = text.find(':');
  // Searching from the colon keeps the net's length from wrapping: "2:5020/100" gives 1 and 6, so
  // 4 characters.
  const std::size_t slash = text.find('/', colon == std::string_view::npos ? 0 : colon);
  if (colon == std::string_view::npos || slash == std::string_view::npos) Refuse(text);
  // Zone 0 names no zone: no outbound folder and no packet reader takes it.
  return {ReadNumber(text.substr(0, colon), text, 1), ReadNumber(text.substr(colon + 1, slash - colon - 1), text, 0),
          ReadNumber(text.substr(slash + 1), text, 0)};
}

std::string AddressText(NodeAddress address) {
  return std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" + std::to_string(address.node);
}

}  // namespace ostrivane
