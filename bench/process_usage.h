#pragma once
// What a process has cost the machine so far, as /proc tells it, summed over
// its threads.

#include <cstdint>
#include <sys/types.h>

namespace ostrivane::bench {

struct ProcessUsage {
  std::uint64_t cpuTicks = 0;     // utime + stime, in clock ticks
  std::uint64_t runNanoseconds = 0;  // schedstat: time on a CPU
  std::uint64_t timeslices = 0;      // schedstat: times it was put on a CPU, so wake-ups
  std::uint64_t contextSwitches = 0;  // voluntary + nonvoluntary
};

// Throws when the process is gone.
ProcessUsage ReadProcessUsage(pid_t pid);
ProcessUsage operator-(const ProcessUsage& later, const ProcessUsage& earlier);
double TicksToMilliseconds(std::uint64_t ticks);

}  // namespace ostrivane::bench
