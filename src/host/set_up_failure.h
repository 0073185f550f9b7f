#pragma once
// The host could not be made ready for a run: no descriptor left for the
// signal wake-up, no /dev/null for a closed standard handle. Nothing has
// been shown or changed yet; the process ends with a one-line message.

#include <system_error>

namespace ostrivane {

struct HostSetUpFailure : std::system_error {
  HostSetUpFailure(int errorCode, const char* call) : std::system_error(errorCode, std::generic_category(), call) {}
};

}  // namespace ostrivane
