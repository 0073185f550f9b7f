#include "frame/console_text.h"

#include "frame/run.h"

namespace ostrivane {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

void AdvanceOncePerLineEnd(TextScreen& screen, std::string_view bytes) {
  for (std::size_t at = bytes.find(kLineEnd); at != std::string_view::npos;
       at = bytes.find(kLineEnd, at + kLineEnd.size())) {
    screen.AdvanceLine();
  }
}

}  // namespace

void WriteConsoleText(Run& run, std::string_view bytes) {
  if (run.facts.stdoutRedirected) {
    run.console.WriteStandardOutput(bytes);
    AdvanceOncePerLineEnd(run.screen, bytes);
  } else {
    run.screen.WriteTeletype(bytes);  // brings the cursor along by itself
  }
}

}  // namespace ostrivane
