// The renderer's bytes, read the way a terminal reads them: control
// sequences apart from the text they position and colour.

#include "terminal/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "renderer_test_support.h"
#include "terminal/cp437.h"

namespace ostrivane {
namespace {

using testing::ScreenUnderTest;

// One piece of terminal output: a CSI sequence, a lone control byte, an ESC
// that starts no CSI, or a run of text.
struct Piece {
  // Text also takes in bytes from 0x80 up, so a multi-byte UTF-8 glyph stays whole inside its run.
  enum class Kind { Csi, Control, StrayEscape, Text };
  Kind kind;
  std::string bytes;
};

// Walks the output once and cuts it without dropping a byte: the pieces joined in order give the
// input back. TextOf and SgrSequences both filter this list.
std::vector<Piece> Split(std::string_view out) {
  std::vector<Piece> pieces;
  std::size_t at = 0;
  while (at < out.size()) {
    const auto byte = static_cast<std::uint8_t>(out[at]);
    if (byte == 0x1B) {
      // An ESC that ends the output gives a one-byte piece, because substr clamps. Only the byte
      // after the ESC goes with it, so ESC ] 1 2 becomes a stray "ESC ]" followed by text "12".
      // Tests of such sequences therefore search the raw output instead of the pieces.
      if (at + 1 >= out.size() || out[at + 1] != '[') {
        pieces.push_back({Piece::Kind::StrayEscape, std::string(out.substr(at, 2))});
        at += 2;
        continue;
      }
      // The scan starts past the '[' because '[' is 0x5B and would itself count as a final byte.
      std::size_t end = at + 2;
      // A CSI sequence ends at its first byte from 0x40 to 0x7E. In ESC [ 2 space q, the '2'
      // (0x32) and the space (0x20) are passed over and 'q' (0x71) ends it.
      while (end < out.size() && (static_cast<std::uint8_t>(out[end]) < 0x40 ||
                                  static_cast<std::uint8_t>(out[end]) > 0x7E)) {
        ++end;
      }
      // For a sequence cut off by the end of the output, substr clamps the length and the next
      // position lies past the end, which stops the outer loop.
      pieces.push_back({Piece::Kind::Csi, std::string(out.substr(at, end + 1 - at))});
      at = end + 1;
    } else if (byte < 0x20 || byte == 0x7F) {
      // Each control byte is a piece of its own, so a test can look it up by itself in a list of
      // permitted controls.
      pieces.push_back({Piece::Kind::Control, std::string(1, out[at])});
      ++at;
    } else {
      std::size_t end = at;
      // The casts matter where char is signed: 0x82 would compare as a negative number, below
      // 0x20, and end the run in the middle of a glyph.
      while (end < out.size() && static_cast<std::uint8_t>(out[end]) >= 0x20 &&
             static_cast<std::uint8_t>(out[end]) != 0x7F) {
        ++end;
      }
      pieces.push_back({Piece::Kind::Text, std::string(out.substr(at, end - at))});
      at = end;
    }
  }
  return pieces;
}

// Joins the text runs in the order they were sent and drops the moves between them, so the result
// shows what was drawn and in which order, but not where.
std::string TextOf(std::string_view out) {
  std::string text;
  for (const auto& piece : Split(out)) {
    if (piece.kind == Piece::Kind::Text) text += piece.bytes;
  }
  return text;
}

// Picks the CSI sequences that end in 'm', in drawing order and with duplicates kept. back() is
// valid because a Csi piece holds at least ESC and '['.
std::vector<std::string> SgrSequences(std::string_view out) {
  std::vector<std::string> sgr;
  for (const auto& piece : Split(out)) {
    if (piece.kind == Piece::Kind::Csi && piece.bytes.back() == 'm') sgr.push_back(piece.bytes);
  }
  return sgr;
}

// Builds the expected glyph from the conversion in cp437.h, so a test using it checks which glyphs
// are sent and in what order, not the conversion table itself.
std::string Utf8Of(std::uint8_t byte) {
  std::string out;
  AppendUtf8(out, Cp437ToUnicode(byte));
  return out;
}

// Splits a PC attribute byte into the two colour numbers: the low four bits are the foreground,
// the top bit adds 16 to it for blinking, and bits 4 to 6 are the background. 0x8A gives
// foreground 10 + 16 = 26 on background 0; 0x1E gives 14 on 1.
void FillScreen(ScreenUnderTest& s, std::uint8_t attribute) {
  const int foreground = (attribute & 0x0F) + ((attribute & 0x80) != 0 ? 16 : 0);
  s.screen.SetColours(foreground, (attribute >> 4) & 0x07);
  s.screen.ClearScreen();
}

// NoColour is left out because the loops over this list expect colour changes to produce SGR
// sequences; it has a test of its own further down.
constexpr ColourDepth kAllDepths[] = {ColourDepth::TrueColour, ColourDepth::Colours256,
                                      ColourDepth::Colours16, ColourDepth::Colours8};

class RendererTest : public ::testing::Test {
 protected:
  ScreenUnderTest s;
  // Refers into s, so s has to stay declared before it: members are initialised in declaration
  // order.
  TextScreen& screen = s.screen;
};

// The renderer starts out knowing nothing of the terminal, so the blanks are sent too, 25 rows of
// 80 cells, even though the clear has just been sent.
TEST_F(RendererTest, FirstRenderClearsTheTerminalAndDrawsEveryCell) {
  TerminalRenderer renderer({});
  const std::string out = renderer.Render(screen.frame());
  EXPECT_EQ(out.rfind("\x1b[?25l", 0), 0U) << "the cursor hides before anything is drawn";
  // Autowrap goes off so that a glyph written in column 80 does not carry the terminal's cursor to
  // the next row.
  EXPECT_NE(out.find("\x1b[?7l"), std::string::npos);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find("\x1b[0m"), std::string::npos);
  EXPECT_EQ(TextOf(out), std::string(2000, ' '));
}

// The first Render in each half only brings the renderer up to date; the second compares with what
// was sent. The second half repeats this with a visible cursor, whose shape and visibility must
// not be sent again either.
TEST_F(RendererTest, UnchangedScreenGivesNothing) {
  TerminalRenderer renderer({});
  screen.MoveCursor(7, 12);
  s.writer.WriteText("Hello");
  renderer.Render(screen.frame());
  EXPECT_EQ(renderer.Render(screen.frame()), "");
  screen.ShowCursor(CursorShape::Underline);
  renderer.Render(screen.frame());
  EXPECT_EQ(renderer.Render(screen.frame()), "");
}

// The comparison is by cell content: clearing to the same attribute rewrites the whole screen, yet
// leaves nothing to send.
TEST_F(RendererTest, SameCellsWrittenAgainGiveNothing) {
  TerminalRenderer renderer({});
  FillScreen(s, 0x1E);
  renderer.Render(screen.frame());
  FillScreen(s, 0x1E);
  EXPECT_EQ(renderer.Render(screen.frame()), "");
}

struct ChangedGlyph {
  int row;
  int column;
  std::uint8_t attribute;
};

// One changed cell anywhere costs a move there, perhaps one colour change,
// the glyph and a move back to the cursor; nothing else is redrawn.
TEST_F(RendererTest, OneChangedGlyphCostsAtMost32Bytes) {
  // The cells include two corners of the screen, and the last two cases also need a new foreground
  // or background.
  const ChangedGlyph cases[] = {{1, 1, 0x07},   {12, 40, 0x07}, {25, 80, 0x07},
                                {24, 79, 0x07}, {12, 40, 0x0F}, {3, 70, 0x17}};
  for (const ColourDepth depth : kAllDepths) {
    for (const auto& change : cases) {
      ScreenUnderTest fresh;
      // The cursor is parked away from the changed cells, so both the move to the cell and the
      // move back are paid for.
      fresh.screen.MoveCursor(20, 5);
      TerminalRenderer renderer({.colours = depth});
      renderer.Render(fresh.screen.frame());
      fresh.PutCell(change.row, change.column, 0x82, change.attribute);
      const std::string out = renderer.Render(fresh.screen.frame());
      SCOPED_TRACE(::testing::Message() << "depth " << static_cast<int>(depth) << " cell ("
                                        << change.row << ", " << change.column << ")");
      const auto sgr = SgrSequences(out);
      // The pen already stands at 0x07 after the first render, so such a cell needs no SGR; 0x0F
      // and 0x17 need exactly one.
      ASSERT_EQ(sgr.size(), change.attribute == 0x07 ? 0U : 1U);
      // A colour change adds its one SGR; 24-bit colours can make that long.
      const std::size_t colourBytes = sgr.empty() ? 0 : sgr.front().size();
      EXPECT_LE(out.size() - colourBytes, 32U) << out;
      if (depth != ColourDepth::TrueColour) {
        EXPECT_LE(out.size(), 32U) << out;
      }
      EXPECT_EQ(TextOf(out), "é");
    }
  }
}

// Printing a glyph moves the terminal's cursor one column on, which is just where the program's
// cursor now stands, so no move is needed. This also holds while the cursor is hidden, so its
// position has to be kept right then too.
TEST_F(RendererTest, TypingAtTheCursorWritesOnlyTheGlyph) {
  for (const bool cursorShown : {true, false}) {
    ScreenUnderTest fresh;
    TerminalRenderer renderer({});
    fresh.screen.MoveCursor(5, 10);
    fresh.writer.WriteText("Name: ");
    if (cursorShown) fresh.screen.ShowCursor(CursorShape::Underline);
    renderer.Render(fresh.screen.frame());
    fresh.writer.WriteText("a");
    EXPECT_EQ(renderer.Render(fresh.screen.frame()), "a") << "cursor shown: " << cursorShown;
    fresh.writer.WriteText("\x82");
    EXPECT_EQ(renderer.Render(fresh.screen.frame()), "é") << "cursor shown: " << cursorShown;
  }
}

// Columns 2 and 4 change and the 'c' between them does not. Sending 'c' again costs one byte,
// while even the shortest CSI move, ESC [ C, costs three.
TEST_F(RendererTest, NearbyChangesOnARowRewriteTheGapInsteadOfMoving) {
  TerminalRenderer renderer({});
  screen.MoveCursor(4, 1);
  s.writer.WriteText("abcdefgh");
  renderer.Render(screen.frame());
  s.PutCell(4, 2, 'B', 0x07);
  s.PutCell(4, 4, 'D', 0x07);
  const std::string out = renderer.Render(screen.frame());
  // From the cursor at column 9 a carriage return and "a" are the shortest way to column 2.
  EXPECT_EQ(TextOf(out), "aBcD") << out;
}

// At most one colour change per run of cells that share an attribute, in
// drawing order, and one at least where the background changes (a blank
// shows only its background, so blanks may keep the pen's foreground).
void ExpectOneColourChangePerRun(TextScreen& screen, const std::vector<std::uint8_t>& picture) {
  // The picture must hold 2000 pairs of character and attribute, 4000 bytes, because the loop
  // below reads it by index.
  testing::LoadPicture(screen, picture);
  std::size_t runs = 0;
  std::size_t backgroundRuns = 0;
  for (std::size_t cell = 0; cell < 2000; ++cell) {
    const std::uint8_t attribute = picture[cell * 2 + 1];
    // picture[cell * 2 - 1] is the attribute of the cell before. Cell 0 is tested first, so the
    // index never drops below zero. Runs carry on across the ends of rows, as the pen does.
    if (cell == 0 || attribute != picture[cell * 2 - 1]) ++runs;
    // The mask 0x70 keeps the background bits alone, so a change of foreground or blink starts no
    // new background run.
    if (cell == 0 || (attribute & 0x70) != (picture[cell * 2 - 1] & 0x70)) ++backgroundRuns;
  }
  // Requires at least five runs, since a picture of a single colour would meet the bounds below
  // without showing anything.
  ASSERT_GT(runs, 4U);
  for (const ColourDepth depth : kAllDepths) {
    TerminalRenderer renderer({.colours = depth});
    const auto sgr = SgrSequences(renderer.Render(screen.frame()));
    ASSERT_FALSE(sgr.empty());
    EXPECT_EQ(sgr.front(), "\x1b[0m") << "the clear resets the pen first";
    // One is taken off for the reset that comes with the clear and belongs to no run.
    EXPECT_LE(sgr.size() - 1, runs) << "depth " << static_cast<int>(depth);
    if (depth != ColourDepth::NoColour) {
      EXPECT_GE(sgr.size() - 1, backgroundRuns) << "depth " << static_cast<int>(depth);
    }
  }
}

// On a real picture with four attributes.
TEST_F(RendererTest, ColourChangesOnlyWhereTheAttributeChanges) {
  SKIP_WITHOUT_PEER_TESTDATA();
  const auto picture = testing::PeerPicture("pos_departments.bsv", 7);
  ASSERT_TRUE(picture) << "peer picture missing from " << OSTRIVANE_PEER_TESTDATA;
  ExpectOneColourChangePerRun(screen, *picture);
}

// On the program's own pictures.
TEST_F(RendererTest, ColourChangesOnlyWhereTheAttributeChangesOnTheProgramsPictures) {
  const auto pictures = testing::OwnPictures();
  // An assertion on the count is needed because the loop below would pass without checking
  // anything if no picture were found.
  ASSERT_EQ(pictures.size(), 2U) << "the program's pictures are missing from " << OSTRIVANE_PICTURE_DIR;
  for (const auto& picture : pictures) {
    // The trace label is chosen by position, so it is right only while OwnPictures returns these
    // two pictures in this order.
    SCOPED_TRACE(&picture == &pictures.front() ? "introjvq" : "page2");
    ExpectOneColourChangePerRun(screen, picture);
  }
}

struct PenChange {
  ColourDepth depth;
  std::uint8_t from;
  std::uint8_t to;
  std::string sgr;
};

// The colour numbers of each depth, and the shorter of "change what
// differs" and "reset, then set everything".
TEST_F(RendererTest, ColourChangesUseEachDepthsCodes) {
  // PC attributes and SGR number red and blue the other way round: attribute 1 is blue, SGR 34,
  // and 4 is red, SGR 31. With eight colours, brightness is sent as bold, so 0x07 to 0x0F is just
  // "1". The reset wins when shorter: for 0x8A to 0x1E, "0;93;44" has seven characters against
  // eight for "25;93;44".
  const PenChange cases[] = {
      {ColourDepth::TrueColour, 0x07, 0x06, "\x1b[38;2;170;85;0m"},
      {ColourDepth::TrueColour, 0x07, 0x4F, "\x1b[38;2;255;255;255;48;2;170;0;0m"},
      {ColourDepth::TrueColour, 0x07, 0x87, "\x1b[5m"},
      {ColourDepth::Colours256, 0x07, 0x01, "\x1b[38;5;19m"},
      {ColourDepth::Colours256, 0x07, 0x08, "\x1b[38;5;240m"},
      {ColourDepth::Colours256, 0x07, 0x0E, "\x1b[38;5;227m"},
      {ColourDepth::Colours256, 0x07, 0x06, "\x1b[38;5;130m"},
      {ColourDepth::Colours256, 0x07, 0x7F, "\x1b[38;5;231;48;5;248m"},
      {ColourDepth::Colours256, 0x0F, 0x70, "\x1b[38;5;16;48;5;248m"},
      {ColourDepth::Colours16, 0x07, 0x01, "\x1b[34m"},
      {ColourDepth::Colours16, 0x07, 0x03, "\x1b[36m"},
      {ColourDepth::Colours16, 0x07, 0x04, "\x1b[31m"},
      {ColourDepth::Colours16, 0x07, 0x06, "\x1b[33m"},
      {ColourDepth::Colours16, 0x07, 0x0C, "\x1b[91m"},
      {ColourDepth::Colours16, 0x07, 0x09, "\x1b[94m"},
      {ColourDepth::Colours16, 0x07, 0x67, "\x1b[43m"},
      {ColourDepth::Colours16, 0x8A, 0x8B, "\x1b[96m"},
      {ColourDepth::Colours16, 0x8A, 0x1E, "\x1b[0;93;44m"},
      {ColourDepth::Colours16, 0x87, 0x07, "\x1b[25m"},
      {ColourDepth::Colours8, 0x07, 0x0C, "\x1b[31;1m"},
      {ColourDepth::Colours8, 0x07, 0x0F, "\x1b[1m"},
      {ColourDepth::Colours8, 0x07, 0x8F, "\x1b[5;1m"},
      {ColourDepth::Colours8, 0x0F, 0x07, "\x1b[22;37m"},
      {ColourDepth::Colours8, 0x8E, 0x86, "\x1b[22;33m"},
      {ColourDepth::Colours8, 0x09, 0x0C, "\x1b[31m"},
      {ColourDepth::Colours8, 0x8F, 0x01, "\x1b[0;34;40m"},
  };
  for (const auto& change : cases) {
    ScreenUnderTest fresh;
    // Filling the whole screen with one attribute leaves the pen there after the first render, so
    // the next SGR is exactly the step from one attribute to the other.
    FillScreen(fresh, change.from);
    TerminalRenderer renderer({.colours = change.depth});
    renderer.Render(fresh.screen.frame());
    // The glyph must not be a blank: a blank shows only its background, so a change of foreground
    // alone might not be sent.
    fresh.PutCell(1, 1, 'x', change.to);
    const auto sgr = SgrSequences(renderer.Render(fresh.screen.frame()));
    SCOPED_TRACE(::testing::Message() << "depth " << static_cast<int>(change.depth) << " from "
                                      << std::hex << int{change.from} << " to " << int{change.to});
    ASSERT_EQ(sgr.size(), 1U);
    EXPECT_EQ(sgr.front(), change.sgr);
  }
}

struct ShapeCase {
  CursorShape shape;
  std::string_view sequence;
};

// The shapes as a terminal's facts give them: the terminal's own shape back
// for the terminal's default.
TerminalProfile WithRestore(std::string restore) {
  TerminalProfile options;
  options.cursorShapes.restore = std::move(restore);
  return options;
}

// A new renderer is made for each shape because it remembers the last shape sent. Showing sends
// the shape before making the cursor visible, hiding leaves the shape alone, and showing again
// therefore needs only the visibility.
TEST_F(RendererTest, CursorShowsInItsShapeAndHidesAgain) {
  const ShapeCase cases[] = {{CursorShape::Underline, "\x1b[4 q"},
                             {CursorShape::HalfBlock, "\x1b[2 q"},
                             {CursorShape::TerminalDefault, "\x1b[1 q"}};
  for (const auto& [shape, sequence] : cases) {
    ScreenUnderTest fresh;
    // This restore sequence differs from those of the other two shapes, so the TerminalDefault
    // case can pass only if the profile's own sequence is used.
    TerminalRenderer renderer(WithRestore("\x1b[1 q"));
    renderer.Render(fresh.screen.frame());
    fresh.screen.ShowCursor(shape);
    EXPECT_EQ(renderer.Render(fresh.screen.frame()), std::string(sequence) + "\x1b[?25h");
    fresh.screen.HideCursor();
    EXPECT_EQ(renderer.Render(fresh.screen.frame()), "\x1b[?25l");
    fresh.screen.ShowCursor(shape);
    EXPECT_EQ(renderer.Render(fresh.screen.frame()), "\x1b[?25h") << "the shape is still set";
  }
}

// The cursor is visible before and after, so its visibility must not be sent again along with the
// new shape.
TEST_F(RendererTest, SwitchingShapesWhileShownSendsOnlyTheShape) {
  TerminalRenderer renderer({});
  screen.ShowCursor(CursorShape::Underline);
  renderer.Render(screen.frame());
  screen.ShowCursor(CursorShape::HalfBlock);
  EXPECT_EQ(renderer.Render(screen.frame()), "\x1b[2 q");
}

// The PC's cursor takes its cell's foreground: set where it changes, left
// alone where it does not, given back at the end and by the rescue.
TEST(CursorColour, FollowsTheForegroundOfTheCellUnderTheCursor) {
  ScreenUnderTest s;
  s.PutCell(2, 1, 'a', 0x1B);  // light cyan on blue
  s.PutCell(2, 2, 'b', 0x1B);
  s.PutCell(3, 1, 'c', 0x4E);  // yellow on red
  TerminalProfile profile;
  profile.cursorColour = true;
  TerminalRenderer renderer(profile);
  s.screen.ShowCursor(CursorShape::Underline);
  s.screen.MoveCursor(2, 1);
  // OSC 12 sets the cursor colour and OSC 112 gives it back. The colour comes from the low four
  // bits of the cell's attribute: 0x1B gives 11, #55ffff, and 0x4E gives 14, #ffff55.
  EXPECT_NE(renderer.Render(s.screen.frame()).find("\x1b]12;#55ffff\x1b\\"), std::string::npos);
  s.screen.MoveCursor(2, 2);
  EXPECT_EQ(renderer.Render(s.screen.frame()).find("\x1b]12;"), std::string::npos) << "the same colour";
  s.screen.MoveCursor(3, 1);
  EXPECT_NE(renderer.Render(s.screen.frame()).find("\x1b]12;#ffff55\x1b\\"), std::string::npos);
  s.screen.HideCursor();
  // The last colour sent was yellow and this cell is light cyan, so the silence checked next comes
  // from the cursor being hidden and not from an unchanged colour.
  s.screen.MoveCursor(2, 1);
  EXPECT_EQ(renderer.Render(s.screen.frame()).find("\x1b]12;"), std::string::npos) << "not while hidden";
  EXPECT_NE(renderer.RescueBytes().find("\x1b]112\x1b\\"), std::string::npos);
  const std::string ending = renderer.LastFrame(s.screen.frame());
  EXPECT_NE(ending.find("\x1b]112\x1b\\"), std::string::npos);

  // Without cursorColour in the profile no OSC sequence may appear in a frame, in the ending or in
  // the rescue.
  TerminalRenderer without({});
  s.screen.ShowCursor(CursorShape::Underline);
  EXPECT_EQ(without.Render(s.screen.frame()).find("\x1b]"), std::string::npos);
  EXPECT_EQ(without.LastFrame(s.screen.frame()).find("\x1b]"), std::string::npos);
  EXPECT_EQ(without.RescueBytes().find("\x1b]"), std::string::npos);
}

// After 80 characters the screen's cursor is at column 81, waiting to wrap. The terminal has no
// such column, so the last thing sent must put the cursor at column 80.
TEST_F(RendererTest, PendingWrapShowsTheCursorOnTheLastColumn) {
  TerminalRenderer renderer({});
  screen.MoveCursor(3, 1);
  s.writer.WriteText(std::string(80, 'x'));
  ASSERT_EQ(screen.cursorColumn(), 81);
  const std::string out = renderer.Render(screen.frame());
  const std::string place = "\x1b[3;80H";
  // Checked first because the sizes are unsigned: the subtraction below would wrap round for a
  // shorter output.
  ASSERT_GE(out.size(), place.size());
  EXPECT_EQ(out.substr(out.size() - place.size()), place);
}

// Every byte value in the cells, in both kinds of output: what reaches the
// terminal outside the renderer's own sequences is glyphs only.
TEST_F(RendererTest, NoCellByteReachesTheTerminalAsAControl) {
  // Writes straight into the screen's memory, so that values a writer might act on, such as 0x0D,
  // land in cells as they are.
  const auto memory = screen.textMemory();
  for (std::size_t cell = 0; cell < 2000; ++cell) {
    memory[cell * 2] = static_cast<std::uint8_t>(cell % 256);
    // Each block of 256 cells holds all byte values under one attribute. 1999 / 256 is 7, so the
    // attributes run from 0x00 to 0x77 and the blink bit is never set.
    memory[cell * 2 + 1] = static_cast<std::uint8_t>((cell / 256) * 0x11);
  }
  for (const bool cp437Output : {false, true}) {
    TerminalRenderer renderer({ColourDepth::Colours16, cp437Output ? GlyphEncoding::Cp437() : GlyphEncoding::Utf8()});
    const std::string out = renderer.Render(screen.frame());
    std::string expected;
    for (std::size_t cell = 0; cell < 2000; ++cell) expected += Utf8Of(memory[cell * 2]);
    for (const auto& piece : Split(out)) {
      EXPECT_NE(piece.kind, Piece::Kind::StrayEscape) << piece.bytes;
      if (piece.kind == Piece::Kind::Control) {
        EXPECT_NE(std::string_view("\r\n\b").find(piece.bytes), std::string_view::npos)
            << "control byte " << int{static_cast<std::uint8_t>(piece.bytes[0])};
      }
    }
    const std::string text = TextOf(out);
    if (!cp437Output) {
      EXPECT_EQ(text, expected);
      continue;
    }
    // The loop below indexes the text by cell, which is valid only if each of the 2000 cells gave
    // one byte.
    ASSERT_EQ(text.size(), 2000U) << "one byte a cell";
    for (std::size_t cell = 0; cell < 2000; ++cell) {
      const auto byte = memory[cell * 2];
      // Bytes below 0x20 and 0x7F would act as controls, so another byte has to stand in for them;
      // which one is not checked here.
      if (byte >= 0x20 && byte != 0x7F) {
        EXPECT_EQ(static_cast<std::uint8_t>(text[cell]), byte) << "cell " << cell;
      } else {
        EXPECT_NE(static_cast<std::uint8_t>(text[cell]), byte) << "cell " << cell;
      }
    }
  }
}

TEST_F(RendererTest, EscapeInACellShowsAsItsArrow) {
  screen.MoveCursor(2, 1);
  s.writer.WriteText("\x1b]0;owned\x1b\\");  // ESC is a glyph byte on the PC
  for (const bool cp437Output : {false, true}) {
    TerminalRenderer renderer({ColourDepth::TrueColour, cp437Output ? GlyphEncoding::Cp437() : GlyphEncoding::Utf8()});
    const std::string out = renderer.Render(screen.frame());
    for (const auto& piece : Split(out)) EXPECT_NE(piece.kind, Piece::Kind::StrayEscape);
    // Row 1 is 80 blanks, so row 2 starts at offset 80. The text fills 11 cells, two of them
    // arrows. An arrow takes three bytes in UTF-8, which makes 9 + 2 * 3 = 15 bytes, or 11 in
    // CP437.
    const std::string row = TextOf(out).substr(80, cp437Output ? 11 : 15);
    EXPECT_EQ(row, cp437Output ? "<]0;owned<\\" : "←]0;owned←\\");
  }
}

TEST_F(RendererTest, Cp437OutputSendsCellBytesAsTheyAre) {
  screen.MoveCursor(1, 1);
  s.writer.WriteText("A\x82\xE0\xB0\xFF");
  // The zero byte is written on its own because a string literal passed as a C string would end at
  // it. It is expected to come out as a space.
  s.writer.WriteText(std::string(1, '\0'));
  TerminalRenderer renderer({ColourDepth::Colours16, GlyphEncoding::Cp437()});
  const std::string text = TextOf(renderer.Render(screen.frame()));
  EXPECT_EQ(text.substr(0, 6), std::string("A\x82\xE0\xB0\xFF ", 6));
}

// LastFrame first draws what is still pending, then turns autowrap on, resets the pen, restores
// the cursor's shape and shows the cursor, in that order.
TEST_F(RendererTest, EndingRestoresTheTerminalAfterTheLastFrame) {
  TerminalRenderer renderer(WithRestore("\x1b[2 q"));
  renderer.Render(screen.frame());
  screen.MoveCursor(5, 7);
  s.writer.WriteText("Z");
  const std::string out = renderer.LastFrame(screen.frame());
  EXPECT_EQ(TextOf(out), "Z");
  const std::string tail = "\x1b[?7h\x1b[0m\x1b[2 q\x1b[?25h";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_EQ(out.substr(0, out.size() - tail.size()), "\x1b[5;7HZ") << "the cursor stands after Z";
}

// The ending turned autowrap back on, so a later frame must switch it off before drawing. What the
// terminal shows is still known, so only the new glyph follows, without a clear.
TEST_F(RendererTest, RenderAfterTheEndingTurnsAutowrapOffWithoutClearing) {
  TerminalRenderer renderer({});
  renderer.Render(screen.frame());
  renderer.LastFrame(screen.frame());
  s.writer.WriteText("q");
  const std::string out = renderer.Render(screen.frame());
  EXPECT_EQ(out.rfind("\x1b[?7l", 0), 0U) << out;
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(TextOf(out), "q");
}

// The rescue bytes are complete even for a renderer that has drawn nothing, so they do not depend
// on a frame having been sent.
TEST(RendererRescue, RescueBytesUndoWhatTheRendererSet) {
  EXPECT_EQ(TerminalRenderer(WithRestore("\x1b[?0c")).RescueBytes(), "\x1b[?7h\x1b[0m\x1b[?0c\x1b[?25h");
}

// With no restore sequence in the profile, the ending and the rescue leave the shape out
// altogether, even after an underline was set. Searching for " q" catches a DECSCUSR with any
// number.
TEST(RendererRescue, WithoutAKnownShapeBeforeTheCursorIsLeftAlone) {
  TerminalRenderer renderer({});
  EXPECT_EQ(renderer.RescueBytes(), "\x1b[?7h\x1b[0m\x1b[?25h");
  ScreenUnderTest s;
  s.screen.ShowCursor(CursorShape::Underline);
  renderer.Render(s.screen.frame());
  EXPECT_EQ(renderer.LastFrame(s.screen.frame()).find(" q"), std::string::npos) << "no DECSCUSR 0 on its own";
}

TEST(RendererRescue, TheTerminalsReportedStyleComesBackAtTheEnd) {
  TerminalRenderer renderer(WithRestore("\x1b[2 q"));
  ScreenUnderTest s;
  s.screen.ShowCursor(CursorShape::Underline);
  renderer.Render(s.screen.frame());
  // Shapes reported after drawing has begun replace those given at construction, so both the
  // ending and the rescue must use the new one and the old one must not appear.
  renderer.SetCursorShapes(ReportedCursorShapes("\x1b[5 q"));
  const std::string out = renderer.LastFrame(s.screen.frame());
  EXPECT_NE(out.find("\x1b[5 q"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[2 q"), std::string::npos);
  EXPECT_NE(renderer.RescueBytes().find("\x1b[5 q"), std::string::npos);
}

// Invalidate makes the renderer forget what the terminal shows, so the unchanged screen is cleared
// and drawn whole, and the cursor's shape and visibility are sent again after it.
TEST_F(RendererTest, InvalidateRedrawsEverythingAndSetsTheCursorAgain) {
  TerminalRenderer renderer({});
  screen.ShowCursor(CursorShape::Underline);
  renderer.Render(screen.frame());
  renderer.Invalidate();
  const std::string out = renderer.Render(screen.frame());
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(TextOf(out).size(), 2000U);
  const std::string tail = "\x1b[4 q\x1b[?25h";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << "shape and visibility are unknown";
}

TEST_F(RendererTest, SmallerTerminalShowsWhatFits) {
  TerminalRenderer renderer({});
  renderer.SetTerminalSize(10, 30);
  // The program's cursor is outside the 10 by 30 terminal, so placing it at the end has to stay
  // within the limits as well.
  screen.MoveCursor(20, 60);
  const std::string out = renderer.Render(screen.frame());
  EXPECT_EQ(TextOf(out).size(), 300U);
  for (const auto& piece : Split(out)) {
    if (piece.kind != Piece::Kind::Csi || piece.bytes.back() != 'H') continue;
    // Drops ESC, '[' and the final 'H': the seven bytes of ESC [ 3;80H leave four, "3;80".
    const std::string parameters = piece.bytes.substr(2, piece.bytes.size() - 3);
    const std::size_t separator = parameters.find(';');
    // A parameter left out means 1 in a cursor position. stoi stops at the ';', so it reads the
    // row from the whole string.
    const int row = parameters.empty() || separator == 0 ? 1 : std::stoi(parameters);
    const int column = separator == std::string::npos ? 1 : std::stoi(parameters.substr(separator + 1));
    // The message leaves out the ESC, so that printing it does not move the cursor of the terminal
    // running the tests.
    EXPECT_LE(row, 10) << piece.bytes.substr(1);
    EXPECT_LE(column, 30) << piece.bytes.substr(1);
  }
}

// A VT100's line drawing: G1 made the set first, then shift out and in.
GlyphEncoding Vt100Ascii() {
  // Entries outside 0x20 to 0x7E stay empty, which marks the bytes this encoding has no ASCII for.
  std::array<std::string, 256> ascii;
  for (int byte = 0x20; byte < 0x7F; ++byte) ascii[byte] = std::string(1, static_cast<char>(byte));
  // The pairs name a line piece and then the byte that draws it, here the same letter. Shift out
  // and shift in follow, then the sequence that puts ASCII in G0 and line drawing in G1.
  return GlyphEncoding::Narrow(ascii, {"jjkkllmmnnqqttuuvvwwxx", "\x0e", "\x0f", "\x1b(B\x1b)0"});
}

TEST_F(RendererTest, LineDrawingIsEnabledOnceAndShiftedInAndOutAroundTheFrames) {
  screen.MoveCursor(1, 1);
  // The double-line pieces become l, q and k, then m after "ok". That makes two runs of lines,
  // each with its own shift out and shift in.
  s.writer.WriteText("\xC9\xCD\xBBok\xC8");
  TerminalRenderer renderer({ColourDepth::Colours8, Vt100Ascii()});
  const std::string out = renderer.Render(screen.frame());
  const std::size_t enable = out.find("\x1b(B\x1b)0");
  ASSERT_NE(enable, std::string::npos);
  EXPECT_LT(enable, out.find('\x0e')) << "the set made reachable before the first shift out";
  EXPECT_NE(out.find("\x0elqk\x0fok\x0em\x0f"), std::string::npos) << "one shift for each run of lines";
  for (const auto& piece : Split(out)) {
    if (piece.kind == Piece::Kind::Control) {
      EXPECT_NE(std::string_view("\r\n\b\x0e\x0f").find(piece.bytes), std::string_view::npos)
          << int{static_cast<std::uint8_t>(piece.bytes[0])};
    }
  }
  // No CP437 byte may get through raw; 0x9B would even be read as a CSI by terminals that accept
  // 8-bit controls.
  EXPECT_EQ(out.find_first_of("\x80\x9B\xC9"), std::string::npos);
}

TEST_F(RendererTest, LineDrawingIsOffAfterTheEndingAndInTheRescue) {
  TerminalRenderer renderer({ColourDepth::Colours8, Vt100Ascii()});
  renderer.Render(screen.frame());
  // The bottom right cell is the last in drawing order, so nothing drawn after it could bring
  // about the shift in by chance.
  screen.MoveCursor(25, 80);
  s.writer.WriteText("\xC4");  // the last change draws a line
  const std::string out = renderer.LastFrame(screen.frame());
  const std::size_t line = out.rfind("\x0eq");
  ASSERT_NE(line, std::string::npos) << out;
  EXPECT_NE(out.find('\x0f', line), std::string::npos) << "shifted in after the last line";
  // The shift in comes first in the rescue, since the program may stop in the middle of a run of
  // lines.
  EXPECT_EQ(renderer.RescueBytes().substr(0, 1), "\x0f");
  EXPECT_EQ(TerminalRenderer({}).RescueBytes().find('\x0f'), std::string::npos);
}

TEST_F(RendererTest, RewritingAGapNeverCrossesALineDrawingShift) {
  screen.MoveCursor(1, 1);
  // The literal is split because "\xC4bcd" would be read as one long hex escape. The line piece
  // lands in column 2, between the changes in columns 1 and 4.
  s.writer.WriteText("a\xC4" "bcd");
  TerminalRenderer renderer({ColourDepth::Colours8, Vt100Ascii()});
  renderer.Render(screen.frame());
  screen.MoveCursor(1, 1);
  s.writer.WriteText("A");
  screen.MoveCursor(1, 4);
  s.writer.WriteText("C");
  const std::string out = renderer.Render(screen.frame());
  // Whatever way the cursor gets from A to C, the q between them is never
  // written as plain text.
  EXPECT_EQ(TextOf(out).find('q'), std::string::npos) << out;
}

TEST_F(RendererTest, WithoutColoursOnlyBlinkReachesTheSgr) {
  const auto memory = screen.textMemory();
  for (std::size_t cell = 0; cell < 2000; ++cell) {
    memory[cell * 2] = 'x';
    // The attributes repeat every 256 cells, so all colour pairs occur, and blink switches on and
    // off every 128 cells.
    memory[cell * 2 + 1] = static_cast<std::uint8_t>(cell % 256);
  }
  TerminalRenderer renderer({ColourDepth::NoColour, GlyphEncoding::Utf8()});
  const std::string out = renderer.Render(screen.frame());
  const std::vector<std::string> sequences = SgrSequences(out);
  const std::set<std::string> sgr(sequences.begin(), sequences.end());
  const std::set<std::string> allowed = {"\x1b[0m", "\x1b[5m", "\x1b[25m", "\x1b[0;5m"};
  for (const std::string& sequence : sgr) EXPECT_TRUE(allowed.contains(sequence)) << sequence.substr(1);
  EXPECT_TRUE(sgr.contains("\x1b[5m"));
  EXPECT_EQ(TextOf(out), std::string(2000, 'x'));
  // A change between attributes that look the same sends no SGR at all, and
  // never an empty one that would reset the pen.
  for (std::size_t cell = 0; cell < 2000; ++cell) memory[cell * 2 + 1] = 0x07;
  // Brings the renderer's record to 0x07 throughout, so that the next frame differs in one cell
  // only.
  renderer.Render(screen.frame());
  // Cell 100 is row 2, column 21. Its attribute counts as a change and the glyph is sent again,
  // but without colours 0x1E looks like 0x07, so no SGR goes with it.
  memory[2 * 100 + 1] = 0x1E;
  const std::string change = renderer.Render(screen.frame());
  EXPECT_TRUE(SgrSequences(change).empty()) << change;
  EXPECT_EQ(TextOf(change), "x");
  EXPECT_EQ(out.find("\x1b[m"), std::string::npos);
}

// ---- whether a step changed one run of one row

struct CellChange {
  int row;
  int column;
  std::uint8_t glyph;
  std::uint8_t attribute;
};

// The base text fills columns 1 to 12 of row 5, with 'a' in column 7 and 'f' in column 12; column
// 13 is the first free cell.
struct OneRunCase {
  const char* name;
  std::vector<CellChange> changes;  // over "Name: abcdef" on row 5 in 07h
  bool invalidated;                 // the terminal is drawn whole again
  bool oneRun;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OneRunCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const OneRunCase& step, std::ostream* out) { *out << step.name; }

// No changed cell at all still counts as one run, and so does a blank whose foreground alone
// differs. Cells that follow each other in memory across a row end do not, because they lie on two
// rows. A frame drawn whole never counts, however small the change.
const OneRunCase kOneRunCases[] = {
    {"ATypedCharacter", {{5, 13, 'g', 0x07}}, false, true},
    {"ABackspace", {{5, 12, ' ', 0x07}}, false, true},
    {"AnInsertThatShiftsTheRest", {{5, 8, 'X', 0x07}, {5, 9, 'b', 0x07}, {5, 10, 'c', 0x07}, {5, 11, 'd', 0x07},
                                   {5, 12, 'e', 0x07}, {5, 13, 'f', 0x07}}, false, true},
    {"OnlyTheCursorMoves", {}, false, true},
    {"ABlanksForegroundAlone", {{5, 20, ' ', 0x0A}}, false, true},
    {"TwoRunsOnOneRow", {{5, 7, 'A', 0x07}, {5, 12, 'F', 0x07}}, false, false},
    {"TheLastCellOfARowAndTheFirstOfTheNext", {{5, 80, 'x', 0x07}, {6, 1, 'y', 0x07}}, false, false},
    {"TwoRows", {{5, 7, 'A', 0x07}, {6, 7, 'A', 0x07}}, false, false},
    {"AWholeDraw", {{5, 13, 'g', 0x07}}, true, false},
};

class OneRun : public ::testing::TestWithParam<OneRunCase> {};

TEST_P(OneRun, IsToldOnlyForAStepThatChangesOneRunOfOneRow) {
  const OneRunCase& step = GetParam();
  ScreenUnderTest s;
  TerminalRenderer renderer({});
  s.screen.MoveCursor(5, 1);
  s.writer.WriteText("Name: abcdef");
  renderer.Render(s.screen.frame());
  for (const CellChange& change : step.changes) s.PutCell(change.row, change.column, change.glyph, change.attribute);
  // The cursor moves in each case, so the answer must depend on the cells alone.
  s.screen.MoveCursor(5, 14);
  // Must come between the two renders: it makes the second one a whole draw, and lastChangedOneRun
  // speaks of the latest render.
  if (step.invalidated) renderer.Invalidate();
  renderer.Render(s.screen.frame());
  EXPECT_EQ(renderer.lastChangedOneRun(), step.oneRun);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Renderer, OneRun, ::testing::ValuesIn(kOneRunCases),
                         [](const ::testing::TestParamInfo<OneRunCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrivane
