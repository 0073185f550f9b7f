// bsvtool as a sysop runs it: its commands, what they print and their exit
// statuses; and the two pictures that the build draws with it.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ansi_art.h"
#include "build_facts.h"
#include "bsv_format.h"
#include "peer_files.h"

namespace ostrivane::bsvtool {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BsvtoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ostrivane-bsvtool-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    scratch_ = pattern;
  }
  void TearDown() override { fs::remove_all(scratch_); }

  ToolRun Run(const std::vector<std::string>& arguments, const std::string& locale = "C") {
    const fs::path out = scratch_ / "stdout", err = scratch_ / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words{OSTRIVANE_BSVTOOL};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string localeVariable = "LC_ALL=" + locale;
    char* envp[] = {localeVariable.data(), nullptr};
    pid_t child = 0;
    ToolRun run;
    if (posix_spawn(&child, OSTRIVANE_BSVTOOL, &actions, nullptr, argv.data(), envp) == 0) {
      int status = 0;
      if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
  }

  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = scratch_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path scratch_;
};

std::string FullScreenImage(char character, char attribute) {
  std::string file("\xFD\x00\xB8\x00\x00\xA0\x0F", 7);
  for (int cell = 0; cell < 2000; ++cell) {
    file += character;
    file += attribute;
  }
  return file;
}

TEST_F(BsvtoolTest, UsageErrorsGiveTheUsageAndStatusTwo) {
  const fs::path image = Write("a.bsv", FullScreenImage('x', 0x07));
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"draw"},
      {"from-ans"},
      {"from-ans", image},
      {"from-ans", image, image, image},
      {"to-ans"},
      {"to-ans", image, image},
      {"to-ans", "--utf16", image},
      {"info"},
      {"info", "--cp437", image},
      {"from-ans", "--cp437", image, image},
      {"--version", image},
      {"--help", "info", image},
      {"info", "--version", image},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const ToolRun run = Run(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage: bsvtool from-ans IN.ans OUT.bsv"), std::string::npos);
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(BsvtoolTest, HelpAndVersionGoToStandardOutput) {
  const struct {
    const char* argument;
    std::string says;
  } cases[] = {
      {"--help", "usage: bsvtool from-ans IN.ans OUT.bsv"},
      {"-h", "usage: bsvtool from-ans IN.ans OUT.bsv"},
      {"--version", "bsvtool " + std::string(kProgramVersion) + "\n"},
      {"-V", "bsvtool " + std::string(kProgramVersion) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    const ToolRun run = Run({c.argument});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind(c.says, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(BsvtoolTest, BadInputGivesAMessageAndStatusOne) {
  std::string shortData = FullScreenImage('x', 0x07);
  shortData.resize(2007);
  std::string monochrome = FullScreenImage('x', 0x07);
  monochrome[2] = '\xB0';
  const fs::path wide = Write("wide.ans", std::string("art\x1A", 4) + [] {
    std::string sauce = "SAUCE00";
    sauce.resize(94, ' ');
    sauce += std::string("\x01\x01\xA0\x00\x19\x00\x00\x00\x00\x00\x00\x00", 12);  // 160 columns
    sauce.resize(128, '\0');
    return sauce;
  }());
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"info", Write("text.bsv", "hello, world")}, "not a screen image"},
      {{"to-ans", Write("tiny.bsv", std::string("\xFD\x00", 2))}, "shorter than the 7-byte header"},
      {{"info", Write("short.bsv", shortData)}, "the header says 4000 bytes, the file holds 2000"},
      {{"to-ans", "--cp437", Write("mono.bsv", monochrome)}, "outside the colour text memory"},
      {{"info", (scratch_ / "missing.bsv").string()}, "cannot open"},
      {{"from-ans", (scratch_ / "missing.ans").string(), (scratch_ / "out.bsv").string()}, "cannot open"},
      {{"from-ans", wide, (scratch_ / "wide.bsv").string()}, "160 columns wide"},
      {{"from-ans", Write("fine.ans", "x"), (scratch_ / "no/such/dir/out.bsv").string()}, "cannot write"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ToolRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind("bsvtool: ", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(fs::exists(scratch_ / "wide.bsv"));
  EXPECT_FALSE(fs::exists(scratch_ / "out.bsv"));
}

TEST_F(BsvtoolTest, FromAnsWritesAFullScreenImage) {
  const fs::path art = Write("x.ans", "\x1b[1;33;44mHi\r\n\x1b[0mthere");
  const fs::path image = scratch_ / "x.bsv";
  const ToolRun run = Run({"from-ans", art, image});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::uint8_t> bytes = ReadBytes(image);
  ASSERT_EQ(bytes.size(), 4007u);
  ScreenCells expected = BlankScreen();
  expected[0] = 'H', expected[1] = 0x1E, expected[2] = 'i', expected[3] = 0x1E;
  const std::string there = "there";
  for (std::size_t i = 0; i < there.size(); ++i) expected[CellIndex(2, 1 + static_cast<int>(i))] = there[i];
  EXPECT_EQ(ShownCells(ParseScreenImage(bytes)), expected);
}

TEST_F(BsvtoolTest, FromAnsNotesWhatTheImageLeavesOut) {
  const ToolRun run = Run({"from-ans", Write("tall.ans", std::string(30, '\n') + "x"), scratch_ / "tall.bsv"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("31 rows tall; the image keeps rows 1 to 25"), std::string::npos) << run.err;
}

TEST_F(BsvtoolTest, ToAnsWritesUtf8InAUtf8LocaleAndCp437Otherwise) {
  const fs::path image = Write("box.bsv", FullScreenImage('\xC9', 0x1B));  // ╔ in light cyan on blue
  const ToolRun utf8 = Run({"to-ans", image}, "C.UTF-8");
  ASSERT_EQ(utf8.status, 0) << utf8.err;
  EXPECT_EQ(utf8.out.rfind("\x1b[0;1;36;44m\u2554\u2554", 0), 0u);
  EXPECT_NE(utf8.out.find("\u2554\x1b[0m\r\n\x1b[0;1;36;44m\u2554"), std::string::npos);  // each row ends for a wide terminal

  for (const std::string& locale : {std::string("C"), std::string("C.UTF-8")}) {
    SCOPED_TRACE(locale);
    const ToolRun cp437 = Run({"to-ans", "--cp437", image}, locale);
    ASSERT_EQ(cp437.status, 0) << cp437.err;
    EXPECT_EQ(cp437.out, "\x1b[0;1;36;44m" + std::string(2000, '\xC9') + "\x1b[0m");
  }
  EXPECT_EQ(Run({"to-ans", image}, "C").out, Run({"to-ans", "--cp437", image}, "C").out);
}

TEST_F(BsvtoolTest, ToAnsCp437ComesBackThroughFromAns) {
  SKIP_WITHOUT_PEER_FILES();
  for (const char* peer : {"ebs_charset.bsv", "pos_departments.bsv", "blue_list_b800.bsv"}) {
    SCOPED_TRACE(peer);
    const ToolRun ansi = Run({"to-ans", "--cp437", PeerFile(peer)});
    ASSERT_EQ(ansi.status, 0) << ansi.err;
    const fs::path back = scratch_ / "back.bsv";
    ASSERT_EQ(Run({"from-ans", Write("peer.ans", ansi.out), back}).status, 0);
    const std::vector<std::uint8_t> original = ReadBytes(PeerFile(peer));
    const std::vector<std::uint8_t> again = ReadBytes(back);
    ASSERT_EQ(again.size(), 4007u);
    for (std::size_t at = 0; at < 4000; at += 2) {
      const std::uint8_t character = original[7 + at];
      const bool carried = character != 0x00 && character != 0x1A && character != 0x1B &&
                           (character < 0x07 || character > 0x0A) && character != 0x0D;
      ASSERT_EQ(again[7 + at], carried ? character : 0x20) << "cell byte " << at;
      ASSERT_EQ(again[7 + at + 1], original[7 + at + 1]) << "attribute byte " << at + 1;
    }
  }
}

TEST_F(BsvtoolTest, InfoPrintsTheHeaderAndTheCoverage) {
  std::string image("\xFD\x00\xB8\x40\x01\x04\x00" "abcd" "xyz", 14);
  const ToolRun run = Run({"info", Write("row3.bsv", image)});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "signature:    FDh\n"
            "segment:      B800h\n"
            "offset:       0140h\n"
            "length:       4 bytes\n"
            "covers:       2 of the screen's 2000 cells\n"
            "off screen:   0 bytes of text memory behind the screen\n"
            "after data:   3 bytes, never read\n");
}

// The program's own pictures, as the build draws them.
ScreenCells BuiltPicture(const char* name) {
  const std::vector<std::uint8_t> bytes = ReadBytes(fs::path(OSTRIVANE_BUILD_DIR) / name);
  const ScreenImage image = ParseScreenImage(bytes);
  EXPECT_EQ(image.header.segment, 0xB800);
  EXPECT_EQ(image.header.offset, 0);
  EXPECT_EQ(image.header.length, 4000);
  EXPECT_EQ(image.trailingBytes, 0u);
  return ShownCells(image);
}

std::string RowText(const ScreenCells& cells, int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) text += static_cast<char>(cells[CellIndex(row, column)]);
  return text;
}

TEST(PicturesTest, BothPicturesAreBuiltBesideTheProgramAndInTheDemoDirectory) {
  const struct {
    const char* name;
    int height;  // rows drawn on; page2 leaves the rest to the questions
  } pictures[] = {{"introjvq.bsv", 25}, {"page2.bsv", 5}};
  for (const auto& [name, height] : pictures) {
    SCOPED_TRACE(name);
    const fs::path built = fs::path(OSTRIVANE_BUILD_DIR) / name;
    ASSERT_TRUE(fs::exists(built));
    EXPECT_EQ(ReadBytes(fs::path(OSTRIVANE_BUILD_DIR) / "demo" / name), ReadBytes(built));
    const std::vector<std::uint8_t> source = ReadBytes(fs::path(OSTRIVANE_PICTURES_SOURCE) /
                                                       (fs::path(name).stem().string() + ".ans"));
    const ConvertedArt art = ConvertAnsiArt(source);
    ASSERT_TRUE(art.sauce.has_value());
    EXPECT_EQ(art.sauce->width, 80);
    EXPECT_EQ(art.height, height);
    EXPECT_EQ(art.cells, BuiltPicture(name));
  }
}

// The Y/N question and the thirteen questions print on rows 6 to 24 over the
// picture, so nothing of it may show between them.
TEST(PicturesTest, TheQuestionRowsOfPage2AreBlankAndBlack) {
  const ScreenCells cells = BuiltPicture("page2.bsv");
  for (int row = 6; row <= 24; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const std::size_t at = CellIndex(row, column);
      ASSERT_EQ(cells[at], 0x20) << row << "," << column;
      ASSERT_EQ(cells[at + 1], 0x07) << row << "," << column;  // black background, no blink
    }
  }
}

TEST(PicturesTest, Page2FramesItsTitleAndKeyHelpInTheHeaderRows) {
  const ScreenCells cells = BuiltPicture("page2.bsv");
  EXPECT_EQ(cells[CellIndex(1, 1)], 0xC9);   // ╔
  EXPECT_EQ(cells[CellIndex(1, 80)], 0xBB);  // ╗
  EXPECT_EQ(cells[CellIndex(5, 1)], 0xC8);   // ╚
  EXPECT_EQ(cells[CellIndex(5, 80)], 0xBC);  // ╝
  std::string header;
  for (int row = 1; row <= 5; ++row) header += RowText(cells, row);
  for (const char* words : {"OSTRIVANE", "Enter", "BBSAPP.TXT", "Backspace", "Ins", "Home", "End", "Esc", "Ctrl-T",
                            "\"quotes\"", "Password hidden"}) {
    EXPECT_NE(header.find(words), std::string::npos) << words;
  }
}

TEST(PicturesTest, TheTitleScreenSaysWhatTheProgramIsFor) {
  const ScreenCells cells = BuiltPicture("introjvq.bsv");
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) text += RowText(cells, row) + "\n";
  for (const char* words : {"node number", "BBSAPP.TXT", "coordinator", "Press any key to continue"}) {
    EXPECT_NE(text.find(words), std::string::npos) << words;
  }
  std::size_t blinking = 0, colours = 0;
  std::vector<bool> seen(256);
  for (std::size_t at = 1; at < cells.size(); at += 2) {
    blinking += (cells[at] & 0x80) ? 1 : 0;
    if (!seen[cells[at]]) ++colours, seen[cells[at]] = true;
  }
  EXPECT_EQ(blinking, 2u);  // the two arrows around "Press any key to continue"
  EXPECT_GE(colours, 6u);
}

}  // namespace
}  // namespace ostrivane::bsvtool
