#pragma once
// The file system of a POSIX host behind HostFiles: errno turned into the DOS
// failure kinds, names looked up without regard to case when the exact name
// is missing, and advisory locks standing in for DOS file sharing.

#include <cstdint>
#include <string>

#include "files/host_files.h"

namespace ostrivane {

// What the host call was doing when it failed; errno means different DOS
// failures in different calls (ENOSPC is a full directory while creating).
enum class HostCall : std::uint8_t { Open, Create, Read, Write, Close, Seek, Truncate, Other };

// The errno table: how a failed call of this host reads in DOS terms. The
// path, when there is one, tells "file not found" from "path not found".
HostFailure FailureFromErrno(int errorCode, HostCall call, const std::string& path = {});

class PosixFiles final : public HostFiles {
 public:
  std::string CurrentDirectory() override;
  std::string FindExisting(const std::string& path) override;

  Handle OpenForReading(const std::string& path) override;
  Handle OpenOrCreateForWriting(const std::string& path) override;
  std::size_t Read(Handle handle, std::span<std::uint8_t> into) override;
  std::size_t Write(Handle handle, std::span<const std::uint8_t> bytes) override;
  void Truncate(Handle handle) override;
  void SeekToEnd(Handle handle) override;
  void Close(Handle handle) override;
  bool IsCharacterDevice(Handle handle) override;
};

}  // namespace ostrivane
