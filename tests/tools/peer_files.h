#pragma once
// The real pictures made by other people that the tool's tests read.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "peer_testdata.h"

namespace ostrivane::bsvtool {

inline std::filesystem::path PeerFile(const std::string& name) {
  return std::filesystem::path(OSTRIVANE_PEER_TESTDATA) / name;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace ostrivane::bsvtool
