/*
 * Turns a board's name into a short DOS-style file name. Each byte is folded through NameLetters
 * to zero, one or two capital letters or digits; the result is cut at five, given a fallback when
 * nothing is left, kept apart from device names and ended with a fixed extension. It depends on
 * the name alone, so a later run for the same board looks for the same file.
 */
#include "mailer/copy_name.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ostrivane {
namespace {

constexpr std::size_t kRenamedLetters = 5;
constexpr std::string_view kRenamedExtension = ".TXT";
constexpr std::string_view kNamelessBoard = "BBS";

// Code page 437's letters from 0x80 on, as plain upper-case letters; empty
// where the byte is no Latin letter.
constexpr std::array<std::string_view, 128> kHighLetters = [] {
  std::array<std::string_view, 128> letters{};
  const std::pair<unsigned char, std::string_view> table[] = {
      {0x80, "C"}, {0x81, "U"}, {0x82, "E"},  {0x83, "A"},  {0x84, "A"}, {0x85, "A"}, {0x86, "A"}, {0x87, "C"},
      {0x88, "E"}, {0x89, "E"}, {0x8A, "E"},  {0x8B, "I"},  {0x8C, "I"}, {0x8D, "I"}, {0x8E, "A"}, {0x8F, "A"},
      {0x90, "E"}, {0x91, "AE"}, {0x92, "AE"}, {0x93, "O"}, {0x94, "O"}, {0x95, "O"}, {0x96, "U"}, {0x97, "U"},
      {0x98, "Y"}, {0x99, "O"}, {0x9A, "U"},  {0x9F, "F"},  {0xA0, "A"}, {0xA1, "I"}, {0xA2, "O"}, {0xA3, "U"},
      {0xA4, "N"}, {0xA5, "N"}, {0xE1, "SS"},
  };
  // A byte the table does not list keeps an empty entry, so 0x9B, for one, adds nothing to a name.
  for (const auto& [byte, letter] : table) letters[byte - 0x80] = letter;
  return letters;
}();

std::string_view NameLetters(unsigned char byte) {
  static constexpr std::string_view kPlain = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  if (byte >= 'a' && byte <= 'z') return kPlain.substr(byte - 'a', 1);
  if (byte >= 'A' && byte <= 'Z') return kPlain.substr(byte - 'A', 1);
  if (byte >= '0' && byte <= '9') return kPlain.substr(26 + byte - '0', 1);
  if (byte >= 0x80) return kHighLetters[byte - 0x80];
  return {};
}

// DOS opens these names as devices, whatever the extension.
bool IsDeviceName(std::string_view name) {
  constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL"};
  for (std::string_view device : kDevices) {
    if (name == device) return true;
  }
  return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) && name[3] >= '1' && name[3] <= '9';
}

}  // namespace

std::string RenamedFileName(const ByteString& boardName) {
  std::string name;
  for (const char byte : boardName) {
    name += NameLetters(static_cast<unsigned char>(byte));
    if (name.size() >= kRenamedLetters) break;
  }
  // A byte that gives two letters can overshoot the limit: STRA and then 0xE1 make STRASS, six
  // letters, cut here to STRAS.
  name.resize(std::min(name.size(), kRenamedLetters));
  if (name.empty()) name = kNamelessBoard;
  // Tested on the letters alone, before the extension: a board named "com 1" gives COM1 and so
  // COM1_.TXT.
  if (IsDeviceName(name)) name += '_';
  return name + std::string(kRenamedExtension);
}

}  // namespace ostrivane
