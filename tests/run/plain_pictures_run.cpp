#include "plain_pictures_run.h"

#include "questionnaire/script.h"

namespace ostrivane::testing {
namespace {

const Question& QuestionOf(int row) { return QuestionTable[static_cast<std::size_t>(row - 1)]; }

}  // namespace

bool ShowsPicture(const TerminalSession& session, char glyph) {
  return session.RowText(1) == std::string(80, glyph);
}

std::string ScreenText(const TerminalSession& session) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += session.RowText(row) + "|\n";
  return text;
}

int RowWith(const TerminalSession& session, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (session.RowText(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

bool WaitForRowWith(TerminalSession& session, const std::string& text) {
  return session.WaitUntil([&](const TerminalSession& s) { return RowWith(s, text) != 0; });
}

void PassTheFirstPicture(TerminalSession& session) {
  if (!session.WaitUntil([](const TerminalSession& s) { return ShowsPicture(s, kFirstPictureGlyph); })) {
    throw std::runtime_error("the first picture never showed");
  }
  session.Type(" ");
}

void AnswerYesNo(TerminalSession& session, char answer) {
  if (!WaitForRowWith(session, std::string(kYesNoQuestion))) throw std::runtime_error("no Y/N question");
  session.Type(std::string(1, answer));
}

void AnswerQuestion(TerminalSession& session, int row, const std::string& answer) {
  if (!WaitForRowWith(session, std::string(QuestionOf(row).prompt))) {
    throw std::runtime_error("question " + std::to_string(row) + " never showed");
  }
  session.Type(answer + "\r");
}

}  // namespace ostrivane::testing
