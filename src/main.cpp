// The process entry: the command line is read, the host's stand-ins for the
// PC are set up, the run is built over them, and the questionnaire runs once
// inside the frame.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_ending.h"
#include "build_facts.h"
#include "frame/command_line.h"
#include "frame/run.h"
#include "frame/startup.h"
#include "host/host_console.h"
#include "host/host_session.h"
#include "host/posix_files.h"
#include "host/set_up_failure.h"
#include "host/signals.h"
#include "host/standard_handles.h"
#include "host/standard_input.h"
#include "host/terminal_device.h"
#include "host/terminal_display.h"
#include "host/terminal_facts_reader.h"
#include "host/terminal_keyboard.h"
#include "questionnaire/failed_open_note.h"
#include "questionnaire/questionnaire.h"
#include "questionnaire/settings.h"

namespace {

using namespace ostrivane;

// How long the ending waits for answers to the start-up queries that have
// not come yet, so that the shell does not read them as typed text.
constexpr std::chrono::milliseconds kLateReplyWait{100};

std::vector<std::string_view> EnvironmentEntries() {
  std::vector<std::string_view> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

// Before a read of redirected standard input that may block: the screen and
// standard output are shown, and the wait is one that a signal can end, so a
// termination signal that came before the read began still ends the run.
void WaitForStandardInput(HostSession& session) {
  session.FlushStandardOutput();
  session.FlushDisplay();
  while (WaitForReadable(STDIN_FILENO, std::nullopt) == Wake::Signal) {
    const PendingSignals pending = TakePendingSignals();
    if (pending.termination != 0) throw RunEnding::Termination(pending.termination);
    session.FlushDisplay();  // redraws after a size change or a continue
  }
}

// Set once the first picture may be on its way: from then on a failure of
// the C++ run-time is a fault of the run, before it one of the start.
std::atomic<bool> runDrawing{false};

void WriteToStandardError(std::string_view text) {
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
}

// The C++ run-time gave up (an allocation failed with no memory left even
// for the exception, say): the terminal back, one line, and no
// "terminate called" from the library.
[[noreturn]] void OnRunTimeFailure() {
  RescueTerminalsNow();
  if (!runDrawing.load()) {
    WriteToStandardError("ostrivane: cannot start: out of memory\n");
    _exit(0);
  }
  WriteToStandardError("ostrivane: internal fault: the C++ run-time failed\n");
  std::abort();
}

constexpr ProgramFacts kProgramFacts{kProgramVersion, CoordinatorAddress, TemporaryAkaAddress,
                                     kInstalledPicturesDirectory};

// --help and --version are answered on standard output; any other argument
// is refused before a file is read or written. Nothing for the questionnaire.
std::optional<int> AnswerCommandLine(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    const Invocation invocation = ReadCommandLine(arguments);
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
void NoteFailedOpen(const FrameState& frame, HostFiles& files) {
  if (!frame.firstReport) return;
  std::string directory;
  try {
    directory = files.CurrentDirectory();
  } catch (const HostFailureError&) {
    directory = "the current directory";
  }
  if (const std::optional<std::string> note = FailedOpenNote(frame, directory, kInstalledPicturesDirectory)) {
    std::fputs(note->c_str(), stderr);
  }
}

int RunOnThisHost() {
  const ConsoleFacts facts = ProcessConsoleFacts();
  TerminalDevice device;
  TerminalDisplay display(device);
  HostConsole console(display);
  TerminalHostSession session(display, console);
  // The keys are spelt in the charset the display writes in; a run without a
  // keyboard need not load the locale at all.
  KeyDecoderOptions decoding;
  if (device.hasKeyboard()) {
    decoding = display.present() ? display.profile().keys : ProfileFromFacts(ReadTerminalFacts(-1)).keys;
  }
  TerminalKeyboard keys(device, decoding, [&session] { session.FlushDisplay(); },
                        [&session] { session.FlushDisplay(); });
  keys.KeysOneAtATime(display.lineMode());
  keys.SetReplyHandler([&display](const TerminalReply& reply) { display.TakeReply(reply); });
  keys.SetAnswersAwaited([&display] { return display.awaitingReplies(); });
  WatchWhileOutputWaits({device.keyboardFd(), [&keys] { return keys.TakeWhileOutputWaits(); }});
  display.SetReplyWait([&keys, &display] {
    keys.ReadRepliesUntil([&display] { return !display.awaitingReplies(); }, kLateReplyWait);
  });
  StandardInput input(STDIN_FILENO, [&session] { WaitForStandardInput(session); },
                      [&session](const PendingSignals&) { session.FlushDisplay(); });
  PosixFiles files;

  runDrawing.store(true);
  Run run(facts, console, keys, input, files, session);
  run.keyboard.LetTerminalLineEndsFollowAnswerKeys(display.lineMode());
  session.ShowScreen(run.screen);
  StartUp(run, EnvironmentEntries());
  const int status = RunProgram(run, RunQuestionnaire);
  NoteFailedOpen(run.frame, files);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::set_terminate(OnRunTimeFailure);
  try {
    OpenClosedStandardHandles();
    if (const std::optional<int> answered = AnswerCommandLine(argc, argv)) return *answered;
    InstallSignalHandlers();
    return RunOnThisHost();
  } catch (const HostSetUpFailure& failure) {
    // Before the run began: nothing to end, and no ending of the run has a
    // status other than 0.
    std::fprintf(stderr, "ostrivane: cannot start: %s\n", failure.what());
    return 0;
  } catch (const std::bad_alloc&) {
    if (!runDrawing.load()) {
      std::fputs("ostrivane: cannot start: out of memory\n", stderr);
      return 0;
    }
    std::fputs("ostrivane: internal fault: out of memory\n", stderr);
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "ostrivane: internal fault: %s\n", fault.what());
  } catch (...) {
    std::fprintf(stderr, "ostrivane: internal fault\n");
  }
  return 70;  // not an ending of the run but a fault of the program
}
