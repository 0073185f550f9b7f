#pragma once
#include <string>

#include "run/command_line.h"

namespace ostrivane {

// The text of --help: what the questionnaire asks and which files it reads
// and writes, from its script.
std::string HelpText(const ProgramFacts& facts);

}  // namespace ostrivane
