// Every screen of a whole run on a real terminal emulator, cell for cell as
// the console model has it at the same moment: on an xterm (which erases in
// the pen's colour, bce) and on terminals whose entries lack bce (tmux, GNU
// screen), shown by an emulator that then erases in its own colours.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fake_run.h"
#include "program_fixture.h"
#include "questionnaire/questionnaire.h"
#include "screen/screen_seen.h"
#include "terminal/cp437.h"

namespace ostrivane::testing {
namespace {

const std::vector<std::string> kAnswers = {
    "Glimt's Funhouse", "555-1234", "555-0000", "12 Harbour Road", "Springfield", "OR", "33600",
    "Teller 2.1",       "\"CM,XA,V34\"", "486-33", "NC", "secret", "ZIP",
};

// What the keys of each wait are: any key, Y, then each answer and Enter.
std::vector<std::string> KeysOfEachWait() {
  std::vector<std::string> waits = {"x", "y"};
  for (const std::string& answer : kAnswers) waits.push_back(answer + "\r");
  return waits;
}

// The model's screen at each wait for a key, and the screen it ends on.
std::vector<std::string> ModelScreens() {
  FakeRun fake(kOnTerminal);
  for (const char* picture : {"introjvq.bsv", "page2.bsv"}) fake.files.Put(picture, ReadWholeFile(PicturePath(picture)));
  std::vector<std::string> screens;
  for (const std::string& keys : KeysOfEachWait()) {
    ScriptedKeys::Burst burst;
    for (const char key : keys) burst.keys.push_back(KeyEvent{static_cast<std::uint8_t>(key), key == '\r' ? std::uint8_t{0x1C} : std::uint8_t{0}});
    fake.keys.arriving.emplace_back(burst);
  }
  fake.keys.onWait = [&] { screens.push_back(testing::CellBytes(fake.run->screen)); };
  EXPECT_EQ(fake.Start(RunQuestionnaire), 0);
  screens.push_back(testing::CellBytes(fake.run->screen));
  return screens;
}

// An eight-colour terminal (GNU screen's entry) shows a bright foreground
// as bold over the colour's dark half.
bool CellShows(const TerminalSession& session, int row, int column, unsigned char glyph, unsigned char attribute,
               bool eightColours) {
  if (!eightColours) return CellIs(session, row, column, glyph, attribute);
  const Cell cell = session.CellAt(row, column);
  char32_t expected = Cp437ToUnicode(glyph);
  if (expected == 0) expected = U' ';
  const bool blank = expected == U' ';
  return cell.glyph == expected && cell.background == PcColour((attribute >> 4) & 0x07) &&
         (blank || (cell.foreground == PcColour(attribute & 0x07) && cell.bold == ((attribute & 0x08) != 0) &&
                    cell.blink == ((attribute & 0x80) != 0)));
}

std::string FirstDifference(const TerminalSession& session, const std::string& cells, bool eightColours) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const std::size_t at = static_cast<std::size_t>(((row - 1) * 80 + (column - 1)) * 2);
      const auto glyph = static_cast<unsigned char>(cells[at]);
      const auto attribute = static_cast<unsigned char>(cells[at + 1]);
      if (!CellShows(session, row, column, glyph, attribute, eightColours)) {
        const Cell seen = session.CellAt(row, column);
        std::ostringstream out;
        out << "(" << row << ", " << column << ") model " << std::hex << int{glyph} << "/" << int{attribute}
            << ", terminal U+" << static_cast<unsigned>(seen.glyph) << " fg " << int{seen.foreground.r} << ","
            << int{seen.foreground.g} << "," << int{seen.foreground.b} << " bg " << int{seen.background.r} << ","
            << int{seen.background.g} << "," << int{seen.background.b};
        return out.str();
      }
    }
  }
  return {};
}

struct TerminalCase {
  const char* name;
  const char* term;
  bool bce;  // what the entry says; without it the emulator erases in its own colours
  bool eightColours;
};

void PrintTo(const TerminalCase& terminal, std::ostream* out) { *out << "TERM=" << terminal.term; }

class EveryScreen : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(EveryScreen, ShowsTheModelCellForCellFromTheFirstPictureToTheClosingScreen) {
  const std::vector<std::string> model = ModelScreens();
  const std::vector<std::string> keys = KeysOfEachWait();
  ASSERT_EQ(model.size(), keys.size() + 1) << "a wait for each key group, then the closing screen";
  ProgramDirectory dir;
  TerminalOptions options;
  options.term = GetParam().term;
  options.erasesInTerminalColours = !GetParam().bce;
  const bool eight = GetParam().eightColours;
  auto session = dir.Start(options);
  for (std::size_t wait = 0; wait < keys.size(); ++wait) {
    ASSERT_TRUE(session->WaitUntil([&](const TerminalSession& s) { return FirstDifference(s, model[wait], eight).empty(); }))
        << "screen " << wait << ": " << FirstDifference(*session, model[wait], eight);
    session->Type(keys[wait]);
  }
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(FirstDifference(*session, model.back(), eight), "") << "the closing screen";
}

INSTANTIATE_TEST_SUITE_P(Terminals, EveryScreen,
                         ::testing::Values(TerminalCase{"Xterm256", "xterm-256color", true, false},
                                           TerminalCase{"Tmux256", "tmux-256color", false, false},
                                           TerminalCase{"GnuScreen", "screen", false, true}),
                         [](const ::testing::TestParamInfo<TerminalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrivane::testing
