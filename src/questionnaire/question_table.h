#pragma once
// The questionnaire's fixed texts.

#include <array>
#include <string_view>

namespace ostrivane {

struct Question {
  std::string_view prompt;  // shown on the screen
  std::string_view label;   // written to the application file ahead of the answer
};

inline constexpr int kQuestionCount = 13;
inline constexpr int kPasswordRow = 12;

extern const std::array<Question, kQuestionCount> QuestionTable;

inline constexpr std::string_view kApplicationFileName = "BBSAPP.TXT";
inline constexpr std::string_view kFirstPicture = "introjvq.bsv";
inline constexpr std::string_view kSecondPicture = "page2.bsv";
inline constexpr std::string_view kHeaderLine = "Ostrivane Number Application. Created using Ostrivane!";
inline constexpr std::string_view kYesNoQuestion = "Are you outside the United States? (Y/N) ";
inline constexpr std::string_view kYesNoLabel = "Are you outside the US? ";

}  // namespace ostrivane
