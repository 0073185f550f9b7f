#include "terminal/answers_charset.h"

#include <algorithm>

#include "base/control_bytes.h"
#include "terminal/cp437.h"
#include "terminal/utf8.h"

namespace ostrivane {
namespace {

// What a typed character without a code page 437 glyph of its own gives:
// the line editor rings the bell for it. A glyph kept among the control
// bytes (section sign 15h) would act as an editing key, so it counts as
// lacking too.
constexpr std::uint8_t kLackingCharacter = 0x07;
constexpr std::uint8_t kFirstEightBitByte = 0x80;

std::uint8_t Cp437Of(char32_t codePoint) {
  const std::optional<std::uint8_t> byte = UnicodeToCp437(codePoint);
  return byte && *byte >= kFirstGlyphByte ? *byte : kLackingCharacter;
}

}  // namespace

AnswersCharset AnswersCharset::Of(const GlyphEncoding& locale) {
  AnswersCharset charset;
  switch (locale.charset()) {
    case OutputCharset::Utf8: charset.kind_ = Kind::Utf8; break;
    case OutputCharset::Cp437:
    case OutputCharset::Cp437WithoutC1: charset.kind_ = Kind::AsTheyAre; break;
    case OutputCharset::Narrow:
      charset.kind_ = Kind::EightBit;
      charset.highBytes_ = locale.TypedHighBytes();
      break;
  }
  return charset;
}

void AnswersCharset::Convert(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  switch (kind_) {
    case Kind::AsTheyAre:
      out.insert(out.end(), bytes.begin(), bytes.end());
      return;
    case Kind::EightBit:
      for (const std::uint8_t byte : bytes) out.push_back(EightBitByte(byte));
      return;
    case Kind::Utf8:
      break;
  }
  std::size_t at = 0;
  if (heldLength_ > 0) {
    // The cut-off character joined with what came now, then read afresh.
    std::array<std::uint8_t, 8> joined{};
    const std::size_t added = std::min(bytes.size(), joined.size() - heldLength_);
    std::copy_n(held_.begin(), heldLength_, joined.begin());
    std::copy_n(bytes.begin(), added, joined.begin() + static_cast<std::ptrdiff_t>(heldLength_));
    const std::size_t heldBefore = heldLength_;
    heldLength_ = 0;
    const std::size_t used = ConvertUtf8At(std::span(joined.data(), heldBefore + added), out);
    if (heldLength_ > 0) return;  // still cut off: everything came into held_
    at = used - heldBefore;
  }
  while (at < bytes.size()) {
    // ASCII, by far the most of any answers file, in one step.
    const auto ascii = std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(),
                                    [](std::uint8_t byte) { return byte >= kFirstEightBitByte; });
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at), ascii);
    at = static_cast<std::size_t>(ascii - bytes.begin());
    if (at < bytes.size()) at += ConvertUtf8At(bytes.subspan(at), out);
  }
}

// One character at the front of bytes, whose first byte is not ASCII; gives
// how many bytes it used. A character cut off at the end is held whole.
std::size_t AnswersCharset::ConvertUtf8At(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
  const Utf8Char read = ReadUtf8(bytes);
  switch (read.state) {
    case Utf8Char::State::Complete:
      out.push_back(Cp437Of(read.codePoint));
      return read.length;
    case Utf8Char::State::Partial:
      std::copy_n(bytes.begin(), bytes.size(), held_.begin());
      heldLength_ = bytes.size();
      return bytes.size();
    case Utf8Char::State::Broken:
      break;
  }
  // Not UTF-8: code page 437 bytes as they stand.
  const std::size_t length = std::max<std::size_t>(read.length, 1);
  out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
  return length;
}

void AnswersCharset::Finish(std::vector<std::uint8_t>& out) {
  out.insert(out.end(), held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(heldLength_));
  heldLength_ = 0;
}

// A byte that types no code page 437 glyph stays as it is: the charset
// table cannot tell a character that code page 437 lacks from a byte that
// is none in the charset, and in the C locale's ASCII every byte from 80h
// on is none.
std::uint8_t AnswersCharset::EightBitByte(std::uint8_t byte) const {
  if (byte < kFirstEightBitByte) return byte;
  const std::uint8_t cell = highBytes_[byte - kFirstEightBitByte];
  return cell >= kFirstGlyphByte ? cell : byte;
}

}  // namespace ostrivane
