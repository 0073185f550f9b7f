#pragma once
#include <string>

namespace ostrivane {

// A counted string of 8-bit code page 437 bytes; no byte value is special.
// Its comparisons go byte by byte as unsigned values, then the shorter
// first, as the run-time's do; never compare a lone char through its sign.
using ByteString = std::string;

}  // namespace ostrivane
