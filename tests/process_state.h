#pragma once
// What /proc tells of a process the tests started.

#include <sys/types.h>

#include <optional>
#include <string>

#include "whole_file.h"

namespace ostrivane::testing {

// The state letter of /proc/PID/stat ('S', 'T', ...), '?' when it is gone.
inline char StateOf(pid_t pid) {
  const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name may hold anything, but not after its closing parenthesis.
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// The program's pid when a shell runs it: the shell's one child.
inline std::optional<pid_t> ChildOf(pid_t parent) {
  const std::string children =
      ReadWholeFile("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
  if (children.empty()) return std::nullopt;
  return static_cast<pid_t>(std::stol(children));
}

}  // namespace ostrivane::testing
