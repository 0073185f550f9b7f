#include "sauce.h"

#include <algorithm>
#include <string_view>

namespace ostrivane::bsvtool {
namespace {

constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
constexpr std::size_t kCommentLine = 64;
constexpr std::uint8_t kEndOfFile = 0x1A;

// Offsets within the 128-byte record.
constexpr std::size_t kDataType = 94;
constexpr std::size_t kFileType = 95;
constexpr std::size_t kTInfo1 = 96;
constexpr std::size_t kTInfo2 = 98;
constexpr std::size_t kComments = 104;
constexpr std::size_t kTFlags = 105;

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view id) {
  return bytes.size() >= id.size() && std::equal(id.begin(), id.end(), bytes.begin(),
                                                 [](char a, std::uint8_t b) {
                                                   return static_cast<std::uint8_t>(a) == b;
                                                 });
}

std::uint16_t Word(std::span<const std::uint8_t> record, std::size_t at) {
  return static_cast<std::uint16_t>(record[at] | (record[at + 1] << 8));
}

// The COMNT block begins comments * 64 + 5 bytes before the record, when the
// record's count is true; an editor that miscounts leaves no block there.
std::size_t CommentBlockStart(std::span<const std::uint8_t> fileBytes, std::size_t recordStart,
                              std::uint8_t comments) {
  const std::size_t blockSize = kCommentId.size() + comments * kCommentLine;
  if (comments == 0 || blockSize > recordStart) return recordStart;
  const std::size_t blockStart = recordStart - blockSize;
  return StartsWith(fileBytes.subspan(blockStart), kCommentId) ? blockStart : recordStart;
}

}  // namespace

std::optional<SauceRecord> FindSauce(std::span<const std::uint8_t> fileBytes) {
  if (fileBytes.size() < SauceRecord::kSize) return std::nullopt;
  const std::size_t start = fileBytes.size() - SauceRecord::kSize;
  const auto record = fileBytes.subspan(start);
  if (!StartsWith(record, kSauceId)) return std::nullopt;
  SauceRecord sauce;
  sauce.dataType = record[kDataType];
  sauce.fileType = record[kFileType];
  sauce.width = Word(record, kTInfo1);
  sauce.height = Word(record, kTInfo2);
  sauce.comments = record[kComments];
  sauce.flags = record[kTFlags];
  sauce.recordStart = CommentBlockStart(fileBytes, start, sauce.comments);
  return sauce;
}

std::span<const std::uint8_t> ArtBody(std::span<const std::uint8_t> fileBytes,
                                      const std::optional<SauceRecord>& sauce) {
  const auto beforeSauce = fileBytes.first(sauce ? sauce->recordStart : fileBytes.size());
  const auto endOfFile = std::find(beforeSauce.begin(), beforeSauce.end(), kEndOfFile);
  return beforeSauce.first(static_cast<std::size_t>(endOfFile - beforeSauce.begin()));
}

}  // namespace ostrivane::bsvtool
