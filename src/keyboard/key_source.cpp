/*
 * Turns terminal events and redirected bytes into the same Key values. Terminal events pass
 * through a one-key slot, so that testing for a key does not lose it. Both sources can hold a mark
 * that a key answered a question, and the redirected one also that a CR went by; ReadLineKey uses
 * it to choose whether a line end reaches the editor as CR or LF. The answer mark must be set
 * after the poll that took the answer, since polling clears it.
 */
#include "keyboard/key_source.h"

#include <algorithm>
#include <array>

#include "base/control_bytes.h"
#include "base/run_ending.h"

namespace ostrivane {

namespace {

constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kNulStandIn = 0xFE;

struct ScanCodeRange {
  std::uint8_t first;
  std::uint8_t last;
};

// Both ends of a range count, and codes between ranges are dropped: 0x4C lies between Left and
// Right and is no key.
constexpr std::array<ScanCodeRange, 10> kRecognisedScanCodes{{
    {0x03, 0x03},  // Ctrl-2
    {0x0F, 0x0F},  // Shift-Tab
    {0x10, 0x19},  // Alt-Q ... Alt-P
    {0x1E, 0x26},  // Alt-A ... Alt-L
    {0x2C, 0x32},  // Alt-Z ... Alt-M
    {0x3B, 0x44},  // F1 ... F10
    {0x47, 0x49},  // Home, Up, PgUp
    {0x4B, 0x4B},  // Left
    {0x4D, 0x4D},  // Right
    {0x4F, 0x8C},  // End ... Alt-F12
}};

// Taken as no key at all, as the keyboard service's own "no key" byte.
constexpr std::uint8_t kNoKeyMark = 0xFD;

// An extended key becomes two bytes: F1 (0x3B) gives 00h 3Bh. ClassifyKeyEvent makes no Character
// of code 0, so a leading NUL marks an extended key.
ByteString AsPolledKey(Key key) {
  if (key.kind == Key::Kind::Extended) return ByteString{'\0', static_cast<char>(key.code)};
  return ByteString(1, static_cast<char>(key.code));
}

}  // namespace

bool IsRecognisedScanCode(std::uint8_t scanCode) {
  for (const ScanCodeRange& range : kRecognisedScanCodes) {
    if (scanCode >= range.first && scanCode <= range.last) return true;
  }
  return false;
}

// A terminal's decoder gives the grey keys as code 0, as the keypad's.
std::optional<Key> ClassifyKeyEvent(KeyEvent event) {
  const std::uint8_t charCode = event.charCode;
  if (charCode == 0) {
    if (event.scanCode == 0) return Key{Key::Kind::Break, 0};
    if (IsRecognisedScanCode(event.scanCode)) return Key{Key::Kind::Extended, event.scanCode};
    return std::nullopt;
  }
  if (charCode == kNoKeyMark) return std::nullopt;
  return Key{Key::Kind::Character, charCode};
}

// ---- The terminal's keys ------------------------------------------------------

ByteString TypedKeys::PollKey() {
  afterAnswerKey_ = false;
  // Only the first look may sleep: after a break, the key typed behind it
  // is given if it is already there, else nothing.
  bool mayWait = true;
  for (;;) {
    if (!lookAhead_) {
      std::optional<KeyEvent> event = events_.TakeQueuedEvent();
      if (!event && mayWait) event = events_.WaitForActivity();
      if (!event) return {};
      lookAhead_ = ClassifyKeyEvent(*event);
      if (!lookAhead_) return {};
    }
    const Key key = *lookAhead_;
    lookAhead_.reset();
    if (key.kind != Key::Kind::Break) return AsPolledKey(key);
    mayWait = false;
  }
}

bool TypedKeys::KeyWaiting() {
  if (lookAhead_) return true;
  // The event must leave the queue to be classified, so its key waits in the slot for the next
  // read. A break counts as a key; a dropped event is gone.
  const std::optional<KeyEvent> event = events_.TakeQueuedEvent();
  if (!event) return false;
  lookAhead_ = ClassifyKeyEvent(*event);
  return lookAhead_.has_value();
}

// Unlike PollKey, this hands a break to the caller and waits on past dropped events, so it returns
// only with a key.
std::optional<Key> TypedKeys::ReadKey() {
  for (;;) {
    if (lookAhead_) {
      const Key key = *lookAhead_;
      lookAhead_.reset();
      return key;
    }
    std::optional<KeyEvent> event = events_.TakeQueuedEvent();
    if (!event) event = events_.WaitForActivity();
    if (event) lookAhead_ = ClassifyKeyEvent(*event);
  }
}


std::optional<Key> TypedKeys::ReadLineKey() {
  std::optional<Key> key = ReadKey();
  const bool held = afterAnswerKey_;
  // The mark lasts for one key, whatever it is: Enter right after the answer comes as LF, but once
  // another key has come between it stays CR.
  afterAnswerKey_ = false;
  if (held && key && key->kind == Key::Kind::Character && key->code == kCarriageReturn) key->code = kLineFeed;
  return key;
}

void TypedKeys::DiscardTypeAhead() {
  // KeyWaiting may already have moved a key into the slot, where emptying the queue would not
  // reach it.
  lookAhead_.reset();
  events_.DiscardTypeAhead();
}

// ---- Redirected standard input -------------------------------------------------

ByteString RedirectedKeys::PollKey() {
  const std::optional<std::uint8_t> byte = input_.ReadByte();
  if (!byte) throw RunEnding::InputExhausted();
  // A byte taken between two lines parts a CR from the LF after it.
  held_ = HeldLineEnd::None;
  return ByteString(1, static_cast<char>(*byte));
}

std::optional<Key> RedirectedKeys::ReadKey() {
  const std::optional<std::uint8_t> byte = input_.ReadByte();
  if (!byte) return std::nullopt;
  return Key{Key::Kind::Character, *byte};
}

namespace {

bool IsLineEndByte(std::uint8_t byte) { return byte == kCarriageReturn || byte == kLineFeed; }

}  // namespace

// The line end itself is left to come as that key's.
void RedirectedKeys::SkipAnswerKeysLineRest() {
  // With "yes" CR LF and the y polled, this takes "es" and leaves the CR. Pending bytes without a
  // line end all go, and the loop looks again.
  while (held_ == HeldLineEnd::AfterAnswerKey) {
    const std::span<const std::uint8_t> pending = input_.Pending();
    if (pending.empty()) return;
    const auto lineEnd = std::find_if(pending.begin(), pending.end(), IsLineEndByte);
    input_.Take(static_cast<std::size_t>(lineEnd - pending.begin()));
    if (lineEnd != pending.end()) return;
  }
}

std::span<const std::uint8_t> RedirectedKeys::ReadLineText() {
  SkipAnswerKeysLineRest();
  const std::span<const std::uint8_t> pending = input_.Pending();
  const auto control = std::find_if(pending.begin(), pending.end(),
                                    [](std::uint8_t byte) { return byte < kFirstGlyphByte; });
  const auto length = static_cast<std::size_t>(control - pending.begin());
  // Either nothing is pending or a control byte is next; held_ must stay as it is for ReadLineKey
  // to judge that byte.
  if (length == 0) return {};
  held_ = HeldLineEnd::None;
  input_.Take(length);
  return pending.first(length);
}

std::optional<Key> RedirectedKeys::ReadLineKey() {
  SkipAnswerKeysLineRest();
  std::optional<Key> key = ReadKey();
  if (!key) return key;
  const std::uint8_t byte = key->code;
  const bool lineEnd = byte == kCarriageReturn || byte == kLineFeed;
  const bool heldLineFeed = byte == kLineFeed && held_ == HeldLineEnd::AfterCarriageReturn;
  const bool answerKeysLineEnd = lineEnd && held_ == HeldLineEnd::AfterAnswerKey;
  // Set only after the tests above have used the old value. An answer's CR leaves
  // AfterCarriageReturn, so the LF behind it also comes as LF; an answer's bare LF leaves None, so
  // a second LF becomes CR, an empty line.
  held_ = byte == kCarriageReturn ? HeldLineEnd::AfterCarriageReturn : HeldLineEnd::None;
  if (byte == kNul) {
    key->code = kNulStandIn;
  } else if (heldLineFeed || answerKeysLineEnd) {
    key->code = kLineFeed;
  } else if (byte == kLineFeed) {
    key->code = kCarriageReturn;
  }
  return key;
}

}  // namespace ostrivane
