#include "program_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "questionnaire/script.h"
#include "terminal/cp437.h"

namespace ostrivane::testing {

std::string ImageCells(const std::filesystem::path& bsv) {
  const std::string bytes = ReadWholeFile(bsv);
  if (bytes.size() < 7 + 4000) throw std::runtime_error("not a full-screen image: " + bsv.string());
  return bytes.substr(7, 4000);
}

std::string ExpectedApplicationFile(const Application& application) {
  return ApplicationLines(application.outsideUs, {application.answers.begin(), application.answers.end()});
}

std::string ProgramPath() { return OSTRIVANE_PROGRAM; }
std::string PicturePath(const std::string& name) { return std::string(OSTRIVANE_PICTURE_DIR) + "/" + name; }

namespace {

// A plain picture: the glyph fills the first `rows` rows, blanks the rest.
std::string PlainPicture(char glyph, char attribute, int rows = 25) {
  std::string bytes{'\xFD', '\x00', '\xB8', '\x00', '\x00', '\xA0', '\x0F'};
  for (int cell = 0; cell < 80 * 25; ++cell) {
    bytes += cell < rows * 80 ? glyph : ' ';
    bytes += attribute;
  }
  return bytes;
}

}  // namespace

ProgramDirectory::ProgramDirectory(Pictures pictures) {
  std::string pattern = (std::filesystem::temp_directory_path() / "ostrivane-run-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  if (pictures == Pictures::Plain) {
    WriteWholeFile(path_ / "introjvq.bsv", PlainPicture(kFirstPictureGlyph, '\x1F'));
    WriteWholeFile(path_ / "page2.bsv", PlainPicture(kSecondPictureGlyph, '\x4E', 1));
    return;
  }
  for (const char* name : {"introjvq.bsv", "page2.bsv"}) {
    std::filesystem::copy_file(PicturePath(name), path_ / name);
  }
}

void ProgramDirectory::Remove(const std::string& name) const { std::filesystem::remove(path_ / name); }

std::optional<std::string> ProgramDirectory::ApplicationFile() const {
  const auto file = path_ / std::string(kApplicationFileName);
  if (!std::filesystem::exists(file)) return std::nullopt;
  return ReadWholeFile(file);
}

ProgramDirectory::~ProgramDirectory() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ProgramDirectory::OpenToEveryone() const {
  std::filesystem::permissions(path_, std::filesystem::perms::all);
}

std::unique_ptr<TerminalSession> ProgramDirectory::Start(TerminalOptions options,
                                                         const std::vector<std::string>& prefix) const {
  options.workingDirectory = path_.string();
  std::vector<std::string> argv = prefix;
  argv.push_back(ProgramPath());
  return std::make_unique<TerminalSession>(argv, options);
}

bool CellIs(const TerminalSession& session, int row, int column, unsigned char character,
            unsigned char attribute) {
  const Cell cell = session.CellAt(row, column);
  char32_t glyph = Cp437ToUnicode(character);
  if (glyph == 0) glyph = U' ';
  if (cell.glyph != glyph || cell.background != PcColour((attribute >> 4) & 0x07)) return false;
  // A blank shows its background alone.
  return glyph == U' ' || (cell.foreground == PcColour(attribute & 0x0F) && cell.blink == ((attribute & 0x80) != 0));
}

bool RowsMatchImage(const TerminalSession& session, const std::string& cells, int firstRow, int lastRow) {
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const std::size_t at = static_cast<std::size_t>(((row - 1) * 80 + (column - 1)) * 2);
      if (!CellIs(session, row, column, static_cast<unsigned char>(cells[at]),
                  static_cast<unsigned char>(cells[at + 1]))) {
        return false;
      }
    }
  }
  return true;
}

bool ShowsImage(const TerminalSession& session, const std::string& cells) { return RowsMatchImage(session, cells, 1, 25); }

bool WaitForRowPrefix(TerminalSession& session, int row, const std::string& prefix,
                      std::chrono::milliseconds limit) {
  return session.WaitUntil([&](const TerminalSession& s) { return s.RowText(row).rfind(prefix, 0) == 0; },
                           limit);
}

bool ShowsFirstPicture(const TerminalSession& session) {
  static const std::string cells = ImageCells(PicturePath("introjvq.bsv"));
  return ShowsImage(session, cells);
}

::testing::AssertionResult PassTheFirstKeyWait(TerminalSession& session) {
  session.Type("x");
  if (!WaitForRowPrefix(session, 6, std::string(kYesNoQuestion))) {
    return ::testing::AssertionFailure() << "no Y/N question on row 6: " << session.RowText(6);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult AnswerYesToReachTheFirstQuestion(TerminalSession& session) {
  session.Type("y");
  const std::string prompt(QuestionTable[0].prompt);
  if (!WaitForRowPrefix(session, 7, prompt)) {
    return ::testing::AssertionFailure() << "no first question on row 7: " << session.RowText(7);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ReachYesNoQuestion(TerminalSession& session) {
  if (!session.WaitUntil(ShowsFirstPicture)) return ::testing::AssertionFailure() << "the first picture never showed";
  return PassTheFirstKeyWait(session);
}

::testing::AssertionResult ReachFirstQuestion(TerminalSession& session) {
  if (auto atYesNo = ReachYesNoQuestion(session); !atYesNo) return atYesNo;
  return AnswerYesToReachTheFirstQuestion(session);
}

::testing::AssertionResult ReachFirstQuestionByItsRows(TerminalSession& session) {
  // The first picture is a screenful: the program has begun to draw it.
  constexpr std::size_t kPictureDrawing = 2000;
  if (!session.WaitUntil([](const TerminalSession& s) { return s.received().size() > kPictureDrawing; })) {
    return ::testing::AssertionFailure() << "the first picture never came";
  }
  if (auto atYesNo = PassTheFirstKeyWait(session); !atYesNo) return atYesNo;
  return AnswerYesToReachTheFirstQuestion(session);
}

std::unique_ptr<TerminalSession> StartAtFirstQuestionOn(const ProgramDirectory& dir, const std::string& term) {
  TerminalOptions options;
  options.term = term;
  auto session = dir.Start(options);
  if (const auto atFirst = ReachFirstQuestionByItsRows(*session); !atFirst) {
    ADD_FAILURE() << "TERM " << term << ": " << atFirst.message();
    return nullptr;
  }
  return session;
}

std::string QuestionPrompt(int row) { return std::string(QuestionTable[static_cast<std::size_t>(row - 1)].prompt); }

std::unique_ptr<TerminalSession> StartOnPlainLines(const ProgramDirectory& dir, TerminalOptions options,
                                                   std::string term) {
  options.term = std::move(term);
  options.colorterm.clear();
  return dir.Start(std::move(options));
}

std::size_t Count(std::string_view haystack, std::string_view needle) {
  std::size_t count = 0;
  for (std::size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1)) ++count;
  return count;
}

bool ReceivedHolds(TerminalSession& session, std::string_view text, std::size_t times,
                   std::chrono::milliseconds limit) {
  return session.WaitUntil([&](const TerminalSession& s) { return Count(s.received(), text) >= times; }, limit);
}

std::string PictureAsLines(const std::string& cells) {
  std::vector<std::string> rows;
  for (int row = 0; row < 25; ++row) {
    std::string bytes;
    for (int column = 0; column < 80; ++column) bytes += cells[static_cast<std::size_t>((row * 80 + column) * 2)];
    while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.pop_back();
    std::string text;
    for (const char byte : bytes) AppendUtf8(text, Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  const auto first = std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return !r.empty(); });
  std::string lines;
  for (auto row = first; row != rows.end(); ++row) lines += *row + "\r\n";
  return lines;
}

std::string YesNoLine() {
  std::string line(kYesNoQuestion);
  while (line.back() == ' ') line.pop_back();
  return "\r\n" + line + "\r\n";
}

::testing::AssertionResult ReachYesNoQuestionInPlainLines(TerminalSession& session) {
  static const std::string firstPicture = PictureAsLines(ImageCells(PicturePath("introjvq.bsv")));
  if (!ReceivedHolds(session, firstPicture)) {
    return ::testing::AssertionFailure() << "the first picture's lines never came: " << session.received().substr(0, 400);
  }
  session.Type("x");
  if (!ReceivedHolds(session, YesNoLine())) return ::testing::AssertionFailure() << "no Y/N line after the key";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ReachFirstQuestionInPlainLines(TerminalSession& session, char yesNo) {
  if (auto atYesNo = ReachYesNoQuestionInPlainLines(session); !atYesNo) return atYesNo;
  session.Type(std::string(1, yesNo));
  if (!ReceivedHolds(session, "\r\n" + QuestionPrompt(1))) {
    return ::testing::AssertionFailure() << "no first question on a line of its own";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace ostrivane::testing
