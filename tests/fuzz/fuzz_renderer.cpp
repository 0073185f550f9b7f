// Any bytes as a run of screens for the renderer. The first byte picks the
// colour depth and the terminal's charset; the rest is a list of operations
// (cells written, text, cursor moves and shapes, a new terminal size, a
// redraw, a flush, the ending) with their operands.
//
// What must hold, in everything the renderer writes: each escape sequence
// is one the renderer makes (its CSI forms, or the terminal's own
// line-drawing strings), and no cell byte reaches the terminal as a control
// in its charset: no C0 but the moves BS, CR and LF, no DEL, no C1 byte in
// an 8-bit charset, no C1 character in UTF-8. After the ending the
// line-drawing set is off.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/console_facts.h"
#include "fuzz_check.h"
#include "screen/screen_writer.h"
#include "screen/text_screen.h"
#include "terminal/cp437.h"
#include "terminal/renderer.h"

#include "recording_console.h"

namespace ostrivane {
namespace {

class Input {
 public:
  explicit Input(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool empty() const { return at_ >= bytes_.size(); }
  std::uint8_t Next() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
  std::string_view Take(std::size_t count) {
    const std::size_t length = std::min(count, bytes_.size() - std::min(at_, bytes_.size()));
    std::string_view taken(reinterpret_cast<const char*>(bytes_.data()) + at_, length);
    at_ += length;
    return taken;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The charsets of the terminal: the locale's glyphs as iconv would give
// them for ASCII and ISO 8859-1, and one that claims every byte, controls
// included, with the line-drawing sets of an xterm and a VT100.
std::array<std::string, 256> GlyphsBelow(char32_t limit) {
  std::array<std::string, 256> glyphs;
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t point = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    if (point < limit) glyphs[byte] = std::string(1, static_cast<char>(point));
  }
  return glyphs;
}

std::array<std::string, 256> EveryByteClaimed() {
  std::array<std::string, 256> glyphs;
  for (int byte = 0; byte < 256; ++byte) glyphs[byte] = std::string(1, static_cast<char>(byte));
  return glyphs;
}

const LineDrawingSet kXterm{"``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B", ""};
const LineDrawingSet kVt100{"``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~00", "\x0e", "\x0f", "\x1b(B\x1b)0"};

GlyphEncoding PickGlyphs(int choice) {
  switch (choice) {
    case 0: return GlyphEncoding::Utf8();
    case 1: return GlyphEncoding::Cp437();
    case 2: return GlyphEncoding::Cp437WithoutC1();
    case 3: return GlyphEncoding::Narrow(GlyphsBelow(0x80), kXterm);
    case 4: return GlyphEncoding::Narrow(GlyphsBelow(0x100), kVt100);
    case 5: return GlyphEncoding::Narrow(EveryByteClaimed(), kVt100);
    default: return GlyphEncoding::Narrow(GlyphsBelow(0x80), {});
  }
}
constexpr int kGlyphChoices = 7;
constexpr int kDepthChoices = 5;

// Reads the renderer's output the way a terminal would and checks it.
class OutputChecker {
 public:
  explicit OutputChecker(const GlyphEncoding& glyphs) : glyphs_(glyphs) {}

  void Check(std::string_view out) {
    glyphEnd_ = std::string_view::npos;
    std::size_t at = 0;
    while (at < out.size()) at = CheckAt(out, at);
  }
  bool inLineDrawing() const { return inLineDrawing_; }

 private:
  std::size_t CheckAt(std::string_view out, std::size_t at) {
    const LineDrawingSet& set = glyphs_.lineDrawing();
    for (const std::string* own : {&set.enable, &set.enter, &set.exit}) {
      if (!own->empty() && out.substr(at).starts_with(*own)) {
        if (own != &set.enable) inLineDrawing_ = own == &set.enter;
        return at + own->size();
      }
    }
    const auto byte = static_cast<std::uint8_t>(out[at]);
    if (byte == 0x1B) return CheckCsi(out, at);
    const std::size_t end = CheckGlyphOrControl(out, at, byte);
    glyphEnd_ = byte >= 0x20 ? end : std::string_view::npos;
    return end;
  }

  std::size_t CheckGlyphOrControl(std::string_view out, std::size_t at, std::uint8_t byte) {
    if (byte < 0x20) {
      FUZZ_CHECK(byte == '\b' || byte == '\r' || byte == '\n');
      return at + 1;
    }
    FUZZ_CHECK(byte != 0x7F);
    if (inLineDrawing_) FUZZ_CHECK(byte < 0x80);
    switch (glyphs_.charset()) {
      case OutputCharset::Utf8: return CheckUtf8(out, at);
      case OutputCharset::Cp437: return at + 1;  // a PC-ANSI terminal reads no 8-bit controls
      case OutputCharset::Cp437WithoutC1:
      case OutputCharset::Narrow: FUZZ_CHECK(byte < 0x80 || byte > 0x9F); return at + 1;
    }
    return at + 1;
  }

  // The renderer's CSI forms: CUP, HPA, VPA and the cursor steps, ED, EL,
  // ECH, REP (right after a glyph, so that it repeats one), DECSTBM, SGR,
  // DEC private modes (?7, ?25) set and reset, DECSCUSR.
  std::size_t CheckCsi(std::string_view out, std::size_t at) {
    FUZZ_CHECK(at + 1 < out.size() && out[at + 1] == '[');
    std::size_t end = at + 2;
    const bool privateMode = end < out.size() && out[end] == '?';
    if (privateMode) ++end;
    while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';')) ++end;
    const bool space = end < out.size() && out[end] == ' ';
    if (space) ++end;
    FUZZ_CHECK(end < out.size());
    const char final = out[end];
    if (privateMode) {
      FUZZ_CHECK(final == 'h' || final == 'l');
    } else if (space) {
      FUZZ_CHECK(final == 'q');
    } else {
      FUZZ_CHECK(std::string_view("HABCDGdJKXbmr").find(final) != std::string_view::npos);
      if (final == 'b') FUZZ_CHECK(at == glyphEnd_);
    }
    glyphEnd_ = std::string_view::npos;
    return end + 1;
  }

  static std::size_t CheckUtf8(std::string_view out, std::size_t at) {
    const auto lead = static_cast<std::uint8_t>(out[at]);
    if (lead < 0x80) return at + 1;
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    FUZZ_CHECK(length != 0 && lead < 0xF5);
    FUZZ_CHECK(at + length <= out.size());
    char32_t point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<std::uint8_t>(out[at + i]);
      FUZZ_CHECK((next & 0xC0) == 0x80);
      point = (point << 6) | (next & 0x3F);
    }
    FUZZ_CHECK(point < 0x80 || point > 0x9F);
    return at + length;
  }

  const GlyphEncoding& glyphs_;
  bool inLineDrawing_ = false;
  std::size_t glyphEnd_ = std::string_view::npos;  // where the last glyph ended, in the bytes checked now
};

void Operate(Input& input, ScreenWriter& writer, TerminalRenderer& renderer, OutputChecker& checker) {
  TextScreen& screen = writer.screen();
  switch (input.Next() % 10) {
    case 0: {  // one cell
      const int row = 1 + input.Next() % screen.screenRows();
      const int column = 1 + input.Next() % screen.screenColumns();
      const std::size_t offset = (static_cast<std::size_t>(row - 1) * screen.screenColumns() + (column - 1)) * 2;
      screen.textMemory()[offset] = input.Next();
      screen.textMemory()[offset + 1] = input.Next();
      break;
    }
    case 1: {  // a run of cell memory, glyphs and attributes as they come
      const std::size_t start = (static_cast<std::size_t>(input.Next()) * 16) % 4000;
      const std::string_view bytes = input.Take(input.Next());
      const auto memory = screen.textMemory();
      for (std::size_t i = 0; i < bytes.size() && start + i < 4000; ++i) {
        memory[start + i] = static_cast<std::uint8_t>(bytes[i]);
      }
      break;
    }
    case 2:
      screen.MoveCursor(1 + input.Next() % screen.screenRows(), 1 + input.Next() % screen.screenColumns());
      break;
    case 3: screen.ShowCursor(static_cast<CursorShape>(input.Next() % 3)); break;
    case 4: screen.HideCursor(); break;
    case 5: writer.WriteText(input.Take(input.Next() % 64)); break;
    case 6: renderer.SetTerminalSize(input.Next() % 40, input.Next() % 120); break;
    case 7: renderer.Invalidate(); break;
    case 8: checker.Check(renderer.LastFrame(screen.frame())); FUZZ_CHECK(!checker.inLineDrawing()); break;
    default: checker.Check(renderer.Render(screen.frame())); break;
  }
}

}  // namespace
}  // namespace ostrivane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ostrivane;
  if (size == 0) return 0;
  Input input({data, size});
  const std::uint8_t choice = input.Next();
  TerminalProfile profile;
  profile.colours = static_cast<ColourDepth>(choice % kDepthChoices);
  profile.glyphs = PickGlyphs((choice / kDepthChoices) % kGlyphChoices);
  const std::uint8_t abilities = input.Next();
  profile.drawing = {(abilities & 1) != 0, (abilities & 2) != 0, (abilities & 4) != 0, (abilities & 8) != 0,
                     (abilities & 16) != 0};

  testing::RecordingConsole console;
  ConsoleFacts facts;
  TextScreen screen;
  ScreenWriter writer(screen, console, facts);
  screen.ScreenStartUp();
  TerminalRenderer renderer(profile);
  OutputChecker checker(renderer.profile().glyphs);
  for (int operations = 0; !input.empty() && operations < 256; ++operations) Operate(input, writer, renderer, checker);
  checker.Check(renderer.LastFrame(screen.frame()));
  FUZZ_CHECK(!checker.inLineDrawing());

  // The rescue leaves the set too, whatever state the run stood in.
  OutputChecker rescue(renderer.profile().glyphs);
  rescue.Check(renderer.profile().glyphs.lineDrawing().enter + renderer.RescueBytes());
  FUZZ_CHECK(!rescue.inLineDrawing());
  return 0;
}
