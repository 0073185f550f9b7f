#pragma once
// The report of a picture or the application file that cannot be opened
// names neither the file nor the place (as the DOS program's did). After
// such a run, and after the terminal is back, one more line on standard
// error tells the sysop both.

#include <optional>
#include <string>
#include <string_view>

#include "run/run.h"

namespace ostrivane {

// Nothing when the run did not end on the opening of one of those files.
// The directory is where the run looked; installedPictures where the
// install put copies of the pictures.
std::optional<std::string> FailedOpenNote(const RunState& state, std::string_view directory,
                                          std::string_view installedPictures);

}  // namespace ostrivane
