#pragma once

namespace ostrivane {

// Facts about the standard handles and the keyboard, fixed at start-up.
struct ConsoleFacts {
  bool stdinRedirected = false;   // standard input is not the terminal
  bool stdoutRedirected = false;  // standard output is not the terminal
  bool enhancedKeyboard = false;  // always false on a terminal: the decoder gives grey keys as code 0
};

}  // namespace ostrivane
