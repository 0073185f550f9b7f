#pragma once
// Key classification, the look-ahead slot and the three ways to take keys.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/byte_string.h"
#include "base/console_facts.h"
#include "base/key_event.h"
#include "keyboard/key_sources.h"

namespace ostrivane {

struct Key {
  enum class Kind : std::uint8_t { Character, Extended, Break };
  Kind kind = Kind::Character;
  std::uint8_t code = 0;  // the character, or the scan code of an extended key
  friend bool operator==(const Key&, const Key&) = default;
};

bool IsRecognisedScanCode(std::uint8_t scanCode);
// Nothing for an event that is dropped.
std::optional<Key> ClassifyKeyEvent(KeyEvent event, bool enhancedKeyboard);

class Keyboard {
 public:
  Keyboard(KeyEventSource& events, StandardInputSource& input, const ConsoleFacts& facts);

  // Empty when no key came; throws RunEnding::InputExhausted at the end of redirected input.
  ByteString PollKey();
  bool KeyWaiting();
  // Nothing at the end of redirected standard input.
  std::optional<Key> ReadKey();
  void DiscardTypeAhead();

  // Line input's memory of what came just before in redirected standard
  // input: a line that ended with a CR, so an LF coming next is the rest of
  // that CR LF and ends no line of its own; or a key that answered a
  // question, so a line end coming next (CR LF, LF or CR) is that answer's.
  enum class HeldLineEnd : std::uint8_t { None, AfterCarriageReturn, AfterAnswerKey };
  HeldLineEnd heldLineEnd() const { return heldLineEnd_; }
  void SetHeldLineEnd(HeldLineEnd held) { heldLineEnd_ = held; }
  // The key just polled answered a question: an answers file may end its
  // line there, one item a line, without the next question taking that
  // line end for an empty answer.
  void LetLineEndFollowAnswerKey() {
    if (facts_.stdinRedirected || lineEndsFollowAnswerKeys_) heldLineEnd_ = HeldLineEnd::AfterAnswerKey;
  }
  // The terminal sends whole lines (plain lines, as an Emacs shell buffer
  // does): the Enter that sends an answer key belongs to it as well.
  void LetTerminalLineEndsFollowAnswerKeys(bool on) { lineEndsFollowAnswerKeys_ = on; }

 private:
  std::optional<Key> ReadTerminalKey();

  KeyEventSource& events_;
  StandardInputSource& input_;
  const ConsoleFacts& facts_;
  std::optional<Key> lookAhead_;
  HeldLineEnd heldLineEnd_ = HeldLineEnd::None;
  bool lineEndsFollowAnswerKeys_ = false;
};


}  // namespace ostrivane
