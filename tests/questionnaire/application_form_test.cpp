// The application file read back for --hand-over-only: only the program's
// own form gives the board's name.

#include "questionnaire/application_form.h"

#include <gtest/gtest.h>

#include <string>

#include "expected_application.h"
#include "mailer/hand_over_error.h"

namespace ostrivane::testing {
namespace {

std::string Whole() {
  return ApplicationLines('N', {"Glimt's Funhouse", "555-1234", "555-0000", "12 Harbour Road", "Springfield", "OR", "33600",
                                "Teller 2.1", "CM XA V34", "486-33", "NC", "secret", "ZIP"});
}

TEST(ApplicationForm, TheProgramsOwnFileGivesTheBoardsName) {
  EXPECT_EQ(BoardNameOfApplication(Whole()), "Glimt's Funhouse");
  std::string empty = Whole();
  empty.replace(empty.find("Glimt's Funhouse"), 16, "");
  EXPECT_EQ(BoardNameOfApplication(empty), "");
}

TEST(ApplicationForm, AnyOtherFileIsRefused) {
  const auto changed = [](const std::string& from, const std::string& to) {
    std::string text = Whole();
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut short after a question", Whole().substr(0, Whole().find("City: "))},
      {"the last line without its end", Whole().substr(0, Whole().size() - 2)},
      {"a line more", Whole() + "More: x\r\n"},
      {"another header", changed("Created using", "Made with")},
      {"a yes-or-no answer that is none", changed("outside the US? N", "outside the US? X")},
      {"a label changed", changed("City: ", "Town: ")},
      {"LF line ends", [] {
         std::string text = Whole();
         for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
         return text;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(BoardNameOfApplication(c.bytes), HandOverError);
  }
}

}  // namespace
}  // namespace ostrivane::testing
