// Any bytes as a screen image file. The loader may write only the text
// memory, exactly the data bytes that its header places there, may change
// no other screen state, closes the file, and fails only by raising 54 when
// the file holds fewer bytes than its header promises.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/run_ending.h"
#include "files/screen_image.h"
#include "fuzz_check.h"
#include "memory_disk.h"
#include "screen/screen_seen.h"

namespace ostrivane {
namespace {

constexpr std::uint16_t kBadFileMode = 54;
constexpr std::uint32_t kTextMemoryStart = 0xB8000;

using TextMemory = std::array<std::uint8_t, TextScreen::kTextMemorySize>;

// A pattern in which every byte differs from its neighbours, so a byte
// written one place off shows.
TextMemory Pattern() {
  TextMemory memory{};
  for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
  return memory;
}

std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

struct ExpectedLoad {
  TextMemory memory;
  std::uint16_t error = 0;
};

// The loader's rule written out byte by byte: data byte i goes to address
// segment * 16 + offset + i when that address lies in the text memory.
ExpectedLoad Expect(std::span<const std::uint8_t> file) {
  ExpectedLoad expected{Pattern()};
  if (file.size() < 7) {
    expected.error = kBadFileMode;
    return expected;
  }
  const std::uint32_t start = Word(file, 1) * std::uint32_t{16} + Word(file, 3);
  const std::size_t length = Word(file, 5);
  const std::size_t present = std::min(length, file.size() - 7);
  if (present < length) expected.error = kBadFileMode;
  for (std::size_t i = 0; i < present; ++i) {
    const std::uint32_t address = start + static_cast<std::uint32_t>(i);
    if (address >= kTextMemoryStart && address - kTextMemoryStart < expected.memory.size()) {
      expected.memory[address - kTextMemoryStart] = file[7 + i];
    }
  }
  return expected;
}

// Everything of the screen but its memory, as using it shows it. The loader
// is handed the model alone, so standard output, the bell and echo mode are
// out of its reach.
struct ScreenState {
  Frame frame;
  std::uint8_t writingAttribute, storedColoursAttribute;
  bool prepared;
  friend bool operator==(const ScreenState&, const ScreenState&) = default;
};

ScreenState StateOf(const TextScreen& screen) {
  return {testing::FrameBesideCells(screen), testing::WritingAttribute(screen),
          testing::StoredColoursAttribute(screen), testing::IsPrepared(screen)};
}

}  // namespace
}  // namespace ostrivane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ostrivane;
  const std::span<const std::uint8_t> file(data, size);
  TextScreen screen;
  screen.MoveCursor(7, 33);
  screen.SetColours(14, 1);
  const TextMemory pattern = Pattern();
  std::copy(pattern.begin(), pattern.end(), screen.textMemory().begin());
  const ScreenState before = StateOf(screen);

  // One file, the fuzz bytes, in a directory of its own.
  testing::MemoryDisk files;
  files.Put("introjvq.bsv", std::string(file.begin(), file.end()));
  std::uint16_t raised = 0;
  try {
    LoadScreenImage(screen, files, "introjvq.bsv");
  } catch (const RunEnding& ending) {
    if (ending.kind() != RunEnding::Kind::Error) throw;
    raised = ending.code();
  }

  const ExpectedLoad expected = Expect(file);
  FUZZ_CHECK(raised == expected.error);
  FUZZ_CHECK(std::equal(expected.memory.begin(), expected.memory.end(), screen.textMemory().begin()));
  FUZZ_CHECK(StateOf(screen) == before);
  // Opened once, read, closed once: nothing written, created or cut.
  FUZZ_CHECK(!files.calls.empty() && files.calls.front().starts_with("open to read "));
  FUZZ_CHECK(files.calls.back() == "close");
  for (std::size_t at = 1; at + 1 < files.calls.size(); ++at) FUZZ_CHECK(files.calls[at].starts_with("read "));
  FUZZ_CHECK(files.OpenHandles().empty());
  return 0;
}
