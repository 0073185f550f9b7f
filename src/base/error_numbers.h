#pragma once
// The run-time error numbers the services raise, and the critical-error
// codes of a device-level failure.

#include <cstdint>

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

}  // namespace ostrivane
