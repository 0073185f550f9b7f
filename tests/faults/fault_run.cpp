#include "fault_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>

#include "process_state.h"

namespace ostrivane::faults {

namespace fs = std::filesystem;

namespace {

using testing::StateOf;

constexpr std::size_t kAnswerLength = 100;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

int UnreadBytes(int fd) {
  int count = 0;
  return ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

[[noreturn]] void BecomeProgram(const RunDirectory& directory, const ChildSetup& setup, int errorOutput) {
  setsid();
  if (setup.takeControllingTerminal) ioctl(setup.standardInput, TIOCSCTTY, 0);
  for (const auto& [from, to] : {std::pair{setup.standardInput, STDIN_FILENO}, std::pair{setup.standardOutput, STDOUT_FILENO}}) {
    if (from >= 0) {
      dup2(from, to);
    } else {
      close(to);
    }
  }
  dup2(errorOutput, STDERR_FILENO);
  if (chdir(directory.path().c_str()) != 0) _exit(126);
  for (const auto& [resource, value] : {std::pair{RLIMIT_FSIZE, setup.fileSizeLimit},
                                       std::pair{RLIMIT_NOFILE, setup.openFileLimit},
                                       std::pair{RLIMIT_AS, setup.addressSpaceLimit}}) {
    if (!value) continue;
    const rlimit limit{*value, *value};
    setrlimit(resource, &limit);
  }
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) close(fd);
  std::vector<std::string> command = setup.command;
  if (command.empty()) command.push_back(OSTRIVANE_PROGRAM);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace

const std::array<std::string, kQuestionCount>& Answers() {
  static const std::array<std::string, kQuestionCount> answers = [] {
    std::array<std::string, kQuestionCount> made;
    for (int index = 0; index < kQuestionCount; ++index) {
      std::string answer = "Answer" + std::to_string(100 + index).substr(1) + "-";
      for (std::size_t at = answer.size(); at < kAnswerLength; ++at) {
        answer += static_cast<char>('a' + (at * 7 + static_cast<std::size_t>(index)) % 26);
      }
      made[static_cast<std::size_t>(index)] = answer;
    }
    return made;
  }();
  return answers;
}

namespace {

std::string AnswerLines(int lines, const std::string& lineEnd) {
  std::string keys;
  for (int index = 0; index < lines; ++index) keys += Answers()[static_cast<std::size_t>(index)] + lineEnd;
  return keys;
}

}  // namespace

std::string Keystrokes(int lines, const std::string& lineEnd) { return "xy" + lineEnd + AnswerLines(lines, lineEnd); }

std::string TypedKeys(int lines) { return "xy" + AnswerLines(lines, "\r"); }

std::string Prompt(int index) { return std::string(QuestionTable[static_cast<std::size_t>(index)].prompt); }

std::optional<std::string> ApplicationAt(Progress progress) {
  if (progress.answered == Progress::kFirstKey) return std::nullopt;
  if (progress.answered == Progress::kYesNo) return std::string(kHeaderLine) + "\r\n";
  return testing::ApplicationLines('Y', {Answers().begin(), Answers().begin() + progress.answered});
}

std::string FullApplication() { return *ApplicationAt({kQuestionCount}); }

std::string OldApplication() {
  std::string old;
  for (int line = 1; old.size() < 2000; ++line) old += "An earlier application, line " + std::to_string(line) + "\r\n";
  return old;
}

RunDirectory::RunDirectory() {
  std::string pattern = (fs::temp_directory_path() / "ostrivane-faults.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
  path_ = pattern;
  for (const char* picture : {"introjvq.bsv", "page2.bsv"}) {
    fs::copy_file(fs::path(OSTRIVANE_PICTURE_DIR) / picture, path_ / picture);
  }
}

RunDirectory::~RunDirectory() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::optional<std::string> RunDirectory::Application() const {
  if (!fs::exists(path_ / "BBSAPP.TXT")) return std::nullopt;
  return ReadWholeFile(path_ / "BBSAPP.TXT");
}

std::string ErrorOutputOf(const RunDirectory& directory) {
  const std::string text = ReadWholeFile(directory / "stderr.txt");
  return text.empty() ? std::string() : "\nstandard error:\n" + text;
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void Descriptor::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool Descriptor::WriteAll(const std::string& bytes) const {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = write(fd_, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    done += static_cast<std::size_t>(count);
  }
  return true;
}

Pipe MakePipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) Fail("pipe2");
  return {Descriptor(ends[0]), Descriptor(ends[1])};
}

Descriptor OpenForReading(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("open " + path.string());
  return Descriptor(fd);
}

Descriptor CreateForWriting(const fs::path& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Fail("create " + path.string());
  return Descriptor(fd);
}

ChildSetup WithHandles(int standardInput, int standardOutput) {
  ChildSetup setup;
  setup.standardInput = standardInput;
  setup.standardOutput = standardOutput;
  return setup;
}

bool ExitStatus::exitedWithZero() const { return exitedWith(0); }
bool ExitStatus::exitedWith(int code) const { return WIFEXITED(raw) && WEXITSTATUS(raw) == code; }
bool ExitStatus::killedBy(int signal) const { return WIFSIGNALED(raw) && WTERMSIG(raw) == signal; }

std::string ExitStatus::Describe() const {
  if (WIFEXITED(raw)) return "exit status " + std::to_string(WEXITSTATUS(raw));
  if (WIFSIGNALED(raw)) return std::string("killed by ") + strsignal(WTERMSIG(raw));
  return "raw status " + std::to_string(raw);
}

Child::Child(const RunDirectory& directory, const ChildSetup& setup) {
  // A write to the pipe of a child that is gone must fail, not end the test.
  signal(SIGPIPE, SIG_IGN);
  Descriptor errorOutput = CreateForWriting(directory / "stderr.txt");
  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) BecomeProgram(directory, setup, errorOutput.get());
}

Child::~Child() {
  if (reaped_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

void Child::Signal(int signal) const {
  if (!reaped_) kill(pid_, signal);
}

std::optional<ExitStatus> Child::WaitForExit(std::chrono::milliseconds limit) {
  if (reaped_) throw std::logic_error("the child was reaped already");
  std::optional<ExitStatus> status;
  WaitFor(
      [&] {
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) != pid_) return false;
        status = ExitStatus{raw};
        return true;
      },
      limit);
  reaped_ = status.has_value();
  return status;
}

bool Child::WaitUntilWaitingForInput(int input, std::uint64_t bytesRead, std::chrono::milliseconds limit) const {
  return WaitFor([&] { return BytesRead() >= bytesRead && StateOf(pid_) == 'S' && UnreadBytes(input) == 0; }, limit);
}

std::uint64_t Child::BytesRead() const {
  const std::string io = ReadWholeFile("/proc/" + std::to_string(pid_) + "/io");
  const std::size_t at = io.find("rchar: ");
  return at == std::string::npos ? 0 : std::stoull(io.substr(at + 7));
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
}

std::string ReadUntilEnd(int fd, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string bytes;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return bytes;
    pollfd watched{fd, POLLIN, 0};
    if (poll(&watched, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace ostrivane::faults
