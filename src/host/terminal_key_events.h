#pragma once
// The keyboard terminal as the PC keyboard queue: the bytes it has typed go
// through the key decoder, and SIGINT is queued as the Ctrl-Break event.
// The terminal's answers to the display's queries come in on the same bytes;
// they go to the ReplyReceiver and never into the queue.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "host/input_loop.h"
#include "host/terminal_device.h"
#include "keyboard/host_input.h"
#include "run/run.h"
#include "terminal/answer_wait.h"
#include "terminal/esc_wait.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_reply.h"

namespace ostrivane {

// Where the terminal's answers go, and whether the start-up round still
// waits for its closing one.
class ReplyReceiver {
 public:
  virtual ~ReplyReceiver() = default;
  // Handed over as soon as the keyboard reads it, during whichever look or
  // wait read it; may write to the terminal but must not use the keyboard.
  virtual void TakeReply(const TerminalReply& reply) = 0;
  virtual bool awaitingReplies() const = 0;
};

class TerminalKeyEvents final : public KeyEventSource, public LoopKeyEvents {
 public:
  // Sleeps in the loop, which hands it the break and the keyboard's bytes
  // while a write waits; the session's display is flushed before every
  // sleep. Each reply the terminal sends (kitty keyboard flags, device
  // attributes, a mode report, the cursor style) goes to answers; a wait for
  // a key goes on after it.
  TerminalKeyEvents(TerminalDevice& device, InputLoop& loop, KeyDecoderOptions options, HostSession& session,
                    ReplyReceiver& answers);
  ~TerminalKeyEvents() override;
  TerminalKeyEvents(const TerminalKeyEvents&) = delete;
  TerminalKeyEvents& operator=(const TerminalKeyEvents&) = delete;

  std::optional<KeyEvent> TakeQueuedEvent() override;
  // Throws RunEnding::Termination for a termination signal, and when the
  // keyboard terminal hangs up (as SIGHUP).
  std::optional<KeyEvent> WaitForActivity() override;
  // Drops what was typed so far; a reply among it still goes to the handler.
  void DiscardTypeAhead() override;

  // The start-up questions went out at questionsSent; while the answers
  // still await their closing one, a lone Esc or a
  // sequence's start waits for what follows as AnswerWait says, instead of
  // the Esc wait: on a slow link the answers' bytes come late and far
  // apart, and none may be read as a key. A DCS is taken as the answer
  // string only then.
  void AwaitAnswers(std::chrono::steady_clock::time_point questionsSent);
  // Reads what the terminal sends until answered() holds, the limit passes
  // or a signal comes; keys typed meanwhile are queued as ever. While the
  // answers are awaited the limit stretches to what AnswerWait allows, so
  // that a slow link's late answers are read here and not by the shell.
  void ReadRepliesUntil(const std::function<bool()>& answered, std::chrono::milliseconds limit);
  // The same, but never past limit, however long the round may still wait.
  void ReadRepliesWithin(const std::function<bool()>& answered, std::chrono::milliseconds limit);
  // Keys handed out one a wait, the display flushed before each, however
  // fast they came: a display of whole lines must see each line as typed
  // before its Enter, and the line editor then echoes key by key.
  void KeysOneAtATime(bool on) { keysOneAtATime_ = on; }
  // From the loop: SIGINT is the Ctrl-Break event.
  void Break() override;
  // From the loop while a write waits for room: reads what was typed
  // (queued as ever); Ctrl-C or Ctrl-Break breaks off, a hang-up ends the
  // run.
  Typed TakeTypedWhileOutputWaits() override;

 private:
  using Clock = std::chrono::steady_clock;

  // Feeds what the terminal has already typed to the decoder; false when
  // there was nothing.
  bool ReadTypedBytes();
  // The held start of a sequence got no following byte in time.
  bool PartialMatchTimedOut() const;
  // How long the held start may wait for its next byte from now.
  std::chrono::milliseconds WaitLeft() const;
  bool AnswersAwaited() const;
  // The Esc wait, or the answers' wait, passed without a byte.
  void TimeOut();
  // The decoder told whether the answer string may come now.
  void FollowAnswerRound();
  // Bytes the tty cooked before raw mode: its LF was the Enter typed.
  void UndoCookedLineEnds(std::span<std::uint8_t> bytes);
  std::size_t ReadFromDevice(std::span<std::uint8_t> into);
  // Queues the events the decoder gave and hands its replies over.
  void Queue(const std::vector<KeyEvent>& events);
  void HandOverReplies();
  enum class LimitStretches : std::uint8_t { WhileAnswersAwaited, Never };
  void ReadReplies(const std::function<bool()>& answered, std::chrono::milliseconds limit, LimitStretches stretches);
  [[noreturn]] void HangUp() const;
  bool HungUp() const;
  std::optional<KeyEvent> PopEvent();

  TerminalDevice& device_;
  InputLoop& loop_;
  KeyDecoder decoder_;
  HostSession& session_;
  ReplyReceiver& answers_;
  std::deque<KeyEvent> queue_;
  bool keysOneAtATime_ = false;
  Clock::time_point lastByteTime_{};
  std::optional<AnswerWait> answerWait_;
  EscWait escWait_;
  std::size_t cookedLeft_ = 0;  // bytes still to read that the tty cooked
};

}  // namespace ostrivane
