#pragma once
#include <array>
#include <string_view>

#include "base/byte_string.h"

namespace ostrivane {

// The eight lines of the closing screen, with the two addresses filled in.
std::array<ByteString, 8> ClosingInstructions(std::string_view coordinatorAddress,
                                              std::string_view temporaryAkaAddress);

}  // namespace ostrivane
