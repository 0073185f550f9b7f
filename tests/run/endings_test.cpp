// Every way a run ends, driven in-process over the fakes.

#include <gtest/gtest.h>

#include <string>

#include "base/run_error.h"
#include "fake_run.h"
#include "run/failure_location.h"
#include "keyboard/line_input.h"

namespace ostrivane::testing {
namespace {

// The places the entries below name for their calls.
constexpr std::uint16_t kAt0046 = 0x0046;
// Each value shows up in a report as the four hex digits after the colon: an error raised after
// entering kAt0064 is reported at 1F3A:0064.
constexpr std::uint16_t kAt0064 = 0x0064;
constexpr std::uint16_t kAt0079 = 0x0079;
constexpr std::uint16_t kAt008D = 0x008D;
constexpr std::uint16_t kAt00BF = 0x00BF;
constexpr std::uint16_t kAt0108 = 0x0108;
constexpr std::uint16_t kAt0148 = 0x0148;
constexpr std::uint16_t kAt0519 = 0x0519;

// The whole report for error 53, compared byte for byte. The line end in front, the one behind and
// the two spaces after the module name are part of the text.
constexpr const char* kReport53At0046 = "\r\nFile not found in module VELMOTH  at address 1F3A:0046\r\n";

// Printing goes to whichever target was selected last, so the channel has to be selected first.
// Separator::EndLine finishes the line with CR LF, which is why "header" is found in the file as
// "header\r\n".
void PrintLine(Run& run, int channel, const std::string& text) {
  run.channels.SelectChannel(channel);
  run.channels.PrintItem(text, Separator::EndLine);
}

// Leaves channel 1 open on purpose. The entries that call this do not close it, so the line can
// reach the file only if the ending closes the channels. The last place entered is 008D, which is
// why the callers enter their own place before they fail or end.
void OpenApplicationFile(Run& run) {
  EnterServiceCall(run, kAt0079);
  run.channels.OpenChannel("BBSAPP.TXT", 1);
  EnterServiceCall(run, kAt008D);
  PrintLine(run, 1, "header");
}

// The entries a test runs in place of the questionnaire.
void EndsNormally(Run& run) {
  OpenApplicationFile(run);
  EnterServiceCall(run, kAt0519);
  EndProgram(run);
}

// Opens no file and prints nothing, so the output of a run with this entry is the report alone,
// plus the prompt where one is due.
void MissesFirstPicture(Run& run) {
  EnterServiceCall(run, kAt0046);
  RaiseError(53);
}

void FailsAfterFileOpened(Run& run) {
  OpenApplicationFile(run);
  EnterServiceCall(run, kAt0064);
  RaiseError(53);
}

// Enters no service call before raising, so no place has been set when the error is reported.
void RaisesStartUpError(Run&) { RaiseError(0x9800); }
void RaisesFatalError(Run& run) {
  EnterServiceCall(run, kAt0046);
  RaiseError(0x9007);
}

// Text typed into a line input on row 10, then Ctrl-C.
void BreaksDuringAnswer(Run& run) {
  // Builds by hand the state a line input has while the user types: text on the row, echo on,
  // cursor shown. The break is then thrown directly, so these tests cover the ending without
  // depending on the line editor; AsksForName covers the way through the editor.
  OpenApplicationFile(run);
  EnterServiceCall(run, kAt0148);
  run.screen.MoveCursor(10, 1);
  run.writer.WriteText("Name? Joe Sysop");
  run.writer.SetEchoMode(true);
  run.screen.ShowCursor(CursorShape::Underline);
  throw RunEnding::Break();
}

void AsksForName(Run& run) {
  OpenApplicationFile(run);
  EnterServiceCall(run, kAt0108);
  run.screen.MoveCursor(12, 1);
  LineInputOptions options;
  // Without this option the prompt would gain a question mark, and the expected row "Your BBS's
  // Name: Joe*Break*" would no longer match.
  options.suppressQuestionMark = true;
  ByteString answer;
  LineInput(run.writer, run.keyboard, run.facts, "Your BBS's Name: ", options, answer);
  EndProgram(run);
}

void WaitsForKey(Run& run) {
  OpenApplicationFile(run);
  EnterServiceCall(run, kAt00BF);
  // Goes round until a key is polled and then ends normally. The same entry serves the tests in
  // which a signal or the end of redirected input finishes the run during the wait, with the
  // application file still open.
  while (run.keyboard.PollKey().empty()) {
  }
  EndProgram(run);
}

// Two files whose last write-out cannot complete on a full disk.
void FailsWithTwoFilesToWriteOut(Run& run) {
  // Both lines are printed before error 53 is raised. With a capacity of 0 they still do not fail
  // at that point, because the write-out happens at the close, so the two disk errors arise while
  // the ending is already under way.
  run.channels.OpenChannel("ONE.TXT", 1);
  run.channels.OpenChannel("TWO.TXT", 2);
  PrintLine(run, 1, "first file's line");
  PrintLine(run, 2, "second file's line");
  EnterServiceCall(run, kAt0064);
  RaiseError(53);
}

void EndsOnFullDisk(Run& run) {
  OpenApplicationFile(run);
  // The second line is what exceeds a small capacity. The place 0519 is entered before EndProgram,
  // so a failure while the file is being closed is reported there.
  PrintLine(run, 1, "a line that does not fit");
  EnterServiceCall(run, kAt0519);
  EndProgram(run);
}

// --- the report --------------------------------------------------------------

TEST(ErrorEndingTest, ReportGoesToRedirectedStandardOutputAndEndsAtOnce) {
  FakeRun fake(kStdoutRedirected);
  EXPECT_EQ(fake.Start(MissesFirstPicture), 1);
  EXPECT_EQ(fake.console.standardOutput, kReport53At0046);
  // "wait" in the log would mean the run stopped for a key, which must not happen when standard
  // output is redirected.
  EXPECT_FALSE(fake.Logged("wait"));
  EXPECT_EQ(fake.run->state.pendingErrorCode, 53);
  EXPECT_EQ(fake.host.restores, 1);
}

TEST(ErrorEndingTest, ReportOnTheTerminalKeepsTheColoursAndMovesTheCursor) {
  // With only standard input redirected the report still goes to the screen, but no key prompt
  // follows, so no key has to be scripted.
  FakeRun fake(kStdinRedirected);
  TextScreen& screen = fake.run->screen;
  screen.SetColours(14, 1);
  screen.ClearScreen();
  screen.MoveCursor(5, 30);
  fake.run->writer.WriteText("xy");
  EXPECT_EQ(fake.Start(MissesFirstPicture), 1);

  EXPECT_EQ(fake.console.standardOutput, "");
  EXPECT_EQ(fake.Row(5), std::string(29, ' ') + "xy");
  EXPECT_EQ(fake.Row(6), "File not found in module VELMOTH  at address 1F3A:0046");
  // The attribute holds the background in the high half and the foreground in the low half:
  // colours 14 on 1 give 1 * 16 + 14 = 0x1E. The report therefore keeps the colours set before the
  // error.
  EXPECT_EQ(screen.frame().at(6, 1).attribute, 0x1E);
  // The text "xy" left the cursor on row 5. The report's first CR LF moves to row 6, where the
  // text goes, and its last one to row 7, column 1.
  EXPECT_EQ(screen.cursorRow(), 7);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(ErrorEndingTest, RedirectedReportStillBringsTheScreensCursorAlong) {
  FakeRun fake(kBothRedirected);
  fake.run->screen.MoveCursor(3, 40);
  fake.Start(MissesFirstPicture);
  EXPECT_EQ(fake.run->screen.cursorRow(), 5);  // one row per CR LF
  EXPECT_EQ(fake.run->screen.cursorColumn(), 1);
}

TEST(ErrorEndingTest, AbandonsThePrintAndTheLineInputInProgress) {
  FakeRun fake(kStdoutRedirected);
  // The plus sign turns the lambda into a plain function pointer, the form in which the named
  // entries are passed as well.
  fake.Start(+[](ostrivane::Run& run) {
    OpenApplicationFile(run);
    run.writer.SetEchoMode(true);
    run.screen.ShowCursor(CursorShape::Underline);
    run.channels.SelectChannel(1);
    // KeepLine leaves the print unfinished, so channel 1 is still the selected target when the
    // error is raised. The ending has to reset the target to the screen, turn echo off and close
    // the channel.
    run.channels.PrintItem("half a line", Separator::KeepLine);
    RaiseError(61);
  });
  EXPECT_TRUE(fake.run->channels.targetIsScreen());
  EXPECT_FALSE(fake.run->writer.echoMode());
  EXPECT_FALSE(fake.run->channels.channel(1));
}

TEST(ErrorEndingTest, ClosesEveryChannelSoPrintedLinesReachTheFile) {
  FakeRun fake(kStdoutRedirected);
  fake.Start(FailsAfterFileOpened);
  EXPECT_EQ(fake.files.File("BBSAPP.TXT"), "header\r\n");
  // The place is the last one entered, 0064, not 0079 or 008D where the file was opened and
  // printed to.
  EXPECT_EQ(fake.console.standardOutput, "\r\nFile not found in module VELMOTH  at address 1F3A:0064\r\n");
}

TEST(ErrorEndingTest, StartUpClassShowsItsTextAloneAndNeverPrompts) {
  // Both handles are on the terminal, so the missing prompt can only be due to the class of the
  // error and not to a redirection.
  FakeRun fake(kOnTerminal);
  fake.run->screen.MoveCursor(1, 1);
  EXPECT_EQ(fake.Start(RaisesStartUpError), 1);
  EXPECT_EQ(fake.Row(1), "");
  EXPECT_EQ(fake.Row(2), "Requires DOS 2.10 or later");
  // After an ordinary error row 4 would hold the key prompt. Here the rows below the message have
  // to stay empty.
  EXPECT_EQ(fake.Row(3), "");
  EXPECT_EQ(fake.Row(4), "");
  EXPECT_FALSE(fake.Logged("wait"));
  EXPECT_EQ(fake.host.restores, 1);

  FakeRun redirected(kStdoutRedirected);
  redirected.Start(RaisesStartUpError);
  EXPECT_EQ(redirected.console.standardOutput, "\r\nRequires DOS 2.10 or later\r\n");
}

TEST(ErrorEndingTest, FatalClassIsReportedWithItsLocationAndPrompts) {
  FakeRun fake(kOnTerminal);
  // The prompt waits for a key, so one has to be scripted. Unlike 0x9800 above, code 0x9007 gets
  // both a location and a prompt.
  fake.keys.arriving.push_back(KeyEvent{'x', 0x2D});
  EXPECT_EQ(fake.Start(RaisesFatalError), 1);
  EXPECT_EQ(fake.Row(2), "Out of stack space in module VELMOTH  at address 1F3A:0046");
  EXPECT_EQ(fake.Row(4), "Hit any key to return to system");
}

// --- the key prompt ------------------------------------------------------------

TEST(KeyPromptTest, FollowsTheReportAfterAnEmptyLineAndWaitsForOneKey) {
  FakeRun fake(kOnTerminal);
  fake.keys.typedAhead.push_back(KeyEvent{'q', 0x10});  // typed before the prompt: discarded
  fake.keys.arriving.push_back(KeyEvent{'z', 0x2C});
  fake.run->screen.MoveCursor(1, 1);
  EXPECT_EQ(fake.Start(MissesFirstPicture), 1);

  EXPECT_EQ(fake.Row(2), "File not found in module VELMOTH  at address 1F3A:0046");
  EXPECT_EQ(fake.Row(3), "");
  EXPECT_EQ(fake.Row(4), "Hit any key to return to system");
  EXPECT_EQ(fake.Row(5), "");  // the key is not echoed
  // Starting on row 1, the report takes row 2, row 3 stays empty and the prompt stands on row 4.
  // The key then ends the prompt's line, which brings the cursor to row 5.
  EXPECT_EQ(fake.run->screen.cursorRow(), 5);
  EXPECT_EQ(fake.run->screen.cursorColumn(), 1);

  // Shown, a pause, the type-ahead dropped, one wait, then the terminal back.
  const int shown = fake.Place("flush display");
  const int pause = fake.Place("pause");
  const int discard = fake.Place("discard");
  const int wait = fake.Place("wait");
  const int restore = fake.Place("restore terminal");
  // Place gives a step's position in the shared log, so comparing positions checks the order
  // across the fakes. Discarding after the pause also drops keys pressed during it; discarding
  // earlier would let such a key dismiss the prompt unseen.
  EXPECT_LT(shown, pause);
  EXPECT_LT(pause, discard);
  EXPECT_LT(discard, wait);
  EXPECT_LT(wait, restore);
  // A single wait shows that z ended the prompt and that no second key was asked for.
  EXPECT_EQ(std::count(fake.log.begin(), fake.log.end(), "wait"), 1);
}

TEST(KeyPromptTest, ABreakCountsAsTheKey) {
  FakeRun fake(kOnTerminal);
  fake.keys.arriving.push_back(kBreakEvent);
  // The status stays 1: a break at the prompt only answers it and does not turn the error into a
  // break ending, which would give 0.
  EXPECT_EQ(fake.Start(MissesFirstPicture), 1);
  EXPECT_TRUE(fake.Logged("wait"));
}

struct PromptCase {
  // Becomes part of the generated test's name, so it has to be unique and made of letters, digits
  // or underscores.
  const char* name;
  ConsoleFacts facts;
  ProgramEntry entry;
  bool prompts;
};

// The status each entry's ending gives: 1 for an error, 0 for a break or the normal end.
int StatusOfEntry(ProgramEntry entry) {
  // Entries are told apart by comparing function pointers. A new entry that ends in an error has
  // to be added here, or the test will expect status 0 from it.
  return entry == MissesFirstPicture || entry == RaisesStartUpError ? 1 : 0;
}

// GoogleTest finds this through the parameter's namespace and prints the name in place of the
// struct's raw bytes. It has to stay in the same namespace as PromptCase.
void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class KeyPromptByEndingTest : public ::testing::TestWithParam<PromptCase> {};

TEST_P(KeyPromptByEndingTest, PromptsOnlyAfterAnErrorOrBreakWithBothHandlesOnTheTerminal) {
  const PromptCase& c = GetParam();
  FakeRun fake(c.facts);
  fake.keys.arriving.push_back(KeyEvent{' ', 0x39});
  // WaitsForKey uses up one key itself. The second is there for a prompt that should not appear,
  // so that a wrong prompt fails the expectations below instead of finding no key.
  if (c.entry == WaitsForKey) fake.keys.arriving.push_back(KeyEvent{' ', 0x39});
  EXPECT_EQ(fake.Start(c.entry), StatusOfEntry(c.entry));
  const std::string prompt = "Hit any key to return to system";
  // The prompt may land on redirected output or on the screen, so both are searched. On the screen
  // a row has to equal the prompt exactly.
  bool shown = fake.console.standardOutput.find(prompt) != std::string::npos;
  for (int row = 1; row <= 25; ++row) shown = shown || fake.Row(row) == prompt;
  EXPECT_EQ(shown, c.prompts);
  EXPECT_EQ(fake.Logged("pause"), c.prompts);
  EXPECT_GE(fake.host.restores, 1);
}

// Errors and breaks are run with different handles redirected, since for them the handles decide.
// The normal ends and the start-up error run with both handles on the terminal, where only the
// kind of ending can withhold the prompt.
INSTANTIATE_TEST_SUITE_P(
    Endings, KeyPromptByEndingTest,
    ::testing::Values(PromptCase{"ErrorOnTerminal", kOnTerminal, MissesFirstPicture, true},
                      PromptCase{"ErrorStdoutRedirected", kStdoutRedirected, MissesFirstPicture, false},
                      PromptCase{"ErrorStdinRedirected", kStdinRedirected, MissesFirstPicture, false},
                      PromptCase{"ErrorBothRedirected", kBothRedirected, MissesFirstPicture, false},
                      PromptCase{"BreakOnTerminal", kOnTerminal, BreaksDuringAnswer, true},
                      PromptCase{"BreakStdoutRedirected", kStdoutRedirected, BreaksDuringAnswer, false},
                      PromptCase{"BreakStdinRedirected", kStdinRedirected, BreaksDuringAnswer, false},
                      PromptCase{"NormalEndOnTerminal", kOnTerminal, EndsNormally, false},
                      PromptCase{"NormalEndAfterKeyWait", kOnTerminal, WaitsForKey, false},
                      PromptCase{"StartUpErrorOnTerminal", kOnTerminal, RaisesStartUpError, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the normal end ------------------------------------------------------------

TEST(NormalEndTest, WritesTheFileOutLeavesTheScreenAndShowsNothing) {
  FakeRun fake(kOnTerminal);
  fake.run->screen.MoveCursor(20, 1);
  // Written without a line end, so the cursor stays on row 20. Row 21 being empty afterwards shows
  // that the ending printed nothing below it.
  fake.run->writer.WriteText("closing line");
  EXPECT_EQ(fake.Start(EndsNormally), 0);
  EXPECT_EQ(fake.files.File("BBSAPP.TXT"), "header\r\n");
  EXPECT_EQ(fake.Row(20), "closing line");
  EXPECT_EQ(fake.Row(21), "");
  EXPECT_EQ(fake.run->state.pendingErrorCode, 0);
  EXPECT_FALSE(fake.Logged("wait"));
  EXPECT_EQ(fake.host.restores, 1);
}

TEST(NormalEndTest, AnEntryThatReturnsEndsAsTheNormalEnd) {
  FakeRun fake(kOnTerminal);
  // The entry returns without calling EndProgram, yet the channel it left open still has to be
  // closed and the status has to be 0.
  EXPECT_EQ(fake.Start(+[](ostrivane::Run& run) { OpenApplicationFile(run); }), 0);
  EXPECT_EQ(fake.files.File("BBSAPP.TXT"), "header\r\n");
}

// As the normal end does on the screen and in the file, but the status
// says the answers ran out.
TEST(NormalEndTest, KeyPollAtTheEndOfRedirectedInputEndsTheSameWayButFails) {
  FakeRun fake(kStdinRedirected);  // no input at all
  EXPECT_EQ(fake.Start(WaitsForKey), 1);
  // The flag and not an error code carries the failure: pendingErrorCode stays 0 and no report is
  // shown, yet the status is 1.
  EXPECT_TRUE(fake.run->state.answersRanOut);
  EXPECT_EQ(fake.files.File("BBSAPP.TXT"), "header\r\n");
  EXPECT_EQ(fake.Row(1), "");
  EXPECT_EQ(fake.console.standardOutput, "");
  EXPECT_EQ(fake.run->state.pendingErrorCode, 0);
  EXPECT_EQ(fake.host.restores, 1);
}

// --- the exit status -------------------------------------------------------------

// The status tells a script whether the application is whole; the screen
// and the transcript stay as they were.
TEST(ExitStatusTest, SaysWhetherTheApplicationIsWhole) {
  // The columns vary one cause at a time. "Joe" without a line end leaves the answer incomplete,
  // so the input has run out and the status is 1; "Joe\n" completes it, and reaching the end of
  // the input afterwards does no harm. A signal alone gives 0, but with a capacity of 0 the header
  // cannot be written out on closing, so the same signal gives 1.
  const struct {
    const char* what;
    ConsoleFacts facts;
    ProgramEntry entry;
    std::string input;
    std::size_t capacity;
    bool signalled;
    int status;
    bool answersRanOut;
  } cases[] = {
      {"the normal end", kOnTerminal, EndsNormally, "", 1000, false, 0, false},
      {"a break, the sysop's own choice", kStdoutRedirected, BreaksDuringAnswer, "", 1000, false, 0, false},
      {"a termination signal", kOnTerminal, WaitsForKey, "", 1000, true, 0, false},
      {"an error report", kStdoutRedirected, MissesFirstPicture, "", 1000, false, 1, false},
      {"a full disk at the normal end", kStdoutRedirected, EndsOnFullDisk, "", 10, false, 1, false},
      {"a signal, then a full disk", kOnTerminal, WaitsForKey, "", 0, true, 1, false},
      {"answers that end before a key wait", kBothRedirected, WaitsForKey, "", 1000, false, 1, true},
      {"answers that end inside a line", kBothRedirected, AsksForName, "Joe", 1000, false, 1, true},
      {"answers that come to their end", kBothRedirected, AsksForName, "Joe\n", 1000, false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRun fake(c.facts);
    fake.input.bytes = c.input;
    // The capacity and the scripted signal have to be in place before Start, because the whole
    // run, its ending included, happens inside that call.
    fake.files.SetCapacity(c.capacity);
    if (c.signalled) fake.keys.arriving.push_back(ScriptedKeys::Signal{15});
    EXPECT_EQ(fake.Start(c.entry), c.status);
    EXPECT_EQ(fake.run->state.answersRanOut, c.answersRanOut);
  }
}

// --- errors while ending ---------------------------------------------------------

TEST(ErrorWhileEndingTest, EachFailedCloseIsReportedAtTheFirstLocationAndTheRunEnds) {
  FakeRun fake(kStdoutRedirected);
  // Nothing fits, so the closing of each of the two files fails in turn.
  fake.files.SetCapacity(0);
  EXPECT_EQ(fake.Start(FailsWithTwoFilesToWriteOut), 1);
  const std::string at = " in module VELMOTH  at address 1F3A:0064\r\n";
  // Three reports in order: the original error 53, then one for each file. They share the place
  // 0064 because closing enters no place of its own. A failed close must not stop the next channel
  // from being closed.
  EXPECT_EQ(fake.console.standardOutput, "\r\nFile not found" + at + "\r\nDisk full" + at + "\r\nDisk full" + at);
  EXPECT_FALSE(fake.run->channels.channel(1));
  EXPECT_FALSE(fake.run->channels.channel(2));
  // The last error replaces the first: 61 from the closes, not the 53 that started the ending.
  EXPECT_EQ(fake.run->state.pendingErrorCode, 61);
}

TEST(ErrorWhileEndingTest, FullDiskAtTheNormalEndIsReportedAt0519AndKeepsWhatFitted) {
  FakeRun fake(kOnTerminal);
  fake.files.SetCapacity(10);
  // The normal end itself asks for no key, but the disk error turns it into an error ending, and
  // that one prompts on the terminal.
  fake.keys.arriving.push_back(KeyEvent{'\r', 0x1C});
  fake.run->screen.MoveCursor(1, 1);
  EXPECT_EQ(fake.Start(EndsOnFullDisk), 1);
  EXPECT_EQ(fake.Row(2), "Disk full in module VELMOTH  at address 1F3A:0519");
  EXPECT_EQ(fake.Row(4), "Hit any key to return to system");
  // "header\r\n" takes 8 of the 10 bytes, so only the first two characters of the second line, "a
  // ", are kept.
  EXPECT_EQ(fake.files.File("BBSAPP.TXT"), std::string("header\r\na line that does not fit\r\n").substr(0, 10));
  EXPECT_EQ(fake.host.restores, 1);
}

// --- the break ending --------------------------------------------------------------

TEST(BreakEndingTest, ShowsBreakRightAfterTheTextAndThePromptOnTheNextLine) {
  FakeRun fake(kOnTerminal);
  fake.keys.typedAhead.push_back(KeyEvent{'a', 0x1E});
  fake.keys.arriving.push_back(KeyEvent{'\r', 0x1C});
  EXPECT_EQ(fake.Start(BreaksDuringAnswer), 0);
  EXPECT_EQ(fake.Row(10), "Name? Joe Sysop*Break*");
  // The break text follows the typed answer on row 10 without a line end in front, and the prompt
  // comes on the very next row. An error report leaves an empty row between the two.
  EXPECT_EQ(fake.Row(11), "Hit any key to return to system");
  // A break leaves a code of its own behind although the status is 0, so a nonzero pending code
  // does not by itself mean a failed run.
  EXPECT_EQ(fake.run->state.pendingErrorCode, 0x800D);
  EXPECT_FALSE(fake.run->writer.echoMode());
  EXPECT_EQ(fake.files.File("BBSAPP.TXT"), "header\r\n");
  EXPECT_LT(fake.Place("discard"), fake.Place("pause"));  // the break's own discard comes first
}

TEST(BreakEndingTest, CtrlCInTheLineEditorBreaksAfterTheWholeTypedText) {
  FakeRun fake(kOnTerminal);
  // J, o and e are typed, then two keys that carry no character, then 0x03 for Ctrl-C. The break
  // text has to stand after the whole of "Joe" whatever those two keys did inside the line. The
  // final k answers the key prompt.
  for (KeyEvent key : {KeyEvent{'J', 0x24}, KeyEvent{'o', 0x18}, KeyEvent{'e', 0x12}, KeyEvent{0, 0x4B},
                       KeyEvent{0, 0x4B}, KeyEvent{0x03, 0x2E}, KeyEvent{'k', 0x25}}) {
    fake.keys.arriving.push_back(key);
  }
  EXPECT_EQ(fake.Start(AsksForName), 0);
  EXPECT_EQ(fake.Row(12), "Your BBS's Name: Joe*Break*");
  EXPECT_EQ(fake.Row(13), "Hit any key to return to system");
  EXPECT_FALSE(fake.run->writer.echoMode());
  EXPECT_EQ(fake.files.File("BBSAPP.TXT"), "header\r\n");
}

TEST(BreakEndingTest, RedirectedStandardOutputGetsBreakWithNoLineBreaks) {
  FakeRun fake(kStdoutRedirected);
  EXPECT_EQ(fake.Start(BreaksDuringAnswer), 0);
  EXPECT_EQ(fake.console.standardOutput, "Name? Joe Sysop*Break*");  // the typed line, then the break
  // Type-ahead is dropped for a break even though no prompt follows here, so the discard belongs
  // to the break and not to the prompt.
  EXPECT_TRUE(fake.Logged("discard"));
  EXPECT_EQ(fake.files.File("BBSAPP.TXT"), "header\r\n");
}

// --- termination signals ---------------------------------------------------------------

TEST(TerminationTest, SignalDuringAKeyWaitClosesTheFilesWithoutAPrompt) {
  FakeRun fake(kOnTerminal);
  fake.keys.arriving.push_back(ScriptedKeys::Signal{15});
  EXPECT_EQ(fake.Start(WaitsForKey), 0);
  EXPECT_EQ(fake.files.File("BBSAPP.TXT"), "header\r\n");
  // Both handles are on the terminal, where a break would prompt. A signal has to end the run
  // without waiting for anyone.
  EXPECT_FALSE(fake.Logged("pause"));
  EXPECT_EQ(fake.host.restores, 1);
}

TEST(TerminationTest, SignalDuringABlockingReadOfRedirectedInputEndsInOrder) {
  FakeRun fake(kStdinRedirected);
  // The signal arrives where the input ends. The status is therefore 0, while the same entry with
  // input that simply ends gives 1.
  fake.input.signalAtEnd = 1;
  EXPECT_EQ(fake.Start(WaitsForKey), 0);
  EXPECT_EQ(fake.files.File("BBSAPP.TXT"), "header\r\n");
  EXPECT_EQ(fake.host.restores, 1);
}

TEST(TerminationTest, SignalDuringTheKeyPromptEndsWithoutWaitingFurther) {
  FakeRun fake(kOnTerminal);
  fake.keys.arriving.push_back(ScriptedKeys::Signal{1});
  fake.run->screen.MoveCursor(1, 1);
  // The error came first and decides the status, so the signal at the prompt does not turn 1 into
  // 0.
  EXPECT_EQ(fake.Start(MissesFirstPicture), 1);
  EXPECT_EQ(fake.Row(4), "Hit any key to return to system");
  EXPECT_EQ(fake.run->screen.cursorRow(), 4);  // no line end after a key that never came
  EXPECT_GE(fake.host.restores, 1);
}

TEST(TerminationTest, ErrorWhileClosingAfterASignalIsReportedButNotPrompted) {
  FakeRun fake(kOnTerminal);
  // The header line cannot be written out when the signal closes the file. That failure raises the
  // status to 1 and is reported at 00BF, the place entered before the key wait.
  fake.files.SetCapacity(0);
  fake.keys.arriving.push_back(ScriptedKeys::Signal{15});
  fake.run->screen.MoveCursor(1, 1);
  EXPECT_EQ(fake.Start(WaitsForKey), 1);
  EXPECT_EQ(fake.Row(2), "Disk full in module VELMOTH  at address 1F3A:00BF");
  EXPECT_FALSE(fake.Logged("pause"));
}

// --- the call offsets ---------------------------------------------------------------------

TEST(ServiceCallTest, AFailureDeepInsideAServiceCountsForTheOutermostCall) {
  FakeRun fake(kStdoutRedirected);
  fake.Start(+[](ostrivane::Run& run) {
    EnterServiceCall(run, kAt0079);
    run.channels.OpenChannel("BBSAPP.TXT", 1);
    // Only the channel number clashes; the file names differ. No place is entered between the two
    // opens, so the report gives 0079, the last one set by the entry, and nothing from inside the
    // open.
    run.channels.OpenChannel("OTHER.TXT", 1);  // 55, raised inside the open
  });
  EXPECT_EQ(fake.console.standardOutput, "\r\nFile already open in module VELMOTH  at address 1F3A:0079\r\n");
}

}  // namespace
}  // namespace ostrivane::testing
