#include "terminal_subjects.h"

#include <stdexcept>

namespace ostrivane::bench {
namespace {

using Clock = std::chrono::steady_clock;

bool ShowsRows(const TerminalSession& session, const std::vector<std::string>& rows) {
  for (int row = 1; row <= static_cast<int>(rows.size()); ++row) {
    if (session.RowText(row) != rows[static_cast<std::size_t>(row - 1)]) return false;
  }
  return true;
}

bool ShowsText(const TerminalSession& session, std::string_view utf8) { return RowContaining(session, utf8) != 0; }

void TypeUntil(TerminalSession& session, std::string_view key, const std::function<bool(const TerminalSession&)>& shown,
               const std::string& what) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    session.Type(key);
    if (session.WaitUntil(shown, 500ms)) return;
  }
  throw std::runtime_error("no " + what + " after typing a key twenty times");
}

}  // namespace

testing::TerminalOptions SubjectOptions(const BenchSetup& setup, std::vector<std::string> environment) {
  testing::TerminalOptions options;
  options.workingDirectory = setup.scratch;
  options.environment = std::move(environment);
  return options;
}

int RowContaining(const TerminalSession& session, std::string_view utf8) {
  for (int row = 1; row <= kRows; ++row) {
    if (session.RowText(row).find(utf8) != std::string::npos) return row;
  }
  return 0;
}

std::vector<std::string> AllRows(const TerminalSession& session) {
  std::vector<std::string> rows;
  for (int row = 1; row <= kRows; ++row) rows.push_back(session.RowText(row));
  return rows;
}

void Settle(TerminalSession& session, std::chrono::milliseconds quiet) {
  std::size_t seen = session.received().size();
  auto lastChange = Clock::now();
  session.WaitUntil(
      [&](const TerminalSession& s) {
        if (s.received().size() != seen) {
          seen = s.received().size();
          lastChange = Clock::now();
        }
        return Clock::now() - lastChange >= quiet;
      },
      10s);
}

void Expect(TerminalSession& session, const std::function<bool(const TerminalSession&)>& condition,
            const std::string& what, std::chrono::milliseconds limit) {
  if (!session.WaitUntil(condition, limit)) throw std::runtime_error(what + " did not show in time");
}

std::unique_ptr<TerminalSession> StartOstrivane(const BenchSetup& setup, std::vector<std::string> prefix,
                                                TerminalAnswer answer) {
  prefix.push_back(setup.ostrivane);
  testing::TerminalOptions options = SubjectOptions(setup);
  options.answer = std::move(answer);
  return std::make_unique<TerminalSession>(prefix, std::move(options));
}

void WaitForFirstPicture(TerminalSession& session, const BenchSetup& setup) {
  const std::vector<std::string> rows = ShownRows(setup.firstPicture);
  Expect(session, [&](const TerminalSession& s) { return ShowsRows(s, rows); }, "the first picture");
}

void PressKeyForSecondPicture(TerminalSession& session, const BenchSetup& setup) {
  const std::vector<std::string> rows = ShownRows(setup.secondPicture);
  TypeUntil(session, "x", [&](const TerminalSession& s) { return ShowsRows(s, rows); }, "second picture");
}

int AnswerYesNo(TerminalSession& session) {
  TypeUntil(session, "y", [](const TerminalSession& s) { return ShowsText(s, kFirstPrompt); }, "first question");
  return RowContaining(session, kFirstPrompt);
}

int OstrivaneAtLineInput(TerminalSession& session, const BenchSetup& setup, std::string_view typed) {
  WaitForFirstPicture(session, setup);
  PressKeyForSecondPicture(session, setup);
  const int row = AnswerYesNo(session);
  const std::string expected = std::string(kFirstPrompt) + std::string(typed);
  session.Type(typed);
  Expect(session, [&](const TerminalSession& s) { return s.RowText(row).starts_with(expected); }, "the typed text");
  return row;
}

std::unique_ptr<TerminalSession> StartInputBox(const BenchSetup& setup, const std::string& program,
                                               std::string_view typed, std::vector<std::string> environment,
                                               std::vector<std::string> prefix) {
  for (const char* arg : {"--inputbox", "text", "8", "40"}) prefix.push_back(arg);
  prefix.insert(prefix.end() - 4, program);
  auto session = std::make_unique<TerminalSession>(prefix, SubjectOptions(setup, std::move(environment)));
  Expect(*session, [](const TerminalSession& s) { return ShowsText(s, "text"); }, program + "'s input box");
  Settle(*session);
  session->Type(typed);
  Expect(*session, [&](const TerminalSession& s) { return ShowsText(s, typed); }, program + "'s typed text");
  return session;
}

std::unique_ptr<TerminalSession> StartMessageBox(const BenchSetup& setup, const std::string& program) {
  auto session = std::make_unique<TerminalSession>(std::vector<std::string>{program, "--msgbox", "text", "8", "40"},
                                                   SubjectOptions(setup));
  Expect(*session, [](const TerminalSession& s) { return ShowsText(s, "text"); }, program + "'s message box");
  return session;
}

std::unique_ptr<TerminalSession> StartBashRead(const BenchSetup& setup, bool oneKey, std::string_view typed) {
  const std::string script = std::string("printf 'ready> '; read -r ") + (oneKey ? "-n 1 " : "") + "x";
  auto session =
      std::make_unique<TerminalSession>(std::vector<std::string>{"bash", "--norc", "-c", script}, SubjectOptions(setup));
  Expect(*session, [](const TerminalSession& s) { return ShowsText(s, "ready> "); }, "bash's prompt");
  if (!typed.empty()) {
    session->Type(typed);
    Expect(*session, [&](const TerminalSession& s) { return ShowsText(s, typed); }, "bash's typed text");
  }
  return session;
}

}  // namespace ostrivane::bench
