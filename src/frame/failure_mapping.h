#pragma once
// Which run-time error a failed host call raises. The host describes its
// failure in DOS terms (HostFailure); these tables turn it into the number
// that the calling service raises.

#include <cstdint>
#include <optional>

#include "host/host_files.h"

namespace ostrivane {

using ErrorNumber = std::uint8_t;

namespace error_number {
inline constexpr ErrorNumber kIllegalFunctionCall = 5;
inline constexpr ErrorNumber kOutOfMemory = 7;
inline constexpr ErrorNumber kDeviceTimeout = 24;
inline constexpr ErrorNumber kDeviceFault = 25;
inline constexpr ErrorNumber kOutOfPaper = 27;
inline constexpr ErrorNumber kBadFileNameOrNumber = 52;
inline constexpr ErrorNumber kFileNotFound = 53;
inline constexpr ErrorNumber kBadFileMode = 54;
inline constexpr ErrorNumber kFileAlreadyOpen = 55;
inline constexpr ErrorNumber kDeviceIoError = 57;
inline constexpr ErrorNumber kDiskFull = 61;
inline constexpr ErrorNumber kInputPastEndOfFile = 62;
inline constexpr ErrorNumber kBadRecordNumber = 63;
inline constexpr ErrorNumber kBadFileName = 64;
inline constexpr ErrorNumber kTooManyFiles = 67;
inline constexpr ErrorNumber kDeviceUnavailable = 68;
inline constexpr ErrorNumber kPermissionDenied = 70;
inline constexpr ErrorNumber kDiskNotReady = 71;
inline constexpr ErrorNumber kDiskMediaError = 72;
inline constexpr ErrorNumber kPathFileAccessError = 75;
inline constexpr ErrorNumber kPathNotFound = 76;
}  // namespace error_number

// Critical-error codes of a device-level failure.
namespace device_failure {
inline constexpr int kWriteProtected = 0;
inline constexpr int kUnitNotValid = 1;
inline constexpr int kNotReady = 2;
inline constexpr int kMediaTypeUnknown = 7;
inline constexpr int kOutOfPaper = 9;
inline constexpr int kWriteFault = 10;
}  // namespace device_failure

// A failure the device reported rather than the file system: a critical-error
// code, or a plain I/O error.
bool IsDeviceLevel(const HostFailure& failure);

// The device failure table, first match wins.
ErrorNumber ErrorForDeviceFailure(const HostFailure& failure);

// Opening a file for reading (the screen images).
ErrorNumber ErrorForReadOpen(const HostFailure& failure);

// Opening a file for output: the existing file, else create it, close it and
// open it again. Nothing for a first open that found no file: create it then.
enum class OutputOpenStep : std::uint8_t { FirstOpen, Create, OpenAfterCreate };
std::optional<ErrorNumber> ErrorForOutputOpen(OutputOpenStep step, const HostFailure& failure);

// A refused read, write, cut or close of an open channel's file.
ErrorNumber ErrorForChannelTransfer(const HostFailure& failure);
// A write that the host took only in part. (A failed move of the file
// position is always kBadRecordNumber.)
ErrorNumber ErrorForShortWrite(bool characterDevice);

}  // namespace ostrivane
