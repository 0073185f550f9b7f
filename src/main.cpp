// The process entry: the host's stand-ins for the PC are set up, the run is
// built over them, and the questionnaire runs once inside the frame.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "base/run_ending.h"
#include "frame/run.h"
#include "frame/startup.h"
#include "host/host_console.h"
#include "host/host_session.h"
#include "host/posix_files.h"
#include "host/signals.h"
#include "host/standard_input.h"
#include "host/terminal_device.h"
#include "host/terminal_display.h"
#include "host/terminal_keyboard.h"
#include "questionnaire/questionnaire.h"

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

int RunOnThisHost() {
  const ConsoleFacts facts = ProcessConsoleFacts();
  TerminalDevice device;
  TerminalDisplay display(device);
  HostConsole console(display);
  TerminalHostSession session(display, console);
  KeyDecoderOptions decoding;
  // The locale says how a terminal's keys are spelt; the display has read it
  // already, and a run without a keyboard need not load it at all.
  decoding.cp437Input = device.hasKeyboard() && (display.present() ? display.cp437() : LocaleUsesCp437());
  TerminalKeyboard keys(device, decoding, [&session] { session.FlushDisplay(); },
                        [&session] { session.FlushDisplay(); });
  keys.KeysOneAtATime(display.lineMode());
  keys.SetReplyHandler([&display](const TerminalReply& reply) { display.TakeReply(reply); });
  display.SetReplyWait([&keys, &display] {
    keys.ReadRepliesUntil([&display] { return !display.awaitingReplies(); }, kLateReplyWait);
  });
  StandardInput input(STDIN_FILENO, [&session] { WaitForStandardInput(session); },
                      [&session](const PendingSignals&) { session.FlushDisplay(); });
  PosixFiles files;

  Run run(facts, console, keys, input, files, session);
  session.ShowScreen(run.screen);
  StartUp(run, EnvironmentEntries());
  return RunProgram(run, RunQuestionnaire);
}

}  // namespace

int main() {
  InstallSignalHandlers();
  try {
    return RunOnThisHost();
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "ostrivane: internal fault: %s\n", fault.what());
  } catch (...) {
    std::fprintf(stderr, "ostrivane: internal fault\n");
  }
  return 70;  // not an ending of the run but a fault of the program
}
