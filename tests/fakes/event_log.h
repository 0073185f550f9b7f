#pragma once
// What happened across the fakes of one test, in order: "wait", "bell",
// "stdout <bytes>", "flush display", a disk call...

#include <string>
#include <vector>

namespace ostrivane::testing {

using EventLog = std::vector<std::string>;

}  // namespace ostrivane::testing
