#pragma once
// Signal handlers change the whole process and a termination is remembered
// for good, so the tests that raise signals run their body in a child.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "host/signals.h"

namespace ostrivane::testing {

// Runs `body` in a child with the handlers installed and nothing pending.
// True when it returned true and the child exited within five seconds.
inline bool InChild(const std::function<bool()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    InstallSignalHandlers();
    TakePendingSignals();
    bool passed = false;
    try {
      passed = body();
    } catch (...) {
    }
    _exit(passed ? 0 : 1);
  }
  int status = 0;
  for (int tries = 0; tries < 500 && waitpid(pid, &status, WNOHANG) == 0; ++tries) usleep(10000);
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace ostrivane::testing
