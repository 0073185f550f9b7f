#pragma once
// The string operations of the run-time, on code page 437 byte strings.

#include "base/byte_string.h"

namespace ostrivane {

// Only a-z change: the run-time leaves the accented letters alone.
ByteString UpperCase(const ByteString& s);
// Byte by byte as unsigned values, then the shorter first: <0, 0, >0.
int CompareStrings(const ByteString& a, const ByteString& b);
void AssignString(ByteString& target, const ByteString& source);

}  // namespace ostrivane
