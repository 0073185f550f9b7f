#pragma once
// The bytes BBSAPP.TXT holds after a run, built from the program's own
// texts; the word-for-word check of those texts is a test of its own.

#include <string>
#include <vector>

#include "questionnaire/script.h"

namespace ostrivane::testing {

// The header, the Y/N line and one line for each answer given, in the
// order of the questions (fewer than thirteen for a run that stopped early).
inline std::string ApplicationLines(char yesNo, const std::vector<std::string>& answers) {
  std::string lines = std::string(kHeaderLine) + "\r\n" + std::string(kYesNoLabel) + yesNo + "\r\n";
  for (std::size_t i = 0; i < answers.size(); ++i) lines += std::string(QuestionTable.at(i).label) + answers[i] + "\r\n";
  return lines;
}

}  // namespace ostrivane::testing
