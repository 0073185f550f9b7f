#pragma once
// The platform console's own output, used by the error report, "*Break*",
// the key prompt and the start-up's NO87 echo: standard output when it is
// redirected, else the terminal at the screen's cursor in the colours
// already there.

#include <string_view>

namespace ostrivane {

struct Run;

// Either way the screen's cursor is brought along after each CR LF.
void WriteConsoleText(Run& run, std::string_view bytes);

}  // namespace ostrivane
