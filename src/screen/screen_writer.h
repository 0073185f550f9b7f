#pragma once
// Puts text on the screen model, or sends it where output goes instead:
// printed text with the PC's control bytes, the line echo's text in echo
// mode, and the platform console's own text. Redirected output and the bell
// leave through ConsoleOutput; the writer does no I/O of its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/console_facts.h"
#include "screen/console_output.h"
#include "screen/text_screen.h"

namespace ostrivane {

class ScreenWriter {
 public:
  // In echo mode FFh comes before a byte that is to show as a glyph.
  static constexpr std::uint8_t kEchoPrefix = 0xFF;

  ScreenWriter(TextScreen& screen, ConsoleOutput& output, const ConsoleFacts& facts);

  // Printed text: onto the cells, or to standard output when that is
  // redirected (outside echo mode). Bytes below 20h act as the PC's
  // controls; in echo mode only CR does, and others after the prefix.
  void WriteText(std::string_view bytes);
  void WriteChar(std::uint8_t byte);
  // Printed text's line end, wherever printed text goes.
  void NewLine();
  // Before an item of this length: a line end unless it fits on the line
  // or the line is still empty.
  void FitItem(std::size_t length);

  // The platform console's own output (error report, "*Break*", key prompt):
  // standard output when it is redirected, the cursor following each CR LF;
  // else the cells, where glyphs keep each cell's attribute, CR returns, LF
  // moves down a row and BEL rings. It needs no preparation and ignores
  // echo mode.
  void WriteConsoleText(std::string_view bytes);

  // Line input's hold on the screen.
  void SetEchoMode(bool on);
  void RingBell();

  TextScreen& screen() { return screen_; }
  const TextScreen& screen() const { return screen_; }
  bool echoMode() const { return echoMode_; }
  int outputColumn() const { return outputColumn_; }  // stands in for cursorColumn when redirected

 private:
  enum class Destination : std::uint8_t { Cells, StandardOutput, Nowhere };

  Destination PrintDestination() const;
  void WriteCells(std::string_view bytes);
  void WriteCellByte(std::uint8_t byte);
  void WriteEchoByte(std::uint8_t byte);
  void PerformControl(std::uint8_t byte);
  void Tab();
  void WriteRedirected(std::string_view bytes);
  void AppendRedirected(std::string& out, std::uint8_t byte);
  void WriteTeletype(std::string_view bytes);

  TextScreen& screen_;
  ConsoleOutput& output_;
  const ConsoleFacts& facts_;
  bool echoMode_ = false;
  bool echoPrefixPending_ = false;
  int outputColumn_ = 1;
};

}  // namespace ostrivane
