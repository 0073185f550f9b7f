#include "terminal/pc_key_tables.h"

#include <array>

#include "base/control_bytes.h"
#include "terminal/cp437.h"

namespace ostrivane {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kDelete = 0x7F;
constexpr int kMaxModifierNumber = 256;

constexpr KeyEvent ExtendedKey(std::uint8_t scanCode) {
  return scanCode == 0 ? kNoForm : KeyEvent{0, scanCode};
}

constexpr KeyForms ExtendedForms(std::uint8_t plain, std::uint8_t shift, std::uint8_t ctrl, std::uint8_t alt) {
  return {ExtendedKey(plain), ExtendedKey(shift), ExtendedKey(ctrl), ExtendedKey(alt)};
}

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

struct ModifierFinal {
  std::uint8_t finalByte;
  Modifiers modifiers;
};

constexpr ModifierFinal kRxvtModifierFinals[] = {{'^', kCtrl}, {'$', kShift}, {'@', kCtrlShift}};

template <typename Table>
const FinalByteKey* FindFinal(const Table& table, std::uint8_t finalByte) {
  for (const FinalByteKey& entry : table) {
    if (entry.finalByte == finalByte) return &entry;
  }
  return nullptr;
}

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
constexpr char32_t kFirstNonControl = 0xA0;  // below: ASCII and the C1 controls

}  // namespace

KeyEvent Resolve(const KeyForms& forms, Modifiers modifiers) {
  if (modifiers.alt) return forms.alt;
  if (modifiers.ctrl) return forms.ctrl;
  if (modifiers.shift) return forms.shift;
  return forms.plain;
}

Modifiers Combine(Modifiers a, Modifiers b) { return {a.shift || b.shift, a.alt || b.alt, a.ctrl || b.ctrl}; }

std::optional<Modifiers> ModifiersFromNumber(int number) {
  if (number <= 1) return kNoModifiers;
  if (number > kMaxModifierNumber) return std::nullopt;
  const int bits = number - 1;
  return Modifiers{(bits & 1) != 0, (bits & (2 | 8 | 32)) != 0, (bits & 4) != 0};
}

const KeyForms& FormsOf(NamedKey key) { return kNamedKeyForms[static_cast<std::size_t>(key)]; }

const FinalByteKey* FindCsiFinal(std::uint8_t finalByte) { return FindFinal(kCsiFinalKeys, finalByte); }
const FinalByteKey* FindSs3Final(std::uint8_t finalByte) { return FindFinal(kSs3FinalKeys, finalByte); }

std::optional<char> KeypadCharacter(std::uint8_t ss3Final) {
  if (ss3Final >= 'p' && ss3Final <= 'y') return static_cast<char>('0' + (ss3Final - 'p'));
  static constexpr std::string_view kOperators = "*+,-./";  // j-o
  if (ss3Final >= 'j' && ss3Final <= 'o') return kOperators[ss3Final - 'j'];
  if (ss3Final == 'M') return '\r';
  if (ss3Final == 'X') return '=';
  return std::nullopt;
}
const FinalByteKey* FindLinuxFunctionKey(std::uint8_t finalByte) { return FindFinal(kLinuxFunctionKeys, finalByte); }

const NamedKey* FindNumbered(int number) {
  for (const NumberedKey& entry : kNumberedKeys) {
    if (entry.number == number) return &entry.key;
  }
  return nullptr;
}

const NamedKey* FindKittyKeypadKey(int code) {
  for (const KittyKeypadKey& entry : kKittyKeypadNamedKeys) {
    if (entry.code == code) return &entry.key;
  }
  return nullptr;
}


KeyForms KittyKeyForms(int code) {
  const int keypadIndex = code - kFirstKittyKeypadCode;
  if (keypadIndex >= 0 && keypadIndex < static_cast<int>(sizeof kKittyKeypadCharacters - 1)) {
    return CodePointForms(static_cast<std::uint8_t>(kKittyKeypadCharacters[keypadIndex]));
  }
  if (const NamedKey* key = FindKittyKeypadKey(code)) return FormsOf(*key);
  return CodePointForms(static_cast<char32_t>(code));
}

const Modifiers* FindModifierFinal(std::uint8_t finalByte) {
  for (const ModifierFinal& entry : kRxvtModifierFinals) {
    if (entry.finalByte == finalByte) return &entry.modifiers;
  }
  return nullptr;
}

KeyForms ControlByteForms(std::uint8_t byte) {
  for (const ControlByteKey& key : kControlByteKeys) {
    if (key.byte == byte) return key.forms;
  }
  // Ctrl with a letter: 01h is Ctrl-A, on the A key.
  const KeyCap* cap = FindKeyCap(static_cast<std::uint8_t>('a' + byte - 1));
  return SameForms({byte, cap->scanCode});
}

namespace {

struct Capability {
  std::string_view name;
  NamedKey key;
};

constexpr Capability kCapabilities[] = {
    {"kcuu1", NamedKey::Up},     {"kcud1", NamedKey::Down},  {"kcub1", NamedKey::Left},
    {"kcuf1", NamedKey::Right},  {"khome", NamedKey::Home},  {"kend", NamedKey::End},
    {"kpp", NamedKey::PageUp},   {"knp", NamedKey::PageDown}, {"kich1", NamedKey::Insert},
    {"kdch1", NamedKey::Delete}, {"kb2", NamedKey::Begin},   {"kcbt", NamedKey::BackTab},
    {"kf1", NamedKey::F1},       {"kf2", NamedKey::F2},      {"kf3", NamedKey::F3},
    {"kf4", NamedKey::F4},       {"kf5", NamedKey::F5},      {"kf6", NamedKey::F6},
    {"kf7", NamedKey::F7},       {"kf8", NamedKey::F8},      {"kf9", NamedKey::F9},
    {"kf10", NamedKey::F10},     {"kf11", NamedKey::F11},    {"kf12", NamedKey::F12},
};

}  // namespace

std::optional<NamedKey> KeyOfCapability(std::string_view name) {
  for (const Capability& capability : kCapabilities) {
    if (capability.name == name) return capability.key;
  }
  return std::nullopt;
}

const std::vector<std::string_view>& KeyCapabilityNames() {
  static const std::vector<std::string_view> kNames = [] {
    std::vector<std::string_view> names;
    for (const Capability& capability : kCapabilities) names.push_back(capability.name);
    return names;
  }();
  return kNames;
}

const std::vector<KeySpelling>& PcAnsiSpellings() {
  static const std::vector<KeySpelling> kSpellings = {
      {"\x1b[K", NamedKey::End},    {"\x1b[@", NamedKey::Insert},   {"\x7f", NamedKey::Delete},
      {"\x1b[V", NamedKey::PageUp}, {"\x1b[U", NamedKey::PageDown},
  };
  return kSpellings;
}

// A glyph that CP437 keeps among its control bytes (section sign 15h, note
// 0Dh...) would act as an editing key, so it counts as a character that
// CP437 lacks.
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

}  // namespace ostrivane
