/*
 * Builds and reads back the names an outbound uses, working on strings alone. LowerHex pads the
 * numbers for a node's files and a zone's folder, and ReadDigits is the strict way back for zones
 * and process numbers. ExtendFlowFile adds a line without looking for a duplicate; FlowFileNames
 * answers that question separately.
 */
#include "mailer/outbound.h"

#include <charconv>

namespace ostrivane {
namespace {

constexpr std::string_view kTemporaryPrefix = ".ostrivane-";
constexpr std::string_view kTemporaryEnd = ".tmp";
// The marks before a path in a flow file: truncate, delete or keep after
// sending; a line with `~` was sent already.
constexpr std::string_view kFlowMarks = "#^-@";

std::optional<unsigned long> ReadDigits(std::string_view text, int base) {
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string LowerHex(std::uint32_t value, int digits) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  // Runs until the value is used up and the width is filled, so 0x64 in four digits gives "0064"
  // and 4096 in three gives "1000".
  for (; value != 0 || digits > 0; value >>= 4, --digits) text.insert(text.begin(), kDigits[value & 0xF]);
  return text;
}

std::string OutboundBaseName(NodeAddress address) { return LowerHex(address.net, 4) + LowerHex(address.node, 4); }

std::string ZoneFolderSuffix(std::uint16_t zone) {
  std::string suffix = ".";
  suffix += LowerHex(zone, 3);
  return suffix;
}

std::optional<std::uint16_t> ZoneOfFolderName(std::string_view folder) {
  while (folder.size() > 1 && folder.ends_with('/')) folder.remove_suffix(1);
  const std::size_t dot = folder.rfind('.');
  const std::size_t slash = folder.rfind('/');
  // A dot before the last slash belongs to a parent folder: "/mail.002/out" names no zone.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) return std::nullopt;
  const std::string_view digits = folder.substr(dot + 1);
  // ZoneFolderSuffix writes at least three digits and a 16-bit zone needs at most four, so ".02"
  // is an ordinary extension.
  if (digits.size() < 3 || digits.size() > 4) return std::nullopt;
  const std::optional<unsigned long> zone = ReadDigits(digits, 16);
  if (!zone || *zone == 0 || *zone > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(*zone);
}

ByteString ExtendFlowFile(const ByteString& flowFile, const std::string& path) {
  const std::string lineEnd = flowFile.find("\r\n") != ByteString::npos ? "\r\n" : "\n";
  ByteString extended = flowFile;
  // Without this, a last line lacking its end would run together with the new path.
  if (!extended.empty() && extended.back() != '\n') extended += lineEnd;
  return extended + path + lineEnd;
}

bool FlowFileNames(const ByteString& flowFile, const std::string& path) {
  for (std::size_t at = 0; at < flowFile.size();) {
    std::size_t end = flowFile.find('\n', at);
    if (end == ByteString::npos) end = flowFile.size();
    std::string_view line(flowFile.data() + at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Takes off one mark at most. `~` is not among them, so a line already sent does not match and
    // its file counts as not named.
    if (!line.empty() && kFlowMarks.find(line.front()) != std::string_view::npos) line.remove_prefix(1);
    if (line == path) return true;
    at = end + 1;
  }
  return false;
}

std::string TemporaryName(long processId, std::string_view unique) {
  return std::string(kTemporaryPrefix) + std::to_string(processId) + "-" + std::string(unique) + std::string(kTemporaryEnd);
}

std::optional<long> TemporaryMaker(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporaryEnd)) return std::nullopt;
  name.remove_prefix(kTemporaryPrefix.size());
  // The prefix, which has a dash of its own, is gone by now, so this dash ends the process number:
  // ".ostrivane-412-ab.tmp" gives 412, whatever dashes follow.
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::optional<unsigned long> process = ReadDigits(name.substr(0, dash), 10);
  if (!process || *process == 0 || *process > 0x7FFFFFFF) return std::nullopt;
  return static_cast<long>(*process);
}

}  // namespace ostrivane
