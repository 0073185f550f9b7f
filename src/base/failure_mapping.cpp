#include "base/failure_mapping.h"

#include <array>
#include <cstddef>

namespace ostrivane {
namespace {

using Kind = HostFailure::Kind;
using namespace error_number;

// A row of a mapping table: when the failure matches, the error it raises.
struct Row {
  bool (*matches)(const HostFailure&);
  ErrorNumber error;
};

// Marks the one row that raises nothing: a first open that found no file.
constexpr ErrorNumber kNoError = 0;

template <std::size_t N>
ErrorNumber FirstMatch(const std::array<Row, N>& table, const HostFailure& failure) {
  for (const Row& row : table) {
    if (row.matches(failure)) return row.error;
  }
  return kDeviceIoError;  // every table ends in a row that matches anything
}

bool Any(const HostFailure&) { return true; }
bool Sharing(const HostFailure& f) { return f.sharingViolation; }
bool OnCharacterDevice(const HostFailure& f) { return !f.diskUnit; }
bool BadName(const HostFailure& f) { return f.kind == Kind::BadName; }
bool FileNotFound(const HostFailure& f) { return f.kind == Kind::FileNotFound; }
bool PathNotFound(const HostFailure& f) { return f.kind == Kind::PathNotFound; }
bool AccessDenied(const HostFailure& f) { return f.kind == Kind::AccessDenied; }
bool AccessDeniedSharing(const HostFailure& f) { return AccessDenied(f) && f.sharingViolation; }
bool NoDirectoryEntry(const HostFailure& f) { return f.kind == Kind::NoDirectoryEntry; }
bool TooManyOpenFiles(const HostFailure& f) { return f.kind == Kind::TooManyOpenFiles; }

template <int code>
bool DeviceCode(const HostFailure& f) {
  return f.deviceFailure == code;
}
template <int code>
bool DeviceCodeOnDisk(const HostFailure& f) {
  return f.deviceFailure == code && f.diskUnit;
}
template <int code>
bool DeviceCodeOnCharacterDevice(const HostFailure& f) {
  return f.deviceFailure == code && !f.diskUnit;
}

constexpr std::array<Row, 9> kDeviceFailureTable{{
    {Sharing, kPermissionDenied},
    {DeviceCode<device_failure::kWriteProtected>, kPermissionDenied},
    {DeviceCode<device_failure::kUnitNotValid>, kDeviceUnavailable},
    {DeviceCode<device_failure::kOutOfPaper>, kOutOfPaper},
    {DeviceCode<device_failure::kWriteFault>, kDeviceFault},
    {DeviceCodeOnCharacterDevice<device_failure::kNotReady>, kDeviceTimeout},
    {DeviceCodeOnDisk<device_failure::kNotReady>, kDiskNotReady},
    {DeviceCodeOnDisk<device_failure::kMediaTypeUnknown>, kDiskMediaError},
    {Any, kDeviceIoError},
}};

// The host's own name-length limit is a bad name whatever the step. A
// process out of descriptors says so: "File not found" would send the sysop
// looking for a picture that is there.
constexpr std::array<Row, 6> kReadOpenTable{{
    {BadName, kBadFileName},
    {PathNotFound, kPathNotFound},
    {TooManyOpenFiles, kTooManyFiles},
    {AccessDeniedSharing, kPermissionDenied},
    {AccessDenied, kPathFileAccessError},
    {Any, kFileNotFound},
}};

constexpr std::array<Row, 6> kFirstOpenTable{{
    {BadName, kBadFileName},
    {PathNotFound, kPathNotFound},
    {FileNotFound, kNoError},
    {AccessDeniedSharing, kPermissionDenied},
    {AccessDenied, kPathFileAccessError},
    {Any, kTooManyFiles},
}};

constexpr std::array<Row, 5> kCreateTable{{
    {BadName, kBadFileName},
    {NoDirectoryEntry, kTooManyFiles},
    {AccessDenied, kPathFileAccessError},
    {FileNotFound, kFileNotFound},
    {Any, kTooManyFiles},
}};

constexpr std::array<Row, 5> kOpenAfterCreateTable{{
    {BadName, kBadFileName},
    {AccessDeniedSharing, kPermissionDenied},
    {AccessDenied, kPathFileAccessError},
    {FileNotFound, kFileNotFound},
    {Any, kTooManyFiles},
}};

constexpr std::array<Row, 3> kChannelTransferTable{{
    {OnCharacterDevice, kDeviceIoError},
    {Sharing, kPermissionDenied},
    {Any, kPathFileAccessError},
}};

// A device-level failure raises by the device table whatever call met it.
template <std::size_t N>
ErrorNumber MapThroughDevices(const std::array<Row, N>& table, const HostFailure& failure) {
  if (IsDeviceLevel(failure)) return ErrorForDeviceFailure(failure);
  return FirstMatch(table, failure);
}

}  // namespace

bool IsDeviceLevel(const HostFailure& failure) {
  return failure.deviceFailure.has_value() || failure.kind == Kind::IoError;
}

ErrorNumber ErrorForDeviceFailure(const HostFailure& failure) { return FirstMatch(kDeviceFailureTable, failure); }

ErrorNumber ErrorForReadOpen(const HostFailure& failure) { return MapThroughDevices(kReadOpenTable, failure); }

std::optional<ErrorNumber> ErrorForOutputOpen(OutputOpenStep step, const HostFailure& failure) {
  ErrorNumber error = kNoError;
  switch (step) {
    case OutputOpenStep::FirstOpen: error = MapThroughDevices(kFirstOpenTable, failure); break;
    case OutputOpenStep::Create: error = MapThroughDevices(kCreateTable, failure); break;
    case OutputOpenStep::OpenAfterCreate: error = MapThroughDevices(kOpenAfterCreateTable, failure); break;
  }
  if (error == kNoError) return std::nullopt;
  return error;
}

ErrorNumber ErrorForChannelTransfer(const HostFailure& failure) {
  return MapThroughDevices(kChannelTransferTable, failure);
}

ErrorNumber ErrorForShortWrite(bool characterDevice) { return characterDevice ? kDeviceIoError : kDiskFull; }

}  // namespace ostrivane
