// The tool's strict reading of screen image files, and the image it writes.

#include "bsv_format.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "peer_files.h"

namespace ostrivane::bsvtool {
namespace {

std::vector<std::uint8_t> Image(std::uint16_t segment, std::uint16_t offset, std::uint16_t length,
                                std::size_t dataBytes, std::uint8_t signature = 0xFD) {
  const auto header = EncodeImageHeader({signature, segment, offset, length});
  std::vector<std::uint8_t> file(header.begin(), header.end());
  for (std::size_t i = 0; i < dataBytes; ++i) file.push_back(static_cast<std::uint8_t>(i * 5 + 1));
  return file;
}

TEST(BsvFormatTest, RefusesWhatIsNotAWholeImageInTheTextMemory) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> file;
    const char* says;
  } cases[] = {
      {"empty", {}, "shorter than the 7-byte header"},
      {"six bytes", {0xFD, 0, 0xB8, 0, 0, 0xA0}, "shorter than the 7-byte header"},
      {"another signature", Image(0xB800, 0, 4000, 4000, 0x1B), "1Bh, not FDh"},
      {"short data", Image(0xB800, 0, 4000, 3999), "the header says 4000 bytes, the file holds 3999"},
      {"segment B000h", Image(0xB000, 0, 4000, 4000), "outside the colour text memory"},
      {"past the end of the text memory", Image(0xB800, 16000, 385, 385), "outside the colour text memory"},
      {"starting below it", Image(0xB7FF, 0x000F, 2, 2), "outside the colour text memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ParseScreenImage(c.file);
      ADD_FAILURE() << "accepted";
    } catch (const BadInput& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.says), std::string::npos) << failure.what();
    }
  }
}

TEST(BsvFormatTest, AcceptsImagesThatLieWithinTheTextMemory) {
  EXPECT_NO_THROW(ParseScreenImage(Image(0xB800, 16000, 384, 384)));
  EXPECT_NO_THROW(ParseScreenImage(Image(0xB7FF, 0x0010, 16384, 16384)));
  EXPECT_NO_THROW(ParseScreenImage(Image(0xB000, 0, 0, 0)));
  const ScreenImage image = ParseScreenImage(Image(0xB800, 0, 4000, 4015));
  EXPECT_EQ(image.data.size(), 4000u);
  EXPECT_EQ(image.trailingBytes, 15u);
}

TEST(BsvFormatTest, ShownCellsPutTheDataOnABlankScreen) {
  const std::vector<std::uint8_t> file = Image(0xB800, 160, 160, 160);
  const ScreenCells cells = ShownCells(ParseScreenImage(file));
  for (std::size_t at = 0; at < cells.size(); ++at) {
    const bool row2 = at >= 160 && at < 320;
    const std::uint8_t expected = row2 ? file[7 + at - 160] : (at % 2 == 0 ? 0x20 : 0x07);
    ASSERT_EQ(cells[at], expected) << "byte " << at;
  }
  // Bytes behind the visible screen are not shown.
  EXPECT_EQ(ShownCells(ParseScreenImage(Image(0xB800, 4000, 96, 96))), BlankScreen());
}

TEST(BsvFormatTest, CoverageCountsVisibleCellsAndTheMemoryBehind) {
  const struct {
    ImageHeader header;
    std::size_t visibleCells;
    std::size_t hiddenBytes;
  } cases[] = {
      {{0xFD, 0xB800, 0, 4000}, 2000, 0},
      {{0xFD, 0xB800, 0, 4096}, 2000, 96},
      {{0xFD, 0xB800, 160, 160}, 80, 0},
      {{0xFD, 0xB800, 1, 2}, 2, 0},  // an attribute byte and the next character byte
      {{0xFD, 0xB800, 3990, 20}, 5, 10},
      {{0xFD, 0xB800, 0, 0}, 0, 0},
      {{0xFD, 0xB000, 0, 4000}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.header.segment << ":" << c.header.offset << " +" << std::dec
                                    << c.header.length);
    const ImageCoverage coverage = CoverageOf(c.header);
    EXPECT_EQ(coverage.visibleCells, c.visibleCells);
    EXPECT_EQ(coverage.hiddenBytes, c.hiddenBytes);
  }
}

TEST(BsvFormatTest, WritesAFullScreenImage) {
  ScreenCells cells = BlankScreen();
  cells[0] = 'Q';
  cells[3999] = 0x9E;
  const std::vector<std::uint8_t> file = EncodeFullScreenImage(cells);
  ASSERT_EQ(file.size(), 4007u);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 7),
            (std::vector<std::uint8_t>{0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F}));
  EXPECT_EQ(ShownCells(ParseScreenImage(file)), cells);
}

TEST(BsvFormatTest, ReadsTheRealScreenImages) {
  SKIP_WITHOUT_PEER_TESTDATA();
  const struct {
    const char* file;
    std::size_t trailing;
  } accepted[] = {{"ebs_charset.bsv", 1}, {"pos_departments.bsv", 1}, {"blue_list_b800.bsv", 8}};
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = ReadBytes(PeerFile(c.file));
    const ScreenImage image = ParseScreenImage(bytes);
    EXPECT_EQ(image.header.segment, 0xB800);
    EXPECT_EQ(image.header.length, 4000);
    EXPECT_EQ(image.trailingBytes, c.trailing);
    EXPECT_EQ(CoverageOf(image.header).visibleCells, 2000u);
  }
  EXPECT_THROW(ParseScreenImage(ReadBytes(PeerFile("blue_ledger_b000.bsv"))), BadInput);
}

}  // namespace
}  // namespace ostrivane::bsvtool
