// Round trip through a real terminal emulator: random screen operations,
// each flush fed into libvterm, whose cells and cursor must then equal the
// model's, in every colour depth and on terminals of several sizes.

#include <vterm.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/run_ending.h"
#include "pty_harness.h"
#include "renderer_test_support.h"
#include "terminal/cp437.h"
#include "terminal/renderer.h"

namespace ostrivane {
namespace {

using testing::ScreenUnderTest;

using testing::Rgb;
using testing::PcColourOfAnsi;
constexpr const std::array<Rgb, 16>& kVga = testing::kVgaPalette;

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "rgb(" << int{c.r} << "," << int{c.g} << "," << int{c.b} << ")";
}

// The nearest xterm colours (16-255) to the VGA ones, worked out by hand.
constexpr std::array<int, 16> kExpected256 = {16,  19,  34,  37,  124, 127, 130, 248,
                                              240, 63,  83,  87,  203, 207, 227, 231};

struct Geometry {
  const char* name;
  int rows;
  int columns;
  bool told;  // the renderer knows the terminal's size
};

constexpr Geometry kGeometries[] = {
    {"Exact", 25, 80, false},
    {"ExactTold", 25, 80, true},
    {"Larger", 30, 100, false},
    {"SmallerTold", 20, 60, true},
    {"OneRowShortTold", 24, 80, true},
};

const char* DepthName(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::TrueColour: return "TrueColour";
    case ColourDepth::Colours256: return "Colours256";
    case ColourDepth::Colours16: return "Colours16";
    case ColourDepth::Colours8: return "Colours8";
    case ColourDepth::NoColour: return "NoColour";
  }
  return "?";
}

void PrintTo(const Geometry& geometry, std::ostream* out) {
  *out << geometry.name << " " << geometry.rows << "x" << geometry.columns;
}

// What the terminfo entry offers, and how the emulated terminal erases.
struct TerminalKind {
  const char* name;
  DrawingAbilities drawing;
  bool erasesInPenColour;  // bce; else erased cells take the terminal's own colours
};

constexpr TerminalKind kTerminalKinds[] = {
    {"AnsiOnly", {}, true},
    {"EveryErase", {.backColourErase = true, .repeat = true, .eraseCharacters = true, .columnAddress = true, .rowAddress = true}, true},
    {"EraseCharactersNoRepeat", {.backColourErase = true, .eraseCharacters = true}, true},
    {"NoBce", {.columnAddress = true, .rowAddress = true}, false},
};

void PrintTo(const TerminalKind& kind, std::ostream* out) { *out << kind.name; }


}  // namespace

void PrintTo(ColourDepth depth, std::ostream* out);
void PrintTo(ColourDepth depth, std::ostream* out) { *out << DepthName(depth); }

namespace {

// A terminal that shows bold as bright, with the VGA colours in its
// 16-colour palette: what the 16 and 8 colour outputs count on.
class Emulator : public testing::VtermEmulator {
 public:
  Emulator(int rows, int columns, ColourDepth depth, bool erasesInPenColour = true)
      : VtermEmulator(rows, columns,
                      {depth == ColourDepth::Colours16 || depth == ColourDepth::Colours8, true, !erasesInPenColour}) {}
};

bool IsPlainColour(const VTermColor& colour) {
  return (colour.type & VTERM_COLOR_DEFAULT_MASK) == 0;
}

// Nothing when the emulator's colour is what the depth makes of a PC colour.
const char* ColourMismatch(const Emulator& emulator, ColourDepth depth, const VTermColor& seen,
                           int pcColour) {
  if (depth == ColourDepth::NoColour) return IsPlainColour(seen) ? "a colour where there are none" : nullptr;
  if (!IsPlainColour(seen)) return "the terminal's default colour";
  switch (depth) {
    case ColourDepth::NoColour: break;
    case ColourDepth::TrueColour:
      if (!VTERM_COLOR_IS_RGB(&seen)) return "an indexed colour";
      break;
    case ColourDepth::Colours256:
      if (!VTERM_COLOR_IS_INDEXED(&seen)) return "not indexed";
      return seen.indexed.idx == kExpected256[pcColour] ? nullptr : "not the nearest index";
    case ColourDepth::Colours16:
    case ColourDepth::Colours8:
      if (!VTERM_COLOR_IS_INDEXED(&seen) || seen.indexed.idx > 15) return "not a system colour";
      break;
  }
  return emulator.ToRgb(seen) == kVga[pcColour] ? nullptr : "another colour";
}

// The emulator's cell (row, column) against the model's cell offset by the
// window the terminal shows.
struct Window {
  int row = 1;
  int column = 1;
};

const char* CellMismatch(const Emulator& emulator, ColourDepth depth, const Frame& screen,
                         int row, int column, Window window = {}) {
  const VTermScreenCell cell = emulator.CellAt(row, column);
  row += window.row - 1;
  column += window.column - 1;
  const std::uint8_t attribute = screen.at(row, column).attribute;
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const char32_t glyph = cell.chars[0] == 0 ? U' ' : cell.chars[0];
  if (glyph != Cp437ToUnicode(screen.at(row, column).glyph)) return "glyph";
  if (ColourMismatch(emulator, depth, cell.bg, background) != nullptr) return "background";
  // A blank shows its background alone.
  if (glyph == U' ') return nullptr;
  if (ColourMismatch(emulator, depth, cell.fg, foreground) != nullptr) return "foreground";
  if (cell.attrs.blink != ((attribute & 0x80) != 0)) return "blink";
  const bool bold = depth == ColourDepth::Colours8 && foreground >= 8;
  if (cell.attrs.bold != bold) return "bold";
  if (cell.attrs.reverse || cell.attrs.underline || cell.attrs.italic || cell.attrs.strike) {
    return "an attribute the PC has not";
  }
  return nullptr;
}

std::string Describe(const Emulator& emulator, const Frame& screen, int row, int column,
                     Window window = {}) {
  const VTermScreenCell cell = emulator.CellAt(row, column);
  row += window.row - 1;
  column += window.column - 1;
  std::ostringstream out;
  out << std::hex << "model " << int{screen.at(row, column).glyph} << "/"
      << int{screen.at(row, column).attribute} << ", terminal U+"
      << static_cast<std::uint32_t>(cell.chars[0]) << " fg " << emulator.ToRgb(cell.fg) << " bg "
      << emulator.ToRgb(cell.bg) << " blink " << cell.attrs.blink << " bold " << cell.attrs.bold;
  return out.str();
}

// Where the window of a smaller terminal must start so that the cursor
// stands where the terminal shows it; 1 when the terminal holds that axis.
int WindowStart(int screenCursor, int screenSize, int terminalCursor, int terminalSize) {
  if (terminalSize >= screenSize) return 1;
  return std::min(screenCursor, screenSize) - terminalCursor + 1;
}

// The model's cells and cursor, as far as the terminal shows them, and
// blanks on the rest of a larger terminal. A smaller terminal shows a
// window of the model that holds its cursor.
::testing::AssertionResult ShowsTheScreen(const Emulator& emulator, ColourDepth depth,
                                          const TextScreen& screen) {
  const int rows = std::min(emulator.rows(), screen.screenRows());
  const int columns = std::min(emulator.columns(), screen.screenColumns());
  const Window window{
      WindowStart(screen.cursorRow(), screen.screenRows(), emulator.cursorRow(), emulator.rows()),
      WindowStart(screen.cursorColumn(), screen.screenColumns(), emulator.cursorColumn(), emulator.columns())};
  std::ostringstream failures;
  int failed = 0;
  if (window.row < 1 || window.row + rows - 1 > screen.screenRows() || window.column < 1 ||
      window.column + columns - 1 > screen.screenColumns()) {
    return ::testing::AssertionFailure() << "the cursor at (" << emulator.cursorRow() << ", "
                                         << emulator.cursorColumn() << ") is off the model's ("
                                         << screen.cursorRow() << ", " << screen.cursorColumn() << ")";
  }
  const Frame frame = screen.frame();
  for (int row = 1; row <= emulator.rows(); ++row) {
    for (int column = 1; column <= emulator.columns(); ++column) {
      const bool onScreen = row <= rows && column <= columns;
      const char* why = nullptr;
      if (onScreen) {
        why = CellMismatch(emulator, depth, frame, row, column, window);
      } else if (const auto cell = emulator.CellAt(row, column);
                 cell.chars[0] != 0 && cell.chars[0] != U' ') {
        why = "outside the screen but not blank";
      }
      if (why != nullptr && ++failed <= 5) {
        failures << " (" << row << ", " << column << "): " << why;
        if (onScreen) {
          failures << " [" << Describe(emulator, frame, row, column, window) << "]";
        }
        failures << ";";
      }
    }
  }
  const int cursorRow = std::min(screen.cursorRow(), screen.screenRows()) - window.row + 1;
  const int cursorColumn = std::min(screen.cursorColumn(), screen.screenColumns()) - window.column + 1;
  if (emulator.cursorRow() != cursorRow || emulator.cursorColumn() != cursorColumn) {
    ++failed;
    failures << " cursor at (" << emulator.cursorRow() << ", " << emulator.cursorColumn()
             << "), not (" << cursorRow << ", " << cursorColumn << ");";
  }
  if (emulator.cursorVisible() != screen.frame().cursorShown) {
    ++failed;
    failures << " cursor visible " << emulator.cursorVisible() << ";";
  } else if (screen.frame().cursorShown && screen.frame().cursorShape != CursorShape::TerminalDefault) {
    const int shape = screen.frame().cursorShape == CursorShape::Underline
                          ? VTERM_PROP_CURSORSHAPE_UNDERLINE
                          : VTERM_PROP_CURSORSHAPE_BLOCK;
    if (emulator.cursorShape() != shape) {
      ++failed;
      failures << " cursor shape " << emulator.cursorShape() << ";";
    }
  }
  if (emulator.linesScrolledOff() != 0) {
    ++failed;
    failures << " the terminal scrolled " << emulator.linesScrolledOff() << " lines;";
  }
  if (failed == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << failed << " differences:" << failures.str();
}

// The pictures other people made, as cell memory; none without the peer test data.
std::vector<std::vector<std::uint8_t>> PeerPictures() {
  std::vector<std::vector<std::uint8_t>> pictures;
  const std::pair<const char*, std::size_t> files[] = {
      {"ebs_charset.bsv", 7},     {"pos_departments.bsv", 7},   {"blue_ledger_b000.bsv", 7},
      {"blue_list_b800.bsv", 7},  {"endoom_freedoom.b800", 0}, {"endoom_miniwad.b800", 0},
  };
  for (const auto& [name, header] : files) {
    if (auto picture = testing::PeerPicture(name, header)) pictures.push_back(std::move(*picture));
  }
  return pictures;
}

// Random screen operations of every kind that changes what is shown.
class ScreenScript {
 public:
  ScreenScript(unsigned seed, ScreenUnderTest& s, TerminalRenderer& renderer,
               const std::vector<std::vector<std::uint8_t>>& pictures)
      : random_(seed), s_(s), renderer_(renderer), pictures_(pictures) {}

  void Step() {
    struct Operation {
      int weight;
      void (ScreenScript::*run)();
    };
    static constexpr Operation kOperations[] = {
        {30, &ScreenScript::WriteText},    {5, &ScreenScript::WriteChar},
        {10, &ScreenScript::MoveCursor},   {10, &ScreenScript::SetColours},
        {3, &ScreenScript::ClearScreen},   {3, &ScreenScript::ScrollWindow},
        {3, &ScreenScript::NewLine},       {5, &ScreenScript::ShowCursor},
        {5, &ScreenScript::HideCursor},    {3, &ScreenScript::ToggleEcho},
        {1, &ScreenScript::ToggleLegend},  {3, &ScreenScript::WriteConsoleText},
        {5, &ScreenScript::PokeMemory},    {2, &ScreenScript::LoadPicture},
        {1, &ScreenScript::Invalidate},    {1, &ScreenScript::RestoreScreen},
    };
    int total = 0;
    for (const auto& operation : kOperations) total += operation.weight;
    int pick = Uniform(0, total - 1);
    for (const auto& operation : kOperations) {
      if (pick < operation.weight) {
        try {
          (this->*operation.run)();
        } catch (const RunEnding& ending) {
          // A position or colour out of range: the screen stays as it was.
          if (ending.kind() != RunEnding::Kind::Error) throw;
        }
        return;
      }
      pick -= operation.weight;
    }
  }

  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  TextScreen& screen() { return s_.screen; }
  ScreenWriter& writer() { return s_.writer; }

  std::uint8_t RandomByte() {
    const int kind = Uniform(0, 9);
    if (kind < 6) return static_cast<std::uint8_t>(Uniform(0x20, 0x7E));
    if (kind < 8) return static_cast<std::uint8_t>(Uniform(0x80, 0xFF));
    return static_cast<std::uint8_t>(Uniform(0x00, 0x1F));
  }

  std::string RandomText() {
    std::string text(static_cast<std::size_t>(Uniform(0, 120)), ' ');
    for (char& byte : text) byte = static_cast<char>(RandomByte());
    return text;
  }

  void WriteText() { writer().WriteText(RandomText()); }
  void WriteChar() { writer().WriteChar(RandomByte()); }
  void MoveCursor() {
    const std::optional<int> row = Uniform(0, 5) == 0 ? std::nullopt : std::optional(Uniform(1, 25));
    const std::optional<int> column =
        Uniform(0, 5) == 0 ? std::nullopt : std::optional(Uniform(1, 80));
    screen().MoveCursor(row, column);
  }
  void SetColours() { screen().SetColours(Uniform(0, 31), Uniform(0, 15)); }
  void ClearScreen() { screen().ClearScreen(); }
  void ScrollWindow() { screen().ScrollWindow(); }
  void NewLine() { writer().NewLine(); }
  void ShowCursor() {
    constexpr CursorShape kShapes[] = {CursorShape::Underline, CursorShape::HalfBlock,
                                       CursorShape::TerminalDefault};
    screen().ShowCursor(kShapes[Uniform(0, 2)]);
  }
  void HideCursor() { screen().HideCursor(); }
  void ToggleEcho() { writer().SetEchoMode(!writer().echoMode()); }
  void ToggleLegend() { screen().ToggleKeyLegend(); }
  void WriteConsoleText() { writer().WriteConsoleText(RandomText()); }
  void PokeMemory() {
    const auto memory = screen().textMemory();
    const int start = Uniform(0, 3999);
    const int count = std::min(Uniform(1, 200), 4000 - start);
    for (int i = 0; i < count; ++i) {
      memory[static_cast<std::size_t>(start + i)] = static_cast<std::uint8_t>(Uniform(0, 255));
    }
  }
  void LoadPicture() {
    if (pictures_.empty()) return PokeMemory();
    testing::LoadPicture(screen(),
                         pictures_[static_cast<std::size_t>(Uniform(0, static_cast<int>(pictures_.size()) - 1))]);
  }
  void Invalidate() { renderer_.Invalidate(); }
  void RestoreScreen() { screen().RestoreScreen(); }

  std::mt19937 random_;
  ScreenUnderTest& s_;
  TerminalRenderer& renderer_;
  const std::vector<std::vector<std::uint8_t>>& pictures_;
};

struct OracleCase {
  ColourDepth depth;
  Geometry geometry;
  unsigned seed;
  TerminalKind kind = kTerminalKinds[0];
};

void PrintTo(const OracleCase& oracleCase, std::ostream* out) {
  *out << oracleCase.kind.name << " " << DepthName(oracleCase.depth) << " ";
  PrintTo(oracleCase.geometry, out);
  *out << " seed " << oracleCase.seed;
}

std::string CaseName(const ::testing::TestParamInfo<OracleCase>& info) {
  return std::string(info.param.kind.name) + "_" + DepthName(info.param.depth) + "_" + info.param.geometry.name + "_seed" +
         std::to_string(info.param.seed);
}

class RenderOracle : public ::testing::TestWithParam<OracleCase> {
 protected:
  TerminalRenderer MakeRenderer() const {
    TerminalProfile profile{.colours = GetParam().depth};
    profile.drawing = GetParam().kind.drawing;
    profile.cursorShapes.restore = "\x1b[2 q";  // the terminal's block, as it had before
    TerminalRenderer renderer(profile);
    if (GetParam().geometry.told) {
      renderer.SetTerminalSize(GetParam().geometry.rows, GetParam().geometry.columns);
    }
    return renderer;
  }
};

TEST_P(RenderOracle, EveryFlushShowsTheModel) {
  constexpr int kFlushes = 200;
  const auto& param = GetParam();
  // The program's own pictures, and those of other people where they are.
  auto pictures = testing::OwnPictures();
  ASSERT_EQ(pictures.size(), 2U) << "the program's pictures are missing from " << OSTRIVANE_PICTURE_DIR;
  for (auto& peer : PeerPictures()) pictures.push_back(std::move(peer));
  ScreenUnderTest s;
  TerminalRenderer renderer = MakeRenderer();
  Emulator emulator(param.geometry.rows, param.geometry.columns, param.depth, param.kind.erasesInPenColour);
  ScreenScript script(param.seed, s, renderer, pictures);
  for (int flush = 0; flush < kFlushes; ++flush) {
    const int steps = script.Uniform(1, 4);
    for (int step = 0; step < steps; ++step) script.Step();
    const std::string out = renderer.Render(s.screen.frame());
    emulator.Feed(out);
    ASSERT_TRUE(ShowsTheScreen(emulator, param.depth, s.screen)) << "after flush " << flush;
    ASSERT_EQ(renderer.Render(s.screen.frame()), "") << "a second flush after flush " << flush;
  }
  emulator.Feed(renderer.LastFrame(s.screen.frame()));
  // The ending shows the cursor and resets the pen; the cells stay.
  EXPECT_TRUE(emulator.cursorVisible());
  EXPECT_EQ(emulator.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
  VTermValue foreground;
  vterm_state_get_penattr(emulator.state(), VTERM_ATTR_FOREGROUND, &foreground);
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&foreground.color));
  VTermValue blink;
  vterm_state_get_penattr(emulator.state(), VTERM_ATTR_BLINK, &blink);
  EXPECT_FALSE(blink.boolean);
  s.screen.ShowCursor(CursorShape::TerminalDefault);  // what the ending shows, for the check
  EXPECT_TRUE(ShowsTheScreen(emulator, param.depth, s.screen));
  EXPECT_EQ(emulator.bells(), 0) << "the renderer never rings";
}

// Each screen in turn, rendered over the last one, shows cell for cell.
void ExpectEachScreenShown(ColourDepth depth, const Geometry& geometry, const TerminalKind& kind,
                           const std::vector<std::vector<std::uint8_t>>& screens) {
  ScreenUnderTest s;
  TerminalRenderer renderer({.colours = depth, .drawing = kind.drawing});
  if (geometry.told) renderer.SetTerminalSize(geometry.rows, geometry.columns);
  Emulator emulator(geometry.rows, geometry.columns, depth, kind.erasesInPenColour);
  for (std::size_t i = 0; i < screens.size(); ++i) {
    testing::LoadPicture(s.screen, screens[i]);
    emulator.Feed(renderer.Render(s.screen.frame()));
    EXPECT_TRUE(ShowsTheScreen(emulator, depth, s.screen)) << "screen " << i;
  }
}

using DepthAndGeometry = std::tuple<ColourDepth, Geometry, TerminalKind>;

std::string DepthAndGeometryName(const ::testing::TestParamInfo<DepthAndGeometry>& info) {
  return std::string(std::get<2>(info.param).name) + "_" + DepthName(std::get<0>(info.param)) + "_" +
         std::get<1>(info.param).name;
}

const auto kEveryDepthAndGeometry =
    ::testing::Combine(::testing::Values(ColourDepth::TrueColour, ColourDepth::Colours256,
                                         ColourDepth::Colours16, ColourDepth::Colours8),
                       ::testing::ValuesIn(kGeometries), ::testing::ValuesIn(kTerminalKinds));

// The program's two pictures and screens of every glyph in every
// attribute: every cell checked without the peer test data.
class OwnScreenOracle : public ::testing::TestWithParam<DepthAndGeometry> {};

TEST_P(OwnScreenOracle, PicturesAndEveryGlyphInEveryAttributeShowCellForCell) {
  const auto [depth, geometry, kind] = GetParam();
  auto screens = testing::OwnPictures();
  ASSERT_EQ(screens.size(), 2U) << "the program's pictures are missing from " << OSTRIVANE_PICTURE_DIR;
  for (auto& generated : testing::EveryGlyphInEveryAttribute()) screens.push_back(std::move(generated));
  ExpectEachScreenShown(depth, geometry, kind, screens);
}

INSTANTIATE_TEST_SUITE_P(Renderer, OwnScreenOracle, kEveryDepthAndGeometry, DepthAndGeometryName);

class PeerPictureOracle : public ::testing::TestWithParam<DepthAndGeometry> {};

TEST_P(PeerPictureOracle, PicturesShowCellForCell) {
  SKIP_WITHOUT_PEER_TESTDATA();
  const auto [depth, geometry, kind] = GetParam();
  const auto pictures = PeerPictures();
  ASSERT_EQ(pictures.size(), 6U) << "peer pictures missing from " << OSTRIVANE_PEER_TESTDATA;
  ExpectEachScreenShown(depth, geometry, kind, pictures);
}

INSTANTIATE_TEST_SUITE_P(Renderer, PeerPictureOracle, kEveryDepthAndGeometry, DepthAndGeometryName);

// ---- the render step on two frames: the bytes, then the cells they show

struct Overlay {
  int row;
  int column;
  std::string text;
  std::uint8_t attribute;
};

struct FramePairCase {
  const char* name;
  std::vector<Overlay> last;  // over a blank screen in attribute 07h
  std::vector<Overlay> now;
  std::uint8_t nowBlank = 0x07;  // the attribute of now's blank screen
  int cursorRow;  // where the terminal's cursor stands before, and the frame's after
  int cursorColumn;
  int nowCursorRow;
  int nowCursorColumn;
  const char* terminalKind;  // a name of kTerminalKinds
  std::string expected;
};

void PrintTo(const FramePairCase& pair, std::ostream* out) { *out << pair.name; }

void Draw(ScreenUnderTest& s, std::uint8_t blank, const std::vector<Overlay>& overlays) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) s.PutCell(row, column, ' ', blank);
  }
  for (const Overlay& overlay : overlays) {
    for (std::size_t i = 0; i < overlay.text.size(); ++i) {
      s.PutCell(overlay.row, overlay.column + static_cast<int>(i), static_cast<std::uint8_t>(overlay.text[i]),
                overlay.attribute);
    }
  }
}

const TerminalKind& KindNamed(std::string_view name) {
  for (const TerminalKind& kind : kTerminalKinds) {
    if (kind.name == name) return kind;
  }
  throw std::logic_error("no terminal kind " + std::string(name));
}

const std::string kEightySpaces(80, ' ');

const FramePairCase kFramePairs[] = {
    {"BlanksAtTheRowEndAreOneEraseToTheLineEnd", {{3, 1, "Hello world", 0x07}}, {{3, 1, "Hello", 0x07}}, 0x07,
     3, 6, 3, 6, "EveryErase", "\x1b[K"},
    {"BlanksInTheRowsMiddleAreABlankAndARepeat", {{3, 1, std::string(20, 'A') + "Z", 0x07}},
     {{3, 1, "A", 0x07}, {3, 20, "AZ", 0x07}}, 0x07, 3, 2, 3, 20, "EveryErase", " \x1b[17b"},
    {"BlanksInTheRowsMiddleWithoutRepeatAreErasedAndSteppedOver", {{3, 1, std::string(20, 'A') + "Z", 0x07}},
     {{3, 1, "A", 0x07}, {3, 20, "AZ", 0x07}}, 0x07, 3, 2, 3, 20, "EraseCharactersNoRepeat", " \x1b[17X\x1b[17C"},
    {"ALongRunOfOneGlyphIsTheGlyphAndARepeat", {}, {{5, 1, std::string(40, '='), 0x07}}, 0x07, 5, 1, 5, 41,
     "EveryErase", "=\x1b[39b"},
    {"ALongRunWithoutRepeatIsWrittenOut", {}, {{5, 1, std::string(40, '='), 0x07}}, 0x07, 5, 1, 5, 41, "AnsiOnly",
     std::string(40, '=')},
    {"ANewBackgroundOnBlanksIsOneEraseWithBce", {}, {{10, 1, kEightySpaces, 0x17}}, 0x07, 10, 1, 10, 1,
     "EveryErase", "\x1b[48;5;19m\x1b[K"},
    {"ANewBackgroundOnBlanksIsWrittenWithoutBce", {}, {{10, 1, kEightySpaces, 0x17}}, 0x07, 10, 1, 10, 80, "NoBce",
     "\x1b[48;5;19m" + kEightySpaces},
    {"ACursorThatStaysAndNothingChangedSendNothing", {{3, 1, "Hello", 0x07}}, {{3, 1, "Hello", 0x07}}, 0x07, 3, 6,
     3, 6, "EveryErase", ""},
    {"AMoveToAnotherColumnOfTheRowIsHpa", {{3, 1, "Hello", 0x07}}, {{3, 1, "Hello", 0x07}}, 0x07, 3, 6, 3, 40,
     "EveryErase", "\x1b[40G"},
    {"TheScreensBlankTailIsOneEraseToTheScreenEnd",
     {{2, 1, "two", 0x07}, {9, 1, "nine", 0x07}, {25, 70, "twenty-five", 0x07}}, {}, 0x07, 2, 1, 2, 1, "EveryErase",
     "\x1b[J"},
    {"BlanksThatOnlyTakeANewForegroundSendNothing", {}, {{4, 1, kEightySpaces, 0x0A}}, 0x07, 4, 1, 4, 1,
     "EveryErase", ""},
    {"BlanksThatOnlyTakeANewForegroundSendNothingWithoutBce", {{25, 1, "end", 0x07}},
     {{3, 1, kEightySpaces, 0x0A}, {4, 1, kEightySpaces, 0x8C}, {25, 1, "end", 0x07}}, 0x0A, 4, 1, 4, 1, "NoBce", ""},
    {"BlanksOfOneBackgroundInManyForegroundsAreOneRunWithoutBce", {{25, 1, "end", 0x07}},
     {{3, 1, std::string(20, ' '), 0x17}, {3, 21, std::string(20, ' '), 0x1E}, {3, 41, std::string(20, ' '), 0x9A},
      {25, 1, "end", 0x07}},
     0x07, 3, 1, 3, 61, "NoBce", "\x1b[48;5;19m" + std::string(60, ' ')},
    {"AnEraseKeepsThePensForegroundWithBce", {{3, 1, "Hello world", 0x07}, {10, 1, "keep", 0x07}},
     {{3, 1, "Hi", 0x0A}, {10, 1, "keep", 0x07}}, 0x07, 3, 1, 3, 3, "EveryErase", "\x1b[38;5;83mHi\x1b[K"},
    {"ABlankAmidTextKeepsThePensForegroundWithoutBce", {{25, 1, "end", 0x07}},
     {{3, 1, "a", 0x0E}, {3, 2, " ", 0x07}, {3, 3, "b", 0x0E}, {25, 1, "end", 0x07}}, 0x07, 3, 1, 3, 4, "NoBce",
     "\x1b[38;5;227ma b"},
    {"TheScreensBlankTailWithoutBceInColourIsWrittenOut", {{25, 70, "twenty-five", 0x07}}, {}, 0x07, 25, 70, 25, 80,
     "NoBce", std::string(11, ' ')},
};

class FramePair : public ::testing::TestWithParam<FramePairCase> {};

TEST_P(FramePair, GivesTheBytesExpectedAndTheEmulatorThenShowsTheNewFrame) {
  const FramePairCase& pair = GetParam();
  const TerminalKind& kind = KindNamed(pair.terminalKind);
  const TerminalProfile profile{.colours = ColourDepth::Colours256, .drawing = kind.drawing};
  ScreenUnderTest last;
  Draw(last, 0x07, pair.last);
  ScreenUnderTest now;
  Draw(now, pair.nowBlank, pair.now);
  now.screen.MoveCursor(pair.nowCursorRow, pair.nowCursorColumn);

  // The terminal shows the last frame, the pen in 07h, the cursor where the case puts it.
  Emulator emulator(25, 80, ColourDepth::Colours256, kind.erasesInPenColour);
  TerminalState state = Render({}, last.screen.frame(), profile, {25, 80}).state;
  emulator.Feed(Render({}, last.screen.frame(), profile, {25, 80}).bytes);
  const std::string place = "\x1b[" + std::to_string(pair.cursorRow) + ";" + std::to_string(pair.cursorColumn) + "H";
  emulator.Feed(place + PenChange({}, 0x07, ColourDepth::Colours256));
  state.pen = {PenKind::Attribute, 0x07};
  state.cursorRow = pair.cursorRow;
  state.cursorColumn = pair.cursorColumn;

  const Rendered rendered = Render(state, now.screen.frame(), profile, {25, 80});
  EXPECT_EQ(rendered.bytes, pair.expected);
  emulator.Feed(rendered.bytes);
  EXPECT_TRUE(ShowsTheScreen(emulator, ColourDepth::Colours256, now.screen));
  EXPECT_EQ(Render(rendered.state, now.screen.frame(), profile, {25, 80}).bytes, "") << "a second step sends nothing";
}

INSTANTIATE_TEST_SUITE_P(Render, FramePair, ::testing::ValuesIn(kFramePairs),
                         [](const ::testing::TestParamInfo<FramePairCase>& info) { return std::string(info.param.name); });

// A full redraw: the shorter of one clear in the commonest blank and then
// the cells that are not that blank, and a clear in the terminal's own
// colours, the text, then one erase to the end in the text's pen (a blank
// shows its background alone).
struct FullRedrawCase {
  const char* name;
  int row;
  int column;
  std::string expected;
};

const FullRedrawCase kFullRedraws[] = {
    {"TextAtTheEndIsOneClearInTheCommonestBlankAndTheText", 25, 78,
     "\x1b[?25l\x1b[?7l\x1b[r\x1b[0;38;5;248;48;5;19m\x1b[H\x1b[2J\x1b[25;78H\x1b[38;5;227mHi"},
    {"TextAtTheStartIsTheTextAndOneEraseInItsPen", 1, 1,
     "\x1b[?25l\x1b[?7l\x1b[r\x1b[0m\x1b[H\x1b[2J\x1b[38;5;227;48;5;19mHi\x1b[J"},
};

void PrintTo(const FullRedrawCase& redraw, std::ostream* out) { *out << redraw.name; }

class FullRedraw : public ::testing::TestWithParam<FullRedrawCase> {};

TEST_P(FullRedraw, IsTheShortestClearAndTheEmulatorThenShowsTheFrame) {
  const FullRedrawCase& redraw = GetParam();
  ScreenUnderTest now;
  Draw(now, 0x17, {{redraw.row, redraw.column, "Hi", 0x1E}});
  now.screen.MoveCursor(redraw.row, redraw.column + 2);
  const TerminalProfile profile{.colours = ColourDepth::Colours256, .drawing = KindNamed("EveryErase").drawing};
  const Rendered rendered = Render({}, now.screen.frame(), profile, {25, 80});
  EXPECT_EQ(rendered.bytes, redraw.expected);
  Emulator emulator(25, 80, ColourDepth::Colours256);
  emulator.Feed(rendered.bytes);
  EXPECT_TRUE(ShowsTheScreen(emulator, ColourDepth::Colours256, now.screen));
}

INSTANTIATE_TEST_SUITE_P(Render, FullRedraw, ::testing::ValuesIn(kFullRedraws),
                         [](const ::testing::TestParamInfo<FullRedrawCase>& info) { return std::string(info.param.name); });

std::vector<OracleCase> AllCases() {
  std::vector<OracleCase> cases;
  for (const ColourDepth depth : {ColourDepth::TrueColour, ColourDepth::Colours256,
                                  ColourDepth::Colours16, ColourDepth::Colours8}) {
    for (const auto& geometry : kGeometries) {
      for (const auto& kind : kTerminalKinds) {
        for (const unsigned seed : {1U, 2U}) cases.push_back({depth, geometry, seed, kind});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Renderer, RenderOracle, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
}  // namespace ostrivane
