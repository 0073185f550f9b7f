#pragma once
// Where the keys of a run come from, chosen once when the keyboard is made:
// the terminal's key events, or the bytes of redirected standard input.
// Each source keeps its own memory of the line ends that came just before.

#include <cstdint>
#include <optional>
#include <span>

#include "base/byte_string.h"
#include "base/key_event.h"
#include "keyboard/host_input.h"

namespace ostrivane {

struct Key {
  enum class Kind : std::uint8_t { Character, Extended, Break };
  Kind kind = Kind::Character;
  std::uint8_t code = 0;  // the character, or the scan code of an extended key
  friend bool operator==(const Key&, const Key&) = default;
};

bool IsRecognisedScanCode(std::uint8_t scanCode);
// Nothing for an event that is dropped.
std::optional<Key> ClassifyKeyEvent(KeyEvent event);

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Empty when no key came; throws RunEnding::InputExhausted at the end of redirected input.
  virtual ByteString PollKey() = 0;
  // A key is there to be had without waiting. Never for redirected input,
  // which is never looked ahead into.
  virtual bool KeyWaiting() = 0;
  // Nothing at the end of redirected standard input.
  virtual std::optional<Key> ReadKey() = 0;
  // A key of a line being edited: ReadKey with the source's line-end rules.
  virtual std::optional<Key> ReadLineKey() = 0;
  // The characters of a line being edited that can be taken in one go, up
  // to the next control byte; empty when a key is next. Valid until the
  // source is read again.
  virtual std::span<const std::uint8_t> ReadLineText() = 0;
  virtual void DiscardTypeAhead() = 0;
  // The key just polled answered a question: a line end coming next is
  // that answer's, not the next line's.
  virtual void LetLineEndFollowAnswerKey() = 0;
};

// The terminal's key events, through the look-ahead slot.
class TypedKeys final : public KeySource {
 public:
  explicit TypedKeys(KeyEventSource& events) : events_(events) {}

  ByteString PollKey() override;
  bool KeyWaiting() override;
  std::optional<Key> ReadKey() override;
  // An Enter right after a key that answered a question, from a terminal
  // that sends whole lines, is that answer's: the LF key, which does nothing.
  std::optional<Key> ReadLineKey() override;
  // Typed keys come one at a time, each echoed as it comes.
  std::span<const std::uint8_t> ReadLineText() override { return {}; }
  void DiscardTypeAhead() override;
  void LetLineEndFollowAnswerKey() override { afterAnswerKey_ = lineEndsFollowAnswerKeys_; }
  // The terminal sends whole lines (plain lines, as an Emacs shell buffer
  // does): the Enter that sends an answer key belongs to it as well.
  void LetLineEndsFollowAnswerKeys(bool on) { lineEndsFollowAnswerKeys_ = on; }

 private:
  KeyEventSource& events_;
  std::optional<Key> lookAhead_;
  bool lineEndsFollowAnswerKeys_ = false;
  bool afterAnswerKey_ = false;
};

// Redirected standard input, byte by byte, as typed characters.
class RedirectedKeys final : public KeySource {
 public:
  explicit RedirectedKeys(StandardInputSource& input) : input_(input) {}

  ByteString PollKey() override;
  bool KeyWaiting() override { return false; }
  std::optional<Key> ReadKey() override;
  // Files of this host end their lines with LF alone: an LF ends the line
  // as a CR does, unless it is the second half of a CR LF. A line end that
  // belongs to the key before the line, or the LF of a CR LF, comes to the
  // editor as the LF key, which leaves an empty line as it is. NUL comes as
  // FEh.
  std::optional<Key> ReadLineKey() override;
  // The bytes from 20h on that are there, up to a control byte.
  std::span<const std::uint8_t> ReadLineText() override;
  void DiscardTypeAhead() override {}
  // The rest of the line that holds the answer key is that key's: an
  // answers file may end its line there, one item a line, or spell the
  // answer out ("yes").
  void LetLineEndFollowAnswerKey() override { held_ = HeldLineEnd::AfterAnswerKey; }

 private:
  void SkipAnswerKeysLineRest();

  // What came just before: a line that ended with a CR, so an LF coming
  // next is the rest of that CR LF; or a key that answered a question, so a
  // line end coming next (CR LF, LF or CR) is that answer's.
  enum class HeldLineEnd : std::uint8_t { None, AfterCarriageReturn, AfterAnswerKey };

  StandardInputSource& input_;
  HeldLineEnd held_ = HeldLineEnd::None;
};

}  // namespace ostrivane
