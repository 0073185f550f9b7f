#pragma once
// The string operations of the run-time, on code page 437 byte strings.

#include "base/byte_string.h"

namespace ostrivane {

// Only a-z change: the run-time leaves the accented letters alone.
ByteString UpperCase(const ByteString& s);

}  // namespace ostrivane
