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
// then, in every ending, CloseAllChannels and TerminateProgram with status 0:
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

#include "base/run_ending.h"
#include "run/run.h"

namespace ostrivane {

// Takes the ending and each ending that a failing step starts; gives the
// exit status.
int EndRun(Run& run, RunEnding ending);

}  // namespace ostrivane
