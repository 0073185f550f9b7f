#pragma once
// Terminal input as the key events a PC keyboard would queue. Pure: the host
// reads the bytes and keeps the time; the decoder only answers what they mean.
// The terminal's answers to the display's queries come in among the keys;
// the decoder takes them out as TerminalReply, and they are never keys.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/key_event.h"
#include "terminal/pc_key_tables.h"
#include "terminal/terminal_reply.h"

namespace ostrivane {

struct KeyDecoderOptions {
  // The terminal's character set is code page 437: bytes 80h-FFh are typed
  // characters as they stand, not UTF-8.
  bool cp437Input = false;
  // Another single-byte charset: the cell byte that each byte 80h-FFh
  // types, 0 for none. Unset: UTF-8.
  std::shared_ptr<const std::array<std::uint8_t, 128>> typedHighBytes = nullptr;
  // Inside tmux or GNU screen, which join a lone Esc with the key typed
  // right after it: Esc and a printable byte are the Esc key, then that key.
  bool escJoinedByMultiplexer = false;
  // Plain lines: LF ends a line as CR does; an LF right after a CR is that
  // CR's pair and does nothing.
  bool lineFeedIsEnter = false;
  // The terminal's own key spellings, tried before the built-in forms.
  std::shared_ptr<const std::vector<KeySpelling>> spellings = nullptr;
  // A PC-ANSI client's doorway mode: NUL and a byte are the PC extended key
  // with that scan code, as the DOS keyboard gave it.
  bool doorwayKeys = false;
  // The terminal's answer strings (a DCS, an OSC) are awaited: ESC P and
  // ESC ] open a string taken whole. Otherwise ESC P, ESC ], ESC _ and ESC ^
  // are Alt keys, since a terminal sends control strings only when asked;
  // only a string that begins as an answer does (one that came late) is
  // still taken whole.
  bool answerStringAwaited = false;
};

struct DecodedKey {
  enum class Outcome : std::uint8_t {
    Event,              // one key: event
    Dropped,            // bytes that mean no PC key (unknown, broken or cut off)
    NeedMore,           // a partial match: wait for more bytes or the timeout
    OverlongSequence,   // a control sequence too long to be a key; the rest of it is dropped too
    Reply,              // the terminal answered a query: reply
  };
  Outcome outcome = Outcome::NeedMore;
  std::size_t length = 0;  // bytes taken; 0 for NeedMore
  KeyEvent event{};
  TerminalReply reply{};
  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// The key at the front of bytes (not empty). With endOfInput no more bytes
// follow soon: a lone Esc is the Esc key and a partial sequence is dropped.
DecodedKey DecodeKey(std::span<const std::uint8_t> bytes, KeyDecoderOptions options, bool endOfInput);

// Holds the bytes of a partial match between reads, so a sequence split
// across two reads still decodes, and skips an overlong sequence however
// many reads it takes. A bracketed paste is typed text: its start and end
// marks are dropped and what lies between them decodes as keys typed fast.
class KeyDecoder {
 public:
  explicit KeyDecoder(KeyDecoderOptions options = {});

  // The events that the bytes complete. The replies among them wait for
  // TakeReplies.
  std::vector<KeyEvent> Feed(std::span<const std::uint8_t> bytes);
  // The Esc wait passed without a byte: a lone Esc becomes the Esc key, a
  // cut-off sequence is dropped whole, and the rest of a cut-off answer of
  // the terminal, or of a sequence whose parameters had begun, is dropped
  // whenever it comes.
  std::vector<KeyEvent> Timeout();
  // A partial match is held: the host should call Timeout after the Esc
  // wait without a byte.
  bool AwaitsTimeout() const;
  // What is held is the start of a control sequence or string, beyond a
  // lone Esc: a gap before its next byte is a gap inside one sequence.
  bool HoldsSequenceStart() const;
  // The replies decoded since the last call, in the order they came.
  std::vector<TerminalReply> TakeReplies();
  // Whether the terminal's answer string may come now; when it may not, the
  // rest of one cut off by a pause is no longer dropped.
  void AwaitAnswerStrings(bool awaited);
  // Forgets the start of a key held (type-ahead discarded). The start of
  // what can only be a reply, or may begin a late answer string, is kept,
  // and so is the dropping of a cut-off answer's rest, so that its rest is
  // not typed.
  void Reset();

 private:
  enum class Mode : std::uint8_t {
    Keys,
    OverlongSequence,
    // A pause came inside an answer of the terminal, or inside a sequence
    // past its introducer: the rest of it, however late, is dropped, never
    // typed.
    SequenceRest,
    AnswerStringRest,
    // A pause came right after a CSI introducer: a parameter byte next
    // begins the rest of its sequence; any other byte is a key.
    CutCsiIntroducer,
    // A pause came inside what may begin a late answer string (ESC P 1):
    // the bytes are held until the next one tells whether they begin one or
    // were Alt-P and keys.
    HeldAnswerStart,
    // An Esc in that rest met a pause: a backslash next is its ST; anything
    // else shows it was the Esc key.
    AnswerStringEscape,
  };

  void DecodePending(std::vector<KeyEvent>& events, bool endOfInput);
  std::optional<Mode> ModeAtPause();
  std::size_t SkipOverlongSequence(std::span<const std::uint8_t> bytes);
  std::size_t SkipAnswerStringRest(std::span<const std::uint8_t> bytes);
  void TakeEvent(std::vector<KeyEvent>& events, KeyEvent event);

  KeyDecoderOptions options_;
  Mode mode_ = Mode::Keys;
  std::vector<std::uint8_t> pending_;
  std::vector<TerminalReply> replies_;
  std::size_t answerRestSkipped_ = 0;
  // The string whose rest is dropped began as an answer does: it stays
  // dropped when the round ends.
  bool answerRestShaped_ = false;
  bool lastWasCarriageReturn_ = false;
};

}  // namespace ostrivane
