#pragma once
// A control sequence with one count, as the cursor steps, REP and ECH take it.

#include <string>

namespace ostrivane {

// CSI n <final>, leaving out a count of 1.
inline std::string CountedSequence(int count, char final) {
  std::string out = "\x1b[";
  if (count != 1) out += std::to_string(count);
  out += final;
  return out;
}

}  // namespace ostrivane
