#include <string_view>

#include "keyboard/line_input.h"

namespace ostrivane {

namespace {

constexpr char kBlank = ' ';
constexpr char kQuote = '"';
constexpr char kComma = ',';

// Before an item tabs and line feeds count as blanks too; the editor never
// puts them into a line, but an item reader should not trip over them.
bool IsLeadingSpace(char byte) { return byte == kBlank || byte == '\t' || byte == '\n'; }

std::size_t SkipLeadingSpace(std::string_view text, std::size_t index) {
  while (index < text.size() && IsLeadingSpace(text[index])) ++index;
  return index;
}

std::size_t SkipBlanks(std::string_view text, std::size_t index) {
  while (index < text.size() && text[index] == kBlank) ++index;
  return index;
}

std::optional<ByteString> ReadQuotedItem(std::string_view text, std::size_t openingQuote) {
  const std::size_t first = openingQuote + 1;
  const std::size_t closingQuote = text.find(kQuote, first);
  if (closingQuote == std::string_view::npos) return ByteString(text.substr(first));
  // Whatever follows the closing quote, blanks aside, makes a second item.
  if (SkipBlanks(text, closingQuote + 1) != text.size()) return std::nullopt;
  return ByteString(text.substr(first, closingQuote - first));
}

std::optional<ByteString> ReadUnquotedItem(std::string_view text, std::size_t first) {
  std::string_view item = text.substr(first);
  if (item.find(kComma) != std::string_view::npos) return std::nullopt;
  const std::size_t lastKept = item.find_last_not_of(kBlank);
  item = lastKept == std::string_view::npos ? std::string_view() : item.substr(0, lastKept + 1);
  return ByteString(item);
}

}  // namespace

std::optional<ByteString> ReadStringItem(const ByteString& text) {
  const std::size_t first = SkipLeadingSpace(text, 0);
  if (first < text.size() && text[first] == kQuote) return ReadQuotedItem(text, first);
  return ReadUnquotedItem(text, first);
}

}  // namespace ostrivane
