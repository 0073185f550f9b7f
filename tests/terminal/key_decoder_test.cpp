#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard/keyboard.h"
#include "scripted_input.h"
#include "scripted_keys.h"

namespace ostrivane {

// Failures name the outcome and the reply's numbers instead of raw bytes.
void PrintTo(const TerminalReply& reply, std::ostream* out) {
  *out << "reply kind " << static_cast<int>(reply.kind) << " value " << reply.value << " setting " << reply.setting
       << " third " << reply.third << " colour " << std::hex << reply.colour[0] << '/' << reply.colour[1] << '/'
       << reply.colour[2] << std::dec;
}

void PrintTo(const DecodedKey& key, std::ostream* out) {
  *out << "outcome " << static_cast<int>(key.outcome) << ", " << key.length << " bytes, event {"
       << static_cast<int>(key.event.charCode) << ", " << static_cast<int>(key.event.scanCode) << "}, ";
  PrintTo(key.reply, out);
}

namespace {

using testing::ScriptedKeys;
using testing::ScriptedInput;

std::string Csi(std::string_view rest) { return "\x1b[" + std::string(rest); }
std::string Ss3(std::string_view rest) { return "\x1bO" + std::string(rest); }
std::string Alt(std::string_view rest) { return "\x1b" + std::string(rest); }
std::string Osc(std::string_view rest) { return "\x1b]" + std::string(rest); }
std::string Dcs(std::string_view rest) { return "\x1bP" + std::string(rest); }
constexpr std::string_view kSt = "\x1b\\";
constexpr std::string_view kBel = "\x07";
std::string PasteOf(std::string_view text) { return Csi("200~") + std::string(text) + Csi("201~"); }

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<KeyEvent> Append(std::vector<KeyEvent> events, const std::vector<KeyEvent>& more) {
  events.insert(events.end(), more.begin(), more.end());
  return events;
}

// All of the input in one read, then the user stops typing.
std::vector<KeyEvent> DecodeAll(std::string_view input, KeyDecoderOptions options = {}) {
  KeyDecoder decoder(options);
  const std::vector<KeyEvent> events = decoder.Feed(AsBytes(input));
  return Append(events, decoder.Timeout());
}

// The input in two reads, cut after `cut` bytes.
std::vector<KeyEvent> DecodeSplit(std::string_view input, std::size_t cut, KeyDecoderOptions options = {}) {
  KeyDecoder decoder(options);
  std::vector<KeyEvent> events = decoder.Feed(AsBytes(input.substr(0, cut)));
  events = Append(events, decoder.Feed(AsBytes(input.substr(cut))));
  return Append(events, decoder.Timeout());
}

// While the start-up round waits for the cursor-style answer.
const KeyDecoderOptions kAnswerAwaited{.answerStringAwaited = true};

struct DecodeCase {
  std::string name;
  std::string input;
  std::vector<KeyEvent> events;
  std::vector<ByteString> polled;  // what PollKey gives for each event
};

ByteString Polled(std::uint8_t code) { return ByteString(1, static_cast<char>(code)); }
ByteString PolledExtended(std::uint8_t scanCode) { return ByteString{'\0', static_cast<char>(scanCode)}; }

DecodeCase Extended(std::string name, std::string input, std::uint8_t scanCode) {
  return {std::move(name), std::move(input), {{0, scanCode}}, {PolledExtended(scanCode)}};
}
DecodeCase Character(std::string name, std::string input, std::uint8_t charCode, std::uint8_t scanCode) {
  return {std::move(name), std::move(input), {{charCode, scanCode}}, {Polled(charCode)}};
}
// An extended key the PC has, but outside the recognised set: the poll drops it.
DecodeCase Unrecognised(std::string name, std::string input, std::uint8_t scanCode) {
  return {std::move(name), std::move(input), {{0, scanCode}}, {ByteString{}}};
}
DecodeCase Nothing(std::string name, std::string input) { return {std::move(name), std::move(input), {}, {}}; }

const std::vector<DecodeCase>& TerminalKeyCases() {
  static const std::vector<DecodeCase> cases = {
      // Arrows, CSI (normal mode) and SS3 (application mode).
      Extended("CSI A Up", Csi("A"), 0x48),
      Extended("CSI B Down", Csi("B"), 0x50),
      Extended("CSI C Right", Csi("C"), 0x4D),
      Extended("CSI D Left", Csi("D"), 0x4B),
      Extended("SS3 A Up", Ss3("A"), 0x48),
      Extended("SS3 B Down", Ss3("B"), 0x50),
      Extended("SS3 C Right", Ss3("C"), 0x4D),
      Extended("SS3 D Left", Ss3("D"), 0x4B),
      // The numeric keypad in application mode (smkx): what its keys type.
      Character("keypad 0 SS3 p", Ss3("p"), '0', 0x0B),
      Character("keypad 7 SS3 w", Ss3("w"), '7', 0x08),
      Character("keypad 9 SS3 y", Ss3("y"), '9', 0x0A),
      Character("keypad Enter SS3 M", Ss3("M"), '\r', 0x1C),
      Character("keypad plus SS3 k", Ss3("k"), '+', 0x0D),
      Character("keypad minus SS3 m", Ss3("m"), '-', 0x0C),
      Character("keypad star SS3 j", Ss3("j"), '*', 0x09),
      Character("keypad dot SS3 n", Ss3("n"), '.', 0x34),
      Character("keypad slash SS3 o", Ss3("o"), '/', 0x35),
      // Home and End in each terminal's form.
      Extended("xterm Home CSI H", Csi("H"), 0x47),
      Extended("xterm End CSI F", Csi("F"), 0x4F),
      Extended("xterm Home SS3 H", Ss3("H"), 0x47),
      Extended("xterm End SS3 F", Ss3("F"), 0x4F),
      Extended("Linux/tmux Home CSI 1~", Csi("1~"), 0x47),
      Extended("Linux/tmux End CSI 4~", Csi("4~"), 0x4F),
      Extended("rxvt Home CSI 7~", Csi("7~"), 0x47),
      Extended("rxvt End CSI 8~", Csi("8~"), 0x4F),
      // The editing block.
      Extended("Ins", Csi("2~"), 0x52),
      Extended("Del", Csi("3~"), 0x53),
      Extended("PgUp", Csi("5~"), 0x49),
      Extended("PgDn", Csi("6~"), 0x51),
      // F1-F12.
      Extended("F1 SS3 P", Ss3("P"), 0x3B),
      Extended("F2 SS3 Q", Ss3("Q"), 0x3C),
      Extended("F3 SS3 R", Ss3("R"), 0x3D),
      Extended("F4 SS3 S", Ss3("S"), 0x3E),
      Extended("rxvt F1 CSI 11~", Csi("11~"), 0x3B),
      Extended("rxvt F2 CSI 12~", Csi("12~"), 0x3C),
      Extended("rxvt F3 CSI 13~", Csi("13~"), 0x3D),
      Extended("rxvt F4 CSI 14~", Csi("14~"), 0x3E),
      Extended("Linux F1 CSI [A", Csi("[A"), 0x3B),
      Extended("Linux F2 CSI [B", Csi("[B"), 0x3C),
      Extended("Linux F3 CSI [C", Csi("[C"), 0x3D),
      Extended("Linux F4 CSI [D", Csi("[D"), 0x3E),
      Extended("Linux F5 CSI [E", Csi("[E"), 0x3F),
      Extended("F5", Csi("15~"), 0x3F),
      Extended("F6", Csi("17~"), 0x40),
      Extended("F7", Csi("18~"), 0x41),
      Extended("F8", Csi("19~"), 0x42),
      Extended("F9", Csi("20~"), 0x43),
      Extended("F10", Csi("21~"), 0x44),
      Extended("F11", Csi("23~"), 0x85),
      Extended("F12", Csi("24~"), 0x86),
      // F-keys with Shift, Ctrl and Alt.
      Extended("xterm Shift-F1", Csi("1;2P"), 0x54),
      Extended("xterm Shift-F4", Csi("1;2S"), 0x57),
      Extended("xterm Shift-F5", Csi("15;2~"), 0x58),
      Extended("xterm Shift-F10", Csi("21;2~"), 0x5D),
      Extended("xterm Shift-F11", Csi("23;2~"), 0x87),
      Extended("xterm Shift-F12", Csi("24;2~"), 0x88),
      Extended("rxvt Shift-F11", Csi("23$"), 0x87),
      Extended("rxvt Shift-F12", Csi("24$"), 0x88),
      Extended("old xterm Shift-F1 SS3 2P", Ss3("2P"), 0x54),
      Extended("xterm Ctrl-F1", Csi("1;5P"), 0x5E),
      Extended("xterm Ctrl-F2", Csi("1;5Q"), 0x5F),
      Extended("xterm Ctrl-F10", Csi("21;5~"), 0x67),
      Extended("xterm Ctrl-F11", Csi("23;5~"), 0x89),
      Extended("xterm Ctrl-F12", Csi("24;5~"), 0x8A),
      Extended("rxvt Ctrl-F1", Csi("11^"), 0x5E),
      Extended("rxvt Ctrl-F12", Csi("24^"), 0x8A),
      Extended("xterm Alt-F1", Csi("1;3P"), 0x68),
      Extended("xterm Alt-F3", Csi("1;3R"), 0x6A),
      Extended("xterm Alt-F8", Csi("19;3~"), 0x6F),
      Extended("xterm Alt-F10", Csi("21;3~"), 0x71),
      Extended("xterm Alt-F11", Csi("23;3~"), 0x8B),
      Extended("xterm Alt-F12", Csi("24;3~"), 0x8C),
      Extended("rxvt Meta Alt-F1", Alt(Csi("11~")), 0x68),
      Extended("Esc before SS3 Alt-F1", Alt(Ss3("P")), 0x68),
      Extended("Ctrl-Shift-F1 is Ctrl-F1", Csi("1;6P"), 0x5E),
      Extended("Ctrl-Alt-F1 is Alt-F1", Csi("1;7P"), 0x68),
      // Ctrl with the cursor keys.
      Extended("xterm Ctrl-Left", Csi("1;5D"), 0x73),
      Extended("xterm Ctrl-Right", Csi("1;5C"), 0x74),
      Extended("xterm Ctrl-Home", Csi("1;5H"), 0x77),
      Extended("xterm Ctrl-End", Csi("1;5F"), 0x75),
      Extended("xterm Ctrl-PgUp", Csi("5;5~"), 0x84),
      Extended("xterm Ctrl-PgDn", Csi("6;5~"), 0x76),
      Extended("rxvt Ctrl-Left", Ss3("d"), 0x73),
      Extended("rxvt Ctrl-Right", Ss3("c"), 0x74),
      Extended("rxvt Ctrl-PgUp", Csi("5^"), 0x84),
      Extended("rxvt Ctrl-PgDn", Csi("6^"), 0x76),
      Extended("rxvt Ctrl-Home", Csi("7^"), 0x77),
      Extended("rxvt Ctrl-End", Csi("8^"), 0x75),
      Extended("xterm Shift-Up is Up", Csi("1;2A"), 0x48),
      Extended("rxvt Shift-Up is Up", Csi("a"), 0x48),
      Extended("Shift-Tab", Csi("Z"), 0x0F),
      // Alt with letters and digits.
      Extended("Alt-Q", Alt("q"), 0x10),
      Extended("Alt-P", Alt("p"), 0x19),
      Extended("Alt-A", Alt("a"), 0x1E),
      Extended("Alt-L", Alt("l"), 0x26),
      Extended("Alt-Z", Alt("z"), 0x2C),
      Extended("Alt-M", Alt("m"), 0x32),
      Extended("Alt-Y", Alt("y"), 0x15),
      Extended("Alt-Shift-Y", Alt("Y"), 0x15),
      Extended("Alt-1", Alt("1"), 0x78),
      Extended("Alt-9", Alt("9"), 0x80),
      Extended("Alt-0", Alt("0"), 0x81),
      Extended("Alt-hyphen", Alt("-"), 0x82),
      Extended("Alt-equals", Alt("="), 0x83),
      Extended("kitty Alt-Y", Csi("121;3u"), 0x15),
      // kitty's keypad under the disambiguate flag.
      Character("kitty keypad Enter", Csi("57414u"), 0x0D, 0x1C),
      Character("kitty keypad 0", Csi("57399u"), '0', 0x0B),
      Character("kitty keypad plus", Csi("57413u"), '+', 0x0D),
      Extended("kitty keypad Left", Csi("57417u"), 0x4B),
      Extended("kitty keypad Home", Csi("57423u"), 0x47),
      Extended("kitty keypad Ctrl-End", Csi("57424;5u"), 0x75),
      Unrecognised("kitty keypad Begin", Csi("57427~"), 0x4C),
      // Control characters.
      Character("Ctrl-A", "\x01", 0x01, 0x1E),
      Character("Ctrl-C", "\x03", 0x03, 0x2E),
      Character("Ctrl-P", "\x10", 0x10, 0x19),
      Character("Ctrl-S", "\x13", 0x13, 0x1F),
      Character("Ctrl-Z", "\x1a", 0x1A, 0x2C),
      Extended("Ctrl-2 (NUL)", std::string(1, '\0'), 0x03),
      Character("Ctrl-backslash", "\x1c", 0x1C, 0x2B),
      Character("Ctrl-]", "\x1d", 0x1D, 0x1B),
      Character("Ctrl-^", "\x1e", 0x1E, 0x07),
      Character("Ctrl-_", "\x1f", 0x1F, 0x0C),
      Character("kitty Ctrl-A", Csi("97;5u"), 0x01, 0x1E),
      Character("Enter", "\r", 0x0D, 0x1C),
      Character("Ctrl-Enter as LF", "\n", 0x0A, 0x1C),
      Character("kitty Ctrl-Enter", Csi("13;5u"), 0x0A, 0x1C),
      Character("xterm modifyOtherKeys Ctrl-Enter", Csi("27;5;13~"), 0x0A, 0x1C),
      Character("Tab", "\t", 0x09, 0x0F),
      Character("Backspace 7Fh", "\x7f", 0x08, 0x0E),
      Character("Backspace 08h", "\b", 0x08, 0x0E),
      Character("lone Esc after the pause", "\x1b", 0x1B, 0x01),
      Character("kitty Esc", Csi("27u"), 0x1B, 0x01),
      Character("kitty Esc with Num Lock on", Csi("27;129u"), 0x1B, 0x01),
      Character("kitty Ctrl-C", Csi("99;5u"), 0x03, 0x2E),
      // Typed characters.
      Character("a", "a", 0x61, 0x1E),
      Character("Y", "Y", 0x59, 0x15),
      Character("blank", " ", 0x20, 0x39),
      Character("tilde", "~", 0x7E, 0x29),
      Character("UTF-8 e acute", "\xc3\xa9", 0x82, 0x00),
      Character("UTF-8 alpha stays a character", "\xce\xb1", 0xE0, 0x00),
      Character("UTF-8 identical-to stays a character", "\xe2\x89\xa1", 0xF0, 0x00),
      // Keys the PC has, outside the recognised set.
      Unrecognised("xterm Ctrl-Up", Csi("1;5A"), 0x8D),
      Unrecognised("xterm Alt-Up", Csi("1;3A"), 0x98),
      Unrecognised("rxvt Meta Alt-Up", Alt(Csi("A")), 0x98),
      Unrecognised("keypad 5", Csi("E"), 0x4C),
      Unrecognised("Ctrl-Del", Csi("3;5~"), 0x93),
      Unrecognised("Alt-Enter", Alt("\r"), 0x1C),
      Unrecognised("Alt-semicolon", Alt(";"), 0x27),
      Unrecognised("Alt-Backspace", Alt("\x7f"), 0x0E),
      // Keys without a PC equivalent, unknown sequences, reports, broken
      // and cut-off input: nothing typed.
      Nothing("F13", Csi("25~")),
      Nothing("unknown CSI", Csi("99x")),
      Nothing("unknown SS3", Ss3("z")),
      Nothing("device attributes report", Csi("?1;2c")),
      Nothing("long device attributes report", Csi("?64;1;2;6;9;15;16;17;18;21;22;28c")),
      Nothing("kitty keyboard flags report", Csi("?0u")),
      Nothing("mode 2026 report", Csi("?2026;2$y")),
      Nothing("cursor position report", Csi("24;80R")),
      Nothing("X10 mouse", Csi("M !!")),
      Nothing("X10 mouse far out", Csi("M") + "\xff\xa0\xa0"),
      Nothing("SGR mouse", Csi("<0;10;5M")),
      Nothing("urxvt mouse", Csi("32;10;5M")),
      Nothing("focus in", Csi("I")),
      Nothing("focus out", Csi("O")),
      Nothing("paste end alone", Csi("201~")),
      Nothing("cut-off CSI", Csi("1;5")),
      Nothing("cut-off CSI introducer", Csi("")),
      Nothing("cut-off SS3", Ss3("1;")),
      Nothing("cut-off Linux F-key", Csi("[")),
      Nothing("cut-off UTF-8", "\xe2\x89"),
      Nothing("stray continuation byte", "\xa9"),
      Nothing("byte FFh", "\xff"),
      Nothing("overlong UTF-8", "\xc0\xaf"),
      Nothing("UTF-8 surrogate", "\xed\xa0\x80"),
      Nothing("C1 control NEL", "\xc2\x85"),
      // A character CP437 lacks comes as Ctrl-G, which the editor rings for.
      Character("euro sign, not in CP437", "\xe2\x82\xac", 0x07, 0x22),
      Character("CJK ideograph, not in CP437", "\xe4\xb8\xad", 0x07, 0x22),
      Character("emoji, four bytes, not in CP437", "\xf0\x9f\x98\x80", 0x07, 0x22),
      Character("heart, a CP437 control byte", "\xe2\x99\xa5", 0x07, 0x22),
      Character("section sign, a CP437 control byte", "\xc2\xa7", 0x07, 0x22),
      Nothing("Alt-euro sign", Alt("\xe2\x82\xac")),
      Nothing("Alt-e-acute", Alt("\xc3\xa9")),
      Nothing("Alt-Ctrl-A", Alt("\x01")),
      // Several keys in one read.
      {"broken UTF-8, then text", "\xc3(", {{0x28, 0x0A}}, {"("}},
      {"cut-off CSI, then Enter", Csi("1;") + "\r", {{0x0D, 0x1C}}, {"\r"}},
      {"Esc, then Alt-A", "\x1b" + Alt("a"), {{0x1B, 0x01}, {0, 0x1E}}, {"\x1b", PolledExtended(0x1E)}},
      {"two Escs", "\x1b\x1b", {{0x1B, 0x01}, {0x1B, 0x01}}, {"\x1b", "\x1b"}},
      {"Up, then text", Csi("A") + "ab", {{0, 0x48}, {0x61, 0x1E}, {0x62, 0x30}}, {PolledExtended(0x48), "a", "b"}},
      {"bracketed paste", PasteOf("abc"), {{'a', 0x1E}, {'b', 0x30}, {'c', 0x2E}}, {"a", "b", "c"}},
      {"paste with an Enter and a key", PasteOf("x\r" + Csi("A")) + "q",
       {{'x', 0x2D}, {0x0D, 0x1C}, {0, 0x48}, {'q', 0x10}}, {"x", "\r", PolledExtended(0x48), "q"}},
      {"paste start without an end", Csi("200~") + "a\r\x03", {{'a', 0x1E}, {0x0D, 0x1C}, {0x03, 0x2E}},
       {"a", "\r", "\x03"}},
      {"paste start, then Esc", Csi("200~") + "\x1b", {{0x1B, 0x01}}, {"\x1b"}},
      {"reply, then a key", Csi("?1u") + "n", {{'n', 0x31}}, {"n"}},
      // A string introducer where no answer is awaited is an Alt key.
      Extended("Alt-Shift-P", Alt("P"), 0x19),
      Unrecognised("Alt-]", Alt("]"), 0x1B),
      {"unknown sequence, then a key", Csi("99x") + "q", {{0x71, 0x10}}, {"q"}},
  };
  return cases;
}

TEST(KeyDecoderTest, TerminalInputGivesThePcKeyEvents) {
  for (const DecodeCase& c : TerminalKeyCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeAll(c.input), c.events);
  }
}

TEST(KeyDecoderTest, InputCutIntoTwoReadsAnywhereDecodesTheSame) {
  for (const DecodeCase& c : TerminalKeyCases()) {
    for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
      SCOPED_TRACE(c.name + ", cut after " + std::to_string(cut));
      EXPECT_EQ(DecodeSplit(c.input, cut), c.events);
    }
  }
}

TEST(KeyDecoderTest, DecodedKeysPollAsThePcKeyStrings) {
  const ConsoleFacts facts;
  for (const DecodeCase& c : TerminalKeyCases()) {
    SCOPED_TRACE(c.name);
    ScriptedKeys events{ScriptedKeys::AtEnd::WakeUp};
    ScriptedInput input;
    const std::vector<KeyEvent> decoded = DecodeAll(c.input);
    events.typedAhead.assign(decoded.begin(), decoded.end());
    Keyboard keyboard(events, input, facts);
    std::vector<ByteString> polled;
    for (std::size_t i = 0; i < decoded.size(); ++i) polled.push_back(keyboard.PollKey());
    EXPECT_EQ(polled, c.polled);
    EXPECT_EQ(keyboard.PollKey(), "") << "a key left over";
  }
}

// ---- Control strings: whole only where the answer is awaited ------------------

// The keys a plain ASCII text types.
std::vector<KeyEvent> Typed(std::string_view text) { return DecodeAll(text); }

std::vector<KeyEvent> Then(std::vector<KeyEvent> first, const std::vector<KeyEvent>& more) {
  return Append(std::move(first), more);
}

constexpr KeyEvent kAltP{0, 0x19};
constexpr KeyEvent kAltBracket{0, 0x1B};   // Alt-], no key the PC knows
constexpr KeyEvent kAltBackslash{0, 0x2B};
constexpr KeyEvent kCtrlG{0x07, 0x22};

struct StringCase {
  std::string name;
  std::string input;
  std::vector<KeyEvent> awaited;     // while the cursor-style answer may come
  std::vector<KeyEvent> notAwaited;  // at any other time: only a late answer is taken whole
};

const std::vector<StringCase>& StringCases() {
  static const std::vector<StringCase> cases = {
      {"cursor style report", Dcs("1$r2 q") + std::string(kSt), {}, {}},
      {"cursor style refused", Dcs("0$r") + std::string(kSt), {}, {}},
      {"capability found", Dcs("1+r5463") + std::string(kSt), {}, {}},
      {"capability refused", Dcs("0+r5463") + std::string(kBel), {}, {}},
      {"DCS to BEL", Dcs("+r544e") + std::string(kBel), {}, Then(Then({kAltP}, Typed("+r544e")), {kCtrlG})},
      {"DCS as UTF-8 C1 controls", "\xc2\x90" "1$r2 q\xc2\x9c", {}, {}},
      {"DCS cut off by the pause", Dcs("1$r"), {}, {}},
      {"DCS, then a key", Dcs("1$r") + std::string(kSt) + "z", Typed("z"), Typed("z")},
      {"an Esc ends a DCS unfinished", Dcs("1$r") + Csi("A"), {{0, 0x48}}, {{0, 0x48}}},
      {"Esc, then a DCS", "\x1b" + Dcs("1$r2 q") + std::string(kSt), {{0x1B, 0x01}}, {{0x1B, 0x01}}},
      {"Alt-Shift-P and a key", Dcs("d") + "efgh\r", {}, Then({kAltP}, Typed("defgh\r"))},
      {"Alt-Shift-P and keys that begin like an answer", Dcs("1$x") + "\r", {}, Then({kAltP}, Typed("1$x\r"))},
      // The cursor's colour is asked by OSC: any OSC is taken whole while
      // answers are awaited, and only the colour's answer tells anything;
      // at other times only the colour's answer, which may come late.
      {"cursor colour report to BEL", Osc("12;rgb:cccc/cccc/cccc") + std::string(kBel), {}, {}},
      {"Alt-] and keys that begin like an answer", Osc("12;rgx") + "\r", {}, Then({kAltBracket}, Typed("12;rgx\r"))},
      {"OSC title to BEL", Osc("0;pwned") + std::string(kBel), {},
       Then(Then({kAltBracket}, Typed("0;pwned")), {kCtrlG})},
      {"OSC colour report to ST", Osc("11;rgb:0/0/0") + std::string(kSt), {},
       Then(Then({kAltBracket}, Typed("11;rgb:0/0/0")), {kAltBackslash})},
      {"OSC, then a key", Osc("12;rgb:0/0/0") + std::string(kSt) + "z", Typed("z"), Typed("z")},
      {"another OSC, then a key", Osc("10;rgb:0/0/0") + std::string(kSt) + "z", Typed("z"),
       Then(Then({kAltBracket}, Typed("10;rgb:0/0/0")), Then({kAltBackslash}, Typed("z")))},
      {"an Esc ends an OSC unfinished", Osc("12;rgb") + Csi("A"), {{0, 0x48}},
       Then(Then({kAltBracket}, Typed("12;rgb")), {{0, 0x48}})},
      {"Alt-] and a key", Osc("d") + "efgh\r", {}, Then({kAltBracket}, Typed("defgh\r"))},
      // No APC or PM is ever asked for.
      {"APC", "\x1b_Gi" + std::string(kSt), Then(Then(DecodeAll(Alt("_")), Typed("Gi")), {kAltBackslash}),
       Then(Then(DecodeAll(Alt("_")), Typed("Gi")), {kAltBackslash})},
      {"PM", "\x1b^pm" + std::string(kBel), Then(Then(DecodeAll(Alt("^")), Typed("pm")), {kCtrlG}),
       Then(Then(DecodeAll(Alt("^")), Typed("pm")), {kCtrlG})},
      {"OSC as UTF-8 C1 controls", "\xc2\x9d" "0;x\xc2\x9c", {}, Typed("0;x")},
  };
  return cases;
}

TEST(KeyDecoderTest, AControlStringIsTakenWholeWhereItsAnswerIsAwaitedOrWhereItBeginsAsOne) {
  for (const StringCase& c : StringCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeAll(c.input, kAnswerAwaited), c.awaited);
    EXPECT_EQ(DecodeAll(c.input), c.notAwaited);
    for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
      SCOPED_TRACE("cut after " + std::to_string(cut));
      EXPECT_EQ(DecodeSplit(c.input, cut, kAnswerAwaited), c.awaited);
      EXPECT_EQ(DecodeSplit(c.input, cut), c.notAwaited);
    }
  }
}

TEST(KeyDecoderTest, TheRestOfACutOffAnswerStringIsBoundedAndEndsWithTheRound) {
  KeyDecoder decoder(kAnswerAwaited);
  decoder.Feed(AsBytes(Dcs("1")));
  EXPECT_TRUE(decoder.Timeout().empty());
  EXPECT_TRUE(decoder.Feed(AsBytes(std::string(32, 'a'))).empty()) << "the rest's bound";
  EXPECT_EQ(decoder.Feed(AsBytes("bc")), Typed("bc"));

  KeyDecoder closed(kAnswerAwaited);
  closed.Feed(AsBytes(Dcs("1")));
  EXPECT_TRUE(closed.Timeout().empty());
  EXPECT_TRUE(closed.Feed(AsBytes("$r")).empty());
  closed.AwaitAnswerStrings(false);
  EXPECT_EQ(closed.Feed(AsBytes("2 q")), Typed("2 q")) << "the round closed: keys again";
  EXPECT_EQ(closed.Feed(AsBytes(Dcs("x"))), Then({kAltP}, Typed("x")));
}

// ---- Doorway keys ---------------------------------------------------------------

TEST(KeyDecoderTest, InDoorwayModeNulAndAScanCodeAreThatExtendedKey) {
  const KeyDecoderOptions doorway{.doorwayKeys = true};
  struct Case {
    std::string name;
    std::string input;
    std::vector<KeyEvent> events;
  };
  const Case cases[] = {
      {"Left", std::string("\0K", 2), {{0, 0x4B}}},
      {"Right", std::string("\0M", 2), {{0, 0x4D}}},
      {"Home", std::string("\0G", 2), {{0, 0x47}}},
      {"End", std::string("\0O", 2), {{0, 0x4F}}},
      {"Insert", std::string("\0R", 2), {{0, 0x52}}},
      {"Delete", std::string("\0S", 2), {{0, 0x53}}},
      {"F1", std::string("\0;", 2), {{0, 0x3B}}},
      {"F10", std::string("\0D", 2), {{0, 0x44}}},
      {"between typed keys", std::string("ab\0Kc", 5), {{'a', 0x1E}, {'b', 0x30}, {0, 0x4B}, {'c', 0x2E}}},
      {"a NUL alone at the pause is Ctrl-2", std::string(1, '\0'), {{0, 0x03}}},
      {"two NULs: no key, never the break", std::string(2, '\0'), {}},
      {"a code past the PC keyboard's last", std::string("\0\xa7x", 3), {{'x', 0x2D}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeAll(c.input, doorway), c.events);
    KeyDecoder split(doorway);
    std::vector<KeyEvent> events;
    for (const char byte : c.input) events = Append(events, split.Feed(AsBytes(std::string_view(&byte, 1))));
    EXPECT_EQ(Append(events, split.Timeout()), c.events) << "a byte a read";
  }
  EXPECT_EQ(DecodeAll(std::string("\0K", 2)), (std::vector<KeyEvent>{{0, 0x03}, {'K', 0x25}}))
      << "elsewhere NUL is Ctrl-2 and K a letter";
}

// Bytes that mix every kind of input: sequence starts, parameters, finals,
// UTF-8 leads and continuations, control bytes.
std::string RandomTerminalInput(std::mt19937& random) {
  static constexpr char kBytes[] =
      "\x1b\x1b\x1b[[OO0123456789;;:~~^$@<?ABCDFHPZMuazq \r\x7f\x00]]P_\\\x07"
      "\xc3\xa9\xe2\x89\xa1\xce\xb1\xff\x80";
  static constexpr std::string_view kAlphabet(kBytes, sizeof kBytes - 1);
  std::uniform_int_distribution<std::size_t> length(1, 40);
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string input;
  for (std::size_t i = length(random); i > 0; --i) input.push_back(kAlphabet[pick(random)]);
  return input;
}

TEST(KeyDecoderTest, AnyInputDecodesTheSameHoweverTheReadsCutIt) {
  std::mt19937 random(437);
  const KeyDecoderOptions optionSets[] = {{}, kAnswerAwaited, {.doorwayKeys = true}};
  for (int round = 0; round < 3000; ++round) {
    const std::string input = RandomTerminalInput(random);
    const KeyDecoderOptions& options = optionSets[round % 3];
    const std::vector<KeyEvent> whole = DecodeAll(input, options);
    KeyDecoder decoder(options);
    std::vector<KeyEvent> pieces;
    std::uniform_int_distribution<std::size_t> piece(1, 4);
    for (std::size_t at = 0; at < input.size();) {
      const std::size_t count = std::min(piece(random), input.size() - at);
      pieces = Append(pieces, decoder.Feed(AsBytes(std::string_view(input).substr(at, count))));
      at += count;
    }
    pieces = Append(pieces, decoder.Timeout());
    ASSERT_EQ(pieces, whole) << ::testing::PrintToString(input);
    for (const KeyEvent& event : whole) ASSERT_NE(event, kBreakEvent) << "only SIGINT is the break";
  }
}

// ---- The decoder's answers on a span ------------------------------------------

struct SpanCase {
  std::string name;
  std::string input;
  bool endOfInput;
  DecodedKey expected;
  KeyDecoderOptions options{};
};

TEST(KeyDecoderTest, AnswersKeyNeedMoreOrDroppedForTheFrontOfTheBytes) {
  using O = DecodedKey::Outcome;
  const std::vector<SpanCase> cases = {
      {"lone Esc waits", "\x1b", false, {O::NeedMore, 0, {}}},
      {"lone Esc at the pause", "\x1b", true, {O::Event, 1, {0x1B, 0x01}}},
      {"partial CSI waits", Csi("1;5"), false, {O::NeedMore, 0, {}}},
      {"partial CSI at the pause is dropped whole", Csi("1;5"), true, {O::Dropped, 5, {}}},
      {"partial UTF-8 waits", "\xc3", false, {O::NeedMore, 0, {}}},
      {"partial UTF-8 at the pause", "\xc3", true, {O::Dropped, 1, {}}},
      {"ESC O waits", Ss3(""), false, {O::NeedMore, 0, {}}},
      {"ESC O at the pause is Alt-O", Ss3(""), true, {O::Event, 2, {0, 0x18}}},
      {"the first key only", Csi("A") + "b", false, {O::Event, 3, {0, 0x48}}},
      {"unknown sequence with its final byte", Csi("99x") + "a", false, {O::Dropped, 5, {}}},
      {"broken CSI up to the byte that broke it", Csi("1;") + "\r", false, {O::Dropped, 4, {}}},
      {"broken UTF-8 up to the byte that broke it", "\xe2\x89(", false, {O::Dropped, 2, {}}},
      {"paste start alone", Csi("200~") + "abc", false, {O::Dropped, 6, {}}},
      // While the cursor-style answer is awaited, a DCS is a string.
      {"DCS to BEL", Dcs("0;x") + std::string(kBel) + "a", false, {O::Dropped, 6, {}}, kAnswerAwaited},
      {"DCS to ST", Dcs("0;x") + std::string(kSt) + "a", false, {O::Dropped, 7, {}}, kAnswerAwaited},
      {"DCS waits for its end", Dcs("0;x"), false, {O::NeedMore, 0, {}}, kAnswerAwaited},
      {"DCS at the pause is dropped whole", Dcs("0;x"), true, {O::Dropped, 5, {}}, kAnswerAwaited},
      {"an Esc ends a DCS before itself", Dcs("0;x") + Csi("A"), false, {O::Dropped, 5, {}}, kAnswerAwaited},
      {"ESC P waits", Dcs(""), false, {O::NeedMore, 0, {}}, kAnswerAwaited},
      {"ESC P at the pause is Alt-P", Dcs(""), true, {O::Event, 2, {0, 0x19}}, kAnswerAwaited},
      {"a string ends at its bound", Dcs(std::string(600, 'a')), false, {O::Dropped, 514, {}}, kAnswerAwaited},
      {"a string just inside its bound waits", Dcs(std::string(511, 'a')), false, {O::NeedMore, 0, {}},
       kAnswerAwaited},
      {"cursor style", Dcs("1$r2 q") + std::string(kSt), false,
       {O::Reply, 10, {}, {TerminalReply::Kind::CursorStyle, 2, 0}}, kAnswerAwaited},
      {"cursor style with the other lead digit", Dcs("0$r6 q") + std::string(kSt), false,
       {O::Reply, 10, {}, {TerminalReply::Kind::CursorStyle, 6, 0}}, kAnswerAwaited},
      {"cursor style as UTF-8 C1 controls", "\xc2\x90" "1$r4 q\xc2\x9c", false,
       {O::Reply, 10, {}, {TerminalReply::Kind::CursorStyle, 4, 0}}, kAnswerAwaited},
      {"cursor style refused", Dcs("0$r") + std::string(kSt), false, {O::Dropped, 7, {}}, kAnswerAwaited},
      {"another setting", Dcs("1$r0m") + std::string(kSt), false, {O::Dropped, 9, {}}, kAnswerAwaited},
      // Elsewhere, and for the strings never asked for, the introducer is an
      // Alt key, whatever follows, unless it begins an answer that came late.
      {"ESC P and a byte is Alt-P", Dcs("d"), false, {O::Event, 2, {0, 0x19}}},
      {"ESC P and a digit that begins no answer", Dcs("2$r"), false, {O::Event, 2, {0, 0x19}}},
      {"ESC P 1 and a letter", Dcs("1x"), false, {O::Event, 2, {0, 0x19}}},
      {"ESC P waits for the byte that tells", Dcs(""), false, {O::NeedMore, 0, {}}},
      {"ESC P alone at the pause is Alt-P", Dcs(""), true, {O::Event, 2, {0, 0x19}}},
      {"a late answer's beginning waits", Dcs("1$"), false, {O::NeedMore, 0, {}}},
      {"a late answer's beginning alone at the pause is Alt-P", Dcs("1$"), true, {O::Event, 2, {0, 0x19}}},
      {"a late cursor-style answer", Dcs("1$r2 q") + std::string(kSt), false,
       {O::Reply, 10, {}, {TerminalReply::Kind::CursorStyle, 2, 0}}},
      {"a late capability answer", Dcs("1+r524742") + std::string(kSt), false,
       {O::Reply, 13, {}, {TerminalReply::Kind::TrueColour, 0, 0}}},
      {"a late refusal", Dcs("0+r") + std::string(kSt), false, {O::Dropped, 7, {}}},
      {"a late answer waits for its end", Dcs("1$r2 "), false, {O::NeedMore, 0, {}}},
      {"a late cursor-style answer as UTF-8 C1 controls", "\xc2\x90" "1$r4 q\xc2\x9c", false,
       {O::Reply, 10, {}, {TerminalReply::Kind::CursorStyle, 4, 0}}},
      {"OSC is Alt-] and keys", Osc("0;x") + std::string(kBel), false, {O::Event, 2, {0, 0x1B}}},
      {"a late cursor-colour answer", Osc("12;rgb:cccc/cccc/cccc") + std::string(kSt), false,
       {O::Reply, 25, {}, {TerminalReply::Kind::CursorColour, 0, 0, 0, {0xcccc, 0xcccc, 0xcccc}}}},
      {"a late cursor-colour answer's beginning waits", Osc("12;r"), false, {O::NeedMore, 0, {}}},
      {"ESC ] waits for the byte that tells", Osc(""), false, {O::NeedMore, 0, {}}},
      {"ESC ] alone at the pause is Alt-]", Osc(""), true, {O::Event, 2, {0, 0x1B}}},
      {"a C1 DCS is no character", "\xc2\x90" "4 q\xc2\x9c", false, {O::Dropped, 2, {}}},
      {"kitty keyboard flags", Csi("?5u"), false, {O::Reply, 5, {}, {TerminalReply::Kind::KeyboardFlags, 5, 0}}},
      {"kitty keyboard flags none", Csi("?0u"), false, {O::Reply, 5, {}, {TerminalReply::Kind::KeyboardFlags, 0, 0}}},
      {"device attributes", Csi("?62;22c"), false, {O::Reply, 9, {}, {TerminalReply::Kind::DeviceAttributes, 62, 0}}},
      {"device attributes with many parameters", Csi("?64;1;2;6;9;15c"), false,
       {O::Reply, 17, {}, {TerminalReply::Kind::DeviceAttributes, 64, 0}}},
      {"mode 2026 reset", Csi("?2026;2$y"), false, {O::Reply, 11, {}, {TerminalReply::Kind::ModeReport, 2026, 2}}},
      {"mode 2026 unknown", Csi("?2026;0$y"), false, {O::Reply, 11, {}, {TerminalReply::Kind::ModeReport, 2026, 0}}},
      // The secondary attributes, whatever they name, at any time.
      {"PuTTY's secondary device attributes", Csi(">0;136;0c"), false,
       {O::Reply, 11, {}, {TerminalReply::Kind::SecondaryDeviceAttributes, 0, 136, 0}}},
      {"a VT220's secondary device attributes", Csi(">1;4000;29c"), false,
       {O::Reply, 13, {}, {TerminalReply::Kind::SecondaryDeviceAttributes, 1, 4000, 29}}},
      {"secondary device attributes with no parameters", Csi(">c"), false,
       {O::Reply, 4, {}, {TerminalReply::Kind::SecondaryDeviceAttributes, 0, 0, 0}}},
      {"secondary device attributes with many parameters", Csi(">41;390;0;1;2c"), false,
       {O::Reply, 16, {}, {TerminalReply::Kind::SecondaryDeviceAttributes, 41, 390, 0}}},
      // The cursor's colour, 1-4 hex digits a component, scaled to 16 bits.
      {"cursor colour to BEL", Osc("12;rgb:cccc/cccc/cccc") + std::string(kBel) + "a", false,
       {O::Reply, 24, {}, {TerminalReply::Kind::CursorColour, 0, 0, 0, {0xcccc, 0xcccc, 0xcccc}}}, kAnswerAwaited},
      {"cursor colour to ST, digits of every width", Osc("12;rgb:f/80/123") + std::string(kSt), false,
       {O::Reply, 19, {}, {TerminalReply::Kind::CursorColour, 0, 0, 0, {0xffff, 0x8080, 0x1231}}}, kAnswerAwaited},
      {"cursor colour in capitals", Osc("12;rgb:FFFF/0/aB") + std::string(kSt), false,
       {O::Reply, 20, {}, {TerminalReply::Kind::CursorColour, 0, 0, 0, {0xffff, 0x0000, 0xabab}}}, kAnswerAwaited},
      {"cursor colour as UTF-8 C1 controls", "\xc2\x9d" "12;rgb:1/2/3\xc2\x9c", false,
       {O::Reply, 16, {}, {TerminalReply::Kind::CursorColour, 0, 0, 0, {0x1111, 0x2222, 0x3333}}}, kAnswerAwaited},
      {"five digits are no colour", Osc("12;rgb:12345/0/0") + std::string(kSt), false, {O::Dropped, 20, {}},
       kAnswerAwaited},
      {"two components are no colour", Osc("12;rgb:0/0") + std::string(kSt), false, {O::Dropped, 14, {}},
       kAnswerAwaited},
      {"four components are no colour", Osc("12;rgb:0/0/0/0") + std::string(kSt), false, {O::Dropped, 18, {}},
       kAnswerAwaited},
      {"an empty component is no colour", Osc("12;rgb:0//0") + std::string(kSt), false, {O::Dropped, 15, {}},
       kAnswerAwaited},
      {"no hex digit", Osc("12;rgb:0/g/0") + std::string(kSt), false, {O::Dropped, 16, {}}, kAnswerAwaited},
      {"the background's colour is no cursor colour", Osc("11;rgb:0/0/0") + std::string(kSt), false,
       {O::Dropped, 16, {}}, kAnswerAwaited},
      {"a colour by name is no answer", Osc("12;red") + std::string(kSt), false, {O::Dropped, 10, {}},
       kAnswerAwaited},
      {"a colour report as a DCS is none", Dcs("12;rgb:0/0/0") + std::string(kSt), false, {O::Dropped, 16, {}},
       kAnswerAwaited},
      {"RGB found by XTGETTCAP", Dcs("1+r524742") + std::string(kSt), false,
       {O::Reply, 13, {}, {TerminalReply::Kind::TrueColour, 0, 0}}, kAnswerAwaited},
      {"Tc found, with a value", Dcs("1+r5463=31") + std::string(kSt), false,
       {O::Reply, 14, {}, {TerminalReply::Kind::TrueColour, 0, 0}}, kAnswerAwaited},
      {"RGB not found", Dcs("0+r524742") + std::string(kSt), false, {O::Dropped, 13, {}}, kAnswerAwaited},
      {"another capability found", Dcs("1+r636f6c6f7273=323536") + std::string(kSt), false, {O::Dropped, 26, {}},
       kAnswerAwaited},
      {"the 24-bit background read back", Dcs("1$r0;48:2::1:2:3m") + std::string(kSt), false,
       {O::Reply, 21, {}, {TerminalReply::Kind::TrueColour, 0, 0}}, kAnswerAwaited},
      {"read back with semicolons", Dcs("1$r48;2;1;2;3m") + std::string(kSt), false,
       {O::Reply, 18, {}, {TerminalReply::Kind::TrueColour, 0, 0}}, kAnswerAwaited},
      {"read back as the nearest of 256", Dcs("1$r0;48;5;16m") + std::string(kSt), false, {O::Dropped, 17, {}},
       kAnswerAwaited},
      {"cursor report on row 2", Csi("2;3R"), false, {O::Reply, 6, {}, {TerminalReply::Kind::CursorPosition, 2, 3}}},
      {"cursor report far down", Csi("24;80R"), false,
       {O::Reply, 8, {}, {TerminalReply::Kind::CursorPosition, 24, 80}}},
      {"a report on row 1 is Shift-F3", Csi("1;2R"), false, {O::Event, 6, {0, 0x56}}},
      {"a report with a marker is no cursor report", Csi(">2;3R"), false, {O::Dropped, 7, {}}},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeKey(AsBytes(c.input), c.options, c.endOfInput), c.expected);
  }
}

// ---- What the decoder holds between reads -------------------------------------

TEST(KeyDecoderTest, AwaitsTheTimeoutOnlyWhileAPartialMatchIsHeld) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.AwaitsTimeout());
  EXPECT_TRUE(decoder.Feed(AsBytes("\x1b")).empty());
  EXPECT_TRUE(decoder.AwaitsTimeout());
  EXPECT_EQ(decoder.Feed(AsBytes("[1;5D")), (std::vector<KeyEvent>{{0, 0x73}}));
  EXPECT_FALSE(decoder.AwaitsTimeout());
  EXPECT_TRUE(decoder.Timeout().empty());
}

TEST(KeyDecoderTest, ResetForgetsAHeldEsc) {
  KeyDecoder decoder;
  decoder.Feed(AsBytes("\x1b"));
  decoder.Reset();
  EXPECT_FALSE(decoder.AwaitsTimeout());
  EXPECT_EQ(DecodeAll("a"), decoder.Feed(AsBytes("a")));
}

TEST(KeyDecoderTest, APasteIsTypedAsItComesAndAStartWithoutAnEndHoldsNothingBack) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.Feed(AsBytes(Csi("200~") + "ab\r")), (std::vector<KeyEvent>{{'a', 0x1E}, {'b', 0x30}, {0x0D, 0x1C}}));
  EXPECT_FALSE(decoder.AwaitsTimeout());
  EXPECT_EQ(decoder.Feed(AsBytes("\x03")), (std::vector<KeyEvent>{{0x03, 0x2E}}));
  EXPECT_TRUE(decoder.Feed(AsBytes("\x1b")).empty());
  EXPECT_EQ(decoder.Timeout(), (std::vector<KeyEvent>{{0x1B, 0x01}}));
  EXPECT_EQ(decoder.Feed(AsBytes("c" + Csi("201~") + "d")), (std::vector<KeyEvent>{{'c', 0x2E}, {'d', 0x20}}));
}

TEST(KeyDecoderTest, RepliesAreTakenOutInOrderAndAreNeverKeys) {
  const std::string input = Csi("?1u") + "a" + Csi("?62;22c") + Dcs("1$r2 q") + std::string(kSt) + "b" +
                            Csi("?2026;1$y") + Osc("12;rgb:cc/cc/cc") + std::string(kSt) + Csi(">0;136;0c");
  const std::vector<TerminalReply> expected = {
      {TerminalReply::Kind::KeyboardFlags, 1, 0},
      {TerminalReply::Kind::DeviceAttributes, 62, 0},
      {TerminalReply::Kind::CursorStyle, 2, 0},
      {TerminalReply::Kind::ModeReport, 2026, 1},
      {TerminalReply::Kind::CursorColour, 0, 0, 0, {0xcccc, 0xcccc, 0xcccc}},
      {TerminalReply::Kind::SecondaryDeviceAttributes, 0, 136, 0}};
  KeyDecoder whole(kAnswerAwaited);
  EXPECT_EQ(whole.Feed(AsBytes(input)), (std::vector<KeyEvent>{{'a', 0x1E}, {'b', 0x30}}));
  EXPECT_EQ(whole.TakeReplies(), expected);
  EXPECT_TRUE(whole.TakeReplies().empty()) << "a reply is handed over once";

  KeyDecoder byteByByte(kAnswerAwaited);
  std::vector<KeyEvent> events;
  for (const char c : input) events = Append(events, byteByByte.Feed(AsBytes(std::string_view(&c, 1))));
  EXPECT_EQ(events, (std::vector<KeyEvent>{{'a', 0x1E}, {'b', 0x30}}));
  EXPECT_EQ(byteByByte.TakeReplies(), expected);
}

TEST(KeyDecoderTest, ResetKeepsTheStartOfAReplySoItsRestIsNotTyped) {
  KeyDecoder decoder(kAnswerAwaited);
  EXPECT_TRUE(decoder.Feed(AsBytes(Dcs("1$r"))).empty());
  decoder.Reset();
  EXPECT_EQ(decoder.Feed(AsBytes("2 q" + std::string(kSt) + "x")), (std::vector<KeyEvent>{{'x', 0x2D}}));
  EXPECT_EQ(decoder.TakeReplies(), (std::vector<TerminalReply>{{TerminalReply::Kind::CursorStyle, 2, 0}}));

  EXPECT_TRUE(decoder.Feed(AsBytes(Csi("?6"))).empty());
  decoder.Reset();
  EXPECT_EQ(decoder.Feed(AsBytes("2c" "y")), (std::vector<KeyEvent>{{'y', 0x15}}));
  EXPECT_EQ(decoder.TakeReplies(), (std::vector<TerminalReply>{{TerminalReply::Kind::DeviceAttributes, 62, 0}}));
}

TEST(KeyDecoderTest, AStringWithoutItsEndEndsAtAPauseOrItsBound) {
  KeyDecoder decoder(kAnswerAwaited);
  EXPECT_TRUE(decoder.Feed(AsBytes(Dcs("0;never ended"))).empty());
  EXPECT_TRUE(decoder.AwaitsTimeout());
  EXPECT_TRUE(decoder.Timeout().empty());
  EXPECT_TRUE(decoder.Feed(AsBytes("\x1b\\")).empty()) << "its ST, late";
  EXPECT_EQ(decoder.Feed(AsBytes("q")), (std::vector<KeyEvent>{{'q', 0x10}}));

  // Keys that come without a pause behind a string start count again after the bound.
  EXPECT_TRUE(decoder.Feed(AsBytes(Dcs(std::string(300, 'a')))).empty());
  EXPECT_TRUE(decoder.Feed(AsBytes(std::string(212, 'a'))).empty());
  EXPECT_EQ(decoder.Feed(AsBytes("bc")), (std::vector<KeyEvent>{{'b', 0x30}, {'c', 0x2E}}));
}

TEST(KeyDecoderTest, OnACp437TerminalOnlyEscBackslashAndBelEndAString) {
  const KeyDecoderOptions cp437{.cp437Input = true, .answerStringAwaited = true};
  KeyDecoder decoder(cp437);
  EXPECT_TRUE(decoder.Feed(AsBytes(Dcs("0;\x9c\xc2\x9c"))).empty()) << "9Ch is the pound sign there";
  EXPECT_TRUE(decoder.AwaitsTimeout());
  EXPECT_EQ(decoder.Feed(AsBytes(std::string(kBel) + "\x9c")), (std::vector<KeyEvent>{{0x9C, 0}}));
}

TEST(KeyDecoderTest, AnOverlongSequenceIsDroppedWholeAcrossReads) {
  KeyDecoder decoder;
  const std::string parameters(100, '1');
  EXPECT_TRUE(decoder.Feed(AsBytes(Csi(parameters))).empty());
  EXPECT_TRUE(decoder.Feed(AsBytes(parameters + ";2")).empty());
  EXPECT_EQ(decoder.Feed(AsBytes("~z")), (std::vector<KeyEvent>{{0x7A, 0x2C}}));
}

TEST(KeyDecoderTest, APauseEndsAnOverlongSequence) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.Feed(AsBytes(Csi(std::string(100, '1')))).empty());
  EXPECT_TRUE(decoder.AwaitsTimeout());
  decoder.Timeout();
  EXPECT_EQ(decoder.Feed(AsBytes("7")), (std::vector<KeyEvent>{{0x37, 0x08}}));
}

TEST(KeyDecoderTest, AnEscHeldAcrossReadsJoinsTheNextRead) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.Feed(AsBytes("\x1b")).empty());
  EXPECT_EQ(decoder.Feed(AsBytes("y")), (std::vector<KeyEvent>{{0, 0x15}}));
}

TEST(KeyDecoderTest, ACp437TerminalTypesHighBytesAsTheyCome) {
  const KeyDecoderOptions cp437{.cp437Input = true};
  EXPECT_EQ(DecodeAll("\x82\xe0\xff", cp437), (std::vector<KeyEvent>{{0x82, 0}, {0xE0, 0}, {0xFF, 0}}));
  EXPECT_EQ(DecodeAll("\xc3\xa9", cp437), (std::vector<KeyEvent>{{0xC3, 0}, {0xA9, 0}}));
  EXPECT_TRUE(DecodeAll(Alt("\x82"), cp437).empty()) << "Alt with a CP437 character has no PC key";
  EXPECT_EQ(DecodeAll(Csi("A"), cp437), (std::vector<KeyEvent>{{0, 0x48}}));
  EXPECT_TRUE(DecodeAll("\x82").empty()) << "the same byte is broken UTF-8 elsewhere";
}

// --- Answers and keys in pieces -----------------------------------------------------

// One byte a read, each read followed by `pausesAfter` pauses where the
// index says so: a slow link as the decoder sees it.
std::vector<KeyEvent> DecodeBytewise(KeyDecoder& decoder, std::string_view input, bool pauseAfterEach) {
  std::vector<KeyEvent> events;
  for (const char c : input) {
    events = Append(events, decoder.Feed(AsBytes(std::string_view(&c, 1))));
    if (pauseAfterEach) events = Append(events, decoder.Timeout());
  }
  return events;
}

TEST(KeyDecoderTest, APieceOfAnAnswerCutByPausesIsDroppedNeverTyped) {
  // The pause fell after the answer's start was seen: its rest, however
  // late, is no key.
  for (const std::string& answer : {Csi("?2026;2$y"), Csi("?62;22c"), Csi("?1u"), Dcs("1$r2 q") + std::string(kSt),
                                    Csi(">0;136;0c"), Osc("12;rgb:cccc/cccc/cccc") + std::string(kBel)}) {
    KeyDecoder decoder(kAnswerAwaited);
    std::vector<KeyEvent> events = decoder.Feed(AsBytes(answer.substr(0, 3)));
    events = Append(events, decoder.Timeout());
    events = Append(events, DecodeBytewise(decoder, answer.substr(3), true));
    EXPECT_TRUE(events.empty()) << "answer " << answer.substr(1);
    EXPECT_EQ(DecodeBytewise(decoder, "y", false), (std::vector<KeyEvent>{{'y', 0x15}}))
        << "keys count again after it: " << answer.substr(1);
  }
}

// The answers to the start-up questions as they come after the round was
// given up, when no answer string is awaited any more.
const std::vector<std::string>& LateAnswers() {
  static const std::vector<std::string> answers = {
      Dcs("1$r2 q") + std::string(kSt), Dcs("0$r") + std::string(kSt), Dcs("1+r524742") + std::string(kSt),
      Dcs("0+r5463") + std::string(kSt), Dcs("1$r0;48:2::1:2:3m") + std::string(kSt),
      Csi("?62;22c"), Csi("?2026;2$y"), Csi("?1u"), Csi("2;3R"),
  };
  return answers;
}

// Whole, in two reads, or cut by a pause anywhere past what is a key on its
// own (a lone Esc is the Esc key; ESC P alone is Alt-P): nothing typed, and
// the key after it comes right.
TEST(KeyDecoderTest, ALateAnswerWholeOrCutByAPauseTypesNothing) {
  for (const std::string& answer : LateAnswers()) {
    SCOPED_TRACE("answer " + answer.substr(1));
    EXPECT_EQ(DecodeAll(answer + "y"), Typed("y"));
    const std::size_t firstCut = answer[1] == 'P' ? 3 : 2;
    for (std::size_t cut = firstCut; cut < answer.size(); ++cut) {
      SCOPED_TRACE("pause after " + std::to_string(cut) + " bytes");
      KeyDecoder decoder;
      std::vector<KeyEvent> events = decoder.Feed(AsBytes(answer.substr(0, cut)));
      events = Append(events, decoder.Timeout());
      events = Append(events, decoder.Feed(AsBytes(answer.substr(cut))));
      events = Append(events, decoder.Timeout());
      EXPECT_TRUE(events.empty());
      EXPECT_EQ(decoder.Feed(AsBytes("y")), Typed("y"));
    }
  }
}

TEST(KeyDecoderTest, ALateAnswerWhoseEveryByteMeetsAPauseTypesNothing) {
  for (const std::string& answer : LateAnswers()) {
    SCOPED_TRACE("answer " + answer.substr(1));
    KeyDecoder decoder;
    std::vector<KeyEvent> events = decoder.Feed(AsBytes(answer.substr(0, 3)));
    events = Append(events, decoder.Timeout());
    events = Append(events, DecodeBytewise(decoder, answer.substr(3), true));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(DecodeBytewise(decoder, "y", true), Typed("y"));
  }
}

// ESC P 1 at a pause may begin a late answer or be Alt-Shift-P and 1: the
// byte after it tells, and the keys are given whole, none lost.
TEST(KeyDecoderTest, WhatMayBeginALateAnswerWaitsForTheByteThatTells) {
  for (const std::string held : {"1", "0", "1$", "0+"}) {
    SCOPED_TRACE("held " + held);
    KeyDecoder decoder;
    EXPECT_TRUE(decoder.Feed(AsBytes(Dcs(held))).empty());
    EXPECT_TRUE(decoder.Timeout().empty());
    EXPECT_FALSE(decoder.AwaitsTimeout()) << "no pause ends it";
    EXPECT_FALSE(decoder.HoldsSequenceStart()) << "the gap to the next byte may be a person's";
    EXPECT_TRUE(decoder.Timeout().empty());
    EXPECT_EQ(decoder.Feed(AsBytes("x\r")), Then({kAltP}, Typed(held + "x\r")));
  }
}

// An answer's rest that the pause cut from its start stays dropped when the
// round ends meanwhile; a string that begins as no answer does not.
TEST(KeyDecoderTest, TheRestOfAnAnswerStaysDroppedWhenTheRoundEnds) {
  KeyDecoder decoder(kAnswerAwaited);
  decoder.Feed(AsBytes(Dcs("1$r")));
  EXPECT_TRUE(decoder.Timeout().empty());
  decoder.AwaitAnswerStrings(false);
  EXPECT_TRUE(decoder.Feed(AsBytes("2 q")).empty());
  EXPECT_TRUE(decoder.Feed(AsBytes(std::string(kSt))).empty());
  EXPECT_EQ(decoder.Feed(AsBytes("y")), Typed("y"));
}

// A CSI introducer that a pause cut off: a parameter next is the rest of its
// sequence (a late answer's, CSI ? ... or a cursor report); a letter, Enter
// or a space is a key as ever.
TEST(KeyDecoderTest, AfterACutCsiIntroducerOnlyAParameterBeginsItsRest) {
  const std::vector<std::pair<std::string, std::vector<KeyEvent>>> cases = {
      {"?2026;2$yn", Typed("n")}, {"24;80Rn", Typed("n")}, {"5~n", Typed("n")},
      {"An", Typed("An")}, {" n", Typed(" n")}, {"\rn", Typed("\rn")},
  };
  for (const auto& [after, expected] : cases) {
    SCOPED_TRACE("after the pause: " + after);
    KeyDecoder decoder;
    EXPECT_TRUE(decoder.Feed(AsBytes(Csi(""))).empty());
    EXPECT_TRUE(decoder.Timeout().empty());
    EXPECT_FALSE(decoder.AwaitsTimeout());
    EXPECT_FALSE(decoder.HoldsSequenceStart());
    EXPECT_EQ(decoder.Feed(AsBytes(after)), expected);
  }
  KeyDecoder tmux(KeyDecoderOptions{.escJoinedByMultiplexer = true});
  tmux.Feed(AsBytes(Csi("")));
  EXPECT_EQ(tmux.Timeout(), (std::vector<KeyEvent>{{0x1B, 0x01}, {'[', 0x1A}})) << "inside tmux: Esc, then [";
}

TEST(KeyDecoderTest, AnEscInTheRestOfAnAnswerStringWaitsForTheByteThatTellsWhatItIs) {
  for (const bool pauseAfterEsc : {false, true}) {
    SCOPED_TRACE(pauseAfterEsc ? "a pause after the Esc" : "no pause after the Esc");
    KeyDecoder decoder(kAnswerAwaited);
    decoder.Feed(AsBytes(Dcs("1")));
    EXPECT_TRUE(decoder.Timeout().empty());
    EXPECT_TRUE(decoder.Feed(AsBytes("$r2 q\x1b")).empty()) << "the Esc may begin the ST";
    EXPECT_FALSE(decoder.AwaitsTimeout());
    if (pauseAfterEsc) {
      EXPECT_TRUE(decoder.Timeout().empty());
    }
    EXPECT_TRUE(decoder.Feed(AsBytes("\\")).empty()) << "it was the ST";
    EXPECT_EQ(decoder.Feed(AsBytes("y")), (std::vector<KeyEvent>{{'y', 0x15}}));
  }
  KeyDecoder decoder(kAnswerAwaited);
  decoder.Feed(AsBytes(Dcs("1")));
  decoder.Timeout();
  decoder.Feed(AsBytes("$r\x1b"));
  decoder.Timeout();
  EXPECT_EQ(decoder.Feed(AsBytes("q")), (std::vector<KeyEvent>{{0x1B, 0x01}, {'q', 0x10}}))
      << "no ST after it: the Esc key, never Alt with the next key";
  EXPECT_TRUE(DecodeAll(Dcs("1x"), kAnswerAwaited).empty()) << "a DCS that no pause cut stays a string";
}

TEST(KeyDecoderTest, DiscardedTypeAheadLeavesTheRestOfACutOffAnswerDropped) {
  KeyDecoder decoder;
  decoder.Feed(AsBytes(Csi("?20")));
  EXPECT_TRUE(decoder.Timeout().empty());
  decoder.Reset();
  EXPECT_TRUE(decoder.Feed(AsBytes("26;2$y")).empty()) << "the answer's rest was typed after the reset";
  EXPECT_EQ(decoder.Feed(AsBytes("y")), (std::vector<KeyEvent>{{'y', 0x15}}));

  KeyDecoder late;
  late.Feed(AsBytes(Dcs("1")));
  EXPECT_TRUE(late.Timeout().empty());
  late.Reset();
  EXPECT_TRUE(late.Feed(AsBytes("$r2 q" + std::string(kSt))).empty()) << "a late answer's rest after the reset";
  EXPECT_EQ(late.Feed(AsBytes("y")), (std::vector<KeyEvent>{{'y', 0x15}}));
}

TEST(KeyDecoderTest, AnAnswerWhoseBytesComeOneByOneIsAReply) {
  KeyDecoder decoder;
  EXPECT_TRUE(DecodeBytewise(decoder, Csi("?2026;2$y") + Csi("?62;22c") + "y", false) ==
              (std::vector<KeyEvent>{{'y', 0x15}}));
  const std::vector<TerminalReply> replies = decoder.TakeReplies();
  ASSERT_EQ(replies.size(), 2U);
  EXPECT_EQ(replies[0].kind, TerminalReply::Kind::ModeReport);
  EXPECT_EQ(replies[1].kind, TerminalReply::Kind::DeviceAttributes);
}

TEST(KeyDecoderTest, HoldsASequenceStartOnlyBeyondALoneEsc) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.HoldsSequenceStart());
  decoder.Feed(AsBytes("\x1b"));
  EXPECT_FALSE(decoder.HoldsSequenceStart()) << "a lone Esc may be the Esc key, typed by hand";
  decoder.Feed(AsBytes("["));
  EXPECT_TRUE(decoder.HoldsSequenceStart());
  EXPECT_EQ(decoder.Feed(AsBytes("D")), (std::vector<KeyEvent>{{0, 0x4B}}));
  EXPECT_FALSE(decoder.HoldsSequenceStart());
}

// --- Multiplexers, the terminal's own spellings, plain lines ---------------------

TEST(KeyDecoderTest, InsideAMultiplexerEscAndAPrintableByteAreEscThenThatKey) {
  const KeyDecoderOptions tmux{.escJoinedByMultiplexer = true};
  EXPECT_EQ(DecodeAll("\x1b" "5", tmux), (std::vector<KeyEvent>{{0x1B, 0x01}, {'5', 0x06}}));
  EXPECT_EQ(DecodeAll("\x1b" "x", tmux), (std::vector<KeyEvent>{{0x1B, 0x01}, {'x', 0x2D}}));
  EXPECT_EQ(DecodeAll(Csi("D"), tmux), (std::vector<KeyEvent>{{0, 0x4B}})) << "sequences stay keys";
  EXPECT_EQ(DecodeAll(Csi("1;5D"), tmux), (std::vector<KeyEvent>{{0, 0x73}}));
  EXPECT_EQ(DecodeAll(Alt("5")), (std::vector<KeyEvent>{{0, 0x7C}})) << "elsewhere Alt-5 stays";
  for (const std::string typed : {"[", "O", "P", "]"}) {
    const std::vector<KeyEvent> events = DecodeAll("\x1b" + typed, tmux);
    ASSERT_EQ(events.size(), 2U) << "Esc, then " << typed << " with nothing after it in time";
    EXPECT_EQ(events[0], (KeyEvent{0x1B, 0x01}));
    EXPECT_EQ(events[1].charCode, static_cast<std::uint8_t>(typed[0]));
  }
}

TEST(KeyDecoderTest, TheTerminalsOwnSpellingsComeBeforeTheBuiltInForms) {
  const KeyDecoderOptions syncterm{.cp437Input = true,
                                   .spellings = std::make_shared<const std::vector<KeySpelling>>(PcAnsiSpellings())};
  EXPECT_EQ(DecodeAll(Csi("K"), syncterm), (std::vector<KeyEvent>{{0, 0x4F}})) << "End";
  EXPECT_EQ(DecodeAll(Csi("@"), syncterm), (std::vector<KeyEvent>{{0, 0x52}})) << "Insert";
  EXPECT_EQ(DecodeAll("\x7f", syncterm), (std::vector<KeyEvent>{{0, 0x53}})) << "Delete";
  EXPECT_EQ(DecodeAll("\x08", syncterm), (std::vector<KeyEvent>{{0x08, 0x0E}})) << "Backspace";
  EXPECT_EQ(DecodeAll(Csi("V") + Csi("U"), syncterm), (std::vector<KeyEvent>{{0, 0x49}, {0, 0x51}}));
  EXPECT_EQ(DecodeAll(Csi("H") + Csi("1;5D"), syncterm), (std::vector<KeyEvent>{{0, 0x47}, {0, 0x73}}))
      << "the built-in forms still hold";
  EXPECT_EQ(DecodeAll(Alt(Csi("K")), syncterm), (std::vector<KeyEvent>{{0, 0x9F}})) << "Alt-End";
  EXPECT_EQ(DecodeAll("\x7f"), (std::vector<KeyEvent>{{0x08, 0x0E}})) << "elsewhere 7Fh is Backspace";

  const KeyDecoderOptions longer{.spellings = std::make_shared<const std::vector<KeySpelling>>(
                                     std::vector<KeySpelling>{{"\x1b[25^", NamedKey::F12}})};
  KeyDecoder decoder(longer);
  EXPECT_TRUE(decoder.Feed(AsBytes("\x1b[2")).empty());
  EXPECT_TRUE(decoder.Feed(AsBytes("5")).empty());
  EXPECT_EQ(decoder.Feed(AsBytes("^")), (std::vector<KeyEvent>{{0, 0x86}})) << "a spelling split across reads";
}

TEST(KeyDecoderTest, InPlainLinesLfEndsALineAsCrDoes) {
  const KeyDecoderOptions plain{.lineFeedIsEnter = true};
  constexpr KeyEvent kEnter{0x0D, 0x1C};
  EXPECT_EQ(DecodeAll("a\nb\n", plain), (std::vector<KeyEvent>{{'a', 0x1E}, kEnter, {'b', 0x30}, kEnter}));
  EXPECT_EQ(DecodeAll("a\r\nb", plain), (std::vector<KeyEvent>{{'a', 0x1E}, kEnter, {'b', 0x30}}))
      << "the LF of CR LF is the CR's pair";
  EXPECT_EQ(DecodeAll("\n\n", plain), (std::vector<KeyEvent>{kEnter, kEnter})) << "an empty line each";
  EXPECT_EQ(DecodeAll("a\n"), (std::vector<KeyEvent>{{'a', 0x1E}, {0x0A, 0x1C}})) << "elsewhere Ctrl-Enter";
  KeyDecoder split(plain);
  EXPECT_EQ(split.Feed(AsBytes("\r")), (std::vector<KeyEvent>{kEnter}));
  EXPECT_TRUE(split.Feed(AsBytes("\n")).empty()) << "CR and LF in two reads";
}

}  // namespace
}  // namespace ostrivane
