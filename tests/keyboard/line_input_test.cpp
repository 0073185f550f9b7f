#include "keyboard/line_input.h"

#include <gtest/gtest.h>

#include <span>

#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/run_ending.h"
#include "keyboard/edit_line.h"
#include "recording_console.h"
#include "run_ending_of.h"
#include "scripted_input.h"
#include "scripted_keys.h"

namespace ostrivane {
namespace {

using testing::EndingOf;

// ---------------------------------------------------------------------------
// Keys

Key Ch(std::uint8_t code) { return {Key::Kind::Character, code}; }
Key Ext(std::uint8_t scanCode) { return {Key::Kind::Extended, scanCode}; }
Key BreakKey() { return {Key::Kind::Break, 0}; }

std::vector<Key> Typed(std::string_view text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(Ch(static_cast<std::uint8_t>(c)));
  return keys;
}

std::vector<Key> Repeat(Key key, int times) { return std::vector<Key>(static_cast<std::size_t>(times), key); }

std::vector<Key> Seq(std::initializer_list<std::vector<Key>> parts) {
  std::vector<Key> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

constexpr std::uint8_t kHome = 0x47, kLeft = 0x4B, kRight = 0x4D, kEnd = 0x4F, kIns = 0x52, kDel = 0x53;
constexpr std::uint8_t kUp = 0x48, kDown = 0x50, kF1 = 0x3B, kAltY = 0x15;
constexpr std::uint8_t kEnter = 0x0D, kBackspace = 0x08, kTab = 0x09, kEsc = 0x1B, kCtrlC = 0x03, kCtrlT = 0x14;

// ---------------------------------------------------------------------------
// The editor on its own

struct Edited {
  int bells = 0;
  int legendToggles = 0;
  EditStep lastStep = EditStep::Editing;
};

// The changes the keys so far made, read and cleared as the line input does.
EditChanges TakeChanges(EditLine& line) {
  const EditChanges changes = line.changes();
  line.ClearChanges();
  return changes;
}

// Each key as the line input hands it over: unless it was typed ahead, the
// batch goes in before it. At the end the user stops typing, so whatever is
// still batched goes in as it would before the next key.
Edited Press(EditLine& line, const std::vector<Key>& keys, bool typedAhead = false, bool settle = true) {
  Edited result;
  auto take = [&] {
    const EditChanges changes = TakeChanges(line);
    result.bells += changes.bells;
    result.legendToggles += changes.toggleKeyLegend ? 1 : 0;
  };
  // As the line input does: the batch goes in when no key waits, and that
  // ends what came together.
  auto settleBatch = [&] {
    line.PutBatch();
    line.EndArrival();
  };
  for (const Key& key : keys) {
    if (!typedAhead) settleBatch();
    result.lastStep = line.Act(key);
    take();
  }
  if (settle) settleBatch();
  take();
  return result;
}

// The line "one two" with the cursor on the blank (index 3), in either mode.
EditLine LineOneTwo(bool insertMode) {
  EditLine line;
  Press(line, Seq({Typed("one two"), Repeat(Ext(kLeft), 4), insertMode ? std::vector<Key>{Ext(kIns)} : std::vector<Key>{}}));
  return line;
}

enum class ModeAfter { Kept, Off, Switched };

struct KeyRow {
  const char* name;
  Key key;
  std::string overwriteText;
  std::size_t overwriteCursor;
  std::string insertText;
  std::size_t insertCursor;
  ModeAfter mode;
  int bells = 0;
  EditStep step = EditStep::Editing;
  int legendToggles = 0;
};

void PrintTo(const KeyRow& row, std::ostream* out) { *out << row.name; }

// A key that moves or leaves the text alone: the same result in both modes.
KeyRow Same(const char* name, Key key, std::size_t cursor, ModeAfter mode, int bells = 0,
            EditStep step = EditStep::Editing, int legendToggles = 0) {
  return {name, key, "one two", cursor, "one two", cursor, mode, bells, step, legendToggles};
}

KeyRow Edits(const char* name, Key key, std::string text, std::size_t cursor, ModeAfter mode) {
  return {name, key, text, cursor, text, cursor, mode};
}

const std::vector<KeyRow>& KeyTable() {
  static const std::vector<KeyRow> rows = {
      {"Letter", Ch('X'), "oneXtwo", 4, "oneX two", 4, ModeAfter::Kept},
      {"Enter", Ch(kEnter), "one two", 3, "one two", 3, ModeAfter::Off, 0, EditStep::Accepted},
      Edits("Backspace", Ch(kBackspace), "on two", 2, ModeAfter::Kept),
      Edits("Del", Ext(kDel), "onetwo", 3, ModeAfter::Kept),
      {"Tab", Ch(kTab), "one     ", 8, "one      two", 8, ModeAfter::Kept},
      Edits("Esc", Ch(kEsc), "", 0, ModeAfter::Off),
      Edits("CtrlU", Ch(0x15), "", 0, ModeAfter::Off),
      Edits("CtrlEnd", Ext(0x75), "one", 3, ModeAfter::Off),
      Edits("CtrlE", Ch(0x05), "one", 3, ModeAfter::Off),
      Same("Home", Ext(kHome), 0, ModeAfter::Off),
      Same("CtrlK", Ch(0x0B), 0, ModeAfter::Off),
      Same("End", Ext(kEnd), 7, ModeAfter::Off),
      Same("CtrlN", Ch(0x0E), 7, ModeAfter::Off),
      Same("Left", Ext(kLeft), 2, ModeAfter::Off),
      Same("CtrlRightBracket", Ch(0x1D), 2, ModeAfter::Off),
      Same("Right", Ext(kRight), 4, ModeAfter::Off),
      Same("CtrlBackslash", Ch(0x1C), 4, ModeAfter::Off),
      Same("CtrlLeft", Ext(0x73), 0, ModeAfter::Off),
      Same("CtrlB", Ch(0x02), 0, ModeAfter::Off),
      Same("CtrlRight", Ext(0x74), 4, ModeAfter::Off),
      Same("CtrlF", Ch(0x06), 4, ModeAfter::Off),
      Same("Ins", Ext(kIns), 3, ModeAfter::Switched),
      Same("CtrlR", Ch(0x12), 3, ModeAfter::Switched),
      Same("CtrlT", Ch(kCtrlT), 3, ModeAfter::Kept, 0, EditStep::Editing, 1),
      Same("CtrlC", Ch(kCtrlC), 3, ModeAfter::Off, 0, EditStep::BrokenOff),
      Same("BreakKey", BreakKey(), 3, ModeAfter::Off, 0, EditStep::BrokenOff),
      Same("CtrlEnter", Ch(0x0A), 3, ModeAfter::Off),
      Same("F1", Ext(kF1), 3, ModeAfter::Kept),
      Same("F7", Ext(0x41), 3, ModeAfter::Kept),
      Same("F10", Ext(0x44), 3, ModeAfter::Kept),
      Same("F11", Ext(0x85), 3, ModeAfter::Kept),
      Same("F12", Ext(0x86), 3, ModeAfter::Kept),
      Same("Up", Ext(kUp), 3, ModeAfter::Kept, 1),
      Same("Down", Ext(kDown), 3, ModeAfter::Kept, 1),
      Same("CtrlHome", Ext(0x77), 3, ModeAfter::Kept, 1),
      Same("CtrlPgDn", Ext(0x76), 3, ModeAfter::Kept, 1),
      Same("CtrlG", Ch(0x07), 3, ModeAfter::Kept, 1),
      Same("CtrlL", Ch(0x0C), 3, ModeAfter::Kept, 1),
      Same("CtrlCaret", Ch(0x1E), 3, ModeAfter::Kept, 1),
      Same("CtrlUnderscore", Ch(0x1F), 3, ModeAfter::Kept, 1),
      Same("AltY", Ext(kAltY), 3, ModeAfter::Kept, 1),
      Same("AltQ", Ext(0x10), 3, ModeAfter::Kept, 1),
      Same("AltL", Ext(0x26), 3, ModeAfter::Kept, 1),
      Same("AltM", Ext(0x32), 3, ModeAfter::Kept, 1),
      Same("Ctrl2", Ext(0x03), 3, ModeAfter::Kept, 1),
      Same("ShiftTab", Ext(0x0F), 3, ModeAfter::Kept, 1),
      Same("PgUp", Ext(0x49), 3, ModeAfter::Kept, 1),
      Same("PgDn", Ext(0x51), 3, ModeAfter::Kept, 1),
      Same("ShiftF1", Ext(0x54), 3, ModeAfter::Kept, 1),
      Same("CtrlF10", Ext(0x67), 3, ModeAfter::Kept, 1),
      Same("AltF10", Ext(0x71), 3, ModeAfter::Kept, 1),
      Same("CtrlPrtSc", Ext(0x72), 3, ModeAfter::Kept, 1),
      Same("Alt1", Ext(0x78), 3, ModeAfter::Kept, 1),
      Same("AltEquals", Ext(0x83), 3, ModeAfter::Kept, 1),
      Same("CtrlPgUp", Ext(0x84), 3, ModeAfter::Kept, 1),
      Same("ShiftF11", Ext(0x87), 3, ModeAfter::Kept, 1),
      Same("AltF12", Ext(0x8C), 3, ModeAfter::Kept, 1),
  };
  return rows;
}

bool ModeAfterKey(ModeAfter rule, bool before) {
  switch (rule) {
    case ModeAfter::Kept: return before;
    case ModeAfter::Off: return false;
    case ModeAfter::Switched: return !before;
  }
  return before;
}

class EditorKeyTable : public ::testing::TestWithParam<std::tuple<KeyRow, bool>> {};

TEST_P(EditorKeyTable, ActsOnOneTwo) {
  const auto& [row, insertMode] = GetParam();
  EditLine line = LineOneTwo(insertMode);
  ASSERT_EQ(line.text(), "one two");
  ASSERT_EQ(line.cursor(), 3u);
  ASSERT_EQ(line.insertMode(), insertMode);

  const Edited edited = Press(line, {row.key});

  EXPECT_EQ(line.text(), insertMode ? row.insertText : row.overwriteText);
  EXPECT_EQ(line.cursor(), insertMode ? row.insertCursor : row.overwriteCursor);
  EXPECT_EQ(line.insertMode(), ModeAfterKey(row.mode, insertMode));
  EXPECT_EQ(edited.bells, row.bells);
  EXPECT_EQ(edited.lastStep, row.step);
  EXPECT_EQ(edited.legendToggles, row.legendToggles);
  EXPECT_EQ(line.done(), row.step == EditStep::Accepted);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditorKeyTable, ::testing::Combine(::testing::ValuesIn(KeyTable()), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_Insert" : "_Overwrite");
                         });

TEST(Editor, EveryTextCharacterGoesIntoTheText) {
  std::vector<std::uint8_t> textBytes = {0x01, 0x04, 0x0F, 0x10, 0x11, 0x13, 0x16, 0x17, 0x18, 0x19, 0x1A};
  for (int byte = 0x20; byte <= 0xFF; ++byte) textBytes.push_back(static_cast<std::uint8_t>(byte));
  for (std::uint8_t byte : textBytes) {
    EditLine line;
    const Edited edited = Press(line, {Ch('a'), Ch(byte), Ch('b')});
    EXPECT_EQ(line.text(), std::string({'a', static_cast<char>(byte), 'b'})) << "byte " << int(byte);
    EXPECT_EQ(line.cursor(), 3u);
    EXPECT_EQ(edited.bells, 0);
  }
}

TEST(Editor, FreshLineIsEmptyInOverwriteMode) {
  const EditLine line;
  EXPECT_EQ(line.text(), "");
  EXPECT_EQ(line.cursor(), 0u);
  EXPECT_FALSE(line.insertMode());
  EXPECT_FALSE(line.done());
}

TEST(Editor, BackspaceAtStartRemovesTheFirstByte) {
  EditLine line;
  Press(line, Seq({Typed("abc"), {Ext(kHome), Ch(kBackspace)}}));
  EXPECT_EQ(line.text(), "bc");
  EXPECT_EQ(line.cursor(), 0u);

  EditLine empty;
  const Edited edited = Press(empty, {Ch(kBackspace)});
  EXPECT_EQ(empty.text(), "");
  EXPECT_EQ(edited.bells, 0);
}

TEST(Editor, KeysAtTheEdgesChangeNothing) {
  EditLine line;
  Press(line, Seq({Typed("ab"), {Ext(kDel), Ch(0x05)}, {Ext(kHome), Ext(kLeft), Ch(0x02)}}));
  EXPECT_EQ(line.text(), "ab");
  EXPECT_EQ(line.cursor(), 0u);
}

TEST(Editor, RightAtTheEndAddsABlank) {
  EditLine line;
  Press(line, Seq({Typed("ab"), {Ext(kRight), Ch(0x1C)}}));
  EXPECT_EQ(line.text(), "ab  ");
  EXPECT_EQ(line.cursor(), 4u);
}

TEST(Editor, TabStopsCountFromTheStartOfTheText) {
  struct TabCase {
    std::size_t cursor;
    std::size_t blanks;
  };
  for (const TabCase c : {TabCase{0, 8}, TabCase{1, 7}, TabCase{7, 1}, TabCase{8, 8}, TabCase{9, 7}}) {
    EditLine line;
    Press(line, Seq({Typed(std::string(c.cursor, 'x')), {Ch(kTab)}}));
    EXPECT_EQ(line.text(), std::string(c.cursor, 'x') + std::string(c.blanks, ' ')) << "from " << c.cursor;
    EXPECT_EQ(line.cursor(), c.cursor + c.blanks);
  }
}

TEST(Editor, WordsAreLettersAndDigits) {
  EditLine line;
  Press(line, Typed("ab, cd-ef  g9"));  // words start at 0, 4, 7, 11
  std::vector<std::size_t> leftStops;
  for (int i = 0; i < 5; ++i) {
    Press(line, {Ext(0x73)});
    leftStops.push_back(line.cursor());
  }
  EXPECT_EQ(leftStops, (std::vector<std::size_t>{11, 7, 4, 0, 0}));
  std::vector<std::size_t> rightStops;
  for (int i = 0; i < 5; ++i) {
    Press(line, {Ch(0x06)});
    rightStops.push_back(line.cursor());
  }
  EXPECT_EQ(rightStops, (std::vector<std::size_t>{4, 7, 11, 13, 13}));

  // Bytes beyond 7Fh separate words like punctuation.
  EditLine high;
  Press(high, Seq({Typed("abc\x84" "def"), {Ext(0x73)}}));
  EXPECT_EQ(high.cursor(), 4u);
}

TEST(Editor, HomeThenTypingOverwritesFromTheStart) {
  EditLine line;
  Press(line, Seq({Typed("hello"), {Ext(kIns), Ext(kHome)}, Typed("J")}));
  EXPECT_EQ(line.text(), "Jello");
  EXPECT_EQ(line.cursor(), 1u);
  EXPECT_FALSE(line.insertMode());
}

TEST(Editor, InsertModeInsertsAtTheCursor) {
  EditLine line;
  Press(line, Seq({Typed("helo"), {Ext(kLeft), Ext(kIns)}, Typed("l")}));
  EXPECT_EQ(line.text(), "hello");
  EXPECT_EQ(line.cursor(), 4u);
  EXPECT_TRUE(line.insertMode());
}

// --- the 255-byte limit ---

TEST(EditorLimit, The255thTypedByteIsTakenThe256thRefused) {
  EditLine line;
  Edited edited = Press(line, Typed(std::string(255, 'a')));
  EXPECT_EQ(line.text().size(), 255u);
  EXPECT_EQ(edited.bells, 0);

  edited = Press(line, Typed("b"));
  EXPECT_EQ(line.text(), std::string(255, 'a'));
  EXPECT_EQ(line.cursor(), 255u);
  EXPECT_EQ(edited.bells, 1);
}

TEST(EditorLimit, InsertingIntoAFullLineIsRefused) {
  EditLine line;
  Press(line, Seq({Typed(std::string(255, 'a')), {Ext(kHome), Ext(kIns)}}));
  const Edited edited = Press(line, Typed("b"));
  EXPECT_EQ(line.text(), std::string(255, 'a'));
  EXPECT_EQ(line.cursor(), 0u);
  EXPECT_EQ(edited.bells, 1);
}

TEST(EditorLimit, OverwritingInsideAFullLineIsTaken) {
  EditLine line;
  Press(line, Seq({Typed(std::string(255, 'a')), {Ext(kHome)}}));
  const Edited edited = Press(line, Seq({Typed("bb"), {Ch(kTab)}}));
  EXPECT_EQ(line.text(), "bb" + std::string(6, ' ') + std::string(247, 'a'));
  EXPECT_EQ(edited.bells, 0);
}

TEST(EditorLimit, TabPastTheLimitIsRefusedWhole) {
  EditLine taken;
  Press(taken, Seq({Typed(std::string(247, 'a')), {Ch(kTab)}}));
  EXPECT_EQ(taken.text().size(), 248u);

  // From 248 bytes on, the next tab stop is 256.
  EditLine refused;
  Press(refused, Typed(std::string(250, 'a')));
  const Edited edited = Press(refused, {Ch(kTab)});
  EXPECT_EQ(refused.text(), std::string(250, 'a'));
  EXPECT_EQ(refused.cursor(), 250u);
  EXPECT_EQ(edited.bells, 1);
}

TEST(EditorLimit, RightAtTheEndOfAFullLineRingsOnce) {
  EditLine line;
  Press(line, Typed(std::string(254, 'a')));
  Edited edited = Press(line, {Ext(kRight)});
  EXPECT_EQ(line.text(), std::string(254, 'a') + " ");
  EXPECT_EQ(edited.bells, 0);

  edited = Press(line, {Ext(kRight)});
  EXPECT_EQ(line.text().size(), 255u);
  EXPECT_EQ(line.cursor(), 255u);
  EXPECT_EQ(edited.bells, 1);
}

// --- batches of typed-ahead characters ---

TEST(EditorBatch, TypedAheadCharactersWaitInTheBatch) {
  EditLine line;
  Press(line, Typed(std::string(16, 'x')), /*typedAhead=*/true, /*settle=*/false);
  EXPECT_EQ(line.text(), "");
  EXPECT_EQ(line.pendingBatch(), std::string(16, 'x'));

  // A 17th puts the full batch in first.
  Press(line, Typed("y"), true, false);
  EXPECT_EQ(line.text(), std::string(16, 'x'));
  EXPECT_EQ(line.pendingBatch(), "y");
  EXPECT_EQ(line.cursor(), 16u);
}

TEST(EditorBatch, AnyOtherKeyPutsTheBatchInFirst) {
  EditLine line;
  Press(line, Seq({Typed("abc"), {Ext(kLeft)}}), true, false);
  EXPECT_EQ(line.text(), "abc");
  EXPECT_EQ(line.cursor(), 2u);
  EXPECT_EQ(line.pendingBatch(), "");

  EditLine accepted;
  const Edited edited = Press(accepted, Seq({Typed("abc"), {Ch(kEnter)}}), true, false);
  EXPECT_EQ(edited.lastStep, EditStep::Accepted);
  EXPECT_EQ(accepted.text(), "abc");
}

TEST(EditorBatch, ABatchIsInsertedAsABlock) {
  EditLine line = LineOneTwo(/*insertMode=*/true);
  Press(line, Typed("XYZ"), true);
  EXPECT_EQ(line.text(), "oneXYZ two");
  EXPECT_EQ(line.cursor(), 6u);
}

TEST(EditorBatch, ABatchThatWouldPassTheLimitIsRefusedWithOneBell) {
  EditLine line;
  Press(line, Typed(std::string(250, 'a')));
  const Edited edited = Press(line, Typed("0123456789"), true);
  EXPECT_EQ(line.text(), std::string(250, 'a'));
  EXPECT_EQ(line.cursor(), 250u);
  EXPECT_EQ(edited.bells, 1);
}

// A paste must not be stored spliced from its first part and its end.
TEST(EditorBatch, ABatchRefusedAtTheLimitRefusesTheRestOfWhatCameWithIt) {
  EditLine line;
  Press(line, Typed(std::string(250, 'a')));
  // The first sixteen would pass the limit; the four after them would fit.
  const Edited edited = Press(line, Typed(std::string(16, 'b') + "cccc"), true);
  EXPECT_EQ(line.text(), std::string(250, 'a'));
  EXPECT_EQ(edited.bells, 1);
  // What comes after is judged afresh.
  const Edited later = Press(line, Typed("cccc"), true);
  EXPECT_EQ(line.text(), std::string(250, 'a') + "cccc");
  EXPECT_EQ(later.bells, 0);
}

TEST(EditorBatch, KeysTypedOneByOneAtTheLimitEachRingAndLaterOnesStillFit) {
  EditLine line;
  Press(line, Typed(std::string(254, 'a')));
  const Edited edited = Press(line, Seq({Typed("bc"), {Ch(kBackspace)}, Typed("d")}));
  EXPECT_EQ(line.text(), std::string(254, 'a') + "d");
  EXPECT_EQ(edited.bells, 1);
  const Edited full = Press(line, Typed("ef"));
  EXPECT_EQ(full.bells, 2);
  EXPECT_EQ(line.text().size(), 255u);
}

// Text handed over in one go goes in as the same characters one key at a
// time would: the same batches, the same refusals.
TEST(EditorBatch, TextInOneGoEndsAsTheSameKeysOneAtATime) {
  const struct {
    const char* what;
    std::string before;
    std::string text;
  } cases[] = {
      {"short", "", "abc"},
      {"one batch exactly", "", std::string(16, 'x')},
      {"a batch and one", "", std::string(17, 'x')},
      {"past the limit from the start", "", std::string(300, 'x')},
      {"past the limit after some text", std::string(250, 'a'), std::string(20, 'b')},
      {"into a pending batch", "pq", std::string(40, 'z')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditLine byKeys;
    EditLine inOneGo;
    Press(byKeys, Typed(c.before), true, false);
    Press(inOneGo, Typed(c.before), true, false);
    const Edited keysEdited = Press(byKeys, Typed(c.text), true, false);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size());
    inOneGo.TypeText(bytes);
    EXPECT_EQ(inOneGo.pendingBatch(), byKeys.pendingBatch());
    EXPECT_EQ(TakeChanges(inOneGo).bells, keysEdited.bells);
    Press(byKeys, {Ch(kEnter)}, true);
    Press(inOneGo, {Ch(kEnter)}, true);
    EXPECT_EQ(inOneGo.text(), byKeys.text());
    EXPECT_EQ(inOneGo.cursor(), byKeys.cursor());
  }
}

// --- what a change asks the screen to redraw ---

TEST(EditorChanges, RedrawStartsWhereTheChangeBegan) {
  EditLine line;
  Press(line, Typed("abcdef"));
  line.Act(Ch('g'));
  line.PutBatch();
  EXPECT_EQ(TakeChanges(line).redrawFrom, 6u);  // typing at the end: one glyph

  Press(line, {Ext(kLeft), Ext(kLeft), Ext(kLeft)});
  line.Act(Ch(kBackspace));
  EXPECT_EQ(TakeChanges(line).redrawFrom, 3u);

  line.Act(Ext(kHome));
  EXPECT_EQ(TakeChanges(line).redrawFrom, std::nullopt);  // moving redraws nothing

  line.Act(Ch(kEsc));
  EXPECT_EQ(TakeChanges(line).redrawFrom, 0u);
}

// ---------------------------------------------------------------------------
// Line input on the screen model, with the real keyboard over scripted keys

// Keys arrive in bursts: the keys of a burst are typed ahead of each other,
// and the keyboard waits between bursts.
KeyEvent AsEvent(Key key) {
  switch (key.kind) {
    case Key::Kind::Character: return {key.code, 0x1E};
    case Key::Kind::Extended: return {0, key.code};
    case Key::Kind::Break: return kBreakEvent;
  }
  return {};
}

// Each key on its own, one a wait.
void Type(testing::ScriptedKeys& keys, const std::vector<Key>& typed) {
  for (const Key& key : typed) keys.arriving.push_back(AsEvent(key));
}

// All in one burst, typed faster than the program takes them.
void TypeAhead(testing::ScriptedKeys& keys, const std::vector<Key>& typed) {
  testing::ScriptedKeys::Burst burst;
  for (const Key& key : typed) burst.keys.push_back(AsEvent(key));
  keys.arriving.push_back(burst);
}

struct WaitSnapshot {
  int row;
  int column;
  bool visible;
  CursorShape shape;
};

class LineInputScreen : public ::testing::Test {
 protected:
  LineInputScreen() {
    screen.ClearScreen();
    screen.MoveCursor(6, 1);
    keys.onWait = [this] {
      waits.push_back({screen.cursorRow(), screen.cursorColumn(), screen.frame().cursorShown, screen.frame().cursorShape});
      if (atWait) atWait(waits.size());
    };
  }

  ByteString Ask(std::string_view prompt, LineInputOptions options = {true, false, false}) {
    ByteString answer = "former";
    LineInput(writer, keyboard, facts, ByteString(prompt), options, answer);
    return answer;
  }

  std::string Row(int row) const {
    std::string text;
    const Frame frame = screen.frame();
    for (int column = 1; column <= frame.columns; ++column) text += static_cast<char>(frame.at(row, column).glyph);
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string::npos ? "" : text.substr(0, last + 1);
  }

  testing::RecordingConsole console;
  ConsoleFacts facts;
  testing::ScriptedKeys keys;
  testing::ScriptedInput input;
  TextScreen screen;
  ScreenWriter writer{screen, console, facts};
  Keyboard keyboard{keys, input, facts};
  std::vector<WaitSnapshot> waits;
  std::function<void(std::size_t)> atWait;  // called with the number of the wait, from 1
};

TEST_F(LineInputScreen, PromptShownByteForByteWithoutQuestionMark) {
  Type(keys, Seq({Typed("Ostrich Point"), {Ch(kEnter)}}));
  EXPECT_EQ(Ask("Name of your BBS: "), "Ostrich Point");
  EXPECT_EQ(Row(6), "Name of your BBS: Ostrich Point");
  ASSERT_FALSE(waits.empty());
  EXPECT_EQ(waits.front().column, 19);  // the line starts right after the prompt's blank
  EXPECT_EQ(screen.cursorRow(), 7);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_FALSE(writer.echoMode());
  EXPECT_FALSE(screen.frame().cursorShown);
}

TEST_F(LineInputScreen, QuestionMarkAndBlankFollowThePromptUnlessSuppressed) {
  Type(keys, Seq({Typed("x"), {Ch(kEnter)}}));
  EXPECT_EQ(Ask("Age", {false, false, false}), "x");
  EXPECT_EQ(Row(6), "Age? x");
}

TEST_F(LineInputScreen, StayOnLineKeepsTheCursorOnTheRow) {
  Type(keys, Seq({Typed("abc"), {Ext(kLeft), Ch(kEnter)}}));
  EXPECT_EQ(Ask("Q: ", {true, true, false}), "abc");
  EXPECT_EQ(screen.cursorRow(), 6);
  EXPECT_EQ(screen.cursorColumn(), 6);  // where the cursor stood when Enter came
}

TEST_F(LineInputScreen, CursorShowsWhileWaitingAsTheModeSays) {
  Type(keys, Seq({Typed("ab"), {Ext(kLeft), Ext(kIns)}, Typed("X"), {Ch(kEnter)}}));
  EXPECT_EQ(Ask("Q: "), "aXb");
  ASSERT_EQ(waits.size(), 6u);
  for (const WaitSnapshot& wait : waits) EXPECT_TRUE(wait.visible);
  EXPECT_EQ(waits[3].shape, CursorShape::Underline);  // before Ins
  EXPECT_EQ(waits[4].shape, CursorShape::HalfBlock);  // after Ins
  EXPECT_EQ(waits[4].column, 5);
  EXPECT_EQ(waits[5].column, 6);
  EXPECT_EQ(Row(6), "Q: aXb");
}

TEST_F(LineInputScreen, MaskedPasswordShowsAsterisksOnly) {
  atWait = [this](std::size_t wait) {
    if (wait == 7) { EXPECT_EQ(Row(6), "Password: ******"); }
    if (wait == 8) { EXPECT_EQ(Row(6), "Password: *****"); }
  };
  Type(keys, Seq({Typed("sesame"), {Ch(kBackspace)}, Typed("e"), {Ch(kEnter)}}));
  EXPECT_EQ(Ask("Password: ", {true, false, true}), "sesame");
  EXPECT_EQ(Row(6), "Password: ******");
  for (const FrameCell& cell : screen.frame().cells) {
    EXPECT_TRUE(cell.glyph != 'e' && cell.glyph != 'm') << "a typed letter reached the screen";
  }
}

TEST_F(LineInputScreen, MaskedBlanksAndHighBytesAreAsterisksToo) {
  Type(keys, Seq({Typed(" \xFF\x01"), {Ch(kEnter)}}));
  EXPECT_EQ(Ask("Password: ", {true, false, true}), "\xFF\x01");
  EXPECT_EQ(Row(6), "Password: ***");
}

TEST_F(LineInputScreen, MaskedAnswerWithACommaIsAskedAgain) {
  Type(keys, Seq({Typed("a,b"), {Ch(kEnter)}, Typed("ab"), {Ch(kEnter)}}));
  EXPECT_EQ(Ask("Password: ", {true, false, true}), "ab");
  EXPECT_EQ(Row(6), "Password: ***");
  EXPECT_EQ(Row(8), "Redo from start");
  EXPECT_EQ(Row(9), "Password: **");
}

TEST_F(LineInputScreen, ControlBytesAndFFhShowTheirGlyphs) {
  Type(keys, Seq({{Ch(0xFF), Ch(0x01), Ch(0x1A), Ch(0xFE)}, {Ch(kEnter)}}));
  EXPECT_EQ(Ask("Q: "), "\xFF\x01\x1A\xFE");
  EXPECT_EQ(screen.frame().at(6, 4).glyph, 0xFF);
  EXPECT_EQ(screen.frame().at(6, 5).glyph, 0x01);
  EXPECT_EQ(screen.frame().at(6, 6).glyph, 0x1A);
  EXPECT_EQ(screen.frame().at(6, 7).glyph, 0xFE);
}

TEST_F(LineInputScreen, LongAnswerWrapsAndLeftGoesBackUp) {
  const std::string answer(75, 'w');
  atWait = [this](std::size_t wait) {
    if (wait == 76) {  // all typed: 71 on row 6 after the prompt, 4 on row 7
      EXPECT_EQ(Row(6), "Address: " + std::string(71, 'w'));
      EXPECT_EQ(Row(7), "wwww");
    }
  };
  Type(keys, Seq({Typed(answer), Repeat(Ext(kLeft), 5), Typed("Z"), {Ch(kEnter)}}));
  EXPECT_EQ(Ask("Address: "), std::string(70, 'w') + "Z" + std::string(4, 'w'));

  ASSERT_EQ(waits.size(), 82u);
  EXPECT_EQ(waits[75].row, 7);  // after the 75th letter
  EXPECT_EQ(waits[75].column, 5);
  EXPECT_EQ(waits[79].row, 7);  // four times Left: column 1 of the second row
  EXPECT_EQ(waits[79].column, 1);
  EXPECT_EQ(waits[80].row, 6);  // once more: the last column of the row above
  EXPECT_EQ(waits[80].column, 80);
  EXPECT_EQ(screen.frame().at(6, 80).glyph, 'Z');
  // Enter came with the cursor on row 7, so the new line starts below it.
  EXPECT_EQ(Row(7), "wwww");
  EXPECT_EQ(screen.cursorRow(), 8);
}

TEST_F(LineInputScreen, EnterOnTheFirstRowOfAWrappedLineEndsTheLineThere) {
  Type(keys, Seq({Typed(std::string(75, 'w')), {Ext(kHome), Ch(kEnter)}}));
  Ask("Address: ");
  EXPECT_EQ(screen.cursorRow(), 7);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST_F(LineInputScreen, APromptThatFillsItsRowStartsTheLineOnTheNext) {
  const std::string prompt(80, 'p');
  Type(keys, Seq({Typed("ab"), {Ch(kEnter)}}));
  EXPECT_EQ(Ask(prompt), "ab");
  ASSERT_FALSE(waits.empty());
  EXPECT_EQ(waits.front().row, 7);
  EXPECT_EQ(waits.front().column, 1);
  EXPECT_EQ(Row(7), "ab");
}

TEST_F(LineInputScreen, APromptThatFillsTheBottomRowScrollsTheWindow) {
  screen.MoveCursor(24, 1);
  Type(keys, Seq({Typed("ab"), {Ch(kEnter)}}));
  EXPECT_EQ(Ask(std::string(80, 'p')), "ab");
  EXPECT_EQ(waits.front().row, 24);
  EXPECT_EQ(waits.front().column, 1);
  EXPECT_EQ(Row(22), std::string(80, 'p'));  // scrolled once for the line, once for Enter
  EXPECT_EQ(Row(23), "ab");
}

TEST_F(LineInputScreen, TheLineFollowsItsStartWhenTheWindowScrolls) {
  screen.MoveCursor(24, 1);
  atWait = [this](std::size_t wait) {
    if (wait == 81) {  // 80 typed: 77 on the prompt's row, which has scrolled up, 3 on row 24
      EXPECT_EQ(Row(23), "Q: " + std::string(77, 'a'));
      EXPECT_EQ(Row(24), "aaa");
    }
    if (wait == 82) {  // Home: the start of the text, on the row it has moved to
      EXPECT_EQ(waits.back().row, 23);
      EXPECT_EQ(waits.back().column, 4);
    }
    if (wait == 83) {  // Esc blanked every cell of the text, on both rows
      EXPECT_EQ(Row(23), "Q:");
      EXPECT_EQ(Row(24), "");
    }
  };
  Type(keys, Seq({Typed(std::string(80, 'a')), {Ext(kHome), Ch(kEsc)}, Typed("ok"), {Ch(kEnter)}}));
  EXPECT_EQ(Ask("Q: "), "ok");
  EXPECT_EQ(waits.size(), 85u);
  EXPECT_EQ(Row(23), "Q: ok");
  EXPECT_EQ(screen.cursorRow(), 24);
}

TEST_F(LineInputScreen, TabAfterThePromptGivesEightBlanksWhateverTheColumn) {
  Type(keys, Seq({{Ch(kTab)}, Typed("x"), {Ch(kEnter)}}));
  EXPECT_EQ(Ask("City: "), "x");
  EXPECT_EQ(waits[1].column, 7 + 8);
  EXPECT_EQ(Row(6), "City: " + std::string(8, ' ') + "x");
}

TEST_F(LineInputScreen, BellKeysRingAndF1IsSilent) {
  Type(keys, Seq({Typed("ab"), {Ext(kUp), Ext(kDown), Ext(kAltY), Ext(kF1), Ch(kEnter)}}));
  EXPECT_EQ(Ask("Q: "), "ab");
  EXPECT_EQ(console.bells, 3);
  EXPECT_EQ(Row(6), "Q: ab");
}

TEST_F(LineInputScreen, RefusedCharacterRingsTheBell) {
  Type(keys, Seq({Typed(std::string(256, 'n')), {Ch(kEnter)}}));
  EXPECT_EQ(Ask("Q: "), std::string(255, 'n'));
  EXPECT_EQ(console.bells, 1);
}

TEST_F(LineInputScreen, CtrlTShowsAndBlanksTheLegend) {
  atWait = [this](std::size_t wait) {
    if (wait == 5) {
      std::string legend(80, ' ');
      for (int key = 1; key <= 10; ++key) {
        const std::string number = std::to_string(key);
        legend.replace(static_cast<std::size_t>((key - 1) * 8), number.size(), number);
      }
      EXPECT_EQ(Row(25) + std::string(80 - Row(25).size(), ' '), legend);
      EXPECT_EQ(screen.frame().at(25, 73).glyph, '1');
      EXPECT_EQ(screen.frame().at(25, 74).glyph, '0');
      EXPECT_EQ(Row(6), "Q: abc");
      EXPECT_EQ(waits[4].row, 6);  // the cursor did not move
      EXPECT_EQ(waits[4].column, 7);
    }
    if (wait == 6) { EXPECT_EQ(Row(25), ""); }
  };
  Type(keys, Seq({Typed("abc"), {Ch(kCtrlT), Ch(kCtrlT), Ch(kEnter)}}));
  EXPECT_EQ(Ask("Q: "), "abc");
  EXPECT_EQ(waits.size(), 6u);
  EXPECT_FALSE(screen.keyLegendOn());
}

TEST_F(LineInputScreen, RedoFromStartLayout) {
  ByteString answer = "former";
  atWait = [this, &answer](std::size_t wait) {
    if (wait == 21) {  // the question asked again
      EXPECT_EQ(answer, "former");  // kept until a line is accepted
      EXPECT_EQ(Row(6), "Street: 12 Main St, Apt 3");
      EXPECT_EQ(Row(7), "");
      EXPECT_EQ(Row(8), "Redo from start");
      EXPECT_EQ(Row(9), "Street:");
      EXPECT_EQ(waits.back().row, 9);
      EXPECT_EQ(waits.back().column, 9);
      EXPECT_EQ(waits.back().shape, CursorShape::Underline);
    }
  };
  // The first line is in insert mode when Enter comes; the second starts in overwrite.
  Type(keys, Seq({Typed("12 Main St, Apt 3"), {Ext(kLeft), Ext(kIns), Ch(kEnter)}, Typed("\"12 Main St, Apt 3\""), {Ch(kEnter)}}));
  LineInput(writer, keyboard, facts, "Street: ", {true, false, false}, answer);
  EXPECT_EQ(answer, "12 Main St, Apt 3");
  EXPECT_EQ(Row(9), "Street: \"12 Main St, Apt 3\"");
  EXPECT_EQ(screen.cursorRow(), 10);
}

TEST_F(LineInputScreen, EachQuestionStartsInOverwriteMode) {
  Type(keys, Seq({Typed("ab"), {Ext(kIns)}, Typed("c"), {Ch(kEnter)}}));
  Type(keys, Seq({Typed("x"), {Ch(kEnter)}}));
  EXPECT_EQ(Ask("One: "), "abc");
  const std::size_t firstWaitOfTwo = waits.size();
  EXPECT_EQ(Ask("Two: "), "x");
  ASSERT_GT(waits.size(), firstWaitOfTwo);
  EXPECT_EQ(waits[firstWaitOfTwo].shape, CursorShape::Underline);
}

TEST_F(LineInputScreen, CtrlCBreaksOffWithTheCursorAfterTheText) {
  Type(keys, Seq({Typed("half an"), {Ext(kHome), Ch(kCtrlC)}}));
  ByteString answer = "former";
  EXPECT_EQ(EndingOf([&] { LineInput(writer, keyboard, facts, "Q: ", {true, false, false}, answer); }),
            RunEnding::Break());
  EXPECT_EQ(answer, "former");
  EXPECT_EQ(screen.cursorRow(), 6);
  EXPECT_EQ(screen.cursorColumn(), 11);
  EXPECT_FALSE(writer.echoMode());
  EXPECT_FALSE(screen.frame().cursorShown);
}

TEST_F(LineInputScreen, BreakKeyAfterAFullRowPutsTheCursorOnTheNextRow) {
  Type(keys, Seq({Typed(std::string(77, 'b')), {BreakKey()}}));
  EXPECT_EQ(EndingOf([&] { Ask("Q: "); }), RunEnding::Break());
  EXPECT_EQ(screen.cursorRow(), 7);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST_F(LineInputScreen, TypedAheadKeysShowOnceTheyGoIn) {
  atWait = [this](std::size_t wait) {
    if (wait == 2) { EXPECT_EQ(Row(6), "Q: " + std::string(20, 'k')); }
  };
  TypeAhead(keys, Typed(std::string(20, 'k')));
  Type(keys, {Ch(kEnter)});
  EXPECT_EQ(Ask("Q: "), std::string(20, 'k'));
  EXPECT_EQ(waits.size(), 2u);  // one wait before the burst, one after it
  EXPECT_EQ(waits[1].column, 24);
}

TEST_F(LineInputScreen, ATypedAheadBatchPastTheLimitIsRefusedWhole) {
  Type(keys, Typed(std::string(250, 'a')));
  TypeAhead(keys, Typed("bcdefghijk"));
  Type(keys, {Ch(kEnter)});
  EXPECT_EQ(Ask("Q: "), std::string(250, 'a'));
  EXPECT_EQ(console.bells, 1);
}

// Something else changed a cell of the line behind the editor's back: a
// change redraws only from where it began, so that cell stays as it is.
TEST_F(LineInputScreen, AChangeRedrawsOnlyFromWhereItBegan) {
  atWait = [this](std::size_t wait) {
    if (wait == 7) { screen.textMemory()[((6 - 1) * 80 + (4 - 1)) * 2] = 'Z'; }  // over the 'a'
    if (wait == 8) { EXPECT_EQ(Row(6), "Q: Zbcdefg"); }
    if (wait == 11) { EXPECT_EQ(Row(6), "Q: Zbcdfg"); }  // Backspace after two Lefts: from the 'e' on
  };
  Type(keys, Seq({Typed("abcdefg"), {Ext(kLeft), Ext(kLeft), Ch(kBackspace), Ch(kEnter)}}));
  EXPECT_EQ(Ask("Q: "), "abcdfg");
}

TEST_F(LineInputScreen, DeletingBlanksTheCellsLeftBehind) {
  atWait = [this](std::size_t wait) {
    if (wait == 11) { EXPECT_EQ(Row(6), "Q: abc"); }
  };
  Type(keys, Seq({Typed("abcdef"), {Ext(kLeft), Ext(kLeft), Ext(kLeft), Ch(0x05), Ch(kEnter)}}));
  EXPECT_EQ(Ask("Q: "), "abc");
}

// --- redirected standard input ---

class RedirectedInput : public LineInputScreen {
 protected:
  RedirectedInput() { facts.stdinRedirected = true; }

  std::vector<ByteString> AskAll(int questions) {
    std::vector<ByteString> answers;
    for (int i = 0; i < questions; ++i) answers.push_back(Ask("Q: "));
    return answers;
  }
};

class RedirectedLineEnds : public RedirectedInput, public ::testing::WithParamInterface<std::string> {};

TEST_P(RedirectedLineEnds, GiveTheSameAnswers) {
  input.bytes = GetParam();
  EXPECT_EQ(AskAll(4), (std::vector<ByteString>{"first", "", "third one", ""}));
  EXPECT_EQ(EndingOf([&] { Ask("Q: "); }), RunEnding::Error(62));
}

INSTANTIATE_TEST_SUITE_P(Files, RedirectedLineEnds,
                         ::testing::Values(std::string("first\r\n\r\nthird one\r\n\r\n"),
                                           std::string("first\n\nthird one\n\n"),
                                           std::string("first\r\r\nthird one\n\r")),
                         [](const auto& info) {
                           return std::string(info.index == 0 ? "CrLf" : info.index == 1 ? "Lf" : "CrThenMixed");
                         });

TEST_F(RedirectedInput, LineFeedAfterRedoFromStartStillPairsWithItsCr) {
  input.bytes = "a,b\r\nok\r\n";
  EXPECT_EQ(Ask("Q: "), "ok");
  EXPECT_EQ(Row(8), "Redo from start");
}

// A key polled between two lines (as the Y/N wait does) stands between the
// CR that ended the first line and the LF after it: that LF is a line end.
TEST_F(RedirectedInput, AKeyPolledAfterACrLeavesTheNextLfALineEnd) {
  input.bytes = "first\ry\nsecond\n";
  EXPECT_EQ(Ask("Q: "), "first");
  EXPECT_EQ(keyboard.PollKey(), "y");
  EXPECT_EQ(Ask("Q: "), "");
  EXPECT_EQ(Ask("Q: "), "second");
}

TEST_F(RedirectedInput, ControlBytesActAsTheirKeys) {
  input.bytes = "abc\x08" "d\x1b" "xyz\x02" "W\r";
  EXPECT_EQ(Ask("Q: "), "Wyz");
}

TEST_F(RedirectedInput, NulStoresFEh) {
  input.bytes = std::string("a\0b\r", 4);
  EXPECT_EQ(Ask("Q: "), "a\xFE" "b");
}

TEST_F(RedirectedInput, EndOfInputMidLineRaises62) {
  input.bytes = std::string(20, 'e');
  EXPECT_EQ(EndingOf([&] { Ask("Q: "); }), RunEnding::Error(62));
  // The batch of sixteen went in and shows; the four after it never did.
  EXPECT_EQ(Row(6), "Q: " + std::string(16, 'e'));
  EXPECT_EQ(screen.cursorColumn(), 4 + 16);
  EXPECT_FALSE(writer.echoMode());
}

TEST_F(RedirectedInput, EndOfInputBeforeAnyByteRaises62) {
  input.bytes = "done\r";
  EXPECT_EQ(Ask("Q: "), "done");
  EXPECT_EQ(EndingOf([&] { Ask("Q: "); }), RunEnding::Error(62));
}

TEST_F(RedirectedInput, CtrlCByteBreaksOff) {
  input.bytes = "ab\x03" "cd\r";
  EXPECT_EQ(EndingOf([&] { Ask("Q: "); }), RunEnding::Break());
  EXPECT_EQ(screen.cursorColumn(), 6);
}

TEST_F(RedirectedInput, NoKeyIsLookedAt) {
  Type(keys, Typed("keyboard\r"));
  input.bytes = "file\r";
  EXPECT_EQ(Ask("Q: "), "file");
  EXPECT_TRUE(waits.empty());
}

// --- redirected standard output ---

TEST_F(LineInputScreen, MaskedAnswerReachesStandardOutputAsAsterisks) {
  facts.stdoutRedirected = true;
  Type(keys, Seq({Typed("sesame"), {Ch(kEnter)}}));
  EXPECT_EQ(Ask("Password: ", {true, false, true}), "sesame");
  EXPECT_EQ(console.standardOutput, "Password: ******\r\n");
  // The echo stays on the screen for the one typing, masked as well.
  EXPECT_EQ(Row(6), "******");
  EXPECT_EQ(screen.cursorRow(), 7);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST_F(LineInputScreen, BothRedirectedShowNothingOnTheScreen) {
  facts.stdinRedirected = true;
  facts.stdoutRedirected = true;
  input.bytes = "12 Main St, Apt 3\r\n\"12 Main St, Apt 3\"\r\nsesame\n";
  EXPECT_EQ(Ask("Street: "), "12 Main St, Apt 3");
  EXPECT_EQ(Ask("Password: ", {true, false, true}), "sesame");
  EXPECT_EQ(console.standardOutput,
            "Street: 12 Main St, Apt 3\r\n\r\nRedo from start\r\n"
            "Street: \"12 Main St, Apt 3\"\r\n"
            "Password: ******\r\n");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), "") << "row " << row;
  EXPECT_EQ(screen.cursorRow(), 6);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST_F(LineInputScreen, StayOnLineWritesNoLineEndToStandardOutput) {
  facts.stdinRedirected = true;
  facts.stdoutRedirected = true;
  input.bytes = "a\r";
  EXPECT_EQ(Ask("Q: ", {true, true, false}), "a");
  EXPECT_EQ(console.standardOutput, "Q: a");
}

}  // namespace
}  // namespace ostrivane
