#pragma once
// What the start-up does once the run's objects exist: the screen adopts the
// display, and a NO87 entry of the environment is echoed.

#include <optional>
#include <span>
#include <string_view>

#include "base/byte_string.h"

namespace ostrivane {

struct Run;

// The bytes the start-up writes for the environment's first entry that
// begins with exactly "NO87=": its value without leading blanks, then CR LF.
// Nothing when there is no such entry or only blanks follow the "=".
std::optional<ByteString> No87Echo(std::span<const std::string_view> environment);

// Runs before the questionnaire's first picture.
void StartUp(Run& run, std::span<const std::string_view> environment);

}  // namespace ostrivane
