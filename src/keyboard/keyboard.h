#pragma once
// The run's keyboard: the three ways to take keys, over the one key source
// chosen once, at its first use (the terminal's key events, or redirected
// standard input, as the console facts say by then).

#include <optional>
#include <span>

#include "base/byte_string.h"
#include "base/console_facts.h"
#include "keyboard/key_source.h"
#include "keyboard/host_input.h"

namespace ostrivane {

class Keyboard {
 public:
  Keyboard(KeyEventSource& events, StandardInputSource& input, const ConsoleFacts& facts);

  // Empty when no key came; throws RunEnding::InputExhausted at the end of redirected input.
  ByteString PollKey() { return Source().PollKey(); }
  bool KeyWaiting() { return Source().KeyWaiting(); }
  // Nothing at the end of redirected standard input.
  std::optional<Key> ReadKey() { return Source().ReadKey(); }
  // A key of a line being edited, with the source's line-end rules.
  std::optional<Key> ReadLineKey() { return Source().ReadLineKey(); }
  // The characters of a line being edited that come in one go; empty when a
  // key is next.
  std::span<const std::uint8_t> ReadLineText() { return Source().ReadLineText(); }
  void DiscardTypeAhead() { Source().DiscardTypeAhead(); }
  // The key just polled answered a question: an answers file may end its
  // line there, one item a line, and a terminal that sends whole lines ends
  // it there, without the next question taking that line end for an empty
  // answer.
  void LetLineEndFollowAnswerKey() { Source().LetLineEndFollowAnswerKey(); }
  // The terminal sends whole lines (plain lines, as an Emacs shell buffer does).
  void LetTerminalLineEndsFollowAnswerKeys(bool on) { terminalKeys_.LetLineEndsFollowAnswerKeys(on); }
  // The keys are typed by hand at a terminal, not read from redirected input.
  bool typedByHand() { return &Source() == &terminalKeys_; }

 private:
  KeySource& Source();

  const ConsoleFacts& facts_;
  TypedKeys terminalKeys_;
  RedirectedKeys redirectedKeys_;
  KeySource* source_ = nullptr;
};

}  // namespace ostrivane
