#include "run/ending.h"

#include <algorithm>

#include "base/control_bytes.h"
#include "base/error_numbers.h"
#include "base/messages.h"
#include "run/error_report.h"

namespace ostrivane {
namespace {

// The print or line input that was cut short gives up its hold on the
// target and the screen.
void AbandonOperation(Run& run) {
  run.channels.AbandonPrint();
  run.writer.SetEchoMode(false);
  run.screen.HideCursor();
}

// Later reports of the same run point where the first one did: by then the
// questionnaire has no call in progress any more.
FailureLocation LocationToReport(Run& run) {
  if (!run.state.firstReport) run.state.firstReport = FailureLocation{kCodeSegment, run.state.callOffset};
  return *run.state.firstReport;
}

bool ShowsKeyPrompt(const Run& run) {
  return run.state.pendingErrorCode != 0 && !run.facts.stdinRedirected && !run.facts.stdoutRedirected &&
         !run.state.promptWithheld;
}

void KeyPrompt(Run& run) {
  run.writer.WriteConsoleText(kLineEnd);
  run.writer.WriteConsoleText(*LookupMessage(message::kHitAnyKey));
  run.host.ShowNow();
  run.host.PauseBeforeKeyWait();
  run.keyboard.DiscardTypeAhead();
  run.keyboard.ReadKey();  // any key, a break included; not echoed
  run.writer.WriteConsoleText(kLineEnd);
}

int TerminateProgram(Run& run, int status) {
  if (run.state.pendingErrorCode < message::kStartUpClass) {
    run.channels.CloseAllChannels();
    if (ShowsKeyPrompt(run)) KeyPrompt(run);
    run.screen.RestoreScreen();
  }
  run.host.FlushStandardOutput();
  run.host.RestoreTerminal();
  return status;
}

bool AnswersRanOut(const RunEnding& ending) {
  return ending.kind() == RunEnding::Kind::InputExhausted ||
         ending.code() == error_number::kInputPastEndOfFile;
}

// The screen and the transcript are the DOS program's; the status tells a
// script whether the application is whole.
int StatusOf(const RunEnding& ending) {
  switch (ending.kind()) {
    case RunEnding::Kind::NormalEnd:
    case RunEnding::Kind::Break:
    case RunEnding::Kind::Termination:
      return kWholeRunStatus;
    case RunEnding::Kind::Error:
    case RunEnding::Kind::InputExhausted:
      break;
  }
  return kFailedRunStatus;
}

// The steps of one ending, as ending.h lists them.
int TakeEnding(Run& run, const RunEnding& ending) {
  run.state.ending = true;
  run.host.BeginEnding();
  run.state.endedNormally = ending.kind() == RunEnding::Kind::NormalEnd;
  if (AnswersRanOut(ending)) run.state.answersRanOut = true;
  switch (ending.kind()) {
    case RunEnding::Kind::NormalEnd:
      run.state.pendingErrorCode = 0;
      break;
    case RunEnding::Kind::Error: {
      const FailureLocation location = LocationToReport(run);
      run.state.pendingErrorCode = ending.code();
      AbandonOperation(run);
      run.writer.WriteConsoleText(ErrorReport(ending.code(), location, run.state.moduleName));
      run.host.ShowNow();
      break;
    }
    case RunEnding::Kind::Break:
      run.keyboard.DiscardTypeAhead();
      run.state.pendingErrorCode = message::kBreak;
      AbandonOperation(run);
      run.writer.WriteConsoleText(*LookupMessage(message::kBreak));
      run.host.ShowNow();
      break;
    case RunEnding::Kind::InputExhausted:
      break;
    case RunEnding::Kind::Termination:
      run.state.promptWithheld = true;
      AbandonOperation(run);
      break;
  }
  run.channels.CloseAllChannels();
  return TerminateProgram(run, StatusOf(ending));
}

}  // namespace

// A failure met on the way out of a run keeps the run failed, whatever
// ending comes after it.
int EndRun(Run& run, RunEnding ending) {
  int status = kWholeRunStatus;
  for (;;) {
    status = std::max(status, StatusOf(ending));
    try {
      return std::max(status, TakeEnding(run, ending));
    } catch (const RunEnding& next) {
      ending = next;
    }
  }
}

void EndProgram(Run&) { throw RunEnding::NormalEnd(); }

}  // namespace ostrivane
