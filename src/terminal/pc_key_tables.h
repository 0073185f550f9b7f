#pragma once
// The PC keyboard's side of every key: what each key gives bare and with
// Shift, Ctrl or Alt, and the spellings terminals use for the keys that come
// as sequences. Tables only; the decoder reads the bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/key_event.h"

namespace ostrivane {

// Terminal input never yields the break event {0, 0}, so inside the decoder
// it marks "the PC keyboard gives nothing for this".
inline constexpr KeyEvent kNoForm{0, 0};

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

inline constexpr Modifiers kNoModifiers{};
inline constexpr Modifiers kShift{true, false, false};
inline constexpr Modifiers kAlt{false, true, false};
inline constexpr Modifiers kCtrl{false, false, true};
inline constexpr Modifiers kCtrlShift{true, false, true};

// As the PC keyboard decides: Alt before Ctrl, Ctrl before Shift.
KeyEvent Resolve(const KeyForms& forms, Modifiers modifiers);
Modifiers Combine(Modifiers a, Modifiers b);
// The xterm modifier number: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta); kitty adds
// higher bits (Caps Lock, Num Lock) that a PC key ignores.
std::optional<Modifiers> ModifiersFromNumber(int number);

constexpr KeyForms SameForms(KeyEvent event, KeyEvent alt = kNoForm) { return {event, event, event, alt}; }

// ---- The keys that terminals send as sequences ----------------------------

enum class NamedKey : std::uint8_t {
  Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete, Begin, BackTab,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

const KeyForms& FormsOf(NamedKey key);

// A final byte of CSI or SS3 that names a key; some terminals fold a
// modifier into the final itself.
struct FinalByteKey {
  std::uint8_t finalByte;
  NamedKey key;
  Modifiers implied;
};

const FinalByteKey* FindCsiFinal(std::uint8_t finalByte);
const FinalByteKey* FindSs3Final(std::uint8_t finalByte);
// The Linux console's F1-F5: CSI [ A ... CSI [ E.
const FinalByteKey* FindLinuxFunctionKey(std::uint8_t finalByte);

// CSI n ~ (and rxvt's CSI n ^, n $, n @).
const NamedKey* FindNumbered(int number);

inline constexpr int kModifyOtherKeysNumber = 27;  // xterm: CSI 27 ; modifiers ; code ~

// kitty's keypad keys by their code (CSI code u; Begin also CSI code ~).
const NamedKey* FindKittyKeypadKey(int code);
// A key by its kitty code: the keypad's act as the keys of the main block
// that type or do the same; any other code is the character it names.
KeyForms KittyKeyForms(int code);

// The rxvt finals that carry their own modifiers: CSI n ^, n $, n @.
const Modifiers* FindModifierFinal(std::uint8_t finalByte);

// A key as one terminal kind spells it, beside the built-in forms.
struct KeySpelling {
  std::string bytes;
  NamedKey key;
  friend bool operator==(const KeySpelling&, const KeySpelling&) = default;
};

// The key a terminfo key capability names (khome, kcub1, kf1...), if it is
// one the PC keyboard has.
std::optional<NamedKey> KeyOfCapability(std::string_view name);
// Every capability name that KeyOfCapability knows.
const std::vector<std::string_view>& KeyCapabilityNames();
// The PC-ANSI clients' editing keys, which no common terminfo entry spells:
// End CSI K, Insert CSI @, Delete 7Fh, Backspace 08h, PgUp CSI V, PgDn CSI U.
// Backspace is no named key, so it is not among them; 08h stays Backspace.
const std::vector<KeySpelling>& PcAnsiSpellings();

// ---- Characters ----------------------------------------------------------------

// A character the PC has no byte for is refused as Ctrl-G is, the key its
// editor answers with the bell: a line input rings, the Y/N question drops
// it as any other key, and a wait for any key takes it.
inline constexpr KeyEvent kRefusedCharacter{0x07, 0x22};

KeyForms ControlByteForms(std::uint8_t byte);
// A typed character outside ASCII: its CP437 byte, typed on the keypad as
// the PC would (scan code 0).
KeyForms TypedCharacterForms(char32_t codePoint);
// Any code point: a control byte, an ASCII key, or a typed character.
KeyForms CodePointForms(char32_t codePoint);
// The character a key of the numeric keypad in application mode (SS3 and
// this final: p-y the digits, M Enter, j-o the operators) stands for, as the
// PC's keypad types it; nothing for any other final.
std::optional<char> KeypadCharacter(std::uint8_t ss3Final);

}  // namespace ostrivane
