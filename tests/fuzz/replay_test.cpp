// Replays one fuzz target's seed corpus and the inputs that once made it
// fail, one test per file. The target aborts on a broken promise, so a
// failing input shows as a crashed test with the target's message.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The seeds, then the inputs that once found a fault (a folder that may not exist yet).
std::vector<fs::path> InputFiles() {
  std::vector<fs::path> files;
  for (const fs::path& folder : {fs::path(OSTRIVANE_FUZZ_CORPUS), fs::path(OSTRIVANE_FUZZ_REGRESSIONS)}) {
    if (!fs::is_directory(folder)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string TestNameOf(const fs::path& file) {
  std::string name = file.parent_path().filename().string() + "_" + file.filename().string();
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

class FuzzInputReplay : public ::testing::TestWithParam<fs::path> {};

TEST_P(FuzzInputReplay, KeepsEveryPromise) {
  const std::vector<std::uint8_t> bytes = ReadWhole(GetParam());
  ASSERT_EQ(bytes.size(), fs::file_size(GetParam()));
  EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzInputReplay, ::testing::ValuesIn(InputFiles()),
                         [](const ::testing::TestParamInfo<fs::path>& info) { return TestNameOf(info.param); });

TEST(OSTRIVANE_FUZZ_SUITE, SeedCorpusIsThere) { EXPECT_FALSE(fs::is_empty(fs::path(OSTRIVANE_FUZZ_CORPUS))); }

}  // namespace
