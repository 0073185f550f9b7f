#pragma once
// Reads TerminalFacts from this process's environment and locale and from
// the terminfo entry of the terminal on displayFd.

#include "terminal/answers_charset.h"
#include "terminal/terminal_facts.h"

namespace ostrivane {

// displayFd below 0: the environment and locale only. Loads the locale's
// character set without changing the process's locale.
TerminalFacts ReadTerminalFacts(int displayFd);

// The charset an answers file on standard input is read in: the locale's,
// whatever the terminal.
AnswersCharset AnswersCharsetOfLocale();

}  // namespace ostrivane
