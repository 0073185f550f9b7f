/*
 * Composes the fatal error line as bytes and leaves the writing to its caller.
 */
#include "run/error_report.h"

#include "base/control_bytes.h"
#include "base/messages.h"

namespace ostrivane {
namespace {

void AppendHex4(ByteString& out, std::uint16_t value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  // The shift runs 12, 8, 4, 0, so the high digit comes first and leading zeros stay: 0x1F3A gives
  // "1F3A" and 0x002C gives "002C", always four characters.
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0x0F];
}

}  // namespace

ByteString FormatLocation(FailureLocation location) {
  ByteString text;
  AppendHex4(text, location.segment);
  text += ':';
  AppendHex4(text, location.offset);
  return text;
}

ByteString ErrorReport(std::uint16_t code, FailureLocation location, std::string_view moduleName) {
  ByteString report(kLineEnd);
  report += MessageText(code);
  if (code < message::kStartUpClass) {
    report += *LookupMessage(message::kIn);
    report += *LookupMessage(message::kModule);
    report += moduleName;
    report += *LookupMessage(message::kAtAddress);
    report += FormatLocation(location);
  }
  report += kLineEnd;
  return report;
}

}  // namespace ostrivane
