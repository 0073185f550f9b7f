#include "terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "base/control_bytes.h"
#include "terminal/cp437.h"

namespace ostrivane {

namespace {

using Bytes = std::span<const std::uint8_t>;
using Outcome = DecodedKey::Outcome;

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kDelete = 0x7F;
constexpr std::size_t kMaxSequenceLength = 64;
constexpr std::size_t kMaxParameters = 4;
constexpr int kMaxParameterValue = 0x10FFFF;
constexpr int kMaxModifierNumber = 256;
constexpr std::size_t kX10MouseLength = 6;  // CSI M and three raw bytes
constexpr std::size_t kLinuxFunctionKeyLength = 4;  // CSI [ and a letter

// Terminal input never yields the break event {0, 0}, so inside the decoder
// it marks "the PC keyboard gives nothing for this".
constexpr KeyEvent kNoForm{0, 0};

// What one key gives bare and with each modifier on the PC keyboard.
struct KeyForms {
  KeyEvent plain = kNoForm;
  KeyEvent shift = kNoForm;
  KeyEvent ctrl = kNoForm;
  KeyEvent alt = kNoForm;
};

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

constexpr Modifiers kNoModifiers{};
constexpr Modifiers kShift{true, false, false};
constexpr Modifiers kAlt{false, true, false};
constexpr Modifiers kCtrl{false, false, true};
constexpr Modifiers kCtrlShift{true, false, true};

// As the PC keyboard decides: Alt before Ctrl, Ctrl before Shift.
KeyEvent Resolve(const KeyForms& forms, Modifiers modifiers) {
  if (modifiers.alt) return forms.alt;
  if (modifiers.ctrl) return forms.ctrl;
  if (modifiers.shift) return forms.shift;
  return forms.plain;
}

constexpr KeyEvent ExtendedKey(std::uint8_t scanCode) {
  return scanCode == 0 ? kNoForm : KeyEvent{0, scanCode};
}

constexpr KeyForms ExtendedForms(std::uint8_t plain, std::uint8_t shift, std::uint8_t ctrl, std::uint8_t alt) {
  return {ExtendedKey(plain), ExtendedKey(shift), ExtendedKey(ctrl), ExtendedKey(alt)};
}

constexpr KeyForms SameForms(KeyEvent event, KeyEvent alt = kNoForm) { return {event, event, event, alt}; }

// ---- The keys that terminals send as sequences ----------------------------

enum class NamedKey : std::uint8_t {
  Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete, Begin, BackTab,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

constexpr std::array<KeyForms, 24> kNamedKeyForms{{
    ExtendedForms(0x48, 0x48, 0x8D, 0x98),  // Up
    ExtendedForms(0x50, 0x50, 0x91, 0xA0),  // Down
    ExtendedForms(0x4B, 0x4B, 0x73, 0x9B),  // Left
    ExtendedForms(0x4D, 0x4D, 0x74, 0x9D),  // Right
    ExtendedForms(0x47, 0x47, 0x77, 0x97),  // Home
    ExtendedForms(0x4F, 0x4F, 0x75, 0x9F),  // End
    ExtendedForms(0x49, 0x49, 0x84, 0x99),  // PgUp
    ExtendedForms(0x51, 0x51, 0x76, 0xA1),  // PgDn
    ExtendedForms(0x52, 0x52, 0x92, 0xA2),  // Ins
    ExtendedForms(0x53, 0x53, 0x93, 0xA3),  // Del
    ExtendedForms(0x4C, 0x4C, 0x8F, 0x00),  // keypad 5 (Begin)
    ExtendedForms(0x0F, 0x0F, 0x94, 0xA5),  // Shift-Tab
    ExtendedForms(0x3B, 0x54, 0x5E, 0x68),  // F1
    ExtendedForms(0x3C, 0x55, 0x5F, 0x69),
    ExtendedForms(0x3D, 0x56, 0x60, 0x6A),
    ExtendedForms(0x3E, 0x57, 0x61, 0x6B),
    ExtendedForms(0x3F, 0x58, 0x62, 0x6C),
    ExtendedForms(0x40, 0x59, 0x63, 0x6D),
    ExtendedForms(0x41, 0x5A, 0x64, 0x6E),
    ExtendedForms(0x42, 0x5B, 0x65, 0x6F),
    ExtendedForms(0x43, 0x5C, 0x66, 0x70),
    ExtendedForms(0x44, 0x5D, 0x67, 0x71),  // F10
    ExtendedForms(0x85, 0x87, 0x89, 0x8B),  // F11
    ExtendedForms(0x86, 0x88, 0x8A, 0x8C),  // F12
}};

const KeyForms& FormsOf(NamedKey key) { return kNamedKeyForms[static_cast<std::size_t>(key)]; }

// A final byte of CSI or SS3 that names a key; some terminals fold a
// modifier into the final itself.
struct FinalByteKey {
  std::uint8_t finalByte;
  NamedKey key;
  Modifiers implied;
};

constexpr FinalByteKey kCsiFinalKeys[] = {
    {'A', NamedKey::Up, kNoModifiers},    {'B', NamedKey::Down, kNoModifiers},
    {'C', NamedKey::Right, kNoModifiers}, {'D', NamedKey::Left, kNoModifiers},
    {'E', NamedKey::Begin, kNoModifiers}, {'G', NamedKey::Begin, kNoModifiers},
    {'F', NamedKey::End, kNoModifiers},   {'H', NamedKey::Home, kNoModifiers},
    {'P', NamedKey::F1, kNoModifiers},    {'Q', NamedKey::F2, kNoModifiers},
    {'R', NamedKey::F3, kNoModifiers},    {'S', NamedKey::F4, kNoModifiers},
    {'Z', NamedKey::BackTab, kNoModifiers},
    // rxvt: Shift with the arrows
    {'a', NamedKey::Up, kShift},          {'b', NamedKey::Down, kShift},
    {'c', NamedKey::Right, kShift},       {'d', NamedKey::Left, kShift},
};

constexpr FinalByteKey kSs3FinalKeys[] = {
    {'A', NamedKey::Up, kNoModifiers},    {'B', NamedKey::Down, kNoModifiers},
    {'C', NamedKey::Right, kNoModifiers}, {'D', NamedKey::Left, kNoModifiers},
    {'E', NamedKey::Begin, kNoModifiers}, {'F', NamedKey::End, kNoModifiers},
    {'H', NamedKey::Home, kNoModifiers},  {'P', NamedKey::F1, kNoModifiers},
    {'Q', NamedKey::F2, kNoModifiers},    {'R', NamedKey::F3, kNoModifiers},
    {'S', NamedKey::F4, kNoModifiers},
    // rxvt: Ctrl with the arrows
    {'a', NamedKey::Up, kCtrl},           {'b', NamedKey::Down, kCtrl},
    {'c', NamedKey::Right, kCtrl},        {'d', NamedKey::Left, kCtrl},
};

// The Linux console's F1-F5: CSI [ A ... CSI [ E.
constexpr FinalByteKey kLinuxFunctionKeys[] = {
    {'A', NamedKey::F1, kNoModifiers}, {'B', NamedKey::F2, kNoModifiers}, {'C', NamedKey::F3, kNoModifiers},
    {'D', NamedKey::F4, kNoModifiers}, {'E', NamedKey::F5, kNoModifiers},
};

// CSI n ~ (and rxvt's CSI n ^, n $, n @).
struct NumberedKey {
  int number;
  NamedKey key;
};

constexpr NumberedKey kNumberedKeys[] = {
    {1, NamedKey::Home},    {2, NamedKey::Insert}, {3, NamedKey::Delete}, {4, NamedKey::End},
    {5, NamedKey::PageUp},  {6, NamedKey::PageDown}, {7, NamedKey::Home}, {8, NamedKey::End},
    {11, NamedKey::F1},     {12, NamedKey::F2},    {13, NamedKey::F3},    {14, NamedKey::F4},
    {15, NamedKey::F5},     {17, NamedKey::F6},    {18, NamedKey::F7},    {19, NamedKey::F8},
    {20, NamedKey::F9},     {21, NamedKey::F10},   {23, NamedKey::F11},   {24, NamedKey::F12},
};

constexpr int kModifyOtherKeysNumber = 27;  // xterm: CSI 27 ; modifiers ; code ~

// kitty's codes for the keypad's keys (CSI code u; Begin also CSI code ~),
// which it sends under the disambiguate flag: keypad Enter always, the
// others when they type no text or come with Ctrl or Alt. They act as the
// keys of the main block that type or do the same.
constexpr int kFirstKittyKeypadCode = 57399;
constexpr char kKittyKeypadCharacters[] = "0123456789./*-+\r=,";  // 57399 (0) ... 57416 (separator)

struct KittyKeypadKey {
  int code;
  NamedKey key;
};

constexpr KittyKeypadKey kKittyKeypadNamedKeys[] = {
    {57417, NamedKey::Left},   {57418, NamedKey::Right},    {57419, NamedKey::Up},   {57420, NamedKey::Down},
    {57421, NamedKey::PageUp}, {57422, NamedKey::PageDown}, {57423, NamedKey::Home}, {57424, NamedKey::End},
    {57425, NamedKey::Insert}, {57426, NamedKey::Delete},   {57427, NamedKey::Begin},
};

const NamedKey* FindKittyKeypadKey(int code) {
  for (const KittyKeypadKey& entry : kKittyKeypadNamedKeys) {
    if (entry.code == code) return &entry.key;
  }
  return nullptr;
}

// The rxvt finals that carry their own modifiers.
struct ModifierFinal {
  std::uint8_t finalByte;
  Modifiers modifiers;
};

constexpr ModifierFinal kRxvtModifierFinals[] = {{'^', kCtrl}, {'$', kShift}, {'@', kCtrlShift}};

// ---- Characters --------------------------------------------------------------

// The keys of the PC's US layout that type ASCII, with their key numbers.
struct KeyCap {
  char unshifted;
  char shifted;
  std::uint8_t scanCode;
};

constexpr KeyCap kKeyCaps[] = {
    {'1', '!', 0x02}, {'2', '@', 0x03},  {'3', '#', 0x04},  {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08},  {'8', '*', 0x09},  {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D},  {'q', 'Q', 0x10},  {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14},  {'y', 'Y', 0x15},  {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19},  {'[', '{', 0x1A},  {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20},  {'f', 'F', 0x21},  {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25},  {'l', 'L', 0x26},  {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C},  {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30},  {'n', 'N', 0x31},  {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},  {' ', ' ', 0x39},
};

constexpr std::uint8_t kFirstDigitRowScan = 0x02;  // the 1 key
constexpr std::uint8_t kLastDigitRowScan = 0x0D;   // the = key
constexpr std::uint8_t kAltDigitRowOffset = 0x76;  // Alt-1 is 78h ... Alt-equals 83h
constexpr std::uint8_t kSpaceScan = 0x39;

const KeyCap* FindKeyCap(std::uint8_t c) {
  for (const KeyCap& cap : kKeyCaps) {
    if (static_cast<std::uint8_t>(cap.unshifted) == c || static_cast<std::uint8_t>(cap.shifted) == c) return &cap;
  }
  return nullptr;
}

// Ctrl with a key that is not a letter: the few the PC gives a code for.
struct ControlChord {
  char key;
  KeyEvent event;
};

constexpr ControlChord kControlChords[] = {
    {'@', {0x00, 0x03}},  {'2', {0x00, 0x03}}, {'[', {0x1B, 0x1A}}, {'\\', {0x1C, 0x2B}},
    {']', {0x1D, 0x1B}},  {'^', {0x1E, 0x07}}, {'6', {0x1E, 0x07}}, {'_', {0x1F, 0x0C}},
    {'-', {0x1F, 0x0C}},  {' ', {0x20, 0x39}},
};

KeyEvent ControlChordOf(std::uint8_t c) {
  for (const ControlChord& chord : kControlChords) {
    if (static_cast<std::uint8_t>(chord.key) == c) return chord.event;
  }
  return kNoForm;
}

bool IsAsciiLetter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

KeyEvent AltFormOf(const KeyCap& cap) {
  if (cap.scanCode == kSpaceScan) return {' ', kSpaceScan};
  if (cap.scanCode >= kFirstDigitRowScan && cap.scanCode <= kLastDigitRowScan) {
    return ExtendedKey(static_cast<std::uint8_t>(cap.scanCode + kAltDigitRowOffset));
  }
  return ExtendedKey(cap.scanCode);
}

KeyForms PrintableForms(std::uint8_t c) {
  const KeyCap* cap = FindKeyCap(c);
  if (cap == nullptr) return {};
  const KeyEvent plain{c, cap->scanCode};
  if (!IsAsciiLetter(c)) return {plain, plain, ControlChordOf(c), AltFormOf(*cap)};
  const auto upper = static_cast<std::uint8_t>(c & ~0x20);
  const auto control = static_cast<std::uint8_t>(c & 0x1F);
  return {plain, {upper, cap->scanCode}, {control, cap->scanCode}, AltFormOf(*cap)};
}

struct ControlByteKey {
  std::uint8_t byte;
  KeyForms forms;
};

constexpr KeyEvent kBackspace{0x08, 0x0E};
constexpr KeyEvent kEscKey{0x1B, 0x01};

// The control bytes that are not simply Ctrl with a letter.
constexpr ControlByteKey kControlByteKeys[] = {
    {0x00, SameForms({0x00, 0x03})},                                       // Ctrl-2
    {0x08, {kBackspace, kBackspace, {0x7F, 0x0E}, {0x00, 0x0E}}},           // Backspace
    {kDelete, {kBackspace, kBackspace, {0x7F, 0x0E}, {0x00, 0x0E}}},        // Backspace
    {0x09, {{0x09, 0x0F}, {0x00, 0x0F}, {0x00, 0x94}, {0x00, 0xA5}}},       // Tab
    {0x0A, SameForms({0x0A, 0x1C})},                                       // Ctrl-Enter
    {0x0D, {{0x0D, 0x1C}, {0x0D, 0x1C}, {0x0A, 0x1C}, {0x00, 0x1C}}},       // Enter
    {kEsc, SameForms(kEscKey, {0x00, 0x01})},                              // Esc
    {0x1C, SameForms({0x1C, 0x2B})},                                       // Ctrl-backslash
    {0x1D, SameForms({0x1D, 0x1B})},                                       // Ctrl-]
    {0x1E, SameForms({0x1E, 0x07})},                                       // Ctrl-^
    {0x1F, SameForms({0x1F, 0x0C})},                                       // Ctrl-_
};

KeyForms ControlByteForms(std::uint8_t byte) {
  for (const ControlByteKey& key : kControlByteKeys) {
    if (key.byte == byte) return key.forms;
  }
  // Ctrl with a letter: 01h is Ctrl-A, on the A key.
  const KeyCap* cap = FindKeyCap(static_cast<std::uint8_t>('a' + byte - 1));
  return SameForms({byte, cap->scanCode});
}

constexpr char32_t kFirstNonControl = 0xA0;  // below: ASCII and the C1 controls

// A character the PC has no byte for is refused as Ctrl-G is, the key its
// editor answers with the bell: a line input rings, the Y/N question drops
// it as any other key, and a wait for any key takes it.
constexpr KeyEvent kRefusedCharacter{0x07, 0x22};

// A typed character outside ASCII: its CP437 byte, typed on the keypad as
// the PC would (scan code 0). A glyph that CP437 keeps among its control
// bytes (section sign 15h, note 0Dh...) would act as an editing key, so it
// counts as a character that CP437 lacks.
KeyForms TypedCharacterForms(char32_t codePoint) {
  if (codePoint < kFirstNonControl) return {};
  const std::optional<std::uint8_t> byte = UnicodeToCp437(codePoint);
  const KeyEvent event = !byte || *byte < kFirstGlyphByte ? kRefusedCharacter : KeyEvent{*byte, 0};
  return {event, event, kNoForm, kNoForm};
}

KeyForms CodePointForms(char32_t codePoint) {
  if (codePoint < 0x20 || codePoint == kDelete) return ControlByteForms(static_cast<std::uint8_t>(codePoint));
  if (codePoint < kDelete) return PrintableForms(static_cast<std::uint8_t>(codePoint));
  return TypedCharacterForms(codePoint);
}

// ---- Reading the bytes ---------------------------------------------------------

// A key as the terminal named it, before the PC's rules pick its event.
struct Step {
  Outcome outcome = Outcome::NeedMore;
  std::size_t length = 0;
  KeyForms forms;
  Modifiers modifiers;
  bool fromSequence = false;  // a CSI or SS3 sequence: Esc before it means Alt
  TerminalReply reply{};
};

Step NeedMore() { return {}; }
Step Dropped(std::size_t length) { return {Outcome::Dropped, length, {}, {}, false}; }
Step KeyStep(const KeyForms& forms, Modifiers modifiers, std::size_t length) {
  return {Outcome::Event, length, forms, modifiers, false};
}
Step PartialAtEnd(std::size_t length, bool endOfInput) { return endOfInput ? Dropped(length) : NeedMore(); }
Step ReplyStep(TerminalReply reply, std::size_t length) { return {Outcome::Reply, length, {}, {}, false, reply}; }

struct Utf8Char {
  enum class State : std::uint8_t { Complete, Partial, Broken };
  State state;
  std::size_t length;
  char32_t codePoint = 0;
};

// One UTF-8 character; a broken one is as long as its longest valid start,
// so the byte that broke it is read afresh.
Utf8Char ReadUtf8(Bytes bytes) {
  const std::uint8_t lead = bytes[0];
  std::size_t following = 0;
  char32_t codePoint = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    following = 1;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    following = 2;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    following = 3;
    codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past 10FFFFh
  } else {
    return {Utf8Char::State::Broken, 1};
  }
  for (std::size_t i = 1; i <= following; ++i) {
    if (i >= bytes.size()) return {Utf8Char::State::Partial, bytes.size()};
    const std::uint8_t b = bytes[i];
    if (b < low || b > high) return {Utf8Char::State::Broken, i};
    codePoint = (codePoint << 6) | (b & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {Utf8Char::State::Complete, following + 1, codePoint};
}

// ---- Control strings: OSC, DCS, APC and PM ---------------------------------------

// A control string runs to ST (ESC \, or in UTF-8 the C1 control U+009C) or
// BEL. No key looks like one; a terminal sends them as answers (a DCS to the
// display's cursor-style question, OSC colour reports to other programs'
// questions). They are taken whole and never typed, within a bound, so that
// a string start without its end (left by another program, or noise)
// cannot swallow the keyboard: a pause ends it, an Esc ends it unfinished,
// and after 512 bytes of it the bytes that follow count as keys again.
// 512 holds every answer a terminal gives to ordinary questions (colour
// reports, a few terminfo strings in hex, all within a few hundred bytes);
// only a clipboard read, which this program never asks for, runs longer,
// and keys typed without a pause behind a stray start come through after
// at most that many bytes.
constexpr std::size_t kMaxStringLength = 512;

constexpr std::uint8_t kStringTerminator = 0x9C;  // ST as a C1 control
constexpr std::uint8_t kUtf8C1Lead = 0xC2;          // U+0080-U+009F in UTF-8
constexpr std::uint8_t kDcs = 'P';
constexpr std::uint8_t kC1Dcs = 0x90;

// ESC ] (OSC), ESC P (DCS), ESC _ (APC), ESC ^ (PM).
bool IntroducesString(std::uint8_t escFinal) {
  return escFinal == ']' || escFinal == kDcs || escFinal == '_' || escFinal == '^';
}

// The same as C1 controls: 9Dh, 90h, 9Fh, 9Eh.
bool IsC1StringIntroducer(char32_t codePoint) {
  return codePoint == 0x9D || codePoint == kC1Dcs || codePoint == 0x9F || codePoint == 0x9E;
}

bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// DECRQSS's answer for the cursor style: 1 $ r Ps SP q. The digit in front
// says whether the question was understood, and terminals have been seen to
// use it both ways round; an answer that names a style is taken either way.
std::optional<TerminalReply> CursorStyleReply(Bytes content) {
  constexpr std::size_t kLeadLength = 3;  // 1 $ r
  constexpr std::size_t kMaxStyleDigits = 3;
  if (content.size() < kLeadLength + 3) return std::nullopt;
  if ((content[0] != '0' && content[0] != '1') || content[1] != '$' || content[2] != 'r') return std::nullopt;
  const Bytes style = content.subspan(kLeadLength, content.size() - kLeadLength - 2);
  if (content[content.size() - 2] != ' ' || content.back() != 'q') return std::nullopt;
  if (style.empty() || style.size() > kMaxStyleDigits || !std::all_of(style.begin(), style.end(), IsDigit)) {
    return std::nullopt;
  }
  TerminalReply reply;
  reply.kind = TerminalReply::Kind::CursorStyle;
  for (const std::uint8_t digit : style) reply.value = reply.value * 10 + (digit - '0');
  return reply;
}

struct ControlString {
  std::size_t contentStart;  // after the introducer
  bool dcs;
  bool utf8;       // U+009C ends it too
  Step loneAtEnd;  // a pause right after the introducer: what it was instead
};

Step FinishString(Bytes bytes, const ControlString& string, std::size_t contentEnd, std::size_t length) {
  if (string.dcs) {
    if (const std::optional<TerminalReply> reply =
            CursorStyleReply(bytes.subspan(string.contentStart, contentEnd - string.contentStart))) {
      return ReplyStep(*reply, length);
    }
  }
  return Dropped(length);
}

Step DecodeControlString(Bytes bytes, const ControlString& string, bool endOfInput) {
  const std::size_t bound = string.contentStart + kMaxStringLength;
  const std::size_t limit = std::min(bytes.size(), bound);
  for (std::size_t i = string.contentStart; i < limit; ++i) {
    const std::uint8_t b = bytes[i];
    if (b == kBell) return FinishString(bytes, string, i, i + 1);
    const bool escape = b == kEsc;
    if (!escape && !(string.utf8 && b == kUtf8C1Lead)) continue;
    // What follows decides: at a pause, the start of an ST that got no
    // further is taken with the string.
    if (i + 1 == bytes.size()) return endOfInput ? Dropped(i + 1) : NeedMore();
    const std::uint8_t next = bytes[i + 1];
    if ((escape && next == '\\') || (!escape && next == kStringTerminator)) {
      return FinishString(bytes, string, i, i + 2);
    }
    // An Esc that is no ST ends the string unfinished and begins a key.
    if (escape) return Dropped(i);
  }
  if (limit == bound) return Dropped(bound);
  if (!endOfInput) return NeedMore();
  if (bytes.size() == string.contentStart) return string.loneAtEnd;
  return Dropped(bytes.size());
}

// A control sequence's parameters, read without knowing what it means.
struct Sequence {
  std::uint8_t marker = 0;  // '<' '=' '>' '?' before the parameters
  std::array<int, kMaxParameters> parameters{};  // 0 where one is left out
  std::size_t parameterCount = 0;
  bool extraParameters = false;  // more than kMaxParameters; the first ones are kept
  std::uint8_t intermediate = 0;  // the one byte 20h-2Fh before the final, if any
  bool irregular = false;  // two intermediates, parameters after one, a marker inside
  std::uint8_t finalByte = 0;

  int Parameter(std::size_t index) const { return index < parameterCount ? parameters[index] : 0; }
  // The form a key takes: parameters and a final byte, nothing else.
  bool KeyShaped() const { return marker == 0 && intermediate == 0 && !extraParameters && !irregular; }
};

struct SequenceScan {
  enum class State : std::uint8_t { Complete, Partial, Broken, Overlong };
  State state;
  std::size_t length;  // Complete: with the final byte; Broken: up to the byte that broke it
  Sequence sequence;
};

bool IsParameterByte(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediateByte(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinalByte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// rxvt ends its Shift forms with '$', an intermediate byte elsewhere: it is
// final only right after a lone number.
bool IsRxvtShiftFinal(std::uint8_t b, const Sequence& sequence, std::uint8_t previous) {
  return b == '$' && sequence.KeyShaped() && sequence.parameterCount == 1 && previous >= '0' && previous <= '9';
}

void AddParameterByte(Sequence& sequence, std::uint8_t b, bool& inSubParameter) {
  if (sequence.parameterCount == 0) sequence.parameterCount = 1;
  if (b == ';') {
    inSubParameter = false;
    if (sequence.parameterCount == kMaxParameters) {
      sequence.extraParameters = true;
    } else {
      ++sequence.parameterCount;
    }
  } else if (b == ':') {
    inSubParameter = true;  // kitty's sub-parameters: only the first part counts
  } else if (!inSubParameter && !sequence.extraParameters) {
    int& value = sequence.parameters[sequence.parameterCount - 1];
    value = std::min(value * 10 + (b - '0'), kMaxParameterValue);
  }
}

SequenceScan ScanSequence(Bytes bytes, std::size_t start) {
  Sequence sequence;
  bool inSubParameter = false;
  for (std::size_t i = start; i < bytes.size(); ++i) {
    if (i >= kMaxSequenceLength) return {SequenceScan::State::Overlong, i, sequence};
    const std::uint8_t b = bytes[i];
    if (b >= '<' && b <= '?') {
      if (i == start) {
        sequence.marker = b;
      } else {
        sequence.irregular = true;
      }
    } else if (IsParameterByte(b)) {
      if (sequence.intermediate != 0) sequence.irregular = true;
      AddParameterByte(sequence, b, inSubParameter);
    } else if (IsFinalByte(b) || IsRxvtShiftFinal(b, sequence, bytes[i - 1])) {
      sequence.finalByte = b;
      return {SequenceScan::State::Complete, i + 1, sequence};
    } else if (IsIntermediateByte(b)) {
      if (sequence.intermediate != 0) sequence.irregular = true;
      sequence.intermediate = b;
    } else {
      return {SequenceScan::State::Broken, i, sequence};
    }
  }
  return {SequenceScan::State::Partial, bytes.size(), sequence};
}

// The xterm modifier number: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta); kitty adds
// higher bits (Caps Lock, Num Lock) that a PC key ignores.
std::optional<Modifiers> ModifiersFromNumber(int number) {
  if (number <= 1) return kNoModifiers;
  if (number > kMaxModifierNumber) return std::nullopt;
  const int bits = number - 1;
  return Modifiers{(bits & 1) != 0, (bits & (2 | 8 | 32)) != 0, (bits & 4) != 0};
}

Modifiers Combine(Modifiers a, Modifiers b) { return {a.shift || b.shift, a.alt || b.alt, a.ctrl || b.ctrl}; }

template <typename Table>
const FinalByteKey* FindFinal(const Table& table, std::uint8_t finalByte) {
  for (const FinalByteKey& entry : table) {
    if (entry.finalByte == finalByte) return &entry;
  }
  return nullptr;
}

const NumberedKey* FindNumbered(int number) {
  for (const NumberedKey& entry : kNumberedKeys) {
    if (entry.number == number) return &entry;
  }
  return nullptr;
}

const ModifierFinal* FindModifierFinal(std::uint8_t finalByte) {
  for (const ModifierFinal& entry : kRxvtModifierFinals) {
    if (entry.finalByte == finalByte) return &entry;
  }
  return nullptr;
}

Step SequenceKey(const KeyForms& forms, Modifiers modifiers, std::size_t length) {
  Step step = KeyStep(forms, modifiers, length);
  step.fromSequence = true;
  return step;
}

Step SequenceDropped(std::size_t length) {
  Step step = Dropped(length);
  step.fromSequence = true;
  return step;
}

KeyForms KittyKeyForms(int code) {
  const int keypadIndex = code - kFirstKittyKeypadCode;
  if (keypadIndex >= 0 && keypadIndex < static_cast<int>(sizeof kKittyKeypadCharacters - 1)) {
    return CodePointForms(static_cast<std::uint8_t>(kKittyKeypadCharacters[keypadIndex]));
  }
  if (const NamedKey* key = FindKittyKeypadKey(code)) return FormsOf(*key);
  return CodePointForms(static_cast<char32_t>(code));
}

// A key by its code with modifiers: kitty's CSI code ; modifiers u (Esc is
// CSI 27 u, Ctrl-A CSI 97 ; 5 u) and xterm's CSI 27 ; modifiers ; code ~.
Step CharacterSequence(int code, int modifierNumber, std::size_t length) {
  const std::optional<Modifiers> modifiers = ModifiersFromNumber(modifierNumber);
  if (!modifiers) return SequenceDropped(length);
  return SequenceKey(KittyKeyForms(code), *modifiers, length);
}

// The marks around a bracketed paste, CSI 200 ~ and CSI 201 ~, are no keys
// of their own: what they bracket decodes as typed, so a start without an
// end takes nothing from the keys after it.
Step NumberedSequence(const Sequence& sequence, std::size_t length) {
  const int number = sequence.Parameter(0);
  const bool tilde = sequence.finalByte == '~';
  if (tilde && number == kModifyOtherKeysNumber && sequence.parameterCount == 3) {
    return CharacterSequence(sequence.Parameter(2), sequence.Parameter(1), length);
  }
  if (tilde && FindKittyKeypadKey(number) != nullptr && sequence.parameterCount <= 2) {
    return CharacterSequence(number, sequence.Parameter(1), length);
  }
  const NumberedKey* key = FindNumbered(number);
  if (key == nullptr) return SequenceDropped(length);
  if (tilde) {
    if (sequence.parameterCount > 2) return SequenceDropped(length);
    const std::optional<Modifiers> modifiers = ModifiersFromNumber(sequence.Parameter(1));
    if (!modifiers) return SequenceDropped(length);
    return SequenceKey(FormsOf(key->key), *modifiers, length);
  }
  const ModifierFinal* rxvt = FindModifierFinal(sequence.finalByte);
  if (rxvt == nullptr || sequence.parameterCount != 1) return SequenceDropped(length);
  return SequenceKey(FormsOf(key->key), rxvt->modifiers, length);
}

// CSI 1;5D and SS3 5D alike: at most a 1 before the modifier number.
Step FinalByteSequence(const FinalByteKey* key, const Sequence& sequence, std::size_t length) {
  if (key == nullptr || !sequence.KeyShaped()) return SequenceDropped(length);
  if (sequence.parameterCount > 2 || (sequence.parameterCount == 2 && sequence.Parameter(0) > 1)) {
    return SequenceDropped(length);
  }
  const int modifierNumber = sequence.Parameter(sequence.parameterCount == 2 ? 1 : 0);
  const std::optional<Modifiers> modifiers = ModifiersFromNumber(modifierNumber);
  if (!modifiers) return SequenceDropped(length);
  return SequenceKey(FormsOf(key->key), Combine(*modifiers, key->implied), length);
}

// The terminal's answers that start CSI ?: the kitty keyboard flags
// (CSI ? flags u), the primary device attributes (CSI ? class ; ... c) and
// a private mode's report (CSI ? mode ; setting $ y). No key has that marker.
Step InterpretPrivateReport(const Sequence& sequence, std::size_t length) {
  if (sequence.irregular) return SequenceDropped(length);
  const bool bare = sequence.intermediate == 0 && !sequence.extraParameters;
  TerminalReply reply;
  reply.value = sequence.Parameter(0);
  switch (sequence.finalByte) {
    case 'u':
      if (!bare || sequence.parameterCount > 1) break;
      reply.kind = TerminalReply::Kind::KeyboardFlags;
      return ReplyStep(reply, length);
    case 'c':
      // The attributes may run past the parameters kept; only the class counts.
      if (sequence.intermediate != 0) break;
      reply.kind = TerminalReply::Kind::DeviceAttributes;
      return ReplyStep(reply, length);
    case 'y':
      if (sequence.intermediate != '$' || sequence.extraParameters || sequence.parameterCount != 2) break;
      reply.kind = TerminalReply::Kind::ModeReport;
      reply.setting = sequence.Parameter(1);
      return ReplyStep(reply, length);
    default: break;
  }
  return SequenceDropped(length);
}

Step InterpretCsi(const Sequence& sequence, std::size_t length) {
  if (sequence.marker == '?') return InterpretPrivateReport(sequence, length);
  if (!sequence.KeyShaped()) return SequenceDropped(length);
  const std::uint8_t finalByte = sequence.finalByte;
  if (finalByte == '~' || FindModifierFinal(finalByte) != nullptr) return NumberedSequence(sequence, length);
  if (finalByte == 'u') {
    if (sequence.parameterCount > 3) return SequenceDropped(length);
    return CharacterSequence(sequence.Parameter(0), sequence.Parameter(1), length);
  }
  // CSI 2R and the like are reports, not keys: a letter final takes at most
  // a 1 before its modifier.
  if (sequence.parameterCount == 1 && sequence.Parameter(0) > 1) return SequenceDropped(length);
  return FinalByteSequence(FindFinal(kCsiFinalKeys, finalByte), sequence, length);
}

Step DecodeGenericSequence(Bytes bytes, bool endOfInput, bool ss3) {
  const SequenceScan scan = ScanSequence(bytes, 2);
  switch (scan.state) {
    case SequenceScan::State::Partial: return PartialAtEnd(scan.length, endOfInput);
    case SequenceScan::State::Broken: return Dropped(scan.length);
    case SequenceScan::State::Overlong: return {Outcome::OverlongSequence, scan.length, {}, {}, true};
    case SequenceScan::State::Complete: break;
  }
  if (ss3) return FinalByteSequence(FindFinal(kSs3FinalKeys, scan.sequence.finalByte), scan.sequence, scan.length);
  return InterpretCsi(scan.sequence, scan.length);
}

Step DecodeLinuxFunctionKey(Bytes bytes, bool endOfInput) {
  if (bytes.size() < kLinuxFunctionKeyLength) return PartialAtEnd(bytes.size(), endOfInput);
  const std::uint8_t finalByte = bytes[kLinuxFunctionKeyLength - 1];
  if (!IsFinalByte(finalByte)) return Dropped(kLinuxFunctionKeyLength - 1);
  const FinalByteKey* key = FindFinal(kLinuxFunctionKeys, finalByte);
  if (key == nullptr) return SequenceDropped(kLinuxFunctionKeyLength);
  return SequenceKey(FormsOf(key->key), kNoModifiers, kLinuxFunctionKeyLength);
}

Step DecodeCsi(Bytes bytes, bool endOfInput) {
  if (bytes.size() == 2) return PartialAtEnd(2, endOfInput);
  if (bytes[2] == '[') return DecodeLinuxFunctionKey(bytes, endOfInput);
  // An X10 mouse report: CSI M and three raw bytes of any value.
  if (bytes[2] == 'M') {
    if (bytes.size() < kX10MouseLength) return PartialAtEnd(bytes.size(), endOfInput);
    return SequenceDropped(kX10MouseLength);
  }
  return DecodeGenericSequence(bytes, endOfInput, false);
}

Step DecodeSs3(Bytes bytes, bool endOfInput) {
  // Nothing came after ESC O in time: Alt with a capital O.
  if (bytes.size() == 2) return endOfInput ? KeyStep(CodePointForms('O'), kAlt, 2) : NeedMore();
  return DecodeGenericSequence(bytes, endOfInput, true);
}

Step DecodeTypedCharacter(Bytes bytes, const KeyDecoderOptions& options, bool endOfInput) {
  if (options.cp437Input) return KeyStep(SameForms({bytes[0], 0}), kNoModifiers, 1);
  if (options.typedHighBytes) {
    const std::uint8_t cell = (*options.typedHighBytes)[bytes[0] - 0x80];
    return cell != 0 ? KeyStep(SameForms({cell, 0}), kNoModifiers, 1) : Dropped(1);
  }
  const Utf8Char typed = ReadUtf8(bytes);
  switch (typed.state) {
    case Utf8Char::State::Partial: return PartialAtEnd(typed.length, endOfInput);
    case Utf8Char::State::Broken: return Dropped(typed.length);
    case Utf8Char::State::Complete: break;
  }
  if (IsC1StringIntroducer(typed.codePoint)) {
    const ControlString string{typed.length, typed.codePoint == kC1Dcs, true, Dropped(typed.length)};
    return DecodeControlString(bytes, string, endOfInput);
  }
  return KeyStep(TypedCharacterForms(typed.codePoint), kNoModifiers, typed.length);
}

Step DecodeAt(Bytes bytes, KeyDecoderOptions options, bool endOfInput);

// Esc before a sequence is Alt with that key (rxvt's Meta); Esc before a
// lone Esc or an Alt-key is an Esc of its own.
Step DecodeDoubleEscape(Bytes bytes, KeyDecoderOptions options, bool endOfInput) {
  Step inner = DecodeAt(bytes.subspan(1), options, endOfInput);
  if (inner.outcome == Outcome::NeedMore) return inner;
  if (!inner.fromSequence) return KeyStep(ControlByteForms(kEsc), kNoModifiers, 1);
  inner.length += 1;
  inner.modifiers.alt = true;
  return inner;
}

Step DecodeEscape(Bytes bytes, KeyDecoderOptions options, bool endOfInput) {
  if (bytes.size() == 1) return endOfInput ? KeyStep(ControlByteForms(kEsc), kNoModifiers, 1) : NeedMore();
  const std::uint8_t next = bytes[1];
  if (next == '[') return DecodeCsi(bytes, endOfInput);
  if (next == 'O') return DecodeSs3(bytes, endOfInput);
  if (next == kEsc) return DecodeDoubleEscape(bytes, options, endOfInput);
  if (IntroducesString(next)) {
    // Nothing came after it in time: Alt with that key.
    const ControlString string{2, next == kDcs, !options.cp437Input, KeyStep(CodePointForms(next), kAlt, 2)};
    return DecodeControlString(bytes, string, endOfInput);
  }
  if (next < 0x80) return KeyStep(CodePointForms(next), kAlt, 2);
  // Alt with a character outside ASCII: the PC has no such key.
  Step typed = DecodeTypedCharacter(bytes.subspan(1), options, endOfInput);
  if (typed.outcome == Outcome::NeedMore) return typed;
  typed.length += 1;
  typed.modifiers = kAlt;
  return typed;
}

Step DecodeAt(Bytes bytes, KeyDecoderOptions options, bool endOfInput) {
  const std::uint8_t first = bytes[0];
  if (first == kEsc) return DecodeEscape(bytes, options, endOfInput);
  if (first < 0x80) return KeyStep(CodePointForms(first), kNoModifiers, 1);
  return DecodeTypedCharacter(bytes, options, endOfInput);
}

DecodedKey Finish(const Step& step) {
  if (step.outcome == Outcome::Reply) return {Outcome::Reply, step.length, {}, step.reply};
  if (step.outcome != Outcome::Event) return {step.outcome, step.length, {}};
  const KeyEvent event = Resolve(step.forms, step.modifiers);
  if (event == kNoForm) return {Outcome::Dropped, step.length, {}};
  return {Outcome::Event, step.length, event};
}

// The held bytes can only be the start of a terminal's answer: CSI ?, or a
// control string with something after its introducer.
bool HoldsReplyStart(Bytes held, KeyDecoderOptions options) {
  if (held.size() < 3) return false;
  if (held[0] == kEsc) return (held[1] == '[' && held[2] == '?') || IntroducesString(held[1]);
  return !options.cp437Input && held[0] == kUtf8C1Lead && IsC1StringIntroducer(held[1]);
}

}  // namespace

DecodedKey DecodeKey(std::span<const std::uint8_t> bytes, KeyDecoderOptions options, bool endOfInput) {
  return Finish(DecodeAt(bytes, options, endOfInput));
}

KeyDecoder::KeyDecoder(KeyDecoderOptions options) : options_(options) {}

std::vector<KeyEvent> KeyDecoder::Feed(std::span<const std::uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::vector<KeyEvent> events;
  DecodePending(events, false);
  return events;
}

std::vector<KeyEvent> KeyDecoder::Timeout() {
  // A pause inside an overlong sequence ends it.
  if (mode_ == Mode::OverlongSequence) mode_ = Mode::Keys;
  std::vector<KeyEvent> events;
  DecodePending(events, true);
  return events;
}

bool KeyDecoder::AwaitsTimeout() const { return mode_ == Mode::OverlongSequence || !pending_.empty(); }

std::vector<TerminalReply> KeyDecoder::TakeReplies() { return std::exchange(replies_, {}); }

void KeyDecoder::Reset() {
  if (mode_ == Mode::OverlongSequence || !HoldsReplyStart(pending_, options_)) pending_.clear();
  mode_ = Mode::Keys;
}

void KeyDecoder::DecodePending(std::vector<KeyEvent>& events, bool endOfInput) {
  std::size_t start = 0;
  while (start < pending_.size()) {
    const Bytes rest(pending_.data() + start, pending_.size() - start);
    if (mode_ == Mode::OverlongSequence) {
      start += SkipOverlongSequence(rest);
      continue;
    }
    const DecodedKey key = DecodeKey(rest, options_, endOfInput);
    if (key.outcome == Outcome::NeedMore) break;
    start += key.length;
    if (key.outcome == Outcome::Event) events.push_back(key.event);
    if (key.outcome == Outcome::Reply) replies_.push_back(key.reply);
    if (key.outcome == Outcome::OverlongSequence) mode_ = Mode::OverlongSequence;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
}

std::size_t KeyDecoder::SkipOverlongSequence(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    if (IsParameterByte(b) || IsIntermediateByte(b)) continue;
    mode_ = Mode::Keys;
    return IsFinalByte(b) ? i + 1 : i;
  }
  return bytes.size();
}

}  // namespace ostrivane
