// Any byte stream as terminal input. The first byte picks the character set
// (bit 0: code page 437; else bit 1: ISO 8859-1; else UTF-8) and the
// terminal's ways (bit 2: a multiplexer that joins Esc with the next key;
// bit 3: plain lines, LF as Enter; bit 4: a PC-ANSI client's spellings;
// bit 5: its doorway keys; bit 6: the start-up round awaiting its answer
// string), and seeds how the stream is cut into reads; the rest is what the
// terminal sent.
//
// What must hold: every event is one a PC keyboard can queue; each decoding
// step takes at least one byte and never more than it was given; how the
// stream is cut into reads changes nothing, for the keys and the terminal's
// replies alike; after a pause no partial match is left waiting for a timer,
// and a plain key typed then arrives, at once or, after the cut-off start of
// one of the terminal's answers, within that answer's bound (no state
// swallows the keys after it for good); a stream fed one byte a read with a
// pause after each byte (a slow link) gives only such keys; and nothing loops.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "keyboard/keyboard.h"
#include "terminal/cp437.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_profile.h"

namespace ostrivane {
namespace {

using Bytes = std::span<const std::uint8_t>;
using Outcome = DecodedKey::Outcome;

// The PC keyboard's scan codes run from 01h (Esc) to A6h (Alt with the
// keypad's Enter).
constexpr std::uint8_t kLastScanCode = 0xA6;

void CheckEvent(KeyEvent event) {
  // {0, 0} is the break event, which only SIGINT queues.
  FUZZ_CHECK(!(event.charCode == 0 && event.scanCode == 0));
  FUZZ_CHECK(event.scanCode <= kLastScanCode);
  // A character outside ASCII was typed, not pressed on a key of the US
  // layout, so it has no key number; such a character never stands for a
  // control byte, which would act as an editing key.
  if (event.charCode >= 0x80) FUZZ_CHECK(event.scanCode == 0);
  if (event.scanCode == 0) FUZZ_CHECK(event.charCode >= 0x20);
  // Whatever the decoder gives, classification takes without trouble.
  if (const std::optional<Key> key = ClassifyKeyEvent(event)) FUZZ_CHECK(key->kind != Key::Kind::Break);
}

void CheckEvents(const std::vector<KeyEvent>& events) {
  for (const KeyEvent& event : events) CheckEvent(event);
}

// One decoding step at every place the decoder could be asked about.
void CheckSteps(Bytes stream, KeyDecoderOptions options) {
  for (std::size_t at = 0; at < stream.size();) {
    const Bytes rest = stream.subspan(at);
    const DecodedKey atEnd = DecodeKey(rest, options, true);
    FUZZ_CHECK(atEnd.outcome != Outcome::NeedMore);
    FUZZ_CHECK(atEnd.length >= 1 && atEnd.length <= rest.size());
    if (atEnd.outcome == Outcome::Event) CheckEvent(atEnd.event);

    const DecodedKey waiting = DecodeKey(rest, options, false);
    if (waiting.outcome == Outcome::NeedMore) {
      FUZZ_CHECK(waiting.length == 0);
    } else {
      FUZZ_CHECK(waiting.length >= 1 && waiting.length <= rest.size());
      if (waiting.outcome == Outcome::Event) CheckEvent(waiting.event);
    }
    at += atEnd.length;
  }
}

// The terminal's replies name what was asked, with the numbers it sent.
void CheckReplies(const std::vector<TerminalReply>& replies, Bytes stream) {
  FUZZ_CHECK(replies.size() <= stream.size() / 4);  // the shortest, CSI ? c, has four bytes
  for (const TerminalReply& reply : replies) {
    FUZZ_CHECK(reply.value >= 0);
    const bool attributes = reply.kind == TerminalReply::Kind::SecondaryDeviceAttributes;
    const bool twoNumbers = reply.kind == TerminalReply::Kind::ModeReport ||
                            reply.kind == TerminalReply::Kind::CursorPosition || attributes;
    if (!twoNumbers) FUZZ_CHECK(reply.setting == 0);
    if (!attributes) FUZZ_CHECK(reply.third == 0);
    if (reply.kind != TerminalReply::Kind::CursorColour) {
      FUZZ_CHECK(reply.colour == (std::array<std::uint16_t, 3>{}));
    }
    if (reply.kind == TerminalReply::Kind::CursorPosition) FUZZ_CHECK(reply.value >= 2 && reply.setting >= 0);
  }
}

// A small generator, so that the cuts follow from the input alone.
class Cuts {
 public:
  explicit Cuts(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  std::size_t ReadLength() { return 1 + Next() % 9; }

 private:
  std::uint32_t state_;
};

std::vector<KeyEvent> Append(std::vector<KeyEvent> into, const std::vector<KeyEvent>& more) {
  into.insert(into.end(), more.begin(), more.end());
  return into;
}

constexpr std::uint8_t kPlainKey = 'q';
constexpr KeyEvent kPlainKeyEvent{'q', 0x10};
constexpr KeyEvent kEscKeyEvent{0x1B, 0x01};
constexpr KeyEvent kAltPEvent{0, 0x19};
constexpr KeyEvent kAltBracketEvent{0, 0x1B};

// The terminal falls silent. A timeout inside an overlong sequence may start
// another one, which the host's next timeout ends; after that no partial
// match may keep the host's timer running. The plain keys typed next arrive:
// at once, or after the rest of a cut-off answer has taken its bound's
// worth; from the first one on each with its own read.
constexpr int kMostKeysAnAnswersRestTakes = 33;
// What a pause held as the start of a late answer string (ESC P 1 $ or
// ESC ] 1 2 ; r g b, or inside a multiplexer Esc and those) comes out as
// keys with the key after it.
constexpr std::size_t kMostKeysHeldAtAPause = 8;

std::vector<KeyEvent> EndWithPause(KeyDecoder& decoder, std::vector<KeyEvent> events) {
  events = Append(std::move(events), decoder.Timeout());
  if (decoder.AwaitsTimeout()) events = Append(std::move(events), decoder.Timeout());
  FUZZ_CHECK(!decoder.AwaitsTimeout());
  int taken = 0;
  std::vector<KeyEvent> typed;
  while (typed.empty() && taken < kMostKeysAnAnswersRestTakes) {
    typed = decoder.Feed(Bytes(&kPlainKey, 1));
    ++taken;
  }
  // An Esc held in the rest of an answer string shows itself as the Esc key
  // when the key after it is no backslash; what may have begun a late
  // answer string shows itself as its keys.
  FUZZ_CHECK(!typed.empty() && typed.back() == kPlainKeyEvent);
  FUZZ_CHECK(typed.size() <= kMostKeysHeldAtAPause + 1);
  for (auto held = typed.begin(); held + 1 != typed.end(); ++held) {
    const bool heldKey = held->charCode != 0 && std::string_view("P01$+]2;rgb").find(static_cast<char>(
                                                    held->charCode)) != std::string_view::npos;
    FUZZ_CHECK(*held == kEscKeyEvent || *held == kAltPEvent || *held == kAltBracketEvent || heldKey);
  }
  events = Append(std::move(events), std::vector<KeyEvent>(typed.begin(), typed.end() - 1));
  const std::vector<KeyEvent> next = decoder.Feed(Bytes(&kPlainKey, 1));
  FUZZ_CHECK(next.size() == 1 && next.front() == kPlainKeyEvent);
  FUZZ_CHECK(!decoder.AwaitsTimeout());
  return events;
}

struct Decoded {
  std::vector<KeyEvent> events;
  std::vector<TerminalReply> replies;
};

// The whole stream in one read, then a pause.
Decoded InOneRead(Bytes stream, KeyDecoderOptions options) {
  KeyDecoder decoder(options);
  std::vector<KeyEvent> events = EndWithPause(decoder, decoder.Feed(stream));
  return {std::move(events), decoder.TakeReplies()};
}

// The stream in short reads, with or without pauses between them.
Decoded InShortReads(Bytes stream, KeyDecoderOptions options, Cuts cuts, bool pauses) {
  KeyDecoder decoder(options);
  std::vector<KeyEvent> events;
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t length = std::min(cuts.ReadLength(), stream.size() - at);
    events = Append(std::move(events), decoder.Feed(stream.subspan(at, length)));
    at += length;
    if (pauses && cuts.Next() % 4 == 0 && decoder.AwaitsTimeout()) {
      events = Append(std::move(events), decoder.Timeout());
    }
  }
  events = EndWithPause(decoder, std::move(events));
  return {std::move(events), decoder.TakeReplies()};
}

// A slow link: every byte its own read, and a pause after each.
std::vector<KeyEvent> InPiecesWithPauses(Bytes stream, KeyDecoderOptions options) {
  KeyDecoder decoder(options);
  std::vector<KeyEvent> events;
  for (std::size_t at = 0; at < stream.size(); ++at) {
    events = Append(std::move(events), decoder.Feed(stream.subspan(at, 1)));
    if (decoder.AwaitsTimeout()) events = Append(std::move(events), decoder.Timeout());
  }
  return EndWithPause(decoder, std::move(events));
}

// ISO 8859-1 as the terminal's single-byte charset.
std::shared_ptr<const std::array<std::uint8_t, 128>> Latin1TypedBytes() {
  static const auto typed = [] {
    std::array<std::string, 256> glyphs;
    for (int byte = 0; byte < 256; ++byte) {
      const char32_t point = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
      if (point < 0x100) glyphs[byte] = std::string(1, static_cast<char>(point));
    }
    return KeyDecoderOptionsFor(GlyphEncoding::Narrow(glyphs, {})).typedHighBytes;
  }();
  return typed;
}

}  // namespace
}  // namespace ostrivane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ostrivane;
  if (size == 0) return 0;
  KeyDecoderOptions options;
  options.cp437Input = (data[0] & 1) != 0;
  if ((data[0] & 3) == 2) options.typedHighBytes = Latin1TypedBytes();
  options.escJoinedByMultiplexer = (data[0] & 4) != 0;
  options.lineFeedIsEnter = (data[0] & 8) != 0;
  if ((data[0] & 16) != 0) options.spellings = std::make_shared<const std::vector<KeySpelling>>(PcAnsiSpellings());
  options.doorwayKeys = (data[0] & 32) != 0;
  options.answerStringAwaited = (data[0] & 64) != 0;
  const Bytes stream(data + 1, size - 1);
  const Cuts cuts(data[0] >> 1);

  CheckSteps(stream, options);

  const Decoded whole = InOneRead(stream, options);
  CheckEvents(whole.events);
  FUZZ_CHECK(whole.events.size() <= stream.size());
  CheckReplies(whole.replies, stream);

  const Decoded cut = InShortReads(stream, options, cuts, false);
  FUZZ_CHECK(cut.events == whole.events);
  FUZZ_CHECK(cut.replies == whole.replies);

  const Decoded paused = InShortReads(stream, options, cuts, true);
  CheckEvents(paused.events);
  FUZZ_CHECK(paused.events.size() <= stream.size());
  CheckReplies(paused.replies, stream);

  const std::vector<KeyEvent> slow = InPiecesWithPauses(stream, options);
  CheckEvents(slow);
  FUZZ_CHECK(slow.size() <= stream.size());
  return 0;
}
