#pragma once
// Scratch directories, whole-file reads and child processes for the tests of
// the channels and the POSIX file layer.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "base/console_facts.h"
#include "base/run_ending.h"
#include "screen/screen_writer.h"
#include "screen/text_screen.h"

#include "recording_console.h"
#include "run_ending_of.h"
#include "whole_file.h"

namespace ostrivane::testing {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// A fresh directory under /tmp, removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrivane-files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Lets an unprivileged child create and replace files here.
  void OpenToEveryone() const { std::filesystem::permissions(path_, std::filesystem::perms::all); }

 private:
  std::filesystem::path path_;
};

// Works in another directory for as long as it lives.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& path) : saved_(::open(".", O_RDONLY | O_DIRECTORY)) {
    if (::chdir(path.c_str()) != 0) throw std::runtime_error("chdir failed");
  }
  ~WorkingDirectory() {
    if (saved_ >= 0) {
      [[maybe_unused]] const int ignored = ::fchdir(saved_);
      ::close(saved_);
    }
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  int saved_;
};

inline mode_t PermissionBits(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return static_cast<mode_t>(-1);
  return status.st_mode & 07777;
}

// Runs the body in a forked child and gives its exit status, or -1 when the
// child did not exit normally. The body's return value is the exit status;
// the child never returns into the test framework.
inline int RunInChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    int status = 250;
    try {
      status = body();
    } catch (...) {
      status = 251;
    }
    ::_exit(status);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// For a child: become the unprivileged user, so permissions really apply.
inline bool BecomeNobody() { return ::setgroups(0, nullptr) == 0 && ::setgid(kNoGroup) == 0 && ::setuid(kNobody) == 0; }

// Exit statuses a child uses for its own trouble, apart from error numbers.
inline constexpr int kChildNoError = 0;
inline constexpr int kChildSetUpFailed = 240;

// A screen whose output goes to standard output, so what a print sends to
// the screen can be read back byte for byte.
struct RecordedScreen {
  RecordingConsole console;
  ConsoleFacts facts{true, true};
  TextScreen screen;
  ScreenWriter writer{screen, console, facts};
};

}  // namespace ostrivane::testing
