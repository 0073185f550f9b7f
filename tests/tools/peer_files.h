#pragma once
// The real pictures made by other people that the tool's tests read.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ostrivane::bsvtool {

inline std::filesystem::path PeerFile(const std::string& name) {
  return std::filesystem::path(OSTRIVANE_PEER_TESTDATA) / name;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The peer files live outside the source tree; without them there is nothing to check.
#define SKIP_WITHOUT_PEER_FILES()                                                          \
  do {                                                                                     \
    if (!std::filesystem::is_directory(OSTRIVANE_PEER_TESTDATA))                           \
      GTEST_SKIP() << "no peer test data at " << OSTRIVANE_PEER_TESTDATA;                  \
  } while (false)

}  // namespace ostrivane::bsvtool
