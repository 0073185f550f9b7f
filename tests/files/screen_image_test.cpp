// LoadScreenImage against real files in a scratch directory: what lands in
// the text memory, what is raised, and what stays untouched.

#include "files/screen_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/run_ending.h"
#include "host/posix_files.h"
#include "memory_disk.h"
#include "peer_testdata.h"
#include "run_ending_of.h"
#include "screen/screen_seen.h"

namespace ostrivane {
namespace {

namespace fs = std::filesystem;
using testing::RaisedBy;

// Data byte i of a test image; never the blank screen's 20h 07h pair.
std::uint8_t DataByte(std::size_t i) { return static_cast<std::uint8_t>(0x80 + (i * 7) % 0x7F); }

std::vector<std::uint8_t> ImageFile(ImageHeader header, std::size_t dataBytes) {
  const auto headerBytes = EncodeImageHeader(header);
  std::vector<std::uint8_t> file(headerBytes.begin(), headerBytes.end());
  for (std::size_t i = 0; i < dataBytes; ++i) file.push_back(DataByte(i));
  return file;
}

ImageHeader Header(std::uint16_t segment, std::uint16_t offset, std::uint16_t length) {
  return {ImageHeader::kSignature, segment, offset, length};
}

class ScreenImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ostrivane-image-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    directory_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(directory_);
    // A cursor, colours and a window that a load must leave alone.
    screen_.MoveCursor(7, 42);
    screen_.SetColours(10, 1);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }

  void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(directory_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  std::vector<std::uint8_t> Memory() {
    const auto memory = screen_.textMemory();
    return {memory.begin(), memory.end()};
  }

  std::optional<std::uint16_t> Load(const ByteString& name) {
    return RaisedBy([&] { LoadScreenImage(screen_, files_, name); });
  }

  fs::path directory_;
  fs::path previous_;
  TextScreen screen_;
  PosixFiles files_;
};

// What a file does to the text memory: data bytes [dataFrom, dataFrom + count)
// land at memory byte memoryFrom on, and nothing else changes.
struct ImageCase {
  const char* what;
  std::vector<std::uint8_t> file;
  std::optional<std::uint16_t> error;
  std::size_t memoryFrom;
  std::size_t dataFrom;
  std::size_t count;
};

std::vector<ImageCase> ImageCases() {
  std::vector<std::uint8_t> otherSignature = ImageFile(Header(0xB800, 0, 4000), 4000);
  otherSignature[0] = 0x00;
  return {
      {"full screen, exactly 7 + 4000 bytes", ImageFile(Header(0xB800, 0, 4000), 4000), {}, 0, 0, 4000},
      {"one whole page of 4096", ImageFile(Header(0xB800, 0, 4096), 4096), {}, 0, 0, 4096},
      {"bytes after the data are not read", ImageFile(Header(0xB800, 0, 4000), 4015), {}, 0, 0, 4000},
      {"length 4000, 1000 data bytes", ImageFile(Header(0xB800, 0, 4000), 1000), 54, 0, 0, 1000},
      {"5-byte file", {0xFD, 0x00, 0xB8, 0x00, 0x00}, 54, 0, 0, 0},
      {"empty file", {}, 54, 0, 0, 0},
      {"signature other than FDh", otherSignature, {}, 0, 0, 4000},
      {"length 0", ImageFile(Header(0xB800, 0, 0), 0), {}, 0, 0, 0},
      {"offset 160, length 160: row 2", ImageFile(Header(0xB800, 160, 160), 160), {}, 160, 0, 160},
      {"the same place as segment B000h + 8000h", ImageFile(Header(0xB000, 0x8000, 100), 100), {}, 0, 0, 100},
      {"segment B000h: all below the text memory", ImageFile(Header(0xB000, 0, 4000), 4000), {}, 0, 0, 0},
      {"segment B000h, data short", ImageFile(Header(0xB000, 0, 4000), 100), 54, 0, 0, 0},
      {"starts below the text memory", ImageFile(Header(0xB7FF, 0, 32), 32), {}, 0, 16, 16},
      {"runs past the end of the text memory", ImageFile(Header(0xB800, 16000, 1000), 1000), {}, 16000, 0, 384},
      {"runs past the end, data short", ImageFile(Header(0xB800, 16000, 1000), 200), 54, 16000, 0, 200},
      {"the longest image from the last byte", ImageFile(Header(0xB800, 16383, 65535), 65535), {}, 16383, 0, 1},
      {"above the text memory", ImageFile(Header(0xBC00, 0, 4000), 4000), {}, 0, 0, 0},
      {"past the first megabyte", ImageFile(Header(0xFFFF, 0xFFFF, 4000), 4000), {}, 0, 0, 0},
  };
}

TEST_F(ScreenImageTest, WritesTheCoveredTextMemoryAndNothingElse) {
  for (const ImageCase& c : ImageCases()) {
    SCOPED_TRACE(c.what);
    screen_.ClearScreen();
    screen_.MoveCursor(7, 42);
    WriteFile("image.bsv", c.file);
    std::vector<std::uint8_t> expected = Memory();
    for (std::size_t i = 0; i < c.count; ++i) expected[c.memoryFrom + i] = DataByte(c.dataFrom + i);

    EXPECT_EQ(Load("image.bsv"), c.error);
    EXPECT_EQ(Memory(), expected);
    EXPECT_EQ(screen_.cursorRow(), 7);
    EXPECT_EQ(screen_.cursorColumn(), 42);
  }
}

TEST_F(ScreenImageTest, ShortDataLeavesRowsOneToSixAndTwentyCellsOfRowSeven) {
  screen_.ClearScreen();  // blanks in light green on blue: what the load does not cover keeps them
  WriteFile("page2.bsv", ImageFile(Header(0xB800, 0, 4000), 1000));
  EXPECT_EQ(Load("page2.bsv"), 54);
  EXPECT_EQ(screen_.frame().at(6, 80).glyph, DataByte(2 * (5 * 80 + 79)));
  EXPECT_EQ(screen_.frame().at(7, 20).attribute, DataByte(2 * (6 * 80 + 19) + 1));
  EXPECT_EQ(screen_.frame().at(7, 21).glyph, 0x20);
  EXPECT_EQ(screen_.frame().at(7, 21).attribute, testing::WritingAttribute(screen_));
}

void ExpectStateUnchangedByLoads(TextScreen& screen, HostFiles& files) {
  const Frame frame = testing::FrameBesideCells(screen);
  const std::uint8_t attribute = testing::WritingAttribute(screen);
  const std::uint8_t storedColours = testing::StoredColoursAttribute(screen);
  const bool prepared = testing::IsPrepared(screen);
  // The first reaches as far past the end of the text memory as a header can.
  for (const char* name : {"far.bsv", "full.bsv"}) {
    ASSERT_EQ(RaisedBy([&] { LoadScreenImage(screen, files, name); }), std::nullopt) << name;
  }
  EXPECT_EQ(testing::FrameBesideCells(screen), frame);
  EXPECT_EQ(testing::WritingAttribute(screen), attribute);
  EXPECT_EQ(testing::StoredColoursAttribute(screen), storedColours);
  EXPECT_EQ(testing::IsPrepared(screen), prepared);
  EXPECT_EQ(screen.screenColumns(), 80);
  EXPECT_EQ(screen.screenRows(), 25);
  EXPECT_EQ(screen.windowTop(), 1);
  EXPECT_EQ(screen.windowBottom(), 24);
  EXPECT_FALSE(screen.frame().cursorShown);
  EXPECT_FALSE(screen.keyLegendOn());
}

TEST_F(ScreenImageTest, ChangesNoOtherScreenState) {
  WriteFile("far.bsv", ImageFile(Header(0xB800, 16000, 65535), 65535));
  WriteFile("full.bsv", ImageFile(Header(0xB800, 0, 4000), 4000));
  {
    SCOPED_TRACE("a screen in use");
    ExpectStateUnchangedByLoads(screen_, files_);
  }
  {
    SCOPED_TRACE("a screen not yet prepared");
    TextScreen fresh;
    ExpectStateUnchangedByLoads(fresh, files_);
    EXPECT_FALSE(testing::IsPrepared(fresh));
  }
}

TEST_F(ScreenImageTest, SecondImageReplacesTheFirstOnlyWhereItCoversIt) {
  WriteFile("introjvq.bsv", ImageFile(Header(0xB800, 0, 4000), 4000));
  WriteFile("page2.bsv", {0xFD, 0x00, 0xB8, 0x40, 0x01, 0x04, 0x00, 'O', 0x1E, 'K', 0x1E});
  ASSERT_EQ(Load("introjvq.bsv"), std::nullopt);
  ASSERT_EQ(Load("page2.bsv"), std::nullopt);

  EXPECT_EQ(screen_.frame().at(3, 1).glyph, 'O');
  EXPECT_EQ(screen_.frame().at(3, 2).attribute, 0x1E);
  EXPECT_EQ(screen_.frame().at(2, 80).glyph, DataByte(2 * (80 + 79)));
  EXPECT_EQ(screen_.frame().at(3, 3).glyph, DataByte(2 * (2 * 80 + 2)));
  EXPECT_EQ(screen_.frame().at(25, 80).attribute, DataByte(3999));
}

TEST_F(ScreenImageTest, FindsTheFileWhateverTheCaseOfItsName) {
  WriteFile("INTROJVQ.BSV", ImageFile(Header(0xB800, 0, 4), 4));
  EXPECT_EQ(Load("introjvq.bsv"), std::nullopt);
  EXPECT_EQ(screen_.frame().at(1, 1).glyph, DataByte(0));
}

TEST_F(ScreenImageTest, TheExactNameComesFirst) {
  WriteFile("PAGE2.BSV", ImageFile(Header(0xB800, 0, 2), 2));
  WriteFile("page2.bsv", {0xFD, 0x00, 0xB8, 0x00, 0x00, 0x02, 0x00, 'x', 0x0C});
  EXPECT_EQ(Load("page2.bsv"), std::nullopt);
  EXPECT_EQ(screen_.frame().at(1, 1).glyph, 'x');
}

TEST_F(ScreenImageTest, NamesAndOpenFailuresRaiseTheirErrors) {
  fs::create_directory(directory_ / "folder.bsv");
  fs::create_directory(directory_ / "pictures");
  WriteFile("pictures/page2.bsv", ImageFile(Header(0xB800, 0, 4), 4));
  const struct {
    ByteString name;
    std::uint16_t error;
  } cases[] = {
      {"", 52},
      {"KYBD:", 5},
      {"scrn:page2.bsv", 5},
      {"Lpt3:", 5},
      {"PIPE:x", 5},
      {"nothere.bsv", 53},
      {"nodir/page2.bsv", 76},
      {"pictures/page2.bsv/x", 76},
      {"folder.bsv", 75},
      {"a;b.bsv", 64},
      {"page?.bsv", 64},
      {"C:PAGE2.BSV", 68},
  };
  const std::vector<std::uint8_t> before = Memory();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.name), c.error);
  }
  EXPECT_EQ(Memory(), before);
  EXPECT_EQ(Load("pictures\\page2.bsv"), std::nullopt);  // DOS separators work too
}

TEST_F(ScreenImageTest, FileLockedAgainstReadingRaises70) {
  WriteFile("page2.bsv", ImageFile(Header(0xB800, 0, 4000), 4000));
  const int holder = ::open((directory_ / "page2.bsv").c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &lock), 0);
  EXPECT_EQ(Load("page2.bsv"), 70);
  ::close(holder);
  EXPECT_EQ(Load("page2.bsv"), std::nullopt);
}

TEST_F(ScreenImageTest, TheFileIsClosedOnEveryWayOut) {
  WriteFile("short.bsv", {0xFD, 0x00});
  WriteFile("good.bsv", ImageFile(Header(0xB800, 0, 10), 10));
  const auto openDescriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
  };
  const auto before = openDescriptors();
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(Load("short.bsv"), 54);
    EXPECT_EQ(Load("good.bsv"), std::nullopt);
  }
  EXPECT_EQ(openDescriptors(), before);
}

TEST_F(ScreenImageTest, LoadsTheRealScreenImages) {
  SKIP_WITHOUT_PEER_TESTDATA();
  const fs::path peers = OSTRIVANE_PEER_TESTDATA;
  const struct {
    const char* file;
    bool shown;  // segment B800h; the B000h one lies below the colour text memory
  } cases[] = {{"ebs_charset.bsv", true},
               {"pos_departments.bsv", true},
               {"blue_list_b800.bsv", true},
               {"blue_ledger_b000.bsv", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    screen_.ClearScreen();
    fs::copy_file(peers / c.file, directory_ / "introjvq.bsv", fs::copy_options::overwrite_existing);
    std::ifstream in(peers / c.file, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GE(file.size(), 4007u);
    std::vector<std::uint8_t> expected = Memory();
    if (c.shown) std::copy_n(file.begin() + 7, 4000, expected.begin());

    EXPECT_EQ(Load("INTROJVQ.BSV"), std::nullopt);
    EXPECT_EQ(Memory(), expected);
  }
}

TEST_F(ScreenImageTest, ReadFailuresRaiseAfterClosing) {
  HostFailure refused, deviceError, notReady;
  refused.kind = HostFailure::Kind::AccessDenied;
  deviceError.kind = HostFailure::Kind::IoError;
  notReady.deviceFailure = 2;
  const struct {
    const char* what;
    HostFailure failure;
    std::uint16_t error;
  } cases[] = {
      {"a refused read", refused, 54},
      {"a device I/O error", deviceError, 57},
      {"a disk that is not ready", notReady, 71},
  };
  // The in-memory disk: a plain file cannot be made to fail its reads.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::MemoryDisk disk;
    const auto bytes = ImageFile(Header(0xB800, 0, 4000), 4000);
    disk.Put("page2.bsv", std::string(bytes.begin(), bytes.end()));
    disk.FailNext("read", c.failure);
    EXPECT_EQ(RaisedBy([&] { LoadScreenImage(screen_, disk, "page2.bsv"); }), c.error);
    EXPECT_EQ(std::count(disk.calls.begin(), disk.calls.end(), "close"), 1);
    EXPECT_TRUE(disk.OpenHandles().empty());
  }
}

}  // namespace
}  // namespace ostrivane
