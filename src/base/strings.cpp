#include "base/strings.h"

#include <algorithm>

namespace ostrivane {

ByteString UpperCase(const ByteString& s) {
  ByteString result = s;
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return result;
}

int CompareStrings(const ByteString& a, const ByteString& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

void AssignString(ByteString& target, const ByteString& source) { target = source; }

}  // namespace ostrivane
