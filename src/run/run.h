#pragma once
// The one object that owns a run's state. The services get it by reference,
// so a test can build one over scripted keys and a temporary directory.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <thread>

#include "base/byte_string.h"
#include "base/console_facts.h"
#include "files/channels.h"
#include "files/host_files.h"
#include "run/failure_location.h"
#include "keyboard/host_input.h"
#include "keyboard/keyboard.h"
#include "screen/console_output.h"
#include "screen/screen_writer.h"
#include "screen/text_screen.h"

namespace ostrivane {

// What the ending needs of the host beyond the services' own interfaces.
class HostSession {
 public:
  virtual ~HostSession() = default;
  // The run's ending has begun: a write that waits gives way to a key, the
  // break or a signal, and nothing it does starts another ending.
  virtual void BeginEnding() = 0;
  virtual void FlushDisplay() = 0;         // draw the screen now
  virtual void FlushStandardOutput() = 0;  // hand buffered standard output to the host
  // What was written shows now: standard output first, then the screen.
  void ShowNow() {
    FlushStandardOutput();
    FlushDisplay();
  }
  virtual void RestoreTerminal() = 0;      // last flush, terminal settings back; safe to call twice
  // The moment between the key prompt and its wait, so that the user sees the
  // prompt before stray keys are discarded.
  virtual void PauseBeforeKeyWait() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }
};

struct RunState {
  std::uint16_t pendingErrorCode = 0;
  std::uint16_t callOffset = 0;  // the questionnaire's outermost service call in progress
  bool ending = false;
  std::optional<FailureLocation> firstReport;  // where the first report of this run pointed
  bool promptWithheld = false;                 // a termination signal came: nobody waits at the terminal
  std::string_view moduleName;                 // the program's, for the error report
  bool endedNormally = false;                  // the last ending taken was the normal end
  ByteString boardName;                        // as answered, for the hand-over to the mailer
  bool answersRanOut = false;                  // redirected input ended before the last question
};

struct Run {
  Run(const ConsoleFacts& consoleFacts, ConsoleOutput& consoleOutput, KeyEventSource& keyEvents,
      StandardInputSource& standardInput, HostFiles& hostFiles, HostSession& hostSession)
      : facts(consoleFacts),
        console(consoleOutput),
        files(hostFiles),
        host(hostSession),
        writer(screen, console, facts),
        keyboard(keyEvents, standardInput, facts),
        channels(files, writer) {}

  ConsoleFacts facts;
  ConsoleOutput& console;
  HostFiles& files;
  HostSession& host;
  TextScreen screen;
  ScreenWriter writer;
  Keyboard keyboard;
  Channels channels;
  RunState state;
};

using ProgramEntry = void (*)(Run&);

// What the run knows of the program it runs.
struct Program {
  ProgramEntry entry;
  std::string_view moduleName;  // the name field of its module record, as the report shows it
};

// Runs the entry once and every ending that follows from it (run/ending.h);
// gives the exit status.
int RunProgram(Run& run, const Program& program);
// The questionnaire names the service call it is about to make, so that a
// failure anywhere below it reports that call's place.
void EnterServiceCall(Run& run, std::uint16_t offset);
// The normal end, the questionnaire's last step.
[[noreturn]] void EndProgram(Run& run);

}  // namespace ostrivane
