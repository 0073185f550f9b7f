#pragma once

namespace ostrivane {

// Facts about the standard handles and the keyboard, fixed at start-up.
struct ConsoleFacts {
  bool stdinRedirected = false;   // standard input is not the terminal
  bool stdoutRedirected = false;  // standard output is not the terminal
};

}  // namespace ostrivane
