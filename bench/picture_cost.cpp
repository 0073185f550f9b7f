#include "picture_cost.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "terminal/cp437.h"

namespace ostrivane::bench {
namespace {

constexpr std::size_t kHeaderSize = 7;
constexpr std::uint32_t kTextMemory = 0xB8000;

std::string Glyph(std::uint8_t character) {
  std::string utf8;
  const bool blank = character == 0x00 || character == 0x20 || character == 0xFF;
  AppendUtf8(utf8, blank ? U' ' : Cp437ToUnicode(character));
  return utf8;
}

}  // namespace

ScreenCells LoadPicture(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the picture " + path);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.size() < kHeaderSize) throw std::runtime_error(path + " is too short for a picture");
  const std::uint32_t segment = bytes[1] | (bytes[2] << 8);
  const std::uint32_t offset = bytes[3] | (bytes[4] << 8);
  const std::size_t length = bytes[5] | (bytes[6] << 8);
  const std::int64_t memoryStart = static_cast<std::int64_t>(segment * 16 + offset) - kTextMemory;
  ScreenCells cells{};
  auto* memory = reinterpret_cast<std::uint8_t*>(cells.data());
  static_assert(sizeof(ScreenCell) == 2);
  for (std::size_t i = 0; i < length && kHeaderSize + i < bytes.size(); ++i) {
    const std::int64_t at = memoryStart + static_cast<std::int64_t>(i);
    if (at >= 0 && at < static_cast<std::int64_t>(sizeof cells)) memory[at] = bytes[kHeaderSize + i];
  }
  return cells;
}

void Overlay(ScreenCells& cells, int row, int column, std::string_view text, std::uint8_t attribute) {
  std::size_t at = static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
  for (char c : text) {
    if (at >= cells.size()) break;
    cells[at++] = {static_cast<std::uint8_t>(c), attribute};
  }
}

std::vector<std::string> ShownRows(const ScreenCells& cells) {
  std::vector<std::string> rows(kRows);
  for (std::size_t i = 0; i < cells.size(); ++i) rows[i / kColumns] += Glyph(cells[i].character);
  return rows;
}


}  // namespace ostrivane::bench
