#include "base/strings.h"

namespace ostrivane {

ByteString UpperCase(const ByteString& s) {
  ByteString result = s;
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return result;
}

}  // namespace ostrivane
