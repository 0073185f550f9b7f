#pragma once
// A file's bytes read or written in one go, for tests that look at what a
// run left on disk or set up what it finds there.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ostrivane::testing {

// Empty when the file is missing or unreadable.
inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace ostrivane::testing
