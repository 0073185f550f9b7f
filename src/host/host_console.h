#pragma once
// The screen model's way out to the host: standard output through a
// buffer, and the bell on the display.

#include <array>
#include <cstddef>
#include <string_view>
#include <unistd.h>

#include "host/terminal_display.h"
#include "screen/console_output.h"

namespace ostrivane {

class HostConsole : public ConsoleOutput {
 public:
  static constexpr std::size_t kBufferSize = 16384;  // a long redirected run takes a quarter of the write calls

  explicit HostConsole(TerminalDisplay& display, int standardOutputFd = STDOUT_FILENO);
  ~HostConsole() override;  // flushes what is left
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  // Buffered; goes out when the buffer fills and at FlushStandardOutput.
  void WriteStandardOutput(std::string_view bytes) override;
  void RingBell() override;
  // Before any wait for standard input and at the ending; a full pipe is
  // waited for in the display's loop. A failed write (a closed pipe, a full
  // disk) or one given up loses the text and nothing else happens.
  // When standard output is the display's terminal, the display redraws
  // whole at its next flush.
  void FlushStandardOutput();

 private:
  TerminalDisplay& display_;
  int fd_;
  OutputTarget target_;
  bool sharesDisplayTerminal_;
  std::array<char, kBufferSize> buffer_;
  std::size_t filled_ = 0;
};

}  // namespace ostrivane
