#pragma once
// A failed host call described in DOS terms, which the error mapping tables
// are written in. The host raises it; the service that called turns it into
// the run-time error it raises.

#include <cstdint>
#include <exception>
#include <optional>

namespace ostrivane {

struct HostFailure {
  enum class Kind : std::uint8_t {
    FileNotFound,      // DOS 2
    PathNotFound,      // DOS 3
    TooManyOpenFiles,  // DOS 4
    AccessDenied,      // DOS 5 (sharingViolation tells the lock case apart)
    NoDirectoryEntry,  // extended error 82
    BadName,           // the host refused the name itself (ENAMETOOLONG)
    IoError,           // a device I/O error
    Other,
  };
  Kind kind = Kind::Other;
  bool sharingViolation = false;       // extended error 32 or 33
  std::optional<int> deviceFailure;    // critical-error code: 0 write-protected, 1 unit not valid, 2 not ready, 7 media type
  bool diskUnit = true;                // false for a character device
  int hostErrno = 0;                   // what the host said, for diagnostics only
};

class HostFailureError : public std::exception {
 public:
  explicit HostFailureError(HostFailure failure) : failure_(failure) {}
  const HostFailure& failure() const noexcept { return failure_; }
  const char* what() const noexcept override { return "host file failure"; }

 private:
  HostFailure failure_;
};

}  // namespace ostrivane
