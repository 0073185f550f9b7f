#pragma once
// A run built over scripted keys, an in-memory disk and recording host
// parts, for driving the frame's endings in-process.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/run_error.h"
#include "frame/run.h"

namespace ostrivane::testing {

// What happened, in order, across the fakes.
using EventLog = std::vector<std::string>;

class RecordingConsole : public ConsoleOutput {
 public:
  explicit RecordingConsole(EventLog& log) : log_(log) {}
  void WriteStandardOutput(std::string_view bytes) override;
  void RingBell() override { log_.push_back("bell"); }
  const std::string& written() const { return written_; }

 private:
  EventLog& log_;
  std::string written_;
};

// Keys already typed (taken without waiting, dropped by a discard) and what
// arrives while the program sleeps: a key or a termination signal.
class ScriptedKeys : public KeyEventSource {
 public:
  struct Signal {
    int number;
  };
  using Arrival = std::variant<KeyEvent, Signal>;

  explicit ScriptedKeys(EventLog& log) : log_(log) {}
  void TypeAhead(KeyEvent event) { typed_.push_back(event); }
  void ArriveWhileWaiting(Arrival arrival) { arrivals_.push_back(arrival); }

  std::optional<KeyEvent> TakeQueuedEvent() override;
  std::optional<KeyEvent> WaitForActivity() override;  // throws std::logic_error when nothing is left to come
  void DiscardTypeAhead() override;

 private:
  EventLog& log_;
  std::deque<KeyEvent> typed_;
  std::deque<Arrival> arrivals_;
};

class ScriptedInput : public StandardInputSource {
 public:
  explicit ScriptedInput(std::string bytes = {}) : bytes_(std::move(bytes)) {}
  // The read after the last byte blocks until this signal arrives.
  void SignalAtEnd(int number) { signalAtEnd_ = number; }
  std::optional<std::uint8_t> ReadByte() override;

 private:
  std::string bytes_;
  std::size_t next_ = 0;
  std::optional<int> signalAtEnd_;
};

// Files kept in memory. A disk with room for `capacity` bytes takes writes
// short once it is full, as a host does when the disk fills.
class MemoryFiles : public HostFiles {
 public:
  explicit MemoryFiles(EventLog& log) : log_(log) {}
  void SetCapacity(std::size_t bytes) { capacity_ = bytes; }
  std::optional<std::string> File(const std::string& name) const;  // by the name as the program gave it

  std::string CurrentDirectory() override { return "/disk"; }
  std::string FindExisting(const std::string& path) override { return path; }
  Handle OpenForReading(const std::string& path) override;
  Handle OpenOrCreateForWriting(const std::string& path) override;
  std::size_t Read(Handle handle, std::span<std::uint8_t> into) override;
  std::size_t Write(Handle handle, std::span<const std::uint8_t> bytes) override;
  void Truncate(Handle handle) override;
  void SeekToEnd(Handle handle) override;
  void Close(Handle handle) override;
  bool IsCharacterDevice(Handle) override { return false; }

 private:
  struct OpenFile {
    std::string path;
    std::size_t position = 0;
  };
  OpenFile& Opened(Handle handle);
  std::size_t UsedBytes() const;

  EventLog& log_;
  std::map<std::string, std::string> files_;
  std::map<Handle, OpenFile> open_;
  Handle nextHandle_ = 5;
  std::size_t capacity_ = SIZE_MAX;
};

class RecordingHost : public HostSession {
 public:
  explicit RecordingHost(EventLog& log) : log_(log) {}
  void FlushDisplay() override { log_.push_back("flush display"); }
  void FlushStandardOutput() override { log_.push_back("flush stdout"); }
  void RestoreTerminal() override;
  void PauseBeforeKeyWait() override { log_.push_back("pause"); }
  int restores() const { return restores_; }

 private:
  EventLog& log_;
  int restores_ = 0;
};

// The parts and the run over them.
struct FakeRun {
  explicit FakeRun(ConsoleFacts facts, std::string standardInput = {});

  EventLog log;
  RecordingConsole console{log};
  ScriptedKeys keys{log};
  ScriptedInput input;
  MemoryFiles files{log};
  RecordingHost host{log};
  std::unique_ptr<Run> run;

  int Start(ProgramEntry entry) { return RunProgram(*run, entry); }
  // The screen's row as text, trailing blanks cut.
  std::string Row(int row) const;
  bool Logged(const std::string& event) const;
  // Position of the first such event in the log, or -1.
  int Place(const std::string& event) const;
};

inline constexpr ConsoleFacts kOnTerminal{false, false, false};
inline constexpr ConsoleFacts kStdoutRedirected{false, true, false};
inline constexpr ConsoleFacts kStdinRedirected{true, false, false};
inline constexpr ConsoleFacts kBothRedirected{true, true, false};

}  // namespace ostrivane::testing
