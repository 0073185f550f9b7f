// A test program that runs the real display chain (terminal device,
// display, console, text screen) over one scene, then obeys key bytes (the
// terminal's answers to the display's queries go to the display):
//   c  the cell at (kChangedRow, kChangedColumn) takes its next glyph
//   f  flush with nothing changed
//   b  ring the bell
//   any other byte, the end of input, or SIGTERM/SIGHUP/SIGQUIT: end
// The screen is flushed after each command. With standard output
// redirected, "ready" and then "ack N" after the N-th command go there, so
// a test knows when a flush is over.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "driver_scenes.h"
#include "host/host_console.h"
#include "host/host_session.h"
#include "host/input_loop.h"
#include "host/signals.h"
#include "host/terminal_device.h"
#include "host/terminal_display.h"
#include "screen/screen_writer.h"
#include "screen/text_screen.h"
#include "terminal/key_decoder.h"

namespace ostrivane::testing {
namespace {

void PaintAllGlyphs(ScreenWriter& writer) {
  TextScreen& screen = writer.screen();
  screen.ClearScreen();
  auto memory = screen.textMemory();
  for (int row = 1; row <= screen.screenRows(); ++row) {
    for (int column = 1; column <= screen.screenColumns(); ++column) {
      SceneCell cell = AllGlyphsCell(row, column);
      std::size_t offset = (static_cast<std::size_t>(row - 1) * screen.screenColumns() + (column - 1)) * 2;
      memory[offset] = cell.glyph;
      memory[offset + 1] = cell.attribute;
    }
  }
  screen.MoveCursor(kAllGlyphsCursorRow, kAllGlyphsCursorColumn);
}

void PaintPrompt(ScreenWriter& writer) {
  TextScreen& screen = writer.screen();
  screen.SetColours(kPromptAttribute);
  screen.ClearScreen();
  screen.MoveCursor(6, 1);
  writer.WriteText(kPromptText);
  screen.ShowCursor(CursorShape::Underline);
}

struct Scene {
  const char* name;
  void (*paint)(ScreenWriter&);
};
constexpr Scene kScenes[] = {{"all-glyphs", &PaintAllGlyphs}, {"prompt", &PaintPrompt}};

class Driver final : private TerminalHostSession::LateAnswers {
 public:
  Driver(const ConsoleFacts& facts, TerminalDevice& device)
      : facts_(facts),
        device_(device),
        loop_(device.keyboardFd()),
        display_(device_, loop_),
        console_(display_),
        writer_(screen_, console_, facts_),
        session_(display_, console_, *this) {
    screen_.ScreenStartUp();
    session_.ShowScreen(screen_);
    loop_.AttachSession(&session_);
  }
  ~Driver() override { loop_.AttachSession(nullptr); }

  void Run(const Scene& scene) {
    scene.paint(writer_);
    display_.Flush(screen_);
    Acknowledge("ready");
    while (Obey(NextByte())) {
      display_.Flush(screen_);
      Acknowledge("ack " + std::to_string(++commands_));
    }
    screen_.RestoreScreen();
    display_.CloseLastFrame(screen_);
    if (display_.awaitingReplies()) ReadLateAnswers();
    display_.Close(screen_);
  }

 private:
  void ReadLateAnswers() override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (display_.awaitingReplies() && std::chrono::steady_clock::now() < deadline) {
      if (loop_.WaitForInput(device_.keyboardFd(), std::chrono::milliseconds(50), InputLoop::OnTermination::Hold) !=
              Wake::Input ||
          !ReadMore()) {
        return;
      }
      TakeReplies();
    }
  }

  int InputFd() const { return device_.hasKeyboard() ? device_.keyboardFd() : 0; }

  // False at the end of input.
  bool ReadMore() {
    char bytes[256];
    const ssize_t n = read(InputFd(), bytes, sizeof bytes);
    if (n > 0) typed_.append(bytes, static_cast<std::size_t>(n));
    return n != 0 || device_.hasKeyboard();
  }

  // The answers at the front of what was typed; true when what is left
  // waits for the rest of one.
  bool TakeReplies() {
    while (!typed_.empty()) {
      const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(typed_.data()), typed_.size());
      const DecodedKey decoded = DecodeKey(bytes, {.answerStringAwaited = display_.awaitingReplies()}, false);
      if (decoded.outcome == DecodedKey::Outcome::NeedMore) return true;
      if (decoded.outcome == DecodedKey::Outcome::Event || decoded.length == 0) return false;
      if (decoded.outcome == DecodedKey::Outcome::Reply) display_.TakeReply(decoded.reply);
      typed_.erase(0, decoded.length);
    }
    return false;
  }

  // Nothing: the end of input or a termination signal.
  std::optional<unsigned char> NextByte() {
    for (;;) {
      if (!TakeReplies() && !typed_.empty()) {
        const auto byte = static_cast<unsigned char>(typed_.front());
        typed_.erase(0, 1);
        return byte;
      }
      switch (loop_.WaitForInput(InputFd(), std::nullopt, InputLoop::OnTermination::Hold)) {
        case Wake::Signal:
          if (loop_.terminationHeld()) return std::nullopt;
          continue;  // the loop redrew after a size change or a continue
        case Wake::Input:
          if (!ReadMore()) return std::nullopt;
          continue;
        case Wake::Closed: return std::nullopt;
        case Wake::Timeout: continue;
      }
    }
  }

  bool Obey(std::optional<unsigned char> byte) {
    if (!byte) return false;
    switch (*byte) {
      case 'c': {
        std::size_t offset = (static_cast<std::size_t>(kChangedRow - 1) * screen_.screenColumns() + (kChangedColumn - 1)) * 2;
        ++screen_.textMemory()[offset];
        return true;
      }
      case 'f': return true;
      case 'b': console_.RingBell(); return true;
      default: return false;
    }
  }

  void Acknowledge(const std::string& line) {
    if (!facts_.stdoutRedirected) return;
    console_.WriteStandardOutput(line + "\n");
    console_.FlushStandardOutput();
  }

  ConsoleFacts facts_;
  TerminalDevice& device_;
  InputLoop loop_;
  TerminalDisplay display_;
  HostConsole console_;
  TextScreen screen_;
  ScreenWriter writer_;
  TerminalHostSession session_;  // the loop's redraw
  int commands_ = 0;
  std::string typed_;
};

const Scene* FindScene(const char* name) {
  for (const Scene& scene : kScenes) {
    if (std::strcmp(scene.name, name) == 0) return &scene;
  }
  return nullptr;
}

}  // namespace
}  // namespace ostrivane::testing

int main(int argc, char** argv) {
  using namespace ostrivane;
  const testing::Scene* scene = argc == 2 ? testing::FindScene(argv[1]) : nullptr;
  if (scene == nullptr) {
    std::fprintf(stderr, "usage: screen_driver all-glyphs|prompt\n");
    return 2;
  }
  InstallSignalHandlers();
  ConsoleFacts facts = ProcessConsoleFacts();
  TerminalDevice device;
  testing::Driver(facts, device).Run(*scene);
  return 0;
}
