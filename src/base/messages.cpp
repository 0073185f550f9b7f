#include "base/messages.h"

#include <array>

namespace ostrivane {
namespace {

constexpr std::array<MessageEntry, 33> kMessageTable{{
    {0x1005, "Illegal function call"},
    {0x1006, "Overflow"},
    {0x1007, "Out of memory"},
    {0x100B, "Division by zero"},
    {0x1018, "Device timeout"},
    {0x1019, "Device fault"},
    {0x101B, "Out of paper"},
    {0x1034, "Bad file name or number"},
    {0x1035, "File not found"},
    {0x1036, "Bad file mode"},
    {0x1037, "File already open"},
    {0x1039, "Device I/O error"},
    {0x103D, "Disk full"},
    {0x103E, "Input past end of file"},
    {0x103F, "Bad record number"},
    {0x1040, "Bad file name"},
    {0x1043, "Too many files"},
    {0x1044, "Device unavailable"},
    {0x1046, "Permission denied"},
    {0x1047, "Disk not ready"},
    {0x1048, "Disk-media error"},
    {0x104B, "Path/File access error"},
    {0x104C, "Path not found"},
    {0x10FF, "Unprintable error"},
    {0x8000, "Redo from start"},
    {0x8007, "Hit any key to return to system"},
    {0x8008, " in "},
    {0x800B, "module "},
    {0x800C, " at address "},
    {0x800D, "*Break*"},
    {0x9007, "Out of stack space"},
    {0x9800, "Requires DOS 2.10 or later"},
    {0x9802, "Out of memory"},
}};

}  // namespace

std::optional<std::string_view> LookupMessage(std::uint16_t code) {
  for (const MessageEntry& entry : kMessageTable) {
    if (entry.code == code) return entry.text;
  }
  return std::nullopt;
}

std::string_view MessageText(std::uint16_t code) {
  const std::uint16_t classed = (code >> 8) == 0 ? static_cast<std::uint16_t>(message::kNumberedClass | code) : code;
  if (auto text = LookupMessage(classed)) return *text;
  return *LookupMessage(message::kUnprintable);
}

}  // namespace ostrivane
