#include "frame/ending.h"

#include "base/messages.h"
#include "frame/console_text.h"
#include "frame/error_report.h"

namespace ostrivane {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

void BeginEnding(Run& run) { run.frame.ending = true; }

// The print or line input that was cut short gives up its hold on the
// target and the screen.
void AbandonOperation(Run& run) {
  run.channels.AbandonPrint();
  run.screen.SetEchoMode(false);
  run.screen.HideCursor();
}

void ShowNow(Run& run) {
  run.host.FlushStandardOutput();
  run.host.FlushDisplay();
}

// Later reports of the same run point where the first one did: by then the
// questionnaire has no call in progress any more.
FailureLocation LocationToReport(Run& run) {
  if (!run.frame.firstReport) run.frame.firstReport = FailureLocation{kCodeSegment, run.frame.callOffset};
  return *run.frame.firstReport;
}

bool ShowsKeyPrompt(const Run& run) {
  return run.frame.pendingErrorCode != 0 && !run.facts.stdinRedirected && !run.facts.stdoutRedirected &&
         !run.frame.promptWithheld;
}

void KeyPrompt(Run& run) {
  WriteConsoleText(run, kLineEnd);
  WriteConsoleText(run, *LookupMessage(message::kHitAnyKey));
  ShowNow(run);
  run.host.PauseBeforeKeyWait();
  run.keyboard.DiscardTypeAhead();
  run.keyboard.ReadKey();  // any key, a break included; not echoed
  WriteConsoleText(run, kLineEnd);
}

}  // namespace

void TerminateProgram(Run& run, int status) {
  BeginEnding(run);
  if (run.frame.pendingErrorCode < message::kStartUpClass) {
    run.channels.CloseAllChannels();
    if (ShowsKeyPrompt(run)) KeyPrompt(run);
    run.screen.RestoreScreen();
  }
  run.host.FlushStandardOutput();
  run.host.RestoreTerminal();
  throw ProgramEnded{status};
}

void EndProgram(Run& run) {
  BeginEnding(run);
  run.frame.pendingErrorCode = 0;
  run.channels.CloseAllChannels();
  TerminateProgram(run, 0);
}

void BreakProgram(Run& run) {
  BeginEnding(run);
  run.keyboard.DiscardTypeAhead();
  run.frame.pendingErrorCode = message::kBreak;
  AbandonOperation(run);
  WriteConsoleText(run, *LookupMessage(message::kBreak));
  ShowNow(run);
  run.channels.CloseAllChannels();
  TerminateProgram(run, 0);
}

void EndOnError(Run& run, std::uint16_t code) {
  BeginEnding(run);
  const FailureLocation location = LocationToReport(run);
  run.frame.pendingErrorCode = code;
  AbandonOperation(run);
  WriteConsoleText(run, ErrorReport(code, location));
  ShowNow(run);
  run.channels.CloseAllChannels();
  TerminateProgram(run, 0);
}

void EndOnInputExhausted(Run& run) {
  BeginEnding(run);
  run.channels.CloseAllChannels();
  TerminateProgram(run, 0);
}

void EndOnTermination(Run& run) {
  BeginEnding(run);
  run.frame.promptWithheld = true;
  AbandonOperation(run);
  run.channels.CloseAllChannels();
  TerminateProgram(run, 0);
}

}  // namespace ostrivane
