// The choices made from the terminal's facts: colours, the output charset,
// the typed bytes read in the same charset, and the display's own choices
// (cursor shapes, line mode, the start-up queries) in the same profile.

#include "terminal/terminal_profile.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "terminal/cp437.h"
#include "terminal/cursor_colour.h"

namespace ostrivane {
namespace {

// Each cell glyph in ISO 8859-1, as iconv gives it: the code points below
// 100h are the charset's bytes, C1 included.
std::array<std::string, 256> Latin1Glyphs() {
  std::array<std::string, 256> glyphs;
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t point = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    if (point < 0x100) glyphs[byte] = std::string(1, static_cast<char>(point));
  }
  return glyphs;
}

std::array<std::string, 256> AsciiGlyphs() {
  std::array<std::string, 256> glyphs;
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t point = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    if (point < 0x80) glyphs[byte] = std::string(1, static_cast<char>(point));
  }
  return glyphs;
}

const LineDrawingSet kXtermLineDrawing{"``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B", ""};
const LineDrawingSet kVt100LineDrawing{"``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x0e", "\x0f",
                                       "\x1b(B\x1b)0"};

TEST(CodesetNames, Utf8AndCodePage437InTheirSpellings) {
  for (const char* name : {"UTF-8", "utf8", "Utf_8"}) EXPECT_TRUE(IsUtf8Codeset(name)) << name;
  for (const char* name : {"UTF-16", "ANSI_X3.4-1968", "", "UTF-88"}) EXPECT_FALSE(IsUtf8Codeset(name)) << name;
  for (const char* name : {"CP437", "cp437", "IBM437", "ibm437", "IBM-437"}) EXPECT_TRUE(IsCp437Codeset(name)) << name;
  for (const char* name : {"UTF-8", "ANSI_X3.4-1968", "CP850", "", "CP4370"}) EXPECT_FALSE(IsCp437Codeset(name)) << name;
}

struct ColourCase {
  const char* name;
  TerminalFacts facts;
  ColourDepth colours;
};

TerminalFacts Facts(std::string term, std::string colorterm, int colours, bool rgb = false) {
  TerminalFacts facts;
  facts.term = std::move(term);
  facts.colorterm = std::move(colorterm);
  facts.colours = colours;
  facts.rgb = rgb;
  return facts;
}

TerminalFacts With(TerminalFacts facts, void (*change)(TerminalFacts&)) {
  change(facts);
  return facts;
}

void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }

class Colours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(Colours, FollowTerminfoColortermAndNoColor) {
  EXPECT_EQ(ColoursFromFacts(GetParam().facts), GetParam().colours);
}

INSTANTIATE_TEST_SUITE_P(
    Facts, Colours,
    ::testing::Values(
        ColourCase{"ColortermTruecolor", Facts("xterm", "truecolor", 8), ColourDepth::TrueColour},
        ColourCase{"Colorterm24bit", Facts("xterm", "24bit", -1), ColourDepth::TrueColour},
        ColourCase{"ColortermOtherWord", Facts("xterm-256color", "yes", 256), ColourDepth::Colours256},
        ColourCase{"ColortermInCapitals", Facts("xterm", "TRUECOLOR", 8), ColourDepth::Colours8},
        ColourCase{"TerminfoRgbFlag", Facts("xterm-direct", "", 8, true), ColourDepth::TrueColour},
        ColourCase{"Count256", Facts("xterm-256color", "", 256), ColourDepth::Colours256},
        // st's own entries lack RGB, and st answers no question that tells it.
        ColourCase{"StByItsName", Facts("st", "", 8), ColourDepth::TrueColour},
        ColourCase{"St256colorByItsName", Facts("st-256color", "", 256), ColourDepth::TrueColour},
        ColourCase{"StOfAVersionByItsName", Facts("st-0.8", "", 8), ColourDepth::TrueColour},
        ColourCase{"St52IsTheAtariSt", Facts("st52", "", -1), ColourDepth::Colours8},
        ColourCase{"StNameWithNoColor",
                   With(Facts("st-256color", "", 256), [](TerminalFacts& f) { f.noColor = "1"; }),
                   ColourDepth::NoColour},
        ColourCase{"Count88", Facts("rxvt-88", "", 88), ColourDepth::Colours16},
        ColourCase{"Count16", Facts("xterm-16color", "", 16), ColourDepth::Colours16},
        ColourCase{"Count15", Facts("odd", "", 15), ColourDepth::Colours8},
        ColourCase{"NoCount", Facts("vt100", "", -1), ColourDepth::Colours8},
        ColourCase{"ScreenWithStyIgnoresColorterm",
                   With(Facts("screen-256color", "truecolor", 256), [](TerminalFacts& f) { f.sty = true; }),
                   ColourDepth::Colours256},
        ColourCase{"StyUnderAnyTermIgnoresColorterm",
                   With(Facts("xterm-256color", "truecolor", 256), [](TerminalFacts& f) { f.sty = true; }),
                   ColourDepth::Colours256},
        ColourCase{"ScreenTermWithoutTmuxIgnoresColorterm", Facts("screen", "truecolor", 8), ColourDepth::Colours8},
        ColourCase{"ScreenTermInsideTmuxBelievesColorterm",
                   With(Facts("screen-256color", "truecolor", 256), [](TerminalFacts& f) { f.tmux = true; }),
                   ColourDepth::TrueColour},
        ColourCase{"ScreenWithRgbInTerminfo",
                   With(Facts("screen-256color", "truecolor", 256, true), [](TerminalFacts& f) { f.sty = true; }),
                   ColourDepth::TrueColour},
        ColourCase{"NoColorBeatsEverything",
                   With(Facts("xterm-direct", "truecolor", 256, true), [](TerminalFacts& f) { f.noColor = "1"; }),
                   ColourDepth::NoColour},
        ColourCase{"NoColorEmptyIsIgnored",
                   With(Facts("xterm-256color", "", 256), [](TerminalFacts& f) { f.noColor = ""; }),
                   ColourDepth::Colours256}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return info.param.name; });

struct CharsetCase {
  const char* name;
  std::string term;
  std::string codeset;
  OutputCharset charset;
};

void PrintTo(const CharsetCase& c, std::ostream* out) { *out << c.name; }

class Charset : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(Charset, FromTheTerminalThenTheLocale) {
  TerminalFacts facts;
  facts.term = GetParam().term;
  facts.codeset = GetParam().codeset;
  EXPECT_EQ(GlyphsFromFacts(facts).charset(), GetParam().charset);
}

INSTANTIATE_TEST_SUITE_P(
    Facts, Charset,
    ::testing::Values(CharsetCase{"Utf8Xterm", "xterm", "UTF-8", OutputCharset::Utf8},
                      CharsetCase{"SynctermInUtf8", "syncterm", "UTF-8", OutputCharset::Cp437},
                      CharsetCase{"AnsiBbsInC", "ansi-bbs", "ANSI_X3.4-1968", OutputCharset::Cp437},
                      CharsetCase{"PcansiFamily", "pcansi-25", "UTF-8", OutputCharset::Cp437},
                      CharsetCase{"Cp437LocaleOnXterm", "xterm", "IBM437", OutputCharset::Cp437WithoutC1},
                      CharsetCase{"Cp437LocaleOnSyncterm", "syncterm", "IBM437", OutputCharset::Cp437},
                      CharsetCase{"AsciiLocale", "xterm", "ANSI_X3.4-1968", OutputCharset::Narrow},
                      CharsetCase{"Latin1Locale", "xterm", "ISO-8859-1", OutputCharset::Narrow},
                      CharsetCase{"NoTerm", "", "KOI8-R", OutputCharset::Narrow}),
    [](const ::testing::TestParamInfo<CharsetCase>& info) { return info.param.name; });

TEST(GlyphEncoding, Cp437WithoutC1SendsOnlyC1BytesAsAscii) {
  const GlyphEncoding raw = GlyphEncoding::Cp437();
  const GlyphEncoding safe = GlyphEncoding::Cp437WithoutC1();
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<std::uint8_t>(byte);
    ASSERT_EQ(safe[b].length, 1) << byte;
    const auto sent = static_cast<std::uint8_t>(safe[b].bytes[0]);
    if (byte >= 0x80 && byte <= 0x9F) {
      EXPECT_LT(sent, 0x7F) << byte;
      EXPECT_GE(sent, 0x20) << byte;
    } else {
      EXPECT_EQ(safe[b], raw[b]) << byte;
    }
  }
  EXPECT_EQ(safe[0x80].text(), "C");  // Ç
  EXPECT_EQ(safe[0x81].text(), "u");  // ü
  EXPECT_EQ(safe[0x9B].text(), "c");  // ¢
  EXPECT_EQ(raw[0x9B].text(), "\x9B");
  EXPECT_EQ(raw[0xC9].text(), "\xC9");
  EXPECT_EQ(raw[0x1B].text(), "<") << "ESC is an arrow, never ESC";
}

TEST(GlyphEncoding, NarrowTakesTheCharsetsGlyphThenLineDrawingThenAscii) {
  const GlyphEncoding latin1 = GlyphEncoding::Narrow(Latin1Glyphs(), kXtermLineDrawing);
  EXPECT_EQ(latin1.charset(), OutputCharset::Narrow);
  EXPECT_EQ(latin1[0x82].text(), "\xE9");  // é in the charset
  EXPECT_TRUE(latin1[0x82].exact);
  EXPECT_EQ(latin1[0x15].text(), "\xA7");  // § in the charset
  EXPECT_EQ(latin1[0xC9].text(), "l");     // ╔ as the set's upper left corner
  EXPECT_TRUE(latin1[0xC9].lineDrawing);
  EXPECT_EQ(latin1[0xC4].text(), "q");
  EXPECT_EQ(latin1[0xB3].text(), "x");
  EXPECT_EQ(latin1[0xB1].text(), "a");
  EXPECT_EQ(latin1[0xDB].text(), "#") << "xterm's set has no block";
  EXPECT_FALSE(latin1[0xDB].lineDrawing);
  EXPECT_EQ(latin1[0xE0].text(), "a");  // α: neither
  EXPECT_EQ(latin1[0x01].text(), "o");
  EXPECT_EQ(latin1['A'].text(), "A");
  EXPECT_EQ(latin1.lineDrawing(), kXtermLineDrawing);

  const GlyphEncoding plain = GlyphEncoding::Narrow(AsciiGlyphs(), LineDrawingSet{});
  EXPECT_FALSE(plain.usesLineDrawing());
  EXPECT_EQ(plain[0xC9].text(), "+");
  EXPECT_EQ(plain[0xCD].text(), "=");
  EXPECT_EQ(plain[0xB3].text(), "|");
  EXPECT_EQ(plain[0x82].text(), "e");
  EXPECT_EQ(plain.lineDrawing(), LineDrawingSet{});
}

TEST(GlyphEncoding, NarrowNeverSendsAControlOfTheCharset) {
  // A charset that claims C0, DEL and C1 bytes for glyphs, and a set whose
  // entries are controls: none of those is taken.
  std::array<std::string, 256> hostile;
  for (int byte = 0; byte < 256; ++byte) hostile[byte] = std::string(1, static_cast<char>(byte & 0x9F));
  const LineDrawingSet controls{"l\x1bq\x7fx\x9b", "\x1b(0", "\x1b(B", ""};
  const GlyphEncoding encoding = GlyphEncoding::Narrow(hostile, controls);
  for (int byte = 0; byte < 256; ++byte) {
    for (const char c : encoding[static_cast<std::uint8_t>(byte)].text()) {
      EXPECT_FALSE(IsControlInEightBitCharset(static_cast<std::uint8_t>(c))) << "cell byte " << byte;
    }
  }
}

TEST(GlyphEncoding, Utf8IsThePcGlyphs) {
  const GlyphEncoding utf8 = GlyphEncoding::Utf8();
  EXPECT_EQ(utf8[0xC9].text(), "╔");
  EXPECT_EQ(utf8[0x80].text(), "Ç");
  EXPECT_EQ(utf8[0x00].text(), " ");
  EXPECT_FALSE(utf8.usesLineDrawing());
}

std::vector<KeyEvent> Decode(const std::string& bytes, const KeyDecoderOptions& options) {
  KeyDecoder decoder(options);
  std::vector<KeyEvent> events =
      decoder.Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  for (const KeyEvent& event : decoder.Timeout()) events.push_back(event);
  return events;
}

TEST(TypedBytes, AreReadInTheOutputCharset) {
  const KeyDecoderOptions latin1 =
      KeyDecoderOptionsFor(GlyphEncoding::Narrow(Latin1Glyphs(), kXtermLineDrawing));
  EXPECT_EQ(Decode("a\xE9\xFC", latin1), (std::vector<KeyEvent>{{'a', 0x1E}, {0x82, 0}, {0x81, 0}}));
  constexpr KeyEvent kRefused{0x07, 0x22};  // as Ctrl-G: the line input rings
  EXPECT_EQ(Decode("\x85\x9B" "2J\xA7", latin1), (std::vector<KeyEvent>{{'2', 0x03}, {'J', 0x24}, kRefused}))
      << "C1 bytes type nothing; a glyph CP437 keeps below 20h is refused";
  EXPECT_EQ(Decode("\xA4\xFE\xD8\xA9", latin1), (std::vector<KeyEvent>(4, kRefused)))
      << "characters CP437 lacks ring the bell as in UTF-8";
  EXPECT_TRUE(Decode("\x1b\xE9", latin1).empty()) << "Alt with é has no PC key";
  EXPECT_EQ(Decode("\xC3\xA9", latin1), (std::vector<KeyEvent>(2, kRefused)))
      << "UTF-8 é read as Latin-1 is Ã©: the PC has neither";

  const KeyDecoderOptions ascii = KeyDecoderOptionsFor(GlyphEncoding::Narrow(AsciiGlyphs(), {}));
  EXPECT_EQ(Decode("\xC3\xA9x", ascii), (std::vector<KeyEvent>{kRefused, kRefused, {'x', 0x2D}}))
      << "8-bit bytes in the C locale are refused with the bell";

  const KeyDecoderOptions cp437 = KeyDecoderOptionsFor(GlyphEncoding::Cp437WithoutC1());
  EXPECT_TRUE(cp437.cp437Input);
  EXPECT_EQ(Decode("\x82\x9B", cp437), (std::vector<KeyEvent>{{0x82, 0}, {0x9B, 0}}));

  const KeyDecoderOptions utf8 = KeyDecoderOptionsFor(GlyphEncoding::Utf8());
  EXPECT_EQ(Decode("\xC3\xA9", utf8), (std::vector<KeyEvent>{{0x82, 0}}));
}

// --- The display's choices in the profile ------------------------------------

// An ASCII terminal as terminfo describes a VT100: line drawing through
// smacs/rmacs, and cursor addressing unless the case takes it away.
TerminalFacts AsciiVt100(std::string term, bool cup) {
  TerminalFacts facts;
  facts.term = std::move(term);
  facts.codeset = "ANSI_X3.4-1968";
  facts.codesetGlyphs = AsciiGlyphs();
  facts.terminfoFound = true;
  facts.cursorAddressing = cup;
  facts.acsChars = kXtermLineDrawing.pairs;
  facts.enterAcs = kXtermLineDrawing.enter;
  facts.exitAcs = kXtermLineDrawing.exit;
  return facts;
}

TEST(ProfileFromFacts, ATerminalWithoutCursorAddressingGetsPlainLinesWithoutTheLineDrawingSet) {
  const TerminalProfile profile = ProfileFromFacts(AsciiVt100("vt100-nocup", false));
  EXPECT_TRUE(profile.lineMode);
  EXPECT_FALSE(profile.asksTerminal) << "the answers would show as text";
  EXPECT_FALSE(profile.glyphs.usesLineDrawing());
  for (int byte = 0; byte < 256; ++byte) {
    const GlyphBytes& glyph = profile.glyphs[static_cast<std::uint8_t>(byte)];
    EXPECT_FALSE(glyph.lineDrawing) << "byte " << byte;
    for (const char out : glyph.text()) {
      EXPECT_TRUE(out >= 0x20 && out < 0x7F) << "byte " << byte << " goes out as " << static_cast<int>(out);
    }
  }
}

TEST(ProfileFromFacts, TheSameTerminalWithCursorAddressingDrawsFramesInItsLineDrawingSetAndIsAsked) {
  const TerminalProfile profile = ProfileFromFacts(AsciiVt100("vt100", true));
  EXPECT_FALSE(profile.lineMode);
  EXPECT_TRUE(profile.asksTerminal);
  EXPECT_TRUE(profile.glyphs.usesLineDrawing());
  EXPECT_TRUE(profile.glyphs[0xC4].lineDrawing) << "the horizontal frame line";
}

TEST(ProfileFromFacts, TheEntrysKeypadModeWithoutDelaysAndNoneOnPlainLines) {
  TerminalFacts facts = AsciiVt100("vt100", true);
  facts.keypadTransmit = "\x1b[?1h\x1b=$<5>";
  facts.keypadLocal = "\x1b[?1l\x1b>";
  const TerminalProfile drawn = ProfileFromFacts(facts);
  EXPECT_EQ(drawn.keypadOn, "\x1b[?1h\x1b=");
  EXPECT_EQ(drawn.keypadOff, "\x1b[?1l\x1b>");
  facts.cursorAddressing = false;
  const TerminalProfile plain = ProfileFromFacts(facts);
  EXPECT_EQ(plain.keypadOn, "") << "plain lines carry no escape sequence";
  EXPECT_EQ(plain.keypadOff, "");
}

TEST(ProfileFromFacts, RepeatAndEraseWaitUntilTheTerminalIsSeenToCarryRepOut) {
  TerminalFacts facts = AsciiVt100("xterm-256color", true);
  facts.repeat = true;
  facts.eraseCharacters = true;
  facts.backColourErase = true;
  TerminalProfile profile = ProfileFromFacts(facts);
  EXPECT_FALSE(profile.drawing.repeat);
  EXPECT_FALSE(profile.drawing.eraseCharacters);
  EXPECT_TRUE(profile.drawing.backColourErase) << "no probe needed";
  TakeRepeatCarriedOut(profile);
  EXPECT_TRUE(profile.drawing.repeat);
  EXPECT_TRUE(profile.drawing.eraseCharacters);

  facts.repeat = false;
  facts.eraseCharacters = false;
  TerminalProfile withoutRep = ProfileFromFacts(facts);
  TakeRepeatCarriedOut(withoutRep);
  EXPECT_FALSE(withoutRep.drawing.repeat) << "only what the entry offers";
  EXPECT_FALSE(withoutRep.drawing.eraseCharacters);
}

TEST(ProfileFromFacts, TheCursorTakesColoursWhereTheEntrySetsThemAsOsc12) {
  struct Case {
    const char* name;
    std::string set;    // Cs filled in with the sample colour
    std::string reset;  // Cr
    bool colour;
  };
  const Case cases[] = {
      {"xterm's", "\x1b]12;#010203\x07", "\x1b]112\x07", true},
      {"ended by ST", "\x1b]12;#010203\x1b\\", "\x1b]112\x1b\\", true},
      {"no Cr", "\x1b]12;#010203\x07", "", false},
      {"no Cs", "", "\x1b]112\x07", false},
      {"another kind", "\x1b[?12;#010203c", "\x1b]112\x07", false},
  };
  for (const Case& c : cases) {
    TerminalFacts facts = AsciiVt100("xterm-256color", true);
    facts.cursorColourSet = c.set;
    facts.cursorColourReset = c.reset;
    EXPECT_EQ(ProfileFromFacts(facts).cursorColour, c.colour) << c.name;
  }
  TerminalFacts noColor = AsciiVt100("xterm-256color", true);
  noColor.cursorColourSet = cases[0].set;
  noColor.cursorColourReset = cases[0].reset;
  noColor.noColor = "1";
  TerminalProfile profile = ProfileFromFacts(noColor);
  EXPECT_FALSE(profile.cursorColour) << "NO_COLOR";
  AllowCursorColour(profile);
  EXPECT_FALSE(profile.cursorColour) << "NO_COLOR, answers or not";
  TerminalProfile plain = ProfileFromFacts(AsciiVt100("vt100-nocup", false));
  AllowCursorColour(plain);
  EXPECT_FALSE(plain.cursorColour) << "plain lines";
  TerminalProfile answered = ProfileFromFacts(AsciiVt100("rxvt-unicode-256color", true));
  EXPECT_FALSE(answered.cursorColour);
  AllowCursorColour(answered);
  EXPECT_TRUE(answered.cursorColour) << "a terminal that answered the start-up questions";
}

// Whether the start-up round asks a question, for these facts.
struct AskCase {
  const char* name;
  TerminalFacts facts;
  bool asks;
};

TEST(ProfileFromFacts, TrueColourIsAskedOnlyWhereItIsNotKnownAndCouldShow) {
  TerminalFacts xterm = AsciiVt100("xterm-256color", true);
  xterm.colours = 256;
  TerminalFacts told = xterm;
  told.colorterm = "truecolor";
  TerminalFacts noColor = xterm;
  noColor.noColor = "1";
  TerminalFacts screen = AsciiVt100("screen-256color", true);
  screen.colours = 256;
  TerminalFacts plain = AsciiVt100("vt100-nocup", false);
  const AskCase cases[] = {{"256 colours", xterm, true},      {"COLORTERM says so", told, false},
                           {"NO_COLOR", noColor, false},      {"inside GNU screen", screen, false},
                           {"plain lines", plain, false}};
  for (const AskCase& c : cases) {
    TerminalProfile profile = ProfileFromFacts(c.facts);
    EXPECT_EQ(profile.asksTrueColour, c.asks) << c.name;
    const ColourDepth before = profile.colours;
    TakeTrueColour(profile);
    EXPECT_EQ(profile.colours, c.asks ? ColourDepth::TrueColour : before) << c.name << ": only where asked";
  }
}

// Where the entry has no Cr, the round asks the cursor's colour, and the
// endings set the colour told again; elsewhere they reset it with OSC 112.
TEST(ProfileFromFacts, TheCursorColourIsAskedWhereTheEntryHasNoCrAndSetAgainAtTheEnd) {
  TerminalFacts xterm = AsciiVt100("xterm-256color", true);
  xterm.cursorColourSet = "\x1b]12;#010203\x07";
  xterm.cursorColourReset = "\x1b]112\x07";
  TerminalFacts st = AsciiVt100("st-256color", true);
  TerminalFacts noColor = st;
  noColor.noColor = "1";
  const AskCase cases[] = {{"the entry has Cr", xterm, false},
                           {"no Cr", st, true},
                           {"NO_COLOR", noColor, false},
                           {"plain lines", AsciiVt100("vt100-nocup", false), false}};
  const std::array<std::uint16_t, 3> grey{0xcccc, 0xcccc, 0xcccc};
  for (const AskCase& c : cases) {
    TerminalProfile profile = ProfileFromFacts(c.facts);
    EXPECT_EQ(profile.asksCursorColour, c.asks) << c.name;
    EXPECT_EQ(profile.cursorColourBack, "\x1b]112\x1b\\") << c.name << ": nothing told yet";
    TakeCursorColourBefore(profile, grey);
    EXPECT_EQ(profile.cursorColourBack, c.asks ? "\x1b]12;rgb:cccc/cccc/cccc\x1b\\" : "\x1b]112\x1b\\")
        << c.name << ": only where asked";
  }
}

TEST(CursorColourSequence, IsTheColourToldInSixteenBitsAComponent) {
  EXPECT_EQ(CursorColourSequence(std::array<std::uint16_t, 3>{0xffff, 0x0080, 0x0001}),
            "\x1b]12;rgb:ffff/0080/0001\x1b\\");
}

TEST(CursorColourSequence, IsTheVgaColourOfTheCell) {
  EXPECT_EQ(CursorColourSequence(0x0B), "\x1b]12;#55ffff\x1b\\");
  EXPECT_EQ(CursorColourSequence(0x06), "\x1b]12;#aa5500\x1b\\") << "the VGA's brown";
  EXPECT_EQ(CursorColourSequence(0x00), "\x1b]12;#000000\x1b\\");
}

TEST(ProfileFromFacts, CursorShapesComeFromTheSameFacts) {
  TerminalFacts xterm;
  xterm.term = "xterm-256color";
  xterm.codeset = "UTF-8";
  xterm.terminfoFound = true;
  xterm.cursorAddressing = true;
  xterm.underlineCursorStyle = "\x1b[4 q";
  xterm.blockCursorStyle = "\x1b[2 q";
  xterm.resetCursorStyle = "\x1b[2 q";
  const TerminalProfile fromTerminfo = ProfileFromFacts(xterm);
  EXPECT_EQ(fromTerminfo.cursorShapes.underline, "\x1b[4 q");
  EXPECT_EQ(fromTerminfo.cursorShapes.restore, "\x1b[0 q") << "the terminal's own default, not Se's block";
  EXPECT_TRUE(fromTerminfo.asksTerminal);

  TerminalFacts linuxConsole = xterm;
  linuxConsole.term = "linux";
  const TerminalProfile console = ProfileFromFacts(linuxConsole);
  EXPECT_EQ(console.cursorShapes.underline, "\x1b[?2c");
  EXPECT_FALSE(console.asksTerminal) << "the console prints what it does not know";

  TerminalFacts withoutSs = xterm;
  withoutSs.underlineCursorStyle.clear();
  withoutSs.blockCursorStyle.clear();
  withoutSs.resetCursorStyle.clear();
  const TerminalProfile leftAlone = ProfileFromFacts(withoutSs);
  EXPECT_EQ(leftAlone.cursorShapes.underline, "");
  EXPECT_EQ(leftAlone.cursorShapes.restore, "");

  TerminalFacts insideTmux = xterm;
  insideTmux.term = "tmux-256color";
  insideTmux.tmux = true;
  const TerminalProfile tmux = ProfileFromFacts(insideTmux);
  EXPECT_EQ(tmux.cursorShapes.underline, "\x1b[4 q");
  EXPECT_EQ(tmux.cursorShapes.restore, "\x1b[0 q") << "tmux's default, the outer terminal's own shape";
}

// --- How the keys are read ------------------------------------------------------

TEST(ProfileFromFacts, KeysFollowTheTerminalsWays) {
  TerminalFacts facts;
  facts.term = "xterm-256color";
  facts.codeset = "UTF-8";
  facts.terminfoFound = true;
  facts.cursorAddressing = true;
  EXPECT_FALSE(ProfileFromFacts(facts).keys.escJoinedByMultiplexer);
  EXPECT_FALSE(ProfileFromFacts(facts).keys.lineFeedIsEnter);
  EXPECT_EQ(ProfileFromFacts(facts).keys.spellings, nullptr);

  TerminalFacts tmux = facts;
  tmux.tmux = true;
  EXPECT_TRUE(ProfileFromFacts(tmux).keys.escJoinedByMultiplexer);
  TerminalFacts screen = facts;
  screen.sty = true;
  EXPECT_TRUE(ProfileFromFacts(screen).keys.escJoinedByMultiplexer);

  TerminalFacts dumb;
  dumb.term = "dumb";
  dumb.codeset = "UTF-8";
  dumb.terminfoFound = true;
  EXPECT_TRUE(ProfileFromFacts(dumb).keys.lineFeedIsEnter) << "plain lines: LF ends a line";
}

TEST(ProfileFromFacts, DoorwayKeysOnlyOnPcAnsiClientsAndAnsiSys) {
  const struct {
    const char* term;
    bool doorway;
  } cases[] = {{"syncterm", true},  {"ansi-bbs", true}, {"pcansi-25", true}, {"ansi.sys", true},
               {"ansi.sysk", true}, {"nansi.sys", true}, {"xterm-256color", false}, {"ansi", false},
               {"linux", false}};
  for (const auto& c : cases) {
    TerminalFacts facts;
    facts.term = c.term;
    facts.codeset = "UTF-8";
    facts.terminfoFound = true;
    facts.cursorAddressing = true;
    EXPECT_EQ(ProfileFromFacts(facts).keys.doorwayKeys, c.doorway) << c.term;
  }
}

TEST(SpellingsFromFacts, TakeTheEntrysKeyStringsThatCanBeToldFromAnswers) {
  TerminalFacts facts;
  facts.term = "someterm";
  facts.keyStrings = {{"khome", "\x1b[1~"}, {"kf1", "\x1bOP"}, {"kbs", "\x7f"}, {"kdch1", "\x7f"},
                      {"kend", "\x1b[?4~"}, {"kpp", "\x1bP5"}, {"kcub1", "\x1b"}, {"kb2", "\x1b\x1b"}};
  EXPECT_EQ(SpellingsFromFacts(facts),
            (std::vector<KeySpelling>{{"\x1b[1~", NamedKey::Home}, {"\x1bOP", NamedKey::F1}}))
      << "no single bytes, no answer's start, no lone or doubled Esc, no capability that is no PC key";

  TerminalFacts syncterm;
  syncterm.term = "syncterm";
  EXPECT_EQ(SpellingsFromFacts(syncterm), PcAnsiSpellings()) << "without an entry";
  TerminalFacts pcansi;
  pcansi.term = "pcansi-m";
  EXPECT_EQ(SpellingsFromFacts(pcansi).size(), PcAnsiSpellings().size());
}

TEST(SpellingsFromFacts, DelIsDeleteWhereTheEntrySaysSoAndBackspaceIsBs) {
  const KeySpelling delAsDelete{"\x7f", NamedKey::Delete};
  const struct {
    const char* name;
    std::string kdch1;
    std::string kbs;
    bool delIsDelete;
  } cases[] = {
      {"scoansi, interix, minix, sun", "\x7f", "\b", true},
      {"Delete and Backspace both DEL", "\x7f", "\x7f", false},
      {"Delete DEL without a Backspace", "\x7f", "", false},
      {"Delete as a sequence", "\x1b[3~", "\b", false},
  };
  for (const auto& c : cases) {
    TerminalFacts facts;
    facts.term = "someterm";
    facts.codeset = "UTF-8";
    facts.keyStrings = {{"kdch1", c.kdch1}};
    facts.backspaceKey = c.kbs;
    const std::vector<KeySpelling> spellings = SpellingsFromFacts(facts);
    EXPECT_EQ(std::count(spellings.begin(), spellings.end(), delAsDelete), c.delIsDelete ? 1 : 0) << c.name;
  }
}

TEST(SpellingsFromFacts, QnxKeysAfterFfhWhereNoCharacterBeginsWithIt) {
  TerminalFacts qnx;
  qnx.term = "qnx";
  qnx.keyStrings = {{"kcub1", "\xff\xa4"}, {"kdch1", "\xff\xac"}, {"khome", "\xff"}};
  qnx.codeset = "UTF-8";
  EXPECT_EQ(SpellingsFromFacts(qnx),
            (std::vector<KeySpelling>{{"\xff\xa4", NamedKey::Left}, {"\xff\xac", NamedKey::Delete}}));
  qnx.codeset = "ISO-8859-1";
  EXPECT_TRUE(SpellingsFromFacts(qnx).empty()) << "there FFh is a typed letter";
}

TEST(ProfileFromFacts, AProfileOfNoFactsAsksNothingAndSetsSteadyShapes) {
  const TerminalProfile unknown;
  EXPECT_FALSE(unknown.asksTerminal);
  EXPECT_FALSE(unknown.lineMode);
  EXPECT_EQ(unknown.cursorShapes.underline, "\x1b[4 q");
  EXPECT_EQ(unknown.cursorShapes.halfBlock, "\x1b[2 q");
  EXPECT_EQ(unknown.cursorShapes.restore, "") << "never DECSCUSR 0 on its own";
}

}  // namespace
}  // namespace ostrivane
