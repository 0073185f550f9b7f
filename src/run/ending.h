#pragma once
// Every way a run ends, in one place. An ending begins where the run was:
// a RunEnding is thrown there, and RunProgram hands it to EndRun, which
// takes that ending's steps in this order:
//
//   normal end        PendingErrorCode := 0
//   error (its code)  the place of the failing call (the first report's place
//                     when the run is already ending); PendingErrorCode :=
//                     the code; the print or line input in progress
//                     abandoned; the report on standard output, shown
//   break             the keys typed ahead discarded; PendingErrorCode :=
//                     800Dh; the print or line input in progress abandoned;
//                     "*Break*" on standard output, shown
//   input exhausted   nothing of its own
//   termination       the key prompt withheld; the print or line input in
//                     progress abandoned
//
// then, in every ending, CloseAllChannels and TerminateProgram with the
// ending's status (0 for the normal end, a break and a termination; 1 for an
// error and for input exhausted, and for every run that met either on its
// way out):
//   if PendingErrorCode is below the start-up class (9800h): CloseAllChannels
//   again; the key prompt when an error or a break is pending, both standard
//   handles are the console and it is not withheld; RestoreScreen;
//   always: standard output handed to the host, the terminal restored.
//
// A step that fails throws its own RunEnding (a channel whose last write-out
// fails, a termination signal during the key prompt). That ending starts
// from its first step; what the failed one did stays done, and a channel
// whose close failed is released, so each new ending has fewer channels to
// close and the run always comes to its end.

#include <string_view>

#include "base/run_ending.h"
#include "run/run.h"

namespace ostrivane {

// The exit statuses of a run: the application written whole, or the sysop's
// own break; an error report, or answers that ran out before the last
// question.
inline constexpr int kWholeRunStatus = 0;
inline constexpr int kFailedRunStatus = 1;
// For standard error once the terminal is back, after answers that ran out.
inline constexpr std::string_view kAnswersRanOutNote =
    "ostrivane: standard input ended before the last question was answered; BBSAPP.TXT is not whole\n";

// Takes the ending and each ending that a failing step starts; gives the
// exit status.
int EndRun(Run& run, RunEnding ending);

}  // namespace ostrivane
