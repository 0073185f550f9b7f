#pragma once
// The one way a service reports a failure: it raises the code and does not
// come back; the run then takes the error ending.

#include <cstdint>

#include "base/run_ending.h"

namespace ostrivane {

[[noreturn]] inline void RaiseError(std::uint16_t code) { throw RunEnding::Error(code); }

}  // namespace ostrivane
