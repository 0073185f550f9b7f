/*
 * Bytes read from the keyboard device go through the key decoder, which gives key events for the
 * queue and terminal replies for the ReplyReceiver. Looks that never sleep and waits in the loop
 * share one reading path, so a reply is handed over whichever of them read it. The time of the
 * last byte decides how long an unfinished sequence is held: for the Esc wait as a rule, for
 * longer while start-up answers are still due. That longer hold needs AwaitAnswers to have been
 * called first.
 */
#include "host/terminal_key_events.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>

#include <algorithm>
#include <array>
#include <utility>

#include "base/run_ending.h"

namespace ostrivane {

namespace {

// A read that returns fewer bytes than this is taken to have emptied the terminal, which ends the
// look.
constexpr std::size_t kReadChunk = 256;
// Enough for any burst of typing; a flood beyond it waits for the next look.
constexpr int kMaxChunksPerLook = 16;
constexpr std::uint8_t kCtrlC = 0x03;

// Termios speed codes need not equal their rates, so they are looked up instead of converted.
int BitsPerSecond(speed_t speed) {
  struct Speed {
    speed_t code;
    int bitsPerSecond;
  };
  static constexpr Speed kSpeeds[] = {
      {B50, 50},     {B75, 75},     {B110, 110},   {B134, 134},   {B150, 150},   {B200, 200},
      {B300, 300},   {B600, 600},   {B1200, 1200}, {B1800, 1800}, {B2400, 2400}, {B4800, 4800},
      {B9600, 9600}, {B19200, 19200}, {B38400, 38400},
  };
  for (const Speed& known : kSpeeds) {
    if (known.code == speed) return known.bitsPerSecond;
  }
  return 0;  // B0 (a pseudo-terminal's) or faster than any slow line
}

}  // namespace

TerminalKeyEvents::TerminalKeyEvents(TerminalDevice& device, InputLoop& loop, KeyDecoderOptions options,
                                     HostSession& session, ReplyReceiver& answers)
    : device_(device), loop_(loop), decoder_(options), session_(session), answers_(answers) {
  loop_.AttachKeyEvents(this);
  termios settings{};
  // Without a keyboard, or when its settings can't be read, the Esc wait keeps the speed it was
  // built with.
  if (device_.keyboardFd() >= 0 && tcgetattr(device_.keyboardFd(), &settings) == 0) {
    escWait_.SetLineSpeed(BitsPerSecond(cfgetispeed(&settings)));
  }
}

// The loop holds a bare pointer to this object, so it must be cleared before the object goes.
TerminalKeyEvents::~TerminalKeyEvents() { loop_.AttachKeyEvents(nullptr); }

std::optional<KeyEvent> TerminalKeyEvents::TakeQueuedEvent() {
  // An Esc held since well before this look, with nothing behind it, was
  // the Esc key: a program busy elsewhere must not join it to later keys.
  if (queue_.empty() && !ReadTypedBytes() && PartialMatchTimedOut()) TimeOut();
  // The queue has just been filled but reports nothing, so that the caller goes to
  // WaitForActivity, which hands out one key.
  if (keysOneAtATime_) return std::nullopt;  // kept for the next wait
  return PopEvent();
}

// May return nothing after a wake, for instance when only a reply or half a sequence came in; the
// caller then has to wait again.
std::optional<KeyEvent> TerminalKeyEvents::WaitForActivity() {
  if (!queue_.empty()) return PopEvent();
  session_.FlushDisplay();
  std::optional<std::chrono::milliseconds> limit;
  // Only an unfinished sequence limits the sleep; otherwise no time limit is given to the loop.
  if (decoder_.AwaitsTimeout()) limit = WaitLeft();
  switch (loop_.WaitForInput(device_.keyboardFd(), limit)) {
    case Wake::Input:
      // Waking with no bytes is not yet a hang-up, so the terminal itself is asked.
      if (!ReadTypedBytes() && HungUp()) HangUp();
      break;
    case Wake::Closed:
      // Bytes that came before the close are queued first; the hang-up is raised by a later wait
      // that finds nothing left to read.
      if (!ReadTypedBytes()) HangUp();
      break;
    case Wake::Signal: break;  // the loop queued a break, if that was it
    case Wake::Timeout: TimeOut(); break;
  }
  return PopEvent();
}

void TerminalKeyEvents::DiscardTypeAhead() {
  queue_.clear();
  // Reset on both sides of the reading: a sequence begun before the discard must not join the
  // bytes read below, nor one left unfinished there join keys typed later.
  decoder_.Reset();
  if (device_.keyboardFd() < 0) return;
  // Read and decoded rather than flushed, so that an answer of the terminal
  // among the keys still reaches the display; only a flood beyond one
  // look's worth is flushed unread.
  std::array<std::uint8_t, kReadChunk> buffer;
  bool flood = true;
  for (int chunk = 0; chunk < kMaxChunksPerLook; ++chunk) {
    const std::size_t count = ReadFromDevice(buffer);
    if (count > 0) lastByteTime_ = Clock::now();
    FollowAnswerRound();
    decoder_.Feed(std::span<const std::uint8_t>(buffer.data(), count));
    HandOverReplies();
    if (count < buffer.size()) {
      flood = false;
      break;
    }
  }
  // Reached only after 16 full chunks, 4096 bytes, with no short read among them.
  if (flood) tcflush(device_.keyboardFd(), TCIFLUSH);
  decoder_.Reset();
}

bool TerminalKeyEvents::ReadTypedBytes() {
  std::array<std::uint8_t, kReadChunk> buffer;
  bool typed = false;
  for (int chunk = 0; chunk < kMaxChunksPerLook; ++chunk) {
    const std::size_t count = ReadFromDevice(buffer);
    if (count == 0) break;
    // The gap is measured for the first chunk only, while lastByteTime_ still belongs to the
    // previous look; later chunks of this look would tell nothing about the line.
    if (!typed && decoder_.HoldsSequenceStart()) {
      escWait_.NoteGapInsideSequence(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastByteTime_));
    }
    typed = true;
    // Repeated for each chunk, since a reply in the one before may have closed the answer round.
    FollowAnswerRound();
    Queue(decoder_.Feed(std::span<const std::uint8_t>(buffer.data(), count)));
    // With 300 bytes waiting, the reads give 256 and 44, and the short one ends the look without a
    // third read.
    if (count < buffer.size()) break;
  }
  if (typed) lastByteTime_ = Clock::now();
  return typed;
}

bool TerminalKeyEvents::PartialMatchTimedOut() const {
  return decoder_.AwaitsTimeout() && WaitLeft() <= std::chrono::milliseconds::zero();
}

void TerminalKeyEvents::AwaitAnswers(Clock::time_point questionsSent) { answerWait_.emplace(questionsSent); }

// All three must hold: the questions went out, their time has not run out, and the receiver still
// lacks its closing answer.
bool TerminalKeyEvents::AnswersAwaited() const {
  return answerWait_ && answerWait_->Open(Clock::now()) && answers_.awaitingReplies();
}

void TerminalKeyEvents::FollowAnswerRound() { decoder_.AwaitAnswerStrings(AnswersAwaited()); }

// The round may have ended during the wait, so the decoder is told before it settles what the held
// bytes mean.
void TerminalKeyEvents::TimeOut() {
  FollowAnswerRound();
  Queue(decoder_.Timeout());
}

std::chrono::milliseconds TerminalKeyEvents::WaitLeft() const {
  Clock::time_point until = lastByteTime_ + escWait_.Current();
  // The answers' wait can only lengthen the hold, never cut the Esc wait short.
  if (AnswersAwaited()) until = std::max(until, answerWait_->HeldUntil(lastByteTime_));
  // Rounded up, so that 0.3 ms left becomes 1 ms; rounding down would give 0 and time the sequence
  // out early. A moment already past gives zero, not a negative wait.
  return std::max(std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()), std::chrono::milliseconds::zero());
}

std::size_t TerminalKeyEvents::ReadFromDevice(std::span<std::uint8_t> into) {
  // Added before the read, so that the bytes it returns are already counted as cooked.
  cookedLeft_ += device_.TakeCookedTypeAhead();
  const std::size_t count = device_.ReadAvailable(into);
  UndoCookedLineEnds(into.first(count));
  return count;
}

// The tty turned each CR typed before raw mode into LF; a typed LF
// (Ctrl-Enter) is the rarer key by far.
void TerminalKeyEvents::UndoCookedLineEnds(std::span<std::uint8_t> bytes) {
  // The count carries over between reads: with 5 cooked bytes left, a read of 3 converts all 3 and
  // leaves 2 for the next.
  const std::size_t cooked = std::min(bytes.size(), cookedLeft_);
  std::replace(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cooked), std::uint8_t{'\n'},
               std::uint8_t{'\r'});
  cookedLeft_ -= cooked;
}

void TerminalKeyEvents::Queue(const std::vector<KeyEvent>& events) {
  queue_.insert(queue_.end(), events.begin(), events.end());
  HandOverReplies();
}

void TerminalKeyEvents::HandOverReplies() {
  for (const TerminalReply& reply : decoder_.TakeReplies()) {
    answers_.TakeReply(reply);
  }
}

void TerminalKeyEvents::ReadRepliesUntil(const std::function<bool()>& answered, std::chrono::milliseconds limit) {
  ReadReplies(answered, limit, LimitStretches::WhileAnswersAwaited);
}

void TerminalKeyEvents::ReadRepliesWithin(const std::function<bool()>& answered, std::chrono::milliseconds limit) {
  ReadReplies(answered, limit, LimitStretches::Never);
}

void TerminalKeyEvents::ReadReplies(const std::function<bool()>& answered, std::chrono::milliseconds limit,
                                    LimitStretches stretches) {
  // Fixed once as the least time allowed; the stretched deadline is worked out anew on each pass,
  // because lastByteTime_ moves with every arrival.
  const auto atLeast = Clock::now() + limit;
  for (;;) {
    // Reading comes before both checks, so an answer already waiting counts even with a limit of
    // zero.
    ReadTypedBytes();
    if (answered()) return;
    const bool stretched = stretches == LimitStretches::WhileAnswersAwaited && AnswersAwaited();
    const auto deadline = stretched ? std::max(atLeast, answerWait_->HeldUntil(lastByteTime_)) : atLeast;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= std::chrono::milliseconds::zero()) return;
    // Any wake but input ends the reading, answered or not; a closed terminal raises no hang-up
    // from here.
    if (loop_.WaitForInput(device_.keyboardFd(), left, InputLoop::OnTermination::Hold) != Wake::Input) return;
  }
}

// Queued behind the keys typed earlier, which are still handed out first.
void TerminalKeyEvents::Break() { queue_.push_back(kBreakEvent); }

LoopKeyEvents::Typed TerminalKeyEvents::TakeTypedWhileOutputWaits() {
  const std::size_t queued = queue_.size();
  if (!ReadTypedBytes() && HungUp()) return Typed::HungUp;
  // The whole queue is searched, not just what this look added, so a Ctrl-C read earlier also
  // breaks off. The event itself stays queued.
  const bool ctrlC = std::any_of(queue_.begin(), queue_.end(), [](const KeyEvent& event) {
    return event.charCode == kCtrlC || event == kBreakEvent;
  });
  if (ctrlC) return Typed::BreakOff;
  // Bytes that gave only replies leave the size as it was and count as nothing typed.
  return queue_.size() > queued ? Typed::Keys : Typed::Nothing;
}

// A hung-up terminal stays readable with nothing to read; waiting on it
// again would spin.
bool TerminalKeyEvents::HungUp() const {
  // A zero timeout keeps this from sleeping. The error flags are reported without being asked for,
  // and poll skips a negative descriptor, so a run without a keyboard never counts as hung up.
  pollfd keyboard{device_.keyboardFd(), POLLIN, 0};
  return poll(&keyboard, 1, 0) > 0 && (keyboard.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void TerminalKeyEvents::HangUp() const { throw RunEnding::Termination(SIGHUP); }

std::optional<KeyEvent> TerminalKeyEvents::PopEvent() {
  if (queue_.empty()) return std::nullopt;
  if (keysOneAtATime_) session_.FlushDisplay();
  const KeyEvent event = queue_.front();
  queue_.pop_front();
  return event;
}

}  // namespace ostrivane
