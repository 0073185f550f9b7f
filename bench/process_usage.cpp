#include "process_usage.h"
#include "whole_file.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace ostrivane::bench {
namespace {

// Fields 14 and 15 of stat, counted after the command name, which may hold
// blanks and parentheses of its own.
std::uint64_t CpuTicksOf(const std::filesystem::path& task) {
  const std::string stat = ReadWhole(task / "stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  std::uint64_t utime = 0, stime = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) utime = std::stoull(field);
    if (number == 15) stime = std::stoull(field);
  }
  return utime + stime;
}

std::uint64_t ContextSwitchesOf(const std::filesystem::path& task) {
  std::istringstream status(ReadWhole(task / "status"));
  std::string line;
  std::uint64_t total = 0;
  while (std::getline(status, line)) {
    if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:")) {
      total += std::stoull(line.substr(line.find(':') + 1));
    }
  }
  return total;
}

}  // namespace

ProcessUsage ReadProcessUsage(pid_t pid) {
  ProcessUsage usage;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::istringstream schedstat(ReadWhole(task.path() / "schedstat"));
    std::uint64_t run = 0, waiting = 0, slices = 0;
    schedstat >> run >> waiting >> slices;
    usage.runNanoseconds += run;
    usage.timeslices += slices;
    usage.cpuTicks += CpuTicksOf(task.path());
    usage.contextSwitches += ContextSwitchesOf(task.path());
  }
  return usage;
}

ProcessUsage operator-(const ProcessUsage& later, const ProcessUsage& earlier) {
  return {later.cpuTicks - earlier.cpuTicks, later.runNanoseconds - earlier.runNanoseconds,
          later.timeslices - earlier.timeslices, later.contextSwitches - earlier.contextSwitches};
}

double TicksToMilliseconds(std::uint64_t ticks) {
  return static_cast<double>(ticks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace ostrivane::bench
