#pragma once
// The endings of a run. Each runs to TerminateProgram, which throws
// ProgramEnded instead of leaving the process, so that RunProgram (and a
// test) gets the exit status back. A service failure inside an ending
// unwinds to RunProgram as well, which starts the matching ending again.

#include <cstdint>

#include "frame/run.h"

namespace ostrivane {

// Internal: the run is over; RunProgram returns the status.
struct ProgramEnded {
  int status;
};

// What RaiseError leads to once the error has reached the top of the run:
// the report, the channels closed, the ending.
[[noreturn]] void EndOnError(Run& run, std::uint16_t code);
// A key poll met the end of redirected standard input: ended like the normal end.
[[noreturn]] void EndOnInputExhausted(Run& run);
// SIGTERM, SIGHUP or SIGQUIT: every channel closed, no key prompt.
[[noreturn]] void EndOnTermination(Run& run);

}  // namespace ostrivane
