#pragma once
// The fatal error report: one line naming the error, the module and the
// place in the program's code.

#include <cstdint>
#include <string_view>

#include "base/byte_string.h"
#include "run/failure_location.h"

namespace ostrivane {

// "SSSS:OOOO" in upper-case hexadecimal.
ByteString FormatLocation(FailureLocation location);
// Every byte of the report, from its leading CR LF to its closing one. Codes
// of the start-up class show their text alone. The module name is the
// program's, as its module record spells it.
ByteString ErrorReport(std::uint16_t code, FailureLocation location, std::string_view moduleName);

}  // namespace ostrivane
