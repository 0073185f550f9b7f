// The program in real terminal emulators on a virtual X display: keys
// typed by xdotool as a user types them, the screen read back from a
// screenshot cell by cell. Each test skips, with its reason, where Xvfb,
// xdotool, ImageMagick's import or its emulator is not installed.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "program_fixture.h"
#include "questionnaire/script.h"
#include "whole_file.h"
#include "x_emulator.h"

namespace ostrivane::testing {
namespace {

using namespace std::chrono_literals;

std::string ProgramCommand() { return "exec '" + ProgramPath() + "'"; }

// Past the title and the Y/N question to the first question.
void ToFirstQuestion(const EmulatorRun& run) {
  std::this_thread::sleep_for(1500ms);
  run.Type("x");
  run.Type("n");
}

// st sends Delete and Insert as its entry spells them only in keypad
// transmit mode; before it, ESC [ P and ESC [ 4 h.
TEST(St, DeleteAndInsertEditTheAnswerAsTheKeysSay) {
  if (const std::string missing = MissingTool("st"); !missing.empty()) GTEST_SKIP() << missing;
  VirtualDisplay display;
  if (!display.running()) GTEST_SKIP() << "Xvfb did not start";
  ProgramDirectory dir;
  EmulatorRun run(display, dir.path(), EmulatorLaunch({"st", "-g", "80x25", "-t", "ostrivane"}), ProgramCommand());
  ASSERT_TRUE(run.open()) << "st did not open";
  ToFirstQuestion(run);
  run.Type("abcdef");
  run.Keys("Home Right Delete End Left Insert");
  run.Type("X");
  for (int question = 1; question <= kQuestionCount; ++question) run.Keys("Return");
  ASSERT_TRUE(run.WaitForEnd()) << "the run did not end after the last question";
  Application application{'N', {}};
  application.answers[0] = "acdeXf";
  EXPECT_EQ(ReadWholeFile(dir / std::string(kApplicationFileName)), ExpectedApplicationFile(application));
}

// Whether a cell of an 80x25 screenshot shows something of another colour
// than the background of the blank cell to its right, over at least half a
// scan line's worth of pixels.
bool CellShowsMoreThanItsBackground(const Screenshot& shot, int row, int column) {
  const int cellWidth = shot.width() / 80;
  const int cellHeight = shot.height() / 25;
  const int left = (column - 1) * cellWidth;
  const int top = (row - 1) * cellHeight;
  const Pixel background = shot.at(left + cellWidth, top);
  int differing = 0;
  for (int y = top; y < top + cellHeight; ++y) {
    for (int x = left; x < left + cellWidth; ++x) {
      if (ColourDistance(shot.at(x, y), background) > kDistinctColours) ++differing;
    }
  }
  return differing > cellWidth / 2;
}

// rxvt-unicode in its default black on white drew the cursor black, on the
// question row's black: the cursor takes the cell's colour, as on the PC.
TEST(RxvtUnicode, TheCursorShowsOnAQuestionRowInTheDefaultColours) {
  if (const std::string missing = MissingTool("urxvt"); !missing.empty()) GTEST_SKIP() << missing;
  VirtualDisplay display;
  if (!display.running()) GTEST_SKIP() << "Xvfb did not start";
  ProgramDirectory dir;
  const EmulatorLaunch urxvt({"urxvt", "-geometry", "80x25", "-b", "0", "+sb", "-title", "ostrivane"});
  EmulatorRun run(display, dir.path(), urxvt, ProgramCommand());
  ASSERT_TRUE(run.open()) << "urxvt did not open";
  ToFirstQuestion(run);
  // The first question's cursor stands just past its prompt on row 7.
  const int column = static_cast<int>(QuestionPrompt(1).size()) + 1;
  bool shows = false;
  for (int tries = 0; tries < 10 && !shows; ++tries) {
    const std::optional<Screenshot> shot = Screenshot::Of(display, run.window());
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width() % 80, 0) << "no border or scroll bar beside the cells";
    ASSERT_EQ(shot->height() % 25, 0);
    shows = CellShowsMoreThanItsBackground(*shot, 7, column);
    if (!shows) std::this_thread::sleep_for(300ms);
  }
  EXPECT_TRUE(shows) << "the cursor cell shows nothing but its background";
}

// ---- 24-bit colour where neither TERM nor COLORTERM says so -------------------

Pixel VgaPixel(int pcColour) {
  const Rgb& rgb = kVgaPalette[static_cast<std::size_t>(pcColour & 0x0F)];
  return {rgb.r, rgb.g, rgb.b};
}

// The colour most of a cell's pixels have.
Pixel MostCommonColour(const Screenshot& shot, const CellGrid& grid, int row, int column) {
  std::map<std::tuple<int, int, int>, int> counts;
  const int left = grid.left + (column - 1) * grid.cellWidth;
  const int top = grid.top + (row - 1) * grid.cellHeight;
  for (int y = top; y < top + grid.cellHeight; ++y) {
    for (int x = left; x < left + grid.cellWidth; ++x) {
      const Pixel p = shot.at(x, y);
      ++counts[{p.r, p.g, p.b}];
    }
  }
  const auto most = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  const auto& [r, g, b] = most->first;
  return {r, g, b};
}

// The cells whose colour is neither their foreground nor their background
// in the VGA palette's exact RGB; a blinking cell's background is bits 4-6.
int CellsOffTheVgaPalette(const Screenshot& shot, const CellGrid& grid, const std::string& cells) {
  int off = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const std::size_t at = static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2 + 1);
      const auto attribute = static_cast<unsigned char>(cells[at]);
      const Pixel shown = MostCommonColour(shot, grid, row, column);
      if (shown != VgaPixel(attribute & 0x0F) && shown != VgaPixel((attribute >> 4) & 0x07)) ++off;
    }
  }
  return off;
}

struct ExactColourCase {
  const char* name;
  EmulatorLaunch launch;
  int border;  // pixels around the cells on each side
};

class ExactVgaColours : public ::testing::TestWithParam<ExactColourCase> {};

// pterm answers neither XTGETTCAP nor DECRQSS m but names itself in its
// secondary device attributes; st answers nothing, but TERM names it. Both
// draw 24-bit SGR exactly: the title in the VGA palette, every cell.
TEST_P(ExactVgaColours, TheTitleIsDrawnInTheVgaPaletteCellByCell) {
  const ExactColourCase& c = GetParam();
  if (const std::string missing = MissingTool(c.launch.argv[0]); !missing.empty()) GTEST_SKIP() << missing;
  VirtualDisplay display;
  if (!display.running()) GTEST_SKIP() << "Xvfb did not start";
  ProgramDirectory dir;
  EmulatorRun run(display, dir.path(), c.launch, ProgramCommand());
  ASSERT_TRUE(run.open()) << c.launch.argv[0] << " did not open";
  const std::string cells = ImageCells(PicturePath("introjvq.bsv"));
  int off = 80 * 25;
  // The first picture never waits for the answers: it may be drawn again.
  for (int tries = 0; tries < 15 && off > 0; ++tries) {
    std::this_thread::sleep_for(400ms);
    const std::optional<Screenshot> shot = Screenshot::Of(display, run.window());
    ASSERT_TRUE(shot);
    const std::optional<CellGrid> grid = CellGrid::Of(*shot, c.border);
    ASSERT_TRUE(grid) << shot->width() << "x" << shot->height() << " is no 80x25 grid in a border of " << c.border;
    off = CellsOffTheVgaPalette(*shot, *grid, cells);
  }
  EXPECT_EQ(off, 0) << "cells off the VGA palette";
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, ExactVgaColours,
    ::testing::Values(ExactColourCase{"St", EmulatorLaunch({"st", "-g", "80x25", "-t", "ostrivane"}), 2},
                      ExactColourCase{"Pterm",
                                      EmulatorLaunch({"pterm", "+sb", "-geometry", "80x25", "-T", "ostrivane"}), 1}),
    [](const ::testing::TestParamInfo<ExactColourCase>& info) { return std::string(info.param.name); });

// ---- What the run gives back -------------------------------------------------------

bool WaitForFile(const std::filesystem::path& path) {
  for (int tries = 0; tries < 100; ++tries) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

void RunToItsEnd(const EmulatorRun& run) {
  ToFirstQuestion(run);
  for (int question = 1; question <= kQuestionCount; ++question) run.Keys("Return");
}

// st ignores OSC 112: after the run, the cursor had the colour the program
// gave it last. It tells its colour, and the run ends by setting that
// colour again. The shell asks st before and after the run.
TEST(St, GivesItsOwnCursorColourBackAfterTheRun) {
  if (const std::string missing = MissingTool("st"); !missing.empty()) GTEST_SKIP() << missing;
  VirtualDisplay display;
  if (!display.running()) GTEST_SKIP() << "Xvfb did not start";
  ProgramDirectory dir;
  const std::string ask =
      "ask() { stty raw -echo min 0 time 7; printf '\\033]12;?\\033\\\\' >/dev/tty; "
      "dd bs=1 count=64 2>/dev/null; stty sane; }; ";
  EmulatorRun run(display, dir.path(), EmulatorLaunch({"st", "-g", "80x25", "-t", "ostrivane"}),
                  ask + "ask > before; '" + ProgramPath() + "'; ask > after");
  ASSERT_TRUE(run.open()) << "st did not open";
  RunToItsEnd(run);
  ASSERT_TRUE(run.WaitForEnd()) << "the run did not end after the last question";
  const std::string before = ReadWholeFile(dir / "before");
  ASSERT_TRUE(before.starts_with("\x1b]12;rgb:")) << "st told no cursor colour: " << before.size() << " bytes";
  EXPECT_EQ(ReadWholeFile(dir / "after"), before);
  EXPECT_TRUE(std::filesystem::exists(dir / std::string(kApplicationFileName))) << "the run went to its end";
}

// Where the pixels of two screenshots differ, as a box.
struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool empty() const { return right < left; }
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

Box Difference(const Screenshot& a, const Screenshot& b) {
  Box box{a.width(), a.height(), -1, -1};
  for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
    for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
      if (ColourDistance(a.at(x, y), b.at(x, y)) < kDistinctColours) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
    }
  }
  return box;
}

struct BarCase {
  const char* name;
  std::vector<std::string> emulator;  // and its options
  // The emulator's own default cursor, a bar, in a throwaway home: each
  // file's path under it and what it holds.
  std::vector<std::pair<std::string, std::string>> configuration;
};

class BarCursor : public ::testing::TestWithParam<BarCase> {};

// Neither emulator answers the cursor-style question; the run ends with
// CSI 0 SP q, the terminal's own shape, never the entry's steady block.
// After the run the shell hides the cursor: what changes is the cursor.
TEST_P(BarCursor, TheBarSetBeforeTheRunComesBack) {
  const BarCase& c = GetParam();
  if (const std::string missing = MissingTool(c.emulator[0]); !missing.empty()) GTEST_SKIP() << missing;
  VirtualDisplay display;
  if (!display.running()) GTEST_SKIP() << "Xvfb did not start";
  ProgramDirectory dir;
  const std::filesystem::path home = dir / "home";
  for (const auto& [path, text] : c.configuration) {
    std::filesystem::create_directories((home / path).parent_path());
    std::ofstream(home / path) << text;
  }
  std::filesystem::create_directories(home / "run");
  std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
  const EmulatorLaunch launch(c.emulator,
                              {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                               "XDG_DATA_HOME=" + (home / ".local/share").string(),
                               "XDG_RUNTIME_DIR=" + (home / "run").string(), "QT_QPA_PLATFORM=xcb"},
                              "");
  const std::string waitFor = "while [ ! -e go ]; do sleep 0.1; done; ";
  EmulatorRun run(display, dir.path(), launch,
                  "'" + ProgramPath() + "'; printf '\\033[2J\\033[H'; touch ended; " + waitFor +
                      "printf '\\033[?25l'; touch hidden; " + "while [ ! -e stop ]; do sleep 0.1; done");
  ASSERT_TRUE(run.open()) << c.emulator[0] << " did not open";
  RunToItsEnd(run);
  ASSERT_TRUE(WaitForFile(dir / "ended")) << "the run did not end after the last question";
  // A cursor that blinks may be off in one shot.
  std::vector<Screenshot> shown;
  for (int shot = 0; shot < 4; ++shot) {
    std::this_thread::sleep_for(350ms);
    if (std::optional<Screenshot> taken = Screenshot::Of(display, run.window())) shown.push_back(*taken);
  }
  std::ofstream(dir / "go").flush();
  ASSERT_TRUE(WaitForFile(dir / "hidden"));
  EmulatorRun::Settle();
  const std::optional<Screenshot> hidden = Screenshot::Of(display, run.window());
  std::ofstream(dir / "stop").flush();
  ASSERT_TRUE(hidden);
  Box cursor;
  for (const Screenshot& shot : shown) {
    if (cursor.empty()) cursor = Difference(shot, *hidden);
  }
  ASSERT_FALSE(cursor.empty()) << "no cursor seen";
  EXPECT_LE(cursor.width(), 3) << "a bar is thin: " << cursor.width() << "x" << cursor.height() << " pixels";
  EXPECT_GE(cursor.height(), 8) << "a bar is tall: " << cursor.width() << "x" << cursor.height() << " pixels";
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, BarCursor,
    ::testing::Values(BarCase{"Qterminal",
                              {"qterminal"},
                              {{".config/qterminal.org/qterminal.ini",
                                "[General]\nKeyboardCursorShape=2\nHideTabBarWithOneTab=true\nversion=1.2.0\n"}}},
                      BarCase{"Konsole",
                              {"konsole", "--separate"},
                              {{".local/share/konsole/Bar.profile",
                                "[General]\nName=Bar\nParent=FALLBACK/\n\n[Cursor Options]\nCursorShape=1\n"},
                               {".config/konsolerc", "[Desktop Entry]\nDefaultProfile=Bar.profile\n"}}}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrivane::testing
