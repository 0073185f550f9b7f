#include "host/terminal_display.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/terminal_facts_reader.h"
#include "terminal/cursor_shapes.h"

namespace ostrivane {
namespace {

// terminfo's header defines macros that clash with ordinary names; its one
// use lives at the end of this file.
int TerminfoColours(int fd);

// The signal path reads the rescue bytes at any moment, so they live in
// storage that outlives every object, and a change goes into the buffer
// not in use before it is published.
std::array<std::string, 2> rescueBuffers;
std::size_t rescueInUse = 0;

bool SameTerminal(int a, int b) {
  const std::optional<dev_t> first = TerminalDeviceNumber(a);
  return first && first == TerminalDeviceNumber(b);
}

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

DisplayMode DisplayModeFor(const TerminalFacts& facts, const TerminalDevice& device) {
  DisplayMode mode;
  mode.lineMode = UsesLineMode(facts);
  mode.askTerminal = AsksTerminal(facts) && device.hasDisplay() && device.hasKeyboard() &&
                     SameTerminal(device.displayFd(), device.keyboardFd());
  return mode;
}

DisplayChoice DisplayChoiceFor(const TerminalDevice& device) {
  if (!device.hasDisplay()) return {};
  const TerminalFacts facts = ReadTerminalFacts(device.displayFd());
  DisplayChoice chosen{RendererOptionsFromEnvironment(device.displayFd()), DisplayModeFor(facts, device)};
  chosen.options.cursorShapes = ChooseCursorShapes(facts);
  return chosen;
}

TerminalDisplay::TerminalDisplay(TerminalDevice& device) : TerminalDisplay(device, DisplayChoiceFor(device)) {}

TerminalDisplay::TerminalDisplay(TerminalDevice& device, DisplayChoice choice)
    : TerminalDisplay(device, std::move(choice.options), choice.mode) {}

TerminalDisplay::TerminalDisplay(TerminalDevice& device, RendererOptions options, DisplayMode mode)
    : device_(device),
      renderer_(std::move(options)),
      mode_(mode),
      lineRenderer_(renderer_),
      seen_(DisplaySignalCountsSoFar()) {
  if (!present()) mode_.askTerminal = false;
  PublishRescueBytes();
  TakeTerminalSize();
  if (mode_.askTerminal) device_.WriteAll(kStartUpQueries);
}

void TerminalDisplay::Flush(const TextScreen& screen) {
  if (!present() || ended_) return;
  CatchUpWithSignals();
  WriteFrame(mode_.lineMode ? lineRenderer_.Render(screen) : renderer_.Render(screen));
}

void TerminalDisplay::WriteFrame(std::string bytes) {
  if (bytes.empty()) return;
  if (answers_.synchronizedOutput()) {
    bytes.insert(0, kBeginSynchronizedUpdate);
    bytes += kEndSynchronizedUpdate;
  }
  device_.WriteAll(bytes);
}

void TerminalDisplay::TakeReply(const TerminalReply& reply) {
  switch (answers_.Take(reply)) {
    case TerminalAnswers::News::KittyKeyboard:
      if (!present() || ended_ || mode_.lineMode) return;
      device_.WriteAll(kPushDisambiguatedKeys);
      keyboardPushed_ = true;
      break;
    case TerminalAnswers::News::CursorStyle:
      if (!renderer_.options().cursorShapes.styleAskable) return;
      if (const std::optional<std::string> style = CursorStyleSequence(*answers_.cursorStyle())) {
        renderer_.SetCursorRestore(*style);
      }
      break;
    case TerminalAnswers::News::SynchronizedOutput: break;
    case TerminalAnswers::News::RoundEnded:
    case TerminalAnswers::News::Nothing: return;
  }
  PublishRescueBytes();
}

void TerminalDisplay::PublishRescueBytes() {
  std::string bytes;
  if (!mode_.lineMode) {
    if (answers_.synchronizedOutput()) bytes += kEndSynchronizedUpdate;
    bytes += renderer_.RescueBytes();
    if (keyboardPushed_) bytes += kPopKeyboardMode;
  }
  const std::size_t next = 1 - rescueInUse;
  rescueBuffers[next] = std::move(bytes);
  device_.SetRescueBytes(rescueBuffers[next]);
  rescueInUse = next;
}

void TerminalDisplay::Bell() {
  if (present()) device_.WriteAll("\a");
}

void TerminalDisplay::Invalidate() { renderer_.Invalidate(); }

void TerminalDisplay::End(const TextScreen& screen) {
  if (ended_) return;
  if (!present()) {
    ended_ = true;
    device_.Restore();
    return;
  }
  if (awaitingReplies() && replyWait_) replyWait_();
  CatchUpWithSignals();
  if (mode_.lineMode) {
    device_.WriteAll(lineRenderer_.Ending(screen));
  } else {
    std::string bytes = renderer_.Ending(screen);
    if (keyboardPushed_) bytes += kPopKeyboardMode;
    WriteFrame(std::move(bytes));
    // What the terminal could show of the last screen was a window of it:
    // the whole text again below, with the terminal's own settings back
    // but for the line ends, where the scrollback keeps it.
    if (!renderer_.ShowedAllText(screen)) device_.WriteAll("\r\n\x1b[J" + ScreenAsPlainLines(screen, renderer_));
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
