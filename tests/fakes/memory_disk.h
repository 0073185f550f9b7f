#pragma once
// The file system in memory, for the channels, the image loader and whole
// runs. Besides what a disk does, it fails where a test tells it to: the
// failures a real file system cannot be made to give on demand (a refused
// write, a failed seek or close, a failing step of an open, a full disk).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "event_log.h"
#include "files/host_files.h"

namespace ostrivane::testing {

inline HostFailure FailureOfKind(HostFailure::Kind kind, bool sharing = false) {
  HostFailure failure;
  failure.kind = kind;
  failure.sharingViolation = sharing;
  return failure;
}

class MemoryDisk final : public HostFiles {
 public:
  MemoryDisk() = default;
  explicit MemoryDisk(EventLog& log) : log_(&log) {}

  static constexpr const char* kDirectory = "/disk";

  // A file on the disk: a bare name lands in the current directory.
  void Put(const std::string& name, const std::string& bytes) { files_[PathOf(name)] = bytes; }
  // The bytes of a file, by its path or by the last part of it.
  std::optional<std::string> File(const std::string& name) const;
  std::set<Handle> OpenHandles() const;

  // The next call of this operation ("open" (either kind), "read", "write",
  // "truncate", "seek", "close") fails so; several failures of one operation
  // come in turn. A whole call as the log writes it ("open /disk/BBSAPP.TXT")
  // fails only that call.
  void FailNext(const std::string& operation, HostFailure failure) { failures_.emplace_back(operation, failure); }
  // The next write takes only this many bytes.
  void AcceptOnly(std::size_t count) { acceptOnly_ = count; }
  // Room for this many bytes in all: a write past it takes what fits.
  void SetCapacity(std::size_t bytes) { capacity_ = bytes; }

  std::string CurrentDirectory() override { return kDirectory; }
  std::string FindExisting(const std::string& path) override { return path; }
  Handle OpenForReading(const std::string& path) override;
  Handle OpenOrCreateForWriting(const std::string& path) override;  // a missing file is created empty
  std::size_t Read(Handle handle, std::span<std::uint8_t> into) override;
  std::size_t Write(Handle handle, std::span<const std::uint8_t> bytes) override;
  void Truncate(Handle handle) override;
  void SeekToEnd(Handle handle) override;
  void Close(Handle handle) override;  // the handle is gone even when the close then fails
  bool IsCharacterDevice(Handle) override { return characterDevice; }

  // Every call in order, with its path (a relative one from the current
  // directory) or byte count, " failed" after one that raised:
  // "open /disk/BBSAPP.TXT", "open to read ...",
  // "read 4000", "write 512", "truncate", "seek", "close".
  std::vector<std::string> calls;
  bool characterDevice = false;  // every open file is a device, not a disk file
  int misusedHandles = 0;        // calls with a handle that is not open (each also throws std::logic_error)

 private:
  struct OpenFile {
    std::string path;
    std::size_t position = 0;
  };

  static std::string PathOf(const std::string& name);
  void Record(const std::string& call, const std::string& operation);
  [[noreturn]] void Raise(const std::string& call, HostFailure failure);
  OpenFile& Opened(Handle handle);
  std::size_t UsedBytes() const;

  EventLog* log_ = nullptr;
  std::map<std::string, std::string> files_;
  std::map<Handle, OpenFile> open_;
  std::vector<std::pair<std::string, HostFailure>> failures_;
  std::optional<std::size_t> acceptOnly_;
  std::size_t capacity_ = SIZE_MAX;
  Handle nextHandle_ = 10;
};

}  // namespace ostrivane::testing
