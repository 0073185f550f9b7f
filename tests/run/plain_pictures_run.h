#pragma once
// A run of the program over the plain pictures (ProgramDirectory with
// Pictures::Plain): reading their rows and answering the questions.

#include <string>

#include "questionnaire/program_fixture.h"

namespace ostrivane::testing {

// True once every cell of row 1 shows the glyph.
bool ShowsPicture(const TerminalSession& session, char glyph);
// Every row, for a failure message.
std::string ScreenText(const TerminalSession& session);
// The first row whose text contains the UTF-8 text, or 0.
int RowWith(const TerminalSession& session, const std::string& text);
bool WaitForRowWith(TerminalSession& session, const std::string& text);

// The questionnaire as a user answers it on the terminal: a key for the
// first picture, the Y/N answer, then one typed line per answer.
void PassTheFirstPicture(TerminalSession& session);
void AnswerYesNo(TerminalSession& session, char answer);
void AnswerQuestion(TerminalSession& session, int row, const std::string& answer);

}  // namespace ostrivane::testing
