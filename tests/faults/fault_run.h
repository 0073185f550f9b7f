#pragma once
// Scripted runs of the real program under faults of its host: a scratch
// directory with the two pictures, the answers and the application they
// must give, and a child process with its standard handles, session and
// limits set up as a fault run needs them.

#include <sys/resource.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "questionnaire/script.h"
#include "expected_application.h"
#include "whole_file.h"

namespace ostrivane::faults {

using namespace std::chrono_literals;

inline constexpr std::size_t kBlock = 512;

// The thirteen answers, 100 bytes each, so the application passes three
// 512-byte blocks and is written out while the questions are still asked.
const std::array<std::string, kQuestionCount>& Answers();
// What a pipe or a file gives the program: a key for the first picture,
// the Y/N answer on a line of its own, then the first `lines` answers, each
// ended by `lineEnd`.
std::string Keystrokes(int lines = kQuestionCount, const std::string& lineEnd = "\n");
// What is typed at a terminal for the same: the Y/N letter alone, each
// answer ended by Enter.
std::string TypedKeys(int lines);

// The screen prompt of question `index` (0-based), as standard output shows it.
std::string Prompt(int index);
// The Y/N question as standard output shows it, a line of its own.
inline const std::string kYesNoTranscriptLine = std::string(kYesNoQuestion) + "\r\n";

// How far a run got when it ended: waiting for the first key, for the Y/N
// answer, or with `answered` typed questions done.
struct Progress {
  static constexpr int kFirstKey = -2;
  static constexpr int kYesNo = -1;
  int answered = kFirstKey;
};
// BBSAPP.TXT after a run that ended in order at that point: nothing before
// the file is opened, then the header, the Y/N line, one line per answer.
std::optional<std::string> ApplicationAt(Progress progress);
std::string FullApplication();
// An earlier application, longer than the new one, so that a write that
// fails to cut it first shows.
std::string OldApplication();

using testing::ReadWholeFile;
using testing::WriteWholeFile;

class RunDirectory {
 public:
  RunDirectory();  // introjvq.bsv and page2.bsv in place
  ~RunDirectory();
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  std::optional<std::string> Application() const;  // BBSAPP.TXT, if there is one

 private:
  std::filesystem::path path_;
};

// What the program wrote to standard error in the directory's run, for a
// failure message (a sanitizer's report, say).
std::string ErrorOutputOf(const RunDirectory& directory);

// One end of a pipe or terminal that the test holds; closed at most once.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept;
  int get() const { return fd_; }
  void Close();
  // All of the bytes, however many writes it takes; false once the reader is gone.
  bool WriteAll(const std::string& bytes) const;

 private:
  int fd_ = -1;
};

struct Pipe {
  Descriptor read;
  Descriptor write;
};
Pipe MakePipe();
Descriptor OpenForReading(const std::filesystem::path& path);
Descriptor CreateForWriting(const std::filesystem::path& path);

struct ChildSetup {
  int standardInput = -1;                 // below 0: closed
  int standardOutput = -1;                // below 0: closed
  std::optional<rlim_t> fileSizeLimit;    // RLIMIT_FSIZE, in bytes
  std::optional<rlim_t> openFileLimit;    // RLIMIT_NOFILE
  std::optional<rlim_t> addressSpaceLimit;  // RLIMIT_AS, in bytes
  bool takeControllingTerminal = false;   // make standard input (a terminal) the session's own
  std::vector<std::string> command;       // empty: the program itself
};

// Standard input and output; everything else as a plain run has it.
ChildSetup WithHandles(int standardInput, int standardOutput);

struct ExitStatus {
  int raw = 0;
  bool exitedWithZero() const;
  bool exitedWith(int code) const;
  bool killedBy(int signal) const;
  std::string Describe() const;
};

// The program in its own session (no controlling terminal unless asked),
// in the directory, with SIGPIPE and SIGXFSZ at their defaults so that the
// program's own handling is what counts.
class Child {
 public:
  Child(const RunDirectory& directory, const ChildSetup& setup);
  ~Child();  // kills and reaps a child still running
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  void Signal(int signal) const;
  // Nothing when the child is still running after the limit.
  std::optional<ExitStatus> WaitForExit(std::chrono::milliseconds limit = 10s);
  // Asleep with nothing left unread in `input` (its pipe or terminal), and
  // with at least `bytesRead` bytes read in all: the program has taken every
  // byte given so far and waits for more. (Bytes written to a terminal reach
  // its input a moment later, so for a terminal only the count tells that
  // they were taken, not just still on their way.)
  bool WaitUntilWaitingForInput(int input, std::uint64_t bytesRead = 0, std::chrono::milliseconds limit = 10s) const;
  // Bytes the child has read from files, pipes and terminals since it started.
  std::uint64_t BytesRead() const;

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// Polls until the condition holds or the limit passes.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s);

// Everything the child writes to a pipe, read until its end or the limit.
std::string ReadUntilEnd(int fd, std::chrono::milliseconds limit = 10s);

}  // namespace ostrivane::faults
