#include "questionnaire/questionnaire.h"

#include "base/strings.h"
#include "files/screen_image.h"
#include "keyboard/line_input.h"
#include "questionnaire/closing_instructions.h"
#include "questionnaire/script.h"
#include "questionnaire/settings.h"

namespace ostrivane {
namespace {

constexpr int kApplicationChannel = 1;
constexpr int kYesNoRow = 6;
constexpr int kQuestionColour = 10;

void ShowPicture(Run& run, std::uint16_t site, std::string_view name) {
  EnterServiceCall(run, site);
  LoadScreenImage(run.screen, run.files, ByteString(name));
}

void WaitForAnyKey(Run& run) {
  EnterServiceCall(run, call_site::kFirstKeyWait);
  while (run.keyboard.PollKey().empty()) {
  }
}

void PrintOnScreen(Run& run, std::uint16_t site, std::string_view text) {
  EnterServiceCall(run, site);
  run.channels.PrintItem(ByteString(text), Separator::EndLine);
}

void SelectApplicationFile(Run& run, std::uint16_t site) {
  EnterServiceCall(run, site);
  run.channels.SelectChannel(kApplicationChannel);
}

void PrintItem(Run& run, std::uint16_t site, const ByteString& text, Separator separator) {
  EnterServiceCall(run, site);
  run.channels.PrintItem(text, separator);
}

void OpenApplicationFile(Run& run) {
  EnterServiceCall(run, call_site::kOpenApplication);
  run.channels.OpenChannel(ByteString(kApplicationFileName), kApplicationChannel, ChannelMode::Output);
  SelectApplicationFile(run, call_site::kSelectHeader);
  PrintItem(run, call_site::kPrintHeader, ByteString(kHeaderLine), Separator::EndLine);
}

void SetQuestionColour(Run& run, std::uint16_t site) {
  EnterServiceCall(run, site);
  run.screen.SetColours(kQuestionColour);
}

// Only y, Y, n or N ends the wait; every other key is dropped unseen. In an
// answers file the letter may stand on a line of its own.
ByteString WaitForYesOrNo(Run& run) {
  EnterServiceCall(run, call_site::kYesNoKeyWait);
  const ByteString yes = "Y";
  const ByteString no = "N";
  ByteString outsideUsAnswer;
  do {
    outsideUsAnswer = UpperCase(run.keyboard.PollKey());
  } while (outsideUsAnswer != yes && outsideUsAnswer != no);
  run.keyboard.LetLineEndFollowAnswerKey();
  return outsideUsAnswer;
}

void AskYesNoQuestion(Run& run) {
  EnterServiceCall(run, call_site::kMoveCursor);
  run.screen.MoveCursor(kYesNoRow, 1);
  SetQuestionColour(run, call_site::kSetColours);
  PrintOnScreen(run, call_site::kPrintYesNoQuestion, kYesNoQuestion);
  const ByteString outsideUsAnswer = WaitForYesOrNo(run);
  SelectApplicationFile(run, call_site::kSelectYesNo);
  PrintItem(run, call_site::kPrintYesNoLabel, ByteString(kYesNoLabel), Separator::KeepLine);
  PrintItem(run, call_site::kPrintYesNoAnswer, outsideUsAnswer, Separator::EndLine);
}

void AskQuestion(Run& run, int row) {
  const Question& question = QuestionTable[static_cast<std::size_t>(row - 1)];
  LineInputOptions options;
  options.suppressQuestionMark = true;
  options.stayOnLine = false;
  options.maskEcho = question.masked;
  ByteString answer;
  EnterServiceCall(run, call_site::ForQuestion(row, call_site::kLineInput));
  LineInput(run.writer, run.keyboard, run.facts, ByteString(question.prompt), options, answer);
  if (row == kBoardNameRow) run.state.boardName = answer;
  SelectApplicationFile(run, call_site::ForQuestion(row, call_site::kSelectAnswer));
  PrintItem(run, call_site::ForQuestion(row, call_site::kPrintLabel), ByteString(question.label), Separator::KeepLine);
  PrintItem(run, call_site::ForQuestion(row, call_site::kPrintAnswer), answer, Separator::EndLine);
}

void ShowClosingInstructions(Run& run) {
  EnterServiceCall(run, call_site::kClearForClosing);
  run.screen.ClearScreen();
  SetQuestionColour(run, call_site::kSetClosingColours);
  int line = 1;
  for (const ByteString& text : ClosingInstructions(CoordinatorAddress, TemporaryAkaAddress)) {
    PrintOnScreen(run, call_site::ForClosingLine(line++), text);
  }
}

}  // namespace

void RunQuestionnaire(Run& run) {
  EnterServiceCall(run, call_site::kClearScreen);
  run.screen.ClearScreen();
  ShowPicture(run, call_site::kFirstPicture, kFirstPicture);
  WaitForAnyKey(run);
  ShowPicture(run, call_site::kSecondPicture, kSecondPicture);
  OpenApplicationFile(run);
  AskYesNoQuestion(run);
  for (int row = 1; row <= kQuestionCount; ++row) AskQuestion(run, row);
  ShowClosingInstructions(run);
  EnterServiceCall(run, call_site::kNormalEnd);
  EndProgram(run);
}

}  // namespace ostrivane
