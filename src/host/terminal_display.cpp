#include "host/terminal_display.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

namespace ostrivane {
namespace {

// terminfo's header defines macros that clash with ordinary names; its one
// use lives at the end of this file.
int TerminfoColours(int fd);

}  // namespace

bool LocaleUsesCp437() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  bool cp437 = IsCp437Codeset(nl_langinfo_l(CODESET, locale));
  freelocale(locale);
  return cp437;
}

bool IsCp437Codeset(const char* codeset) {
  static constexpr std::string_view kNames[] = {"CP437", "IBM437", "IBM-437", "437"};
  if (codeset == nullptr) return false;
  std::string name(codeset);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

RendererOptions RendererOptionsFromEnvironment(int displayFd) {
  RendererOptions options;
  options.depth = DetectColourDepth(std::getenv("COLORTERM"), displayFd >= 0 ? TerminfoColours(displayFd) : -1);
  options.cp437Output = LocaleUsesCp437();
  return options;
}

TerminalDisplay::TerminalDisplay(TerminalDevice& device)
    : TerminalDisplay(device, device.hasDisplay() ? RendererOptionsFromEnvironment(device.displayFd())
                                                  : RendererOptions{}) {}

TerminalDisplay::TerminalDisplay(TerminalDevice& device, RendererOptions options)
    : device_(device), renderer_(options), seen_(DisplaySignalCountsSoFar()) {
  device_.SetRescueBytes(TerminalRenderer::RescueBytes());
  TakeTerminalSize();
}

void TerminalDisplay::Flush(const TextScreen& screen) {
  if (!present() || ended_) return;
  CatchUpWithSignals();
  std::string bytes = renderer_.Render(screen);
  if (!bytes.empty()) device_.WriteAll(bytes);
}

void TerminalDisplay::Bell() {
  if (present()) device_.WriteAll("\a");
}

void TerminalDisplay::Invalidate() { renderer_.Invalidate(); }

void TerminalDisplay::End(const TextScreen& screen) {
  if (ended_) return;
  if (present()) {
    CatchUpWithSignals();
    device_.WriteAll(renderer_.Ending(screen));
  }
  ended_ = true;
  device_.Restore();
}

void TerminalDisplay::CatchUpWithSignals() {
  DisplaySignalCounts now = DisplaySignalCountsSoFar();
  if (now == seen_) return;
  if (now.continued != seen_.continued) device_.ReapplyRawMode();
  seen_ = now;
  // A new size redraws everything; after a continue the size may have
  // changed while the process stood still.
  TakeTerminalSize();
  renderer_.Invalidate();
}

void TerminalDisplay::TakeTerminalSize() {
  std::optional<TerminalSize> size = device_.Size();
  renderer_.SetTerminalSize(size ? size->rows : 0, size ? size->columns : 0);
}

}  // namespace ostrivane

#include <term.h>

namespace ostrivane {
namespace {

int TerminfoColours(int fd) {
  int failure = 0;
  if (setupterm(nullptr, fd, &failure) != 0) return -1;  // 0 is OK
  char capability[] = "colors";
  int colours = tigetnum(capability);
  del_curterm(cur_term);
  return colours;
}

}  // namespace
}  // namespace ostrivane
