#pragma once
// The file system as the channels and the image loader see it. Every call
// either succeeds or throws HostFailureError, which describes the failure in
// the DOS terms that the frame's error mapping tables are written in.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>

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

class HostFiles {
 public:
  using Handle = int;
  virtual ~HostFiles() = default;

  virtual std::string CurrentDirectory() = 0;
  // The path of an existing file: the exact name if it exists, else a
  // case-insensitive match of the last part in its directory, else the path
  // as given (so a new file gets the name as the program gives it).
  virtual std::string FindExisting(const std::string& path) = 0;

  virtual Handle OpenForReading(const std::string& path) = 0;  // others may not write meanwhile, where the host can say so
  virtual Handle OpenForWriting(const std::string& path) = 0;  // at byte 0, nothing cut; FileNotFound when missing
  virtual Handle Create(const std::string& path) = 0;          // a new empty ordinary file, mode 0600 before the umask
  virtual std::size_t Read(Handle handle, std::span<std::uint8_t> into) = 0;          // fewer bytes at the end
  virtual std::size_t Write(Handle handle, std::span<const std::uint8_t> bytes) = 0;  // may take fewer (disk full)
  virtual void Truncate(Handle handle) = 0;  // cut the file at its current position
  virtual void SeekToEnd(Handle handle) = 0;
  virtual void Close(Handle handle) = 0;
  virtual bool IsCharacterDevice(Handle handle) = 0;
};

}  // namespace ostrivane
