#include "command_runner.h"
#include "whole_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ostrivane::bench {
namespace {

[[noreturn]] void ChildFails(const char* what) {
  std::fprintf(stderr, "bench: %s: %s\n", what, std::strerror(errno));
  _exit(127);
}

void Redirect(const std::optional<std::string>& file, int fd, int flags) {
  const char* path = file ? file->c_str() : "/dev/null";
  const int opened = open(path, flags, 0644);
  if (opened < 0 || dup2(opened, fd) < 0) ChildFails(path);
  close(opened);
}

}  // namespace

int RunCommand(const Command& command) { return RunCommandMeasured(command).status; }

Finished RunCommandMeasured(const Command& command) {
  std::vector<char*> args;
  for (const std::string& arg : command.argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (child == 0) {
    if (command.withoutTerminal) setsid();
    if (!command.workingDirectory.empty() && chdir(command.workingDirectory.c_str()) < 0) ChildFails("chdir");
    Redirect(command.stdinFile, STDIN_FILENO, O_RDONLY);
    Redirect(command.stdoutFile, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
    execvp(args[0], args.data());
    ChildFails(args[0]);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
  }
  const auto end = std::chrono::steady_clock::now();
  const auto milliseconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_usec) / 1000.0;
  };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
          milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime),
          std::chrono::duration<double, std::milli>(end - start).count()};
}

double ReadTimeReport(const std::string& reportFile) {
  // The report's last line is the figure; a line before it tells of a signal.
  std::istringstream lines(ReadWhole(reportFile));
  std::string line, last;
  while (std::getline(lines, line)) {
    if (!line.empty()) last = line;
  }
  return std::stod(last);
}

double PeakMemoryKiB(Command command, const std::string& reportFile) {
  command.argv.insert(command.argv.begin(), {"/usr/bin/time", "-f", "%M", "-o", reportFile});
  const int status = RunCommand(command);
  if (status != 0) throw std::runtime_error(command.argv[5] + " exited with " + std::to_string(status));
  return ReadTimeReport(reportFile);
}

}  // namespace ostrivane::bench
