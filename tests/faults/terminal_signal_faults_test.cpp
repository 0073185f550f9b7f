// Signals from outside while the program runs on a terminal, read through a
// terminal emulator: every signal that would end the process ends the run
// with the terminal as it was (its settings, the cursor shown, autowrap
// on), a stop gives the terminal back until the continue, and a terminal
// that is only drawn on keeps its own line discipline.

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "fault_run.h"
#include "pty_harness.h"
#include "process_state.h"
#include "questionnaire/program_fixture.h"

namespace ostrivane::faults {
namespace {

using testing::ChildOf;
using testing::StateOf;

using testing::TerminalSession;

const std::string kFirstPrompt(QuestionTable[0].prompt);
constexpr int kFirstQuestionRow = 7;

bool RowStartsWith(const TerminalSession& session, int row, const std::string& text) {
  return session.RowText(row).rfind(text, 0) == 0;
}

// The last autowrap switch the program sent turned it back on.
bool AutowrapOn(const TerminalSession& session) {
  const std::string& bytes = session.received();
  const auto off = bytes.rfind("\x1b[?7l");
  const auto on = bytes.rfind("\x1b[?7h");
  return off == std::string::npos || (on != std::string::npos && on > off);
}

class TerminalRun {
 public:
  TerminalRun() {
    // Crash signals dump no core into the test's directory.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    WriteWholeFile(directory_ / "BBSAPP.TXT", OldApplication());
    testing::TerminalOptions options;
    options.workingDirectory = directory_.path().string();
    session_ = std::make_unique<TerminalSession>(std::vector<std::string>{OSTRIVANE_PROGRAM}, options);
  }
  TerminalSession& session() { return *session_; }
  const RunDirectory& directory() const { return directory_; }

  // At the Y/N question: a key wait.
  ::testing::AssertionResult AtKeyWait() { return testing::ReachYesNoQuestion(*session_); }

  // In the first question's line input, with part of an answer typed.
  ::testing::AssertionResult InLineInput() {
    if (auto atKey = AtKeyWait(); !atKey) return atKey;
    session_->Type("y");
    session_->Type("half");
    if (!session_->WaitUntil([](const TerminalSession& s) {
          return RowStartsWith(s, kFirstQuestionRow, kFirstPrompt + "half");
        }))
      return ::testing::AssertionFailure() << "no typed answer: " << session_->RowText(kFirstQuestionRow);
    return ::testing::AssertionSuccess();
  }

 private:
  RunDirectory directory_;
  std::unique_ptr<TerminalSession> session_;
};

struct SignalCase {
  int signal;
  bool crash;  // the process dies of it, after the terminal is put back
};

std::string NameOf(int signal) {
  if (signal == SIGRTMAX) return "RTMAX";
  if (signal >= SIGRTMIN) return "RTMIN_" + std::to_string(signal - SIGRTMIN);
  return sigabbrev_np(signal);
}

void PrintTo(const SignalCase& c, std::ostream* out) { *out << NameOf(c.signal); }

std::vector<SignalCase> EndingSignals() {
  std::vector<SignalCase> cases;
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,
                     SIGSTKFLT, SIGIO, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX}) {
    cases.push_back({signal, false});
  }
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP}) cases.push_back({signal, true});
  return cases;
}

class SignalOnTerminal : public ::testing::TestWithParam<SignalCase> {
 protected:
  // The run ended as the signal says, and the terminal is the user's again.
  void ExpectEndedAndTerminalGivenBack(TerminalRun& run) {
    TerminalSession& session = run.session();
    const std::string settings = session.SettingsBefore();
    session.SendSignal(GetParam().signal);
    const std::optional<int> status = session.WaitForExit();
    ASSERT_TRUE(status) << "still running after the signal";
    if (GetParam().crash) {
      EXPECT_EQ(*status, 128 + GetParam().signal);
    } else {
      EXPECT_EQ(*status, 0) << ErrorOutputOf(run.directory());
    }
    EXPECT_EQ(session.SettingsNow(), settings);
    EXPECT_TRUE(session.cursorVisible());
    EXPECT_TRUE(AutowrapOn(session));
  }
};

TEST_P(SignalOnTerminal, AtAKeyWaitGivesTheTerminalBack) {
  TerminalRun run;
  ASSERT_TRUE(run.AtKeyWait());
  ASSERT_NO_FATAL_FAILURE(ExpectEndedAndTerminalGivenBack(run));
  if (!GetParam().crash) {
    EXPECT_EQ(run.directory().Application(), ApplicationAt({Progress::kYesNo}));
  }
}

TEST_P(SignalOnTerminal, InALineInputGivesTheTerminalBackOnAFreshLine) {
  TerminalRun run;
  ASSERT_TRUE(run.InLineInput());
  ASSERT_NO_FATAL_FAILURE(ExpectEndedAndTerminalGivenBack(run));
  if (GetParam().crash) return;
  EXPECT_EQ(run.directory().Application(), ApplicationAt({0}));
  // The shell's prompt comes next: not on the half-typed answer.
  EXPECT_EQ(run.session().cursorColumn(), 1);
  EXPECT_EQ(run.session().cursorRow(), kFirstQuestionRow + 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalOnTerminal, ::testing::ValuesIn(EndingSignals()),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           return NameOf(info.param.signal);
                         });

// A stop needs a shell that watches the job: the kernel drops a stop signal
// to a process group without one. The shell continues the job once a line
// is typed to it. SIGTTOU and SIGTTIN are the stops of a job in the
// background that sets or reads the terminal.
class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, GivesTheTerminalBackWhileStoppedAndTakesItAgainOnContinue) {
  RunDirectory directory;
  testing::TerminalOptions options;
  options.workingDirectory = directory.path().string();
  TerminalSession session({"/bin/bash", "-c", "set -m; \"$0\"; read line; fg", OSTRIVANE_PROGRAM}, options);
  ASSERT_TRUE(session.WaitUntil([](const TerminalSession& s) { return !s.received().empty(); })) << "nothing drawn";
  session.Type("xy");
  session.Type("half");
  ASSERT_TRUE(session.WaitUntil([](const TerminalSession& s) {
    return RowStartsWith(s, kFirstQuestionRow, kFirstPrompt + "half");
  })) << session.RowText(kFirstQuestionRow);
  const std::optional<pid_t> program = ChildOf(session.pid());
  ASSERT_TRUE(program);
  const std::string settings = session.SettingsBefore();
  const std::string raw = session.SettingsNow();
  ASSERT_NE(raw, settings);

  kill(*program, GetParam());
  ASSERT_TRUE(WaitFor([&] { return StateOf(*program) == 'T'; })) << "never stopped";
  EXPECT_TRUE(session.WaitUntil([](const TerminalSession& s) { return s.cursorVisible(); }));
  EXPECT_EQ(session.SettingsNow(), settings);
  EXPECT_TRUE(AutowrapOn(session));

  session.InjectIntoEmulator("\x1b[2J");  // whatever the shell shows meanwhile
  session.Type("\r");                     // the shell's `read`, then `fg`
  EXPECT_TRUE(session.WaitUntil([](const TerminalSession& s) {
    return RowStartsWith(s, kFirstQuestionRow, kFirstPrompt + "half");
  })) << "not redrawn: " << session.RowText(kFirstQuestionRow);
  EXPECT_TRUE(WaitFor([&] { return session.SettingsNow() == raw; })) << "raw mode not taken again";
  session.Type("way\r");
  EXPECT_TRUE(session.WaitUntil([](const TerminalSession& s) {
    return RowStartsWith(s, kFirstQuestionRow + 1, std::string(QuestionTable[1].prompt));
  })) << "the keys after the continue did not arrive";
  kill(*program, SIGTERM);
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(session.SettingsNow(), settings);
  const std::optional<std::string> file = directory.Application();
  ASSERT_TRUE(file);
  EXPECT_NE(file->find("halfway\r\n"), std::string::npos) << *file;
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGTSTP, SIGTTOU, SIGTTIN),
                         [](const ::testing::TestParamInfo<int>& info) { return NameOf(info.param); });

// A stack too small for the run: the crash handler has a stack of its own
// and still puts the terminal back.
TEST(StackOverflow, GivesTheTerminalBack) {
  RunDirectory directory;
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  testing::TerminalOptions options;
  options.workingDirectory = directory.path().string();
  TerminalSession session({"/bin/sh", "-c", "ulimit -s 128 && exec \"$0\"", OSTRIVANE_PROGRAM}, options);
  const std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(*status, 128 + SIGSEGV) << "the run did not overflow its stack; the test shows nothing";
  EXPECT_EQ(session.SettingsNow(), session.SettingsBefore());
}

// In write(2), or in the program's wait for room to write: a poll(2) of
// three descriptors (the output, the signal pipe, the keyboard).
bool WaitsToWrite(pid_t pid) {
  const std::string call = ReadWholeFile("/proc/" + std::to_string(pid) + "/syscall");
  std::istringstream fields(call);
  std::string number, fds, count;
  fields >> number >> fds >> count;
  return number == std::to_string(SYS_write) || (number == std::to_string(SYS_poll) && count == "0x3");
}

// `ostrivane | sleep 1000` with the pipe full: a write of standard output
// waits for room, and Ctrl-C typed meanwhile still ends the run in order, with the
// terminal given back.
TEST(BlockedOutput, CtrlCWhileAWriteWaitsEndsTheRunInOrder) {
  RunDirectory directory;
  WriteWholeFile(directory / "BBSAPP.TXT", OldApplication());
  const std::string fifo = (directory / "stdout.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // a reader that never reads
  const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_GE(filler, 0);
  const std::string block(4096, '-');
  while (write(filler, block.data(), block.size()) > 0) {
  }
  testing::TerminalOptions options;
  options.workingDirectory = directory.path().string();
  options.stdoutFile = fifo;
  TerminalSession session({OSTRIVANE_PROGRAM}, options);
  ASSERT_TRUE(session.WaitUntil([](const TerminalSession& s) { return !s.received().empty(); })) << "nothing drawn";
  session.Type("xy");
  // Answers that ask again fill the output buffer, whose write then waits.
  for (int line = 0; line < 100 && !WaitsToWrite(session.pid()); ++line) {
    session.Type(std::string(200, 'a') + ",b\r");
  }
  ASSERT_TRUE(WaitFor([&] { return WaitsToWrite(session.pid()); })) << "the program never waited to write";
  session.Type("\x03");
  const std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status) << "Ctrl-C did not end the run while its output waited";
  EXPECT_EQ(*status, 0) << ErrorOutputOf(directory);
  EXPECT_EQ(session.SettingsNow(), session.SettingsBefore());
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(directory.Application(), ApplicationAt({0})) << "the header and the Y/N line, then the break";
  close(filler);
  close(reader);
}

// In poll(2) of `count` descriptors: three in the wait for room to write
// (the output, the signal pipe, the keyboard), two in a key wait (the
// signal pipe, the keyboard); not inside write(2).
bool WaitsInPoll(pid_t pid, int count) {
  const std::string call = ReadWholeFile("/proc/" + std::to_string(pid) + "/syscall");
  std::istringstream fields(call);
  std::string number, fds, counted;
  fields >> number >> fds >> counted;
  return number == std::to_string(SYS_poll) && counted == "0x" + std::to_string(count);
}

// Exited and not yet reaped.
bool Exited(pid_t pid) {
  const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
  const auto end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'Z';
}

// From here nothing is read: each size change (the signal alone, as the
// harness's resize reads) redraws the whole screen until the terminal holds
// no more, and the frame waits for room.
::testing::AssertionResult StallWithRedraws(TerminalSession& session) {
  for (int change = 0; change < 400 && !WaitsInPoll(session.pid(), 3); ++change) {
    session.SendSignal(SIGWINCH);
    usleep(5000);
  }
  if (WaitFor([&] { return WaitsInPoll(session.pid(), 3); }, 5s)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the frame never waited for room outside write(2)";
}

// The run ends by itself, with status 0 and the terminal's settings back.
void ExpectEndedInOrder(TerminalSession& session, const RunDirectory& directory, const char* otherwise) {
  EXPECT_TRUE(WaitFor([&] { return Exited(session.pid()); }, 10s)) << otherwise;
  const std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0) << ErrorOutputOf(directory);
  EXPECT_EQ(session.SettingsNow(), session.SettingsBefore());
}

// The terminal's reader stalls (a frozen emulator, a stopped ssh): what is
// typed and every signal are still seen while a frame waits for room.
struct StalledCase {
  const char* name;
  std::string typed;  // typed while the frame waits
  int signal;         // else sent meanwhile
};

class StalledTerminal : public ::testing::TestWithParam<StalledCase> {};

TEST_P(StalledTerminal, EndsTheRunInOrderWhileAFrameWaitsForRoom) {
  TerminalRun run;
  TerminalSession& session = run.session();
  ASSERT_TRUE(run.AtKeyWait());
  ASSERT_TRUE(StallWithRedraws(session));
  if (GetParam().typed.empty()) {
    session.SendSignal(GetParam().signal);
  } else {
    session.Type(GetParam().typed);
    // The break's ending asks for a key, as after any break.
    ASSERT_TRUE(WaitFor([&] { return WaitsInPoll(session.pid(), 2); }, 10s))
        << "the break was not seen while the frame waited";
    session.Type("x");
  }
  ExpectEndedInOrder(session, run.directory(), "the run waited for the terminal to read");
}

INSTANTIATE_TEST_SUITE_P(Ways, StalledTerminal,
                         ::testing::Values(StalledCase{"CtrlC", "\x03", 0}, StalledCase{"Termination", "", SIGTERM},
                                           StalledCase{"HangUpSignal", "", SIGHUP}),
                         [](const ::testing::TestParamInfo<StalledCase>& info) { return info.param.name; });

// Standard output a pipe whose reader reads nothing and is full: the
// ending's write of what standard output holds waits, and gives way to the
// key typed after Ctrl-C.
TEST(FullStandardOutput, CtrlCAndThenAKeyEndTheRunAndTheTerminalComesBack) {
  RunDirectory directory;
  const std::string fifo = (directory / "transcript.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Descriptor unread(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_GE(unread.get(), 0);
  {
    Descriptor filler(open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    const std::string block(4096, 'x');
    while (write(filler.get(), block.data(), block.size()) > 0) {
    }
  }
  testing::TerminalOptions options;
  options.workingDirectory = directory.path().string();
  options.stdoutFile = fifo;
  TerminalSession session({OSTRIVANE_PROGRAM}, options);
  // The first picture's key, the Y/N answer, then Ctrl-C in the first
  // question's line input; each typed once the program waits for it.
  for (const char* keys : {"x", "y", "\x03"}) {
    ASSERT_TRUE(WaitFor([&] { return WaitsInPoll(session.pid(), 2); }, 10s)) << "no key wait before " << keys;
    usleep(200000);
    session.Type(keys);
  }
  ASSERT_TRUE(WaitFor([&] { return WaitsInPoll(session.pid(), 3); }, 10s))
      << "the ending's write to standard output did not wait for room in the loop";
  session.Type("x");
  ExpectEndedInOrder(session, directory, "the key did not end the ending's wait");
}

// Run as another user on a terminal left to root (as under su), the
// program cannot open its terminal a second time for writes of its own: a
// stalled terminal still waits in the loop, where Ctrl-C is heard.
TEST(StalledTerminalOfAnotherUser, StillHearsCtrlC) {
  if (geteuid() != 0) GTEST_SKIP() << "running the program as another user needs root";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv (util-linux) is not installed";
  RunDirectory directory;
  ASSERT_EQ(chmod(directory.path().c_str(), 0777), 0);
  testing::TerminalOptions options;
  options.workingDirectory = directory.path().string();
  TerminalSession session({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", OSTRIVANE_PROGRAM},
                          options);
  ASSERT_TRUE(WaitFor([&] { return WaitsInPoll(session.pid(), 2); }, 10s)) << "no key wait" << ErrorOutputOf(directory);
  ASSERT_TRUE(StallWithRedraws(session));
  session.Type("\x03");
  ASSERT_TRUE(WaitFor([&] { return WaitsInPoll(session.pid(), 2); }, 10s))
      << "Ctrl-C was not heard while the frame waited";
  session.Type("x");
  ExpectEndedInOrder(session, directory, "the run waited for the terminal to read");
}

// Without a shell to watch it the stop never comes; the run goes on in raw
// mode as before.
TEST(StopSignalWithoutShell, TheRunGoesOnAsBefore) {
  TerminalRun run;
  TerminalSession& session = run.session();
  ASSERT_TRUE(run.InLineInput());
  const std::string raw = session.SettingsNow();
  session.SendSignal(SIGTSTP);
  session.Type("way\r");
  EXPECT_TRUE(session.WaitUntil([](const TerminalSession& s) {
    return RowStartsWith(s, kFirstQuestionRow + 1, std::string(QuestionTable[1].prompt));
  })) << "the keys after the stop signal did not arrive";
  EXPECT_EQ(session.SettingsNow(), raw);
  session.SendSignal(SIGTERM);
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(session.SettingsNow(), session.SettingsBefore());
}

// Standard input is a pipe and standard output the terminal: `cat | ostrivane`.
// The terminal is only drawn on, so Ctrl-C, echo and line editing stay the
// user's and cat can still read it.
TEST(DisplayOnlyTerminal, KeepsItsLineDisciplineAndSignalKeys) {
  RunDirectory directory;
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  Descriptor masterEnd(master);
  Descriptor slaveEnd(slave);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  Pipe input = MakePipe();
  Child child(directory, WithHandles(input.read.get(), slave));
  input.read.Close();
  ASSERT_TRUE(child.WaitUntilWaitingForInput(input.write.get())) << "the first key wait never came";
  termios during{};
  ASSERT_EQ(tcgetattr(slave, &during), 0);
  EXPECT_TRUE(during.c_lflag & ISIG);
  EXPECT_TRUE(during.c_lflag & ICANON);
  EXPECT_TRUE(during.c_lflag & ECHO);
  EXPECT_EQ(during.c_iflag, before.c_iflag);
  EXPECT_EQ(during.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_FALSE(during.c_oflag & OPOST) << "drawing needs its bytes untranslated";
  child.Signal(SIGTERM);
  const std::optional<ExitStatus> status = child.WaitForExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exitedWithZero()) << status->Describe();
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

}  // namespace
}  // namespace ostrivane::faults
