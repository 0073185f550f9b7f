#pragma once
// Which run-time error a failed host call raises. The host describes its
// failure in DOS terms (HostFailure); these tables turn it into the number
// that the calling service raises.

#include <cstdint>
#include <optional>

#include "base/error_numbers.h"
#include "base/host_failure.h"

namespace ostrivane {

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
