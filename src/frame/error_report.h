#pragma once
// The fatal error report: one line naming the error, the module and the
// place in the program's code.

#include <cstdint>
#include <string_view>

#include "base/byte_string.h"
#include "frame/failure_location.h"

namespace ostrivane {

// The name field of the program's one module record, trailing blank included.
inline constexpr std::string_view kModuleName = "VELMOTH ";

// "SSSS:OOOO" in upper-case hexadecimal.
ByteString FormatLocation(FailureLocation location);
// Every byte of the report, from its leading CR LF to its closing one. Codes
// of the start-up class show their text alone.
ByteString ErrorReport(std::uint16_t code, FailureLocation location);

}  // namespace ostrivane
