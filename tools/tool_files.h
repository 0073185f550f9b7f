#pragma once
// bsvtool's own reading and writing. An input must be an ordinary file of a
// bounded size; an output is replaced whole or not at all.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrivane::bsvtool {

// Far above any real ANSI art or screen image (a full screen is 4,007 bytes).
inline constexpr std::size_t kLargestInput = 16 << 20;

// A file the tool could not read or write; the message names it.
class FileFailure : public std::runtime_error {
 public:
  FileFailure(const std::string& path, const std::string& what);
  FileFailure(const std::string& path, const std::string& what, int errorCode);
};

// The whole of an ordinary file. A directory, FIFO, socket or device, or a
// file past kLargestInput, is a FileFailure; nothing blocks on the way.
std::vector<std::uint8_t> ReadInputFile(const std::string& path, std::size_t largest = kLargestInput);

// Writes a temporary file beside path and renames it over path once it is
// whole. Anything but an ordinary file at path (a directory, a device, a
// FIFO, a symbolic link), or a file this user may not write, is a
// FileFailure that leaves path as it was; so is any failed write.
void ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace ostrivane::bsvtool
