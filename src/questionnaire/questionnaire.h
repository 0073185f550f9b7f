#pragma once
#include "run/run.h"

namespace ostrivane {

// The whole questionnaire, from the first picture to the closing screen.
// Never returns: it ends with EndProgram.
[[noreturn]] void RunQuestionnaire(Run& run);

}  // namespace ostrivane
