#include "terminal/terminal_reply_scan.h"

#include <vector>

namespace ostrivane {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;
// Longer than any answer to the queries the display sends.
constexpr std::size_t kLongestReply = 64;
constexpr int kLargestNumber = 1 << 20;

ReplyScan Partial(bool endOfInput) {
  return endOfInput ? ReplyScan{} : ReplyScan{ReplyScan::Outcome::NeedMore, 0, {}};
}

ReplyScan Found(std::size_t length, TerminalReply reply) { return {ReplyScan::Outcome::Reply, length, reply}; }

bool IsDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// Numbers separated by ';' from `at`; stops at the first other byte.
std::size_t ReadNumbers(std::span<const std::uint8_t> bytes, std::size_t at, std::vector<int>& numbers) {
  numbers.assign(1, 0);
  for (; at < bytes.size(); ++at) {
    const std::uint8_t byte = bytes[at];
    if (IsDigit(byte)) {
      numbers.back() = std::min(numbers.back() * 10 + (byte - '0'), kLargestNumber);
    } else if (byte == ';') {
      numbers.push_back(0);
    } else {
      break;
    }
  }
  return at;
}

// CSI ? flags u, CSI ? ... c, CSI ? mode ; setting $ y.
ReplyScan ScanPrivateCsi(std::span<const std::uint8_t> bytes, bool endOfInput) {
  std::vector<int> numbers;
  std::size_t at = ReadNumbers(bytes, 3, numbers);
  if (at >= bytes.size()) return at >= kLongestReply ? ReplyScan{} : Partial(endOfInput);
  const std::uint8_t final = bytes[at];
  if (final == 'u' && numbers.size() == 1) return Found(at + 1, {TerminalReply::Kind::KeyboardFlags, numbers[0], 0});
  if (final == 'c') return Found(at + 1, {TerminalReply::Kind::DeviceAttributes, numbers[0], 0});
  if (final == '$' && numbers.size() == 2) {
    if (at + 1 >= bytes.size()) return Partial(endOfInput);
    if (bytes[at + 1] == 'y') return Found(at + 2, {TerminalReply::Kind::ModeReport, numbers[0], numbers[1]});
  }
  return {};
}

// DCS 1 $ r Ps SP q ST (or BEL); DCS 0 $ r ST for a setting the terminal does not know.
ReplyScan ScanDecrqssAnswer(std::span<const std::uint8_t> bytes, bool endOfInput) {
  static constexpr std::uint8_t kIntroducer[] = {'$', 'r'};
  if (bytes.size() < 3) return Partial(endOfInput);
  if (bytes[2] != '0' && bytes[2] != '1') return {};
  for (std::size_t i = 0; i < 2; ++i) {
    if (bytes.size() <= 3 + i) return Partial(endOfInput);
    if (bytes[3 + i] != kIntroducer[i]) return {};
  }
  std::size_t end = 5;
  while (end < bytes.size() && end < kLongestReply && bytes[end] != kEsc && bytes[end] != kBel) ++end;
  if (end >= kLongestReply) return {};
  if (end >= bytes.size()) return Partial(endOfInput);
  std::size_t length = end + 1;
  if (bytes[end] == kEsc) {
    if (end + 1 >= bytes.size()) return Partial(endOfInput);
    if (bytes[end + 1] != '\\') return {};
    length = end + 2;
  }
  std::vector<int> numbers;
  const std::size_t after = ReadNumbers(bytes, 5, numbers);
  const bool cursorStyle = bytes[2] == '1' && numbers.size() == 1 && after + 2 == end && bytes[after] == ' ' &&
                           bytes[after + 1] == 'q';
  if (!cursorStyle) return {ReplyScan::Outcome::Ignored, length, {}};
  return Found(length, {TerminalReply::Kind::CursorStyle, numbers[0], 0});
}

}  // namespace

ReplyScan ScanTerminalReply(std::span<const std::uint8_t> bytes, bool endOfInput) {
  if (bytes.size() < 2 || bytes[0] != kEsc) return {};
  if (bytes[1] == 'P') return ScanDecrqssAnswer(bytes, endOfInput);
  if (bytes[1] != '[') return {};
  if (bytes.size() < 3) return Partial(endOfInput);
  if (bytes[2] != '?') return {};
  return ScanPrivateCsi(bytes, endOfInput);
}

}  // namespace ostrivane
