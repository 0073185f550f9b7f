#include "terminal/terminal_profile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "terminal/control_strings.h"
#include "terminal/cursor_colour.h"
#include "terminal/line_mode.h"
#include "terminal/start_up_queries.h"
#include "terminal/terminfo_padding.h"

namespace ostrivane {

namespace {

// Upper case without '-' and '_': "utf8", "UTF-8" and "Utf_8" are one name.
std::string PlainName(std::string_view name) {
  std::string plain;
  for (const char c : name) {
    if (c != '-' && c != '_') plain += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return plain;
}

bool IsPcAnsiTerminal(std::string_view term) {
  return term == "syncterm" || term == "ansi-bbs" || term.starts_with("pcansi");
}

// ansi.sys and its relatives in terminfo: DOS's own console driver.
bool IsAnsiSysTerminal(std::string_view term) {
  return term.starts_with("ansi.sys") || term.starts_with("nansi.sys");
}

// st draws 24-bit SGR exactly, but its own entries lack RGB and Tc, and it
// answers neither XTGETTCAP nor DECRQSS m: its names say it (st52, the
// Atari ST, is another terminal).
bool IsStTerminal(std::string_view term) { return term == "st" || term.starts_with("st-"); }

bool InsideGnuScreen(const TerminalFacts& facts) {
  return facts.sty || (facts.term.starts_with("screen") && !facts.tmux);
}

}  // namespace

bool IsUtf8Codeset(std::string_view codeset) { return PlainName(codeset) == "UTF8"; }

bool IsCp437Codeset(std::string_view codeset) {
  static constexpr std::array<std::string_view, 3> kNames = {"CP437", "IBM437", "437"};
  return std::find(kNames.begin(), kNames.end(), PlainName(codeset)) != kNames.end();
}

ColourDepth ColoursFromFacts(const TerminalFacts& facts) {
  if (!facts.noColor.empty()) return ColourDepth::NoColour;
  const bool colortermSays24Bit = facts.colorterm == "truecolor" || facts.colorterm == "24bit";
  if (facts.rgb || IsStTerminal(facts.term) || (colortermSays24Bit && !InsideGnuScreen(facts))) {
    return ColourDepth::TrueColour;
  }
  if (facts.colours >= 256) return ColourDepth::Colours256;
  if (facts.colours >= 16) return ColourDepth::Colours16;
  return ColourDepth::Colours8;
}

GlyphEncoding GlyphsFromFacts(const TerminalFacts& facts) {
  if (IsPcAnsiTerminal(facts.term)) return GlyphEncoding::Cp437();
  if (IsUtf8Codeset(facts.codeset)) return GlyphEncoding::Utf8();
  if (IsCp437Codeset(facts.codeset)) return GlyphEncoding::Cp437WithoutC1();
  return GlyphEncoding::Narrow(facts.codesetGlyphs,
                               {facts.acsChars, facts.enterAcs, facts.exitAcs, facts.enableAcs});
}

TerminalProfile ProfileFromFacts(const TerminalFacts& facts) {
  TerminalProfile profile;
  profile.colours = ColoursFromFacts(facts);
  profile.lineMode = UsesLineMode(facts);
  if (profile.lineMode) {
    // Plain lines carry no escape sequence, the line-drawing set's neither.
    TerminalFacts withoutLineDrawing = facts;
    withoutLineDrawing.acsChars.clear();
    withoutLineDrawing.enterAcs.clear();
    withoutLineDrawing.exitAcs.clear();
    withoutLineDrawing.enableAcs.clear();
    profile.glyphs = GlyphsFromFacts(withoutLineDrawing);
  } else {
    profile.glyphs = GlyphsFromFacts(facts);
  }
  profile.cursorShapes = ChooseCursorShapes(facts);
  profile.asksTerminal = AsksTerminal(facts);
  profile.asksTrueColour = profile.asksTerminal && !InsideGnuScreen(facts) &&
                           profile.colours != ColourDepth::TrueColour && profile.colours != ColourDepth::NoColour;
  profile.drawing = {facts.backColourErase, false, false, facts.columnAddress, facts.rowAddress};
  profile.repeatOnceSeen = facts.repeat;
  profile.eraseCharactersOnceSeen = facts.eraseCharacters;
  profile.keys = KeyDecoderOptionsFor(facts, profile.glyphs, profile.lineMode);
  if (EntrySetsCursorColour(facts)) AllowCursorColour(profile);
  profile.asksCursorColour =
      profile.asksTerminal && facts.cursorColourReset.empty() && profile.colours != ColourDepth::NoColour;
  if (!profile.lineMode) {
    profile.keypadOn = WithoutPadding(facts.keypadTransmit);
    profile.keypadOff = WithoutPadding(facts.keypadLocal);
  }
  return profile;
}

void AllowCursorColour(TerminalProfile& profile) {
  profile.cursorColour = !profile.lineMode && profile.colours != ColourDepth::NoColour;
}

void TakeCursorColourBefore(TerminalProfile& profile, const std::array<std::uint16_t, 3>& colour) {
  if (profile.asksCursorColour) profile.cursorColourBack = CursorColourSequence(colour);
}

void TakeTrueColour(TerminalProfile& profile) {
  if (profile.asksTrueColour) profile.colours = ColourDepth::TrueColour;
}

void TakeRepeatCarriedOut(TerminalProfile& profile) {
  profile.drawing.repeat = profile.repeatOnceSeen;
  profile.drawing.eraseCharacters = profile.eraseCharactersOnceSeen;
}

KeyDecoderOptions KeyDecoderOptionsFor(const GlyphEncoding& glyphs) {
  KeyDecoderOptions options;
  switch (glyphs.charset()) {
    case OutputCharset::Utf8: break;
    case OutputCharset::Cp437:
    case OutputCharset::Cp437WithoutC1: options.cp437Input = true; break;
    case OutputCharset::Narrow:
      options.typedHighBytes = std::make_shared<const std::array<std::uint8_t, 128>>(glyphs.TypedHighBytes());
      break;
  }
  return options;
}

namespace {

constexpr std::string_view kDel = "\x7f";
constexpr std::string_view kBs = "\b";

// A key string that no typed character and no answer begins: a sequence
// after ESC, or in UTF-8 one after FFh, which starts no character there
// (qnx's keys).
bool KeyStringStandsApart(std::string_view bytes, const TerminalFacts& facts) {
  if (bytes.size() < 2) return false;
  if (bytes[0] == '\xff') return IsUtf8Codeset(facts.codeset);
  const bool escaped = bytes[0] == '\x1b' && bytes[1] != '\x1b';
  const bool answerLike = bytes.starts_with("\x1b[?") || (escaped && IntroducesString(bytes[1]));
  return escaped && !answerLike;
}

// Where the entry says Delete is DEL and Backspace BS, DEL is Delete.
bool DeleteIsDel(const TerminalFacts& facts) {
  const auto named = [&](std::string_view capability, std::string_view bytes) {
    return std::find(facts.keyStrings.begin(), facts.keyStrings.end(),
                     std::pair<std::string, std::string>(capability, bytes)) != facts.keyStrings.end();
  };
  return named("kdch1", kDel) && facts.backspaceKey == kBs;
}

}  // namespace

std::vector<KeySpelling> SpellingsFromFacts(const TerminalFacts& facts) {
  std::vector<KeySpelling> spellings;
  for (const auto& [name, bytes] : facts.keyStrings) {
    const std::optional<NamedKey> key = KeyOfCapability(name);
    if (key && KeyStringStandsApart(bytes, facts)) spellings.push_back({bytes, *key});
  }
  if (DeleteIsDel(facts)) spellings.push_back({std::string(kDel), NamedKey::Delete});
  if (IsPcAnsiTerminal(facts.term)) {
    const std::vector<KeySpelling>& pcAnsi = PcAnsiSpellings();
    spellings.insert(spellings.end(), pcAnsi.begin(), pcAnsi.end());
  }
  return spellings;
}

KeyDecoderOptions KeyDecoderOptionsFor(const TerminalFacts& facts, const GlyphEncoding& glyphs, bool lineMode) {
  KeyDecoderOptions options = KeyDecoderOptionsFor(glyphs);
  options.escJoinedByMultiplexer = facts.tmux || facts.sty;
  options.lineFeedIsEnter = lineMode;
  options.doorwayKeys = IsPcAnsiTerminal(facts.term) || IsAnsiSysTerminal(facts.term);
  std::vector<KeySpelling> spellings = SpellingsFromFacts(facts);
  if (!spellings.empty()) options.spellings = std::make_shared<const std::vector<KeySpelling>>(std::move(spellings));
  return options;
}

}  // namespace ostrivane
