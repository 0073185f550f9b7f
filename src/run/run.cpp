#include "run/run.h"

#include "base/run_ending.h"
#include "run/ending.h"

namespace ostrivane {
namespace {

// An entry that returns has come to its normal end.
RunEnding EndingOf(Run& run, ProgramEntry entry) {
  try {
    entry(run);
  } catch (const RunEnding& ending) {
    return ending;
  }
  return RunEnding::NormalEnd();
}

}  // namespace

void EnterServiceCall(Run& run, std::uint16_t offset) {
  if (!run.state.ending) run.state.callOffset = offset;
}

int RunProgram(Run& run, const Program& program) {
  run.state.moduleName = program.moduleName;
  try {
    return EndRun(run, EndingOf(run, program.entry));
  } catch (...) {
    // Not an ending but a fault of the program: give the terminal back first.
    run.host.RestoreTerminal();
    throw;
  }
}

}  // namespace ostrivane
