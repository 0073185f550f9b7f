#pragma once
// A program run to its end with its standard handles on files, in its own
// session (no controlling terminal), for tests that read what it printed on
// standard output and standard error and the status it left.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrivane::testing {

struct CommandRun {
  int status = -1;  // -1 when a signal ended it or it could not start
  std::string out;
  std::string err;
};

struct CommandSetup {
  std::vector<std::string> argv;          // argv[0] is the program's path
  std::filesystem::path directory;        // empty: the test's own
  std::optional<std::filesystem::path> standardInput;  // nothing: /dev/null
  std::vector<std::string> environment;   // the whole environment; empty: none
};

namespace command_run_detail {

inline std::string ReadBack(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
  return text;
}

}  // namespace command_run_detail

inline CommandRun RunCommand(const CommandSetup& setup) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), std::fclose);
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), std::fclose);
  CommandRun run;
  if (!out || !err || setup.argv.empty()) return run;
  std::vector<std::string> words = setup.argv;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = setup.environment;
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const std::string input = setup.standardInput ? setup.standardInput->string() : "/dev/null";

  const pid_t child = fork();
  if (child == 0) {
    setsid();
    if (!setup.directory.empty() && chdir(setup.directory.c_str()) != 0) _exit(126);
    const int in = open(input.c_str(), O_RDONLY);
    if (in < 0) _exit(126);
    dup2(in, 0);
    dup2(fileno(out.get()), 1);
    dup2(fileno(err.get()), 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int raw = 0;
  if (child > 0 && waitpid(child, &raw, 0) == child && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  run.out = command_run_detail::ReadBack(out.get());
  run.err = command_run_detail::ReadBack(err.get());
  return run;
}

}  // namespace ostrivane::testing
