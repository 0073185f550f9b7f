#pragma once
// The text screen on the terminal device: renders the cells at each flush
// and writes the bytes in one go. Without a display every call does nothing
// and the screen lives in memory only.

#include <functional>
#include <optional>
#include <string>

#include "host/signals.h"
#include "host/terminal_device.h"
#include "screen/text_screen.h"
#include "terminal/line_mode.h"
#include "terminal/renderer.h"
#include "terminal/start_up_queries.h"
#include "terminal/terminal_facts.h"
#include "terminal/terminal_reply.h"

namespace ostrivane {

// The colour depth from COLORTERM and the terminal's terminfo entry (read
// for the display's terminal, without curses' screen handling), and CP437
// output when the locale's character set is CP437.
RendererOptions RendererOptionsFromEnvironment(int displayFd);
// Whether a character set name (nl_langinfo(CODESET)) is code page 437.
bool IsCp437Codeset(const char* codeset);
// Whether the locale's character set is code page 437 (loads the locale).
bool LocaleUsesCp437();

// How the display speaks to its terminal, beyond the renderer's options.
struct DisplayMode {
  bool lineMode = false;     // plain lines, no escape sequence (UsesLineMode)
  bool askTerminal = false;  // send kStartUpQueries at once; the answers come through TakeReply
};

// The renderer's options and the display's mode that a terminal's facts
// give; the queries only where the keyboard is that terminal, since its
// answers arrive as typed bytes.
DisplayMode DisplayModeFor(const TerminalFacts& facts, const TerminalDevice& device);

struct DisplayChoice {
  RendererOptions options;
  DisplayMode mode;
};
// Everything chosen from the facts of the device's display terminal.
DisplayChoice DisplayChoiceFor(const TerminalDevice& device);

class TerminalDisplay {
 public:
  // The options and mode from the environment and the terminal's terminfo.
  explicit TerminalDisplay(TerminalDevice& device);
  TerminalDisplay(TerminalDevice& device, DisplayChoice choice);
  TerminalDisplay(TerminalDevice& device, RendererOptions options, DisplayMode mode = {});
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  bool present() const { return device_.hasDisplay(); }
  // The terminal's character set is CP437 (so are its keys).
  bool cp437() const { return renderer_.options().cp437Output; }
  TerminalDevice& device() { return device_; }

  // Draws what changed since the last flush; writes nothing when nothing
  // did. After a size change or a stop and continue (whoever took those
  // signals) the terminal is redrawn whole, and after a continue its raw
  // mode taken again.
  void Flush(const TextScreen& screen);
  void Bell();
  // Someone wrote to the terminal behind the renderer's back.
  void Invalidate();
  // The last flush: the screen, autowrap and the colours back, the cursor
  // shown where the screen's stands; then the terminal's own settings.
  // Idempotent; later flushes do nothing.
  void End(const TextScreen& screen);
  bool ended() const { return ended_; }

  // An answer to the start-up queries, as the keyboard found it: a kitty
  // keyboard gets disambiguated keys pushed at once, mode 2026 wraps each
  // later flush, the cursor style before the run is what the ending gives
  // back.
  void TakeReply(const TerminalReply& reply);
  // The queries went out and the round has not ended yet.
  bool awaitingReplies() const { return mode_.askTerminal && answers_.roundOpen(); }
  // Called by End while the round is still open, so that late answers are
  // read here and not by the shell after the run.
  void SetReplyWait(std::function<void()> wait) { replyWait_ = std::move(wait); }
  bool lineMode() const { return mode_.lineMode; }

 private:
  void CatchUpWithSignals();
  void TakeTerminalSize();
  void WriteFrame(std::string bytes);
  void PublishRescueBytes();

  TerminalDevice& device_;
  TerminalRenderer renderer_;
  DisplayMode mode_;
  LineModeRenderer lineRenderer_;
  TerminalAnswers answers_;
  std::function<void()> replyWait_;
  bool keyboardPushed_ = false;
  DisplaySignalCounts seen_;
  bool ended_ = false;
};

}  // namespace ostrivane
