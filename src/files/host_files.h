#pragma once
// The file system as the channels and the image loader see it. Every call
// either succeeds or throws HostFailureError, which describes the failure in
// the DOS terms that the error mapping tables (base/failure_mapping.h) are
// written in.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/host_failure.h"

namespace ostrivane {

class HostFiles {
 public:
  using Handle = int;
  virtual ~HostFiles() = default;

  virtual std::string CurrentDirectory() = 0;
  // The path of an existing file: the exact name if it exists, else a
  // case-insensitive match of the last part in its directory, else the path
  // as given (so a new file gets the name as the program gives it).
  virtual std::string FindExisting(const std::string& path) = 0;

  // Others may not write meanwhile, where the host can say so. Only an
  // ordinary file opens; anything else (a FIFO, a socket, a device, a
  // directory) is refused as access denied. A relative path is taken from
  // the current directory itself.
  virtual Handle OpenForReading(const std::string& path) = 0;
  // At byte 0, nothing cut; a missing file is created (empty, ordinary, mode
  // 0600 before the umask) by the same call, so no name is looked up twice.
  // A link in the file's place, anything but an ordinary file with one
  // name, or a file of another user, is refused as access denied before a
  // byte goes anywhere; the user's own file that others could read or
  // write is made 0600 first.
  virtual Handle OpenOrCreateForWriting(const std::string& path) = 0;
  virtual std::size_t Read(Handle handle, std::span<std::uint8_t> into) = 0;          // fewer bytes at the end
  virtual std::size_t Write(Handle handle, std::span<const std::uint8_t> bytes) = 0;  // may take fewer (disk full)
  virtual void Truncate(Handle handle) = 0;  // cut the file at its current position
  virtual void SeekToEnd(Handle handle) = 0;
  virtual void Close(Handle handle) = 0;
  virtual bool IsCharacterDevice(Handle handle) = 0;
};

}  // namespace ostrivane
