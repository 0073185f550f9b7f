#pragma once
#include <string>

namespace ostrivane {

// A counted string of 8-bit code page 437 bytes; no byte value is special.
// Compare bytes as unsigned (CompareStrings), never through char's sign.
using ByteString = std::string;

}  // namespace ostrivane
