#include "frame/run.h"

#include <exception>

#include "base/run_error.h"
#include "frame/ending.h"

namespace ostrivane {
namespace {

template <typename Step>
std::exception_ptr OutcomeOf(Step step) {
  try {
    step();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

}  // namespace

void EnterServiceCall(Run& run, std::uint16_t offset) {
  if (!run.frame.ending) run.frame.callOffset = offset;
}

// Every ending ends in ProgramEnded; anything else that unwinds out of one
// (a channel that fails to close, a signal during the key prompt) starts
// the ending that it calls for, so the run always comes to its end.
int RunProgram(Run& run, ProgramEntry entry) {
  std::exception_ptr cause = OutcomeOf([&] {
    entry(run);
    EndProgram(run);
  });
  for (;;) {
    try {
      std::rethrow_exception(cause);
    } catch (const ProgramEnded& ended) {
      return ended.status;
    } catch (const RunError& error) {
      cause = OutcomeOf([&] { EndOnError(run, error.code()); });
    } catch (const BreakRequested&) {
      cause = OutcomeOf([&] { BreakProgram(run); });
    } catch (const InputExhausted&) {
      cause = OutcomeOf([&] { EndOnInputExhausted(run); });
    } catch (const TerminationRequested&) {
      cause = OutcomeOf([&] { EndOnTermination(run); });
    } catch (...) {
      // Not an ending but a fault of the program: give the terminal back first.
      run.host.RestoreTerminal();
      throw;
    }
  }
}

}  // namespace ostrivane
