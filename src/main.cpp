// The process entry: the command line is read, the host's stand-ins for the
// PC are set up, the run is built over them, and the questionnaire runs once
// inside the run.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <memory>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_ending.h"
#include "build_facts.h"
#include "run/command_line.h"
#include "run/ending.h"
#include "run/run.h"
#include "run/startup.h"
#include "host/config_file.h"
#include "host/mailer_files.h"
#include "host/posix_files.h"
#include "host/set_up_failure.h"
#include "host/signals.h"
#include "host/standard_handles.h"
#include "host/terminal_device.h"
#include "host/terminal_facts_reader.h"
#include "host/terminal_run.h"
#include "mailer/hand_over.h"
#include "mailer/hand_over_error.h"
#include "mailer/outbound_choice.h"
#include "questionnaire/application_form.h"
#include "questionnaire/failed_open_note.h"
#include "questionnaire/help_text.h"
#include "questionnaire/questionnaire.h"
#include "questionnaire/script.h"
#include "questionnaire/settings.h"

namespace {

using namespace ostrivane;

std::vector<std::string_view> EnvironmentEntries() {
  std::vector<std::string_view> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

// Set once the first picture may be on its way: from then on a failure of
// the C++ run-time is a fault of the run, before it one of the start.
std::atomic<bool> runDrawing{false};

void WriteTo(int fd, std::string_view text) {
  [[maybe_unused]] const ssize_t written = write(fd, text.data(), text.size());
}

void WriteToStandardError(std::string_view text) { WriteTo(STDERR_FILENO, text); }

// Before the run began: written as the start-up errors are, the text between
// two CR LF on standard output, with the line on standard error beside it.
// Piece by piece, since memory may be what ran out.
void ReportCannotStart(std::string_view reason) {
  WriteTo(STDOUT_FILENO, "\r\n");
  WriteTo(STDOUT_FILENO, reason);
  WriteTo(STDOUT_FILENO, "\r\n");
  WriteToStandardError("ostrivane: cannot start: ");
  WriteToStandardError(reason);
  WriteToStandardError("\n");
}

// The C++ run-time gave up (an allocation failed with no memory left even
// for the exception, say): the terminal back, one line, and no
// "terminate called" from the library.
[[noreturn]] void OnRunTimeFailure() {
  RescueTerminalsNow();
  if (!runDrawing.load()) {
    ReportCannotStart("out of memory");
    _exit(kFailedRunStatus);
  }
  WriteToStandardError("ostrivane: internal fault: the C++ run-time failed\n");
  std::abort();
}

constexpr ProgramFacts kProgramFacts{kProgramVersion, CoordinatorAddress, TemporaryAkaAddress,
                                     kInstalledPicturesDirectory};

// --help and --version are answered on standard output; any other argument
// is refused before a file is read or written. Nothing for the questionnaire,
// whose options are left in the command line.
std::optional<int> AnswerCommandLine(int argc, char** argv, CommandLine& line) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    line = ReadCommandLine(arguments);
    const Invocation invocation = line.invocation;
    if (invocation == Invocation::Questionnaire) return std::nullopt;
    const std::string text = invocation == Invocation::Help ? HelpText(kProgramFacts) : VersionText(kProgramFacts);
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
    std::perror("ostrivane: standard output");
    return 1;
  } catch (const CommandLineError& refused) {
    std::fputs(refused.what(), stderr);
    return kCommandLineErrorStatus;
  }
}

// After the terminal is back: which file could not be opened, and where.
void NoteFailedOpen(const RunState& state, HostFiles& files) {
  if (!state.firstReport) return;
  std::string directory;
  try {
    directory = files.CurrentDirectory();
  } catch (const HostFailureError&) {
    directory = "the current directory";
  }
  if (const std::optional<std::string> note = FailedOpenNote(state, directory, kInstalledPicturesDirectory)) {
    std::fputs(note->c_str(), stderr);
  }
}

PacketTime LocalTime(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

// The hand-over to the board's mailer: its files, taken at start, and the
// step.
struct MailerSide {
  MailerSide(const OutboundChoice& choice, HandOverSettings settings)
      : files(choice.folder, choice.modelFolder), step(files, std::move(settings)) {}
  PosixMailerFiles files;
  HandOver step;
};

// Seconds alone would repeat for two runs in one second; the process
// number tells them apart.
std::uint32_t MessageSerial(std::time_t now) {
  return static_cast<std::uint32_t>(now) ^ (static_cast<std::uint32_t>(getpid()) << 16);
}

HandOverSettings SettingsFor(const OutboundChoice& choice) {
  const std::time_t now = std::time(nullptr);
  return {ReadNodeAddress(TemporaryAkaAddress), ReadNodeAddress(CoordinatorAddress), std::string(kProgramVersion),
          LocalTime(now),                        MessageSerial(now),                  choice.folder,
          choice.binkdConfig,                    choice.configHasAka};
}

// With the hand-over's options, before anything is drawn: the outbound and
// the node are checked; nothing when they fail, the reason said.
std::unique_ptr<MailerSide> StartHandOver(const CommandLine& line) {
  try {
    const OutboundChoice choice = ChooseOutbound(line.outbound, line.binkdConfig, ReadNodeAddress(CoordinatorAddress),
                                                 ReadNodeAddress(TemporaryAkaAddress), ReadConfigFile);
    auto side = std::make_unique<MailerSide>(choice, SettingsFor(choice));
    side->step.CheckBeforeQuestions();
    return side;
  } catch (const HandOverError& failure) {
    std::fprintf(stderr, "ostrivane: %s\n", failure.what());
    return nullptr;
  }
}

int Report(const HandOverOutcome& outcome) {
  std::fputs(outcome.standardError.c_str(), stderr);
  if (std::fputs(outcome.standardOutput.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::perror("ostrivane: standard output");
  }
  return outcome.status;
}

int RunOnThisHost(MailerSide* mailer) {
  const ConsoleFacts facts = ProcessConsoleFacts();
  TerminalRun terminal(facts.stdinRedirected ? StandardInput::ChooseCharset(AnswersCharsetOfLocale)
                                              : StandardInput::ChooseCharset{});
  PosixFiles files;

  runDrawing.store(true);
  Run run(facts, terminal.console(), terminal.keyEvents(), terminal.standardInput(), files, terminal.session());
  run.keyboard.LetTerminalLineEndsFollowAnswerKeys(terminal.plainLines());
  terminal.ShowScreen(run.screen);
  StartUp(run, EnvironmentEntries());
  const int status = RunProgram(run, Program{RunQuestionnaire, kModuleName});
  NoteFailedOpen(run.state, files);
  if (run.state.answersRanOut) WriteToStandardError(kAnswersRanOutNote);
  if (mailer) {
    const std::time_t now = std::time(nullptr);
    mailer->step.Stamp(LocalTime(now), MessageSerial(now));
    return std::max(status, Report(mailer->step.AfterRun(run.state.endedNormally, kApplicationFileName, run.state.boardName)));
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate(OnRunTimeFailure);
  try {
    OpenClosedStandardHandles();
    CommandLine line;
    if (const std::optional<int> answered = AnswerCommandLine(argc, argv, line)) return *answered;
    std::unique_ptr<MailerSide> mailer;
    if (line.HandsOver() && !(mailer = StartHandOver(line))) return kFailedRunStatus;
    if (line.handOverOnly) return Report(mailer->step.Existing(kApplicationFileName, BoardNameOfApplication));
    InstallSignalHandlers();
    return RunOnThisHost(mailer.get());
  } catch (const HostSetUpFailure& failure) {
    // Nothing to end, and no application written.
    std::fflush(stdout);
    ReportCannotStart(failure.what());
    return kFailedRunStatus;
  } catch (const std::bad_alloc&) {
    if (!runDrawing.load()) {
      std::fflush(stdout);
      ReportCannotStart("out of memory");
      return kFailedRunStatus;
    }
    std::fputs("ostrivane: internal fault: out of memory\n", stderr);
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "ostrivane: internal fault: %s\n", fault.what());
  } catch (...) {
    std::fprintf(stderr, "ostrivane: internal fault\n");
  }
  return 70;  // not an ending of the run but a fault of the program
}
