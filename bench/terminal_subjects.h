#pragma once
// The programs measured on a pseudo-terminal, each brought to the state a
// figure measures: the program's key waits and line inputs, and the peers'
// input boxes.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_setup.h"
#include "pty_harness.h"

namespace ostrivane::bench {

using testing::TerminalSession;
using namespace std::chrono_literals;

using TerminalAnswer = std::function<std::string(std::string_view written)>;

// 80x25, xterm-256color, 24-bit colour, UTF-8, started in the scratch directory.
testing::TerminalOptions SubjectOptions(const BenchSetup& setup, std::vector<std::string> environment = {});

int RowContaining(const TerminalSession& session, std::string_view utf8);  // 0: none
std::vector<std::string> AllRows(const TerminalSession& session);
// Reads until the program has written nothing for `quiet`.
void Settle(TerminalSession& session, std::chrono::milliseconds quiet = 200ms);
// Throws, naming what did not come, when the condition does not hold in time.
void Expect(TerminalSession& session, const std::function<bool(const TerminalSession&)>& condition,
            const std::string& what, std::chrono::milliseconds limit = 10s);

// `answer`: what the terminal says to the program's queries beyond what the emulator says.
std::unique_ptr<TerminalSession> StartOstrivane(const BenchSetup& setup, std::vector<std::string> prefix = {},
                                                TerminalAnswer answer = {});
void WaitForFirstPicture(TerminalSession& session, const BenchSetup& setup);
// Keys typed before the key wait began are dropped, so the key is typed
// again until the second picture shows.
void PressKeyForSecondPicture(TerminalSession& session, const BenchSetup& setup);
// Answers the Y/N question; the row of the first line input's prompt.
int AnswerYesNo(TerminalSession& session);
// The program at its first line input, with `typed` typed; returns the row.
int OstrivaneAtLineInput(TerminalSession& session, const BenchSetup& setup, std::string_view typed);

// `program --inputbox text 8 40` (dialog, whiptail), waiting with `typed` in its field.
std::unique_ptr<TerminalSession> StartInputBox(const BenchSetup& setup, const std::string& program,
                                               std::string_view typed, std::vector<std::string> environment = {},
                                               std::vector<std::string> prefix = {});
// `program --msgbox text 8 40`, waiting for its key.
std::unique_ptr<TerminalSession> StartMessageBox(const BenchSetup& setup, const std::string& program);
// bash at `read -r x` (`read -r -n 1 x` for one key), with `typed` typed.
std::unique_ptr<TerminalSession> StartBashRead(const BenchSetup& setup, bool oneKey, std::string_view typed);

}  // namespace ostrivane::bench
