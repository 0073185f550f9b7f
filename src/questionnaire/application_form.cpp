#include "questionnaire/application_form.h"

#include <string>
#include <string_view>
#include <vector>

#include "mailer/hand_over_error.h"
#include "questionnaire/script.h"

namespace ostrivane {
namespace {

std::vector<std::string_view> CrLfLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find("\r\n");
    if (end == std::string_view::npos) {
      lines.push_back(bytes);  // cut short: no line end
      break;
    }
    lines.push_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 2);
  }
  return lines;
}

[[noreturn]] void Refuse(const std::string& why) {
  throw HandOverError(std::string(kApplicationFileName) + " is not an application this program wrote: " + why);
}

}  // namespace

ByteString BoardNameOfApplication(const ByteString& application) {
  const std::vector<std::string_view> lines = CrLfLines(application);
  const std::size_t expected = 2 + QuestionTable.size();
  if (lines.size() != expected || !application.ends_with("\r\n")) {
    Refuse("it has " + std::to_string(lines.size()) + " whole lines, not " + std::to_string(expected));
  }
  if (lines[0] != kHeaderLine) Refuse("its first line is not the header");
  if (lines[1] != std::string(kYesNoLabel) + "Y" && lines[1] != std::string(kYesNoLabel) + "N") {
    Refuse("its second line is not the answer to the yes-or-no question");
  }
  for (std::size_t row = 0; row < QuestionTable.size(); ++row) {
    if (!lines[2 + row].starts_with(QuestionTable[row].label)) {
      Refuse("line " + std::to_string(3 + row) + " does not begin with '" + std::string(QuestionTable[row].label) + "'");
    }
  }
  return ByteString(lines[1 + kBoardNameRow].substr(QuestionTable[kBoardNameRow - 1].label.size()));
}

}  // namespace ostrivane
