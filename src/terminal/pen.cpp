#include "terminal/pen.h"

#include <string_view>

#include "terminal/pc_palette.h"

namespace ostrivane {
namespace {

// The xterm 256-colour palette above the 16 system colours: a 6x6x6 cube,
// then 24 greys.
constexpr Rgb Xterm256Colour(int index) {
  constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    const int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
  }
  const int cube = index - 16;
  return {kCubeLevels[cube / 36], kCubeLevels[(cube / 6) % 6], kCubeLevels[cube % 6]};
}

constexpr int Nearest256(Rgb colour) {
  int best = 16;
  for (int index = 17; index < 256; ++index) {
    if (SquaredDistance(Xterm256Colour(index), colour) <
        SquaredDistance(Xterm256Colour(best), colour)) {
      best = index;
    }
  }
  return best;
}

constexpr std::array<int, 16> BuildNearest256() {
  std::array<int, 16> table{};
  for (std::size_t colour = 0; colour < table.size(); ++colour) {
    table[colour] = Nearest256(kVgaPalette[colour]);
  }
  return table;
}

constexpr std::array<int, 16> kNearest256 = BuildNearest256();

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

void AppendRgb(std::string& out, Rgb colour) {
  for (const int part : {colour.red, colour.green, colour.blue}) {
    out += ';';
    AppendNumber(out, part);
  }
}

// The SGR parameters that give a PC colour (0-15) as foreground or
// background. Only the foreground reaches 8-15.
std::string ColourParameters(ColourDepth depth, int colour, bool background) {
  std::string out;
  switch (depth) {
    case ColourDepth::TrueColour:
      out = background ? "48;2" : "38;2";
      AppendRgb(out, kVgaPalette[colour]);
      break;
    case ColourDepth::Colours256:
      out = background ? "48;5;" : "38;5;";
      AppendNumber(out, kNearest256[colour]);
      break;
    case ColourDepth::Colours16:
      AppendNumber(out, (background ? 40 : colour >= 8 ? 90 : 30) + kAnsiOfPcColour[colour % 8]);
      break;
    case ColourDepth::Colours8:
      AppendNumber(out, (background ? 40 : 30) + kAnsiOfPcColour[colour % 8]);
      break;
    case ColourDepth::NoColour: break;
  }
  return out;
}

// An attribute byte as the terminal's pen holds it.
struct PenLook {
  std::string foreground;
  std::string background;
  bool blink = false;
  bool bold = false;
};

PenLook LookOf(std::uint8_t attribute, ColourDepth depth) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  return {ColourParameters(depth, foreground, false), ColourParameters(depth, background, true),
          (attribute & 0x80) != 0, depth == ColourDepth::Colours8 && foreground >= 8};
}

class ParameterList {
 public:
  // An empty parameter is left out: without colours there are none.
  void Add(std::string_view parameter) {
    if (parameter.empty()) return;
    if (!text_.empty()) text_ += ';';
    text_ += parameter;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Everything the look needs, over a pen with no attribute set.
std::string ParametersFromDefault(const PenLook& to) {
  ParameterList list;
  list.Add(to.foreground);
  list.Add(to.background);
  if (to.blink) list.Add("5");
  if (to.bold) list.Add("1");
  return list.text();
}

std::string ParametersFromReset(const PenLook& to) {
  ParameterList list;
  list.Add("0");
  list.Add(ParametersFromDefault(to));
  return list.text();
}

std::string ParametersForChange(const PenLook& from, const PenLook& to) {
  ParameterList list;
  if (from.bold && !to.bold) list.Add("22");
  if (from.blink && !to.blink) list.Add("25");
  // Some terminals brighten the colour itself at SGR 1 and keep it bright
  // after SGR 22, so a foreground that loses its bold is set again.
  if (from.foreground != to.foreground || (from.bold && !to.bold)) list.Add(to.foreground);
  if (from.background != to.background) list.Add(to.background);
  if (!from.blink && to.blink) list.Add("5");
  if (!from.bold && to.bold) list.Add("1");
  return list.text();
}

}  // namespace

std::string PenChange(Pen from, std::uint8_t attribute, ColourDepth depth) {
  if (from.kind == PenKind::Attribute && from.attribute == attribute) return {};
  const PenLook to = LookOf(attribute, depth);
  std::string parameters;
  switch (from.kind) {
    case PenKind::Unknown: parameters = ParametersFromReset(to); break;
    case PenKind::Default: parameters = ParametersFromDefault(to); break;
    case PenKind::Attribute: {
      parameters = ParametersForChange(LookOf(from.attribute, depth), to);
      std::string reset = ParametersFromReset(to);
      if (reset.size() < parameters.size()) parameters = std::move(reset);
      break;
    }
  }
  if (parameters.empty()) return {};
  return "\x1b[" + parameters + "m";
}

}  // namespace ostrivane
