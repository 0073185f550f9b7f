#pragma once
// terminfo's $<n> delays, which matter only to real serial lines.

#include <string>
#include <string_view>

namespace ostrivane {

// The capability without its delays.
std::string WithoutPadding(std::string_view capability);

}  // namespace ostrivane
