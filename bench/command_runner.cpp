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

// The "times" arrays of hyperfine's JSON export, one per command in order.
std::vector<Samples> TimesFromJson(const std::string& json) {
  std::vector<Samples> all;
  for (std::size_t at = json.find("\"times\""); at != std::string::npos; at = json.find("\"times\"", at + 1)) {
    const std::size_t open = json.find('[', at);
    const std::size_t close = json.find(']', open);
    std::istringstream values(json.substr(open + 1, close - open - 1));
    Samples samples;
    std::string value;
    while (std::getline(values, value, ',')) samples.Add(std::stod(value) * 1000.0);
    all.push_back(samples);
  }
  return all;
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

std::vector<Samples> TimeWithHyperfine(const std::vector<TimedCommand>& commands, const std::string& workingDirectory,
                                       const TimingPlan& plan) {
  const std::string json = workingDirectory + "/hyperfine.json";
  Command hyperfine;
  hyperfine.argv = {"hyperfine", "--style", "none", "--warmup", std::to_string(plan.warmup), "--runs",
                    std::to_string(plan.runs), "--export-json", json};
  if (!plan.prepare.empty()) {
    hyperfine.argv.push_back("--prepare");
    hyperfine.argv.push_back(plan.prepare);
  }
  for (const TimedCommand& command : commands) {
    hyperfine.argv.push_back("--command-name");
    hyperfine.argv.push_back(command.name);
  }
  for (const TimedCommand& command : commands) hyperfine.argv.push_back(command.shellLine);
  hyperfine.workingDirectory = workingDirectory;
  hyperfine.stdoutFile = workingDirectory + "/hyperfine.log";
  std::vector<Samples> pooled(commands.size());
  for (int round = 0; round < plan.rounds; ++round) {
    if (RunCommand(hyperfine) != 0) throw std::runtime_error("hyperfine failed; see " + *hyperfine.stdoutFile);
    const std::vector<Samples> times = TimesFromJson(ReadWhole(json));
    if (times.size() != commands.size()) throw std::runtime_error("hyperfine's report lacks a command: " + json);
    for (std::size_t i = 0; i < times.size(); ++i) {
      for (double ms : times[i].values()) pooled[i].Add(ms);
    }
  }
  return pooled;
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
