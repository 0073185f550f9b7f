#include "terminal/key_decoder.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "base/control_bytes.h"
#include "terminal/answer_string_shape.h"
#include "terminal/control_strings.h"
#include "terminal/pc_key_tables.h"
#include "terminal/sequence_scanner.h"
#include "terminal/utf8.h"

namespace ostrivane {

namespace {

using Bytes = std::span<const std::uint8_t>;
using Outcome = DecodedKey::Outcome;

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kFirstNonControlByte = 0xA0;
constexpr std::size_t kX10MouseLength = 6;  // CSI M and three raw bytes
constexpr std::size_t kLinuxFunctionKeyLength = 4;  // CSI [ and a letter

// A key as the terminal named it, before the PC's rules pick its event.
struct Step {
  Outcome outcome = Outcome::NeedMore;
  std::size_t length = 0;
  KeyForms forms;
  Modifiers modifiers;
  bool fromSequence = false;  // a CSI or SS3 sequence: Esc before it means Alt
  TerminalReply reply{};
};

Step NeedMore() { return {}; }
Step Dropped(std::size_t length) { return {Outcome::Dropped, length, {}, {}, false}; }
Step KeyStep(const KeyForms& forms, Modifiers modifiers, std::size_t length) {
  return {Outcome::Event, length, forms, modifiers, false};
}
Step PartialAtEnd(std::size_t length, bool endOfInput) { return endOfInput ? Dropped(length) : NeedMore(); }
Step ReplyStep(TerminalReply reply, std::size_t length) { return {Outcome::Reply, length, {}, {}, false, reply}; }

// The strings the display asks for, a DCS or an OSC, after the introducer.
struct ControlString {
  std::size_t contentStart;  // after the introducer
  bool utf8;       // U+009C ends it too
  Step loneAtEnd;  // a pause right after the introducer: what it was instead
  bool osc = false;
};

Step FinishString(Bytes bytes, const ControlString& string, std::size_t contentEnd, std::size_t length) {
  const Bytes content = bytes.subspan(string.contentStart, contentEnd - string.contentStart);
  if (string.osc) {
    if (const std::optional<TerminalReply> reply = CursorColourReply(content)) return ReplyStep(*reply, length);
    return Dropped(length);
  }
  if (const std::optional<TerminalReply> reply = CursorStyleReply(content)) return ReplyStep(*reply, length);
  if (const std::optional<TerminalReply> reply = TrueColourReply(content)) return ReplyStep(*reply, length);
  return Dropped(length);
}

// At a pause, a string without its end is dropped as far as it came.
Step DecodeControlString(Bytes bytes, const ControlString& string, bool endOfInput) {
  const ControlStringScan scan = ScanControlString(bytes, string.contentStart, string.utf8, kMaxControlStringLength);
  switch (scan.state) {
    case ControlStringScan::State::Complete: return FinishString(bytes, string, scan.contentEnd, scan.length);
    case ControlStringScan::State::EndedByEscape:
    case ControlStringScan::State::Bounded: return Dropped(scan.length);
    case ControlStringScan::State::Partial: break;
  }
  if (!endOfInput) return NeedMore();
  if (bytes.size() == string.contentStart) return string.loneAtEnd;
  return Dropped(bytes.size());
}

// While an answer string is awaited, any DCS or OSC is taken whole; at other times
// only one that begins as an answer does (a late one). Nothing: the
// introducer is the caller's key, and what follows it keys.
std::optional<Step> DecodeAnswerString(Bytes bytes, const ControlString& string, KeyDecoderOptions options,
                                       bool endOfInput) {
  if (options.answerStringAwaited) return DecodeControlString(bytes, string, endOfInput);
  switch (MatchAnswerStringStart(bytes.subspan(string.contentStart), string.osc)) {
    case AnswerStringStart::Other: return std::nullopt;
    case AnswerStringStart::Unfinished:
      if (endOfInput) return std::nullopt;
      return NeedMore();
    case AnswerStringStart::Answer: break;
  }
  return DecodeControlString(bytes, string, endOfInput);
}

Step SequenceKey(const KeyForms& forms, Modifiers modifiers, std::size_t length) {
  Step step = KeyStep(forms, modifiers, length);
  step.fromSequence = true;
  return step;
}

Step SequenceDropped(std::size_t length) {
  Step step = Dropped(length);
  step.fromSequence = true;
  return step;
}

// A key by its code with modifiers: kitty's CSI code ; modifiers u (Esc is
// CSI 27 u, Ctrl-A CSI 97 ; 5 u) and xterm's CSI 27 ; modifiers ; code ~.
Step CharacterSequence(int code, int modifierNumber, std::size_t length) {
  const std::optional<Modifiers> modifiers = ModifiersFromNumber(modifierNumber);
  if (!modifiers) return SequenceDropped(length);
  return SequenceKey(KittyKeyForms(code), *modifiers, length);
}

// The marks around a bracketed paste, CSI 200 ~ and CSI 201 ~, are no keys
// of their own: what they bracket decodes as typed, so a start without an
// end takes nothing from the keys after it.
Step NumberedSequence(const Sequence& sequence, std::size_t length) {
  const int number = sequence.Parameter(0);
  const bool tilde = sequence.finalByte == '~';
  if (tilde && number == kModifyOtherKeysNumber && sequence.parameterCount == 3) {
    return CharacterSequence(sequence.Parameter(2), sequence.Parameter(1), length);
  }
  if (tilde && FindKittyKeypadKey(number) != nullptr && sequence.parameterCount <= 2) {
    return CharacterSequence(number, sequence.Parameter(1), length);
  }
  const NamedKey* key = FindNumbered(number);
  if (key == nullptr) return SequenceDropped(length);
  if (tilde) {
    if (sequence.parameterCount > 2) return SequenceDropped(length);
    const std::optional<Modifiers> modifiers = ModifiersFromNumber(sequence.Parameter(1));
    if (!modifiers) return SequenceDropped(length);
    return SequenceKey(FormsOf(*key), *modifiers, length);
  }
  const Modifiers* rxvt = FindModifierFinal(sequence.finalByte);
  if (rxvt == nullptr || sequence.parameterCount != 1) return SequenceDropped(length);
  return SequenceKey(FormsOf(*key), *rxvt, length);
}

// CSI 1;5D and SS3 5D alike: at most a 1 before the modifier number.
Step FinalByteSequence(const FinalByteKey* key, const Sequence& sequence, std::size_t length) {
  if (key == nullptr || !sequence.KeyShaped()) return SequenceDropped(length);
  if (sequence.parameterCount > 2 || (sequence.parameterCount == 2 && sequence.Parameter(0) > 1)) {
    return SequenceDropped(length);
  }
  const int modifierNumber = sequence.Parameter(sequence.parameterCount == 2 ? 1 : 0);
  const std::optional<Modifiers> modifiers = ModifiersFromNumber(modifierNumber);
  if (!modifiers) return SequenceDropped(length);
  return SequenceKey(FormsOf(key->key), Combine(*modifiers, key->implied), length);
}

// A CSI ? sequence is always one of the terminal's answers: no key has that
// marker.
Step InterpretCsi(const Sequence& sequence, std::size_t length) {
  if (sequence.marker == '?') {
    const std::optional<TerminalReply> reply = PrivateReportReply(sequence);
    return reply ? ReplyStep(*reply, length) : SequenceDropped(length);
  }
  if (const std::optional<TerminalReply> attributes = SecondaryAttributesReply(sequence)) {
    return ReplyStep(*attributes, length);
  }
  if (const std::optional<TerminalReply> position = CursorPositionReply(sequence)) return ReplyStep(*position, length);
  if (!sequence.KeyShaped()) return SequenceDropped(length);
  const std::uint8_t finalByte = sequence.finalByte;
  if (finalByte == '~' || FindModifierFinal(finalByte) != nullptr) return NumberedSequence(sequence, length);
  if (finalByte == 'u') {
    if (sequence.parameterCount > 3) return SequenceDropped(length);
    return CharacterSequence(sequence.Parameter(0), sequence.Parameter(1), length);
  }
  // CSI 2R and the like are reports, not keys: a letter final takes at most
  // a 1 before its modifier.
  if (sequence.parameterCount == 1 && sequence.Parameter(0) > 1) return SequenceDropped(length);
  return FinalByteSequence(FindCsiFinal(finalByte), sequence, length);
}

Step DecodeGenericSequence(Bytes bytes, bool endOfInput, bool ss3) {
  const SequenceScan scan = ScanSequence(bytes, 2);
  switch (scan.state) {
    case SequenceScan::State::Partial: return PartialAtEnd(scan.length, endOfInput);
    case SequenceScan::State::Broken: return Dropped(scan.length);
    case SequenceScan::State::Overlong: return {Outcome::OverlongSequence, scan.length, {}, {}, true};
    case SequenceScan::State::Complete: break;
  }
  if (ss3) {
    // The keypad in application mode, which the entry's smkx may set.
    const std::optional<char> keypad = KeypadCharacter(scan.sequence.finalByte);
    if (keypad && scan.sequence.parameterCount == 0 && scan.sequence.KeyShaped()) {
      return SequenceKey(CodePointForms(static_cast<unsigned char>(*keypad)), kNoModifiers, scan.length);
    }
    return FinalByteSequence(FindSs3Final(scan.sequence.finalByte), scan.sequence, scan.length);
  }
  return InterpretCsi(scan.sequence, scan.length);
}

Step DecodeLinuxFunctionKey(Bytes bytes, bool endOfInput) {
  if (bytes.size() < kLinuxFunctionKeyLength) return PartialAtEnd(bytes.size(), endOfInput);
  const std::uint8_t finalByte = bytes[kLinuxFunctionKeyLength - 1];
  if (!IsFinalByte(finalByte)) return Dropped(kLinuxFunctionKeyLength - 1);
  const FinalByteKey* key = FindLinuxFunctionKey(finalByte);
  if (key == nullptr) return SequenceDropped(kLinuxFunctionKeyLength);
  return SequenceKey(FormsOf(key->key), kNoModifiers, kLinuxFunctionKeyLength);
}

Step DecodeCsi(Bytes bytes, bool endOfInput) {
  if (bytes.size() == 2) return PartialAtEnd(2, endOfInput);
  if (bytes[2] == '[') return DecodeLinuxFunctionKey(bytes, endOfInput);
  // An X10 mouse report: CSI M and three raw bytes of any value.
  if (bytes[2] == 'M') {
    if (bytes.size() < kX10MouseLength) return PartialAtEnd(bytes.size(), endOfInput);
    return SequenceDropped(kX10MouseLength);
  }
  return DecodeGenericSequence(bytes, endOfInput, false);
}

Step DecodeSs3(Bytes bytes, bool endOfInput) {
  // Nothing came after ESC O in time: Alt with a capital O.
  if (bytes.size() == 2) return endOfInput ? KeyStep(CodePointForms('O'), kAlt, 2) : NeedMore();
  return DecodeGenericSequence(bytes, endOfInput, true);
}

Step DecodeTypedCharacter(Bytes bytes, const KeyDecoderOptions& options, bool endOfInput) {
  if (options.cp437Input) return KeyStep(SameForms({bytes[0], 0}), kNoModifiers, 1);
  if (options.typedHighBytes) {
    const std::uint8_t cell = (*options.typedHighBytes)[bytes[0] - 0x80];
    // 80h-9Fh are the C1 controls of the ISO 8859 sets, no characters.
    if (cell == 0 && bytes[0] < kFirstNonControlByte) return Dropped(1);
    return KeyStep(SameForms(cell != 0 ? KeyEvent{cell, 0} : kRefusedCharacter), kNoModifiers, 1);
  }
  const Utf8Char typed = ReadUtf8(bytes);
  switch (typed.state) {
    case Utf8Char::State::Partial: return PartialAtEnd(typed.length, endOfInput);
    case Utf8Char::State::Broken: return Dropped(typed.length);
    case Utf8Char::State::Complete: break;
  }
  if (typed.codePoint == kC1Dcs || typed.codePoint == kC1Osc) {
    const ControlString string{typed.length, true, Dropped(typed.length), typed.codePoint == kC1Osc};
    if (const std::optional<Step> answer = DecodeAnswerString(bytes, string, options, endOfInput)) return *answer;
  }
  return KeyStep(TypedCharacterForms(typed.codePoint), kNoModifiers, typed.length);
}

Step DecodeAt(Bytes bytes, KeyDecoderOptions options, bool endOfInput);

// Esc before a sequence is Alt with that key (rxvt's Meta); Esc before a
// lone Esc or an Alt-key is an Esc of its own.
Step DecodeDoubleEscape(Bytes bytes, KeyDecoderOptions options, bool endOfInput) {
  Step inner = DecodeAt(bytes.subspan(1), options, endOfInput);
  if (inner.outcome == Outcome::NeedMore) return inner;
  if (!inner.fromSequence) return KeyStep(ControlByteForms(kEsc), kNoModifiers, 1);
  inner.length += 1;
  inner.modifiers.alt = true;
  return inner;
}

Step DecodeEscape(Bytes bytes, KeyDecoderOptions options, bool endOfInput) {
  if (bytes.size() == 1) return endOfInput ? KeyStep(ControlByteForms(kEsc), kNoModifiers, 1) : NeedMore();
  const std::uint8_t next = bytes[1];
  // Inside a multiplexer an introducer that nothing followed in time was a
  // key typed right after the Esc key.
  if (options.escJoinedByMultiplexer && bytes.size() == 2 && endOfInput) {
    return KeyStep(ControlByteForms(kEsc), kNoModifiers, 1);
  }
  if (next == '[') return DecodeCsi(bytes, endOfInput);
  if (next == 'O') return DecodeSs3(bytes, endOfInput);
  if (next == kEsc) return DecodeDoubleEscape(bytes, options, endOfInput);
  if (next == kDcs || next == kOsc) {
    // Nothing came after it in time: Alt with that key.
    const ControlString string{2, !options.cp437Input, KeyStep(CodePointForms(next), kAlt, 2), next == kOsc};
    if (const std::optional<Step> answer = DecodeAnswerString(bytes, string, options, endOfInput)) return *answer;
  }
  if (options.escJoinedByMultiplexer && next >= 0x20 && next < 0x7F) {
    return KeyStep(ControlByteForms(kEsc), kNoModifiers, 1);
  }
  if (next < 0x80) return KeyStep(CodePointForms(next), kAlt, 2);
  // Alt with a character outside ASCII: the PC has no such key.
  Step typed = DecodeTypedCharacter(bytes.subspan(1), options, endOfInput);
  if (typed.outcome == Outcome::NeedMore) return typed;
  typed.length += 1;
  typed.modifiers = kAlt;
  return typed;
}

// NUL and the scan code; a NUL that nothing followed in time is Ctrl-2,
// which the PC gives as NUL and 03h itself. A code past the PC keyboard's
// last (A6h, Alt with the keypad's Enter) is no key.
Step DecodeDoorwayKey(Bytes bytes, bool endOfInput) {
  constexpr std::uint8_t kLastScanCode = 0xA6;
  if (bytes.size() == 1) return endOfInput ? KeyStep(ControlByteForms(0), kNoModifiers, 1) : NeedMore();
  if (bytes[1] > kLastScanCode) return Dropped(2);
  return KeyStep(SameForms({0, bytes[1]}), kNoModifiers, 2);
}

std::string_view AsText(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// The longest of the terminal's own spellings that the bytes begin with;
// NeedMore while they could still become a longer one.
std::optional<Step> DecodeSpelling(Bytes bytes, const std::vector<KeySpelling>& spellings, bool endOfInput) {
  const std::string_view typed = AsText(bytes);
  const KeySpelling* found = nullptr;
  bool longerPossible = false;
  for (const KeySpelling& spelling : spellings) {
    const std::string_view text = spelling.bytes;
    if (typed.starts_with(text)) {
      if (found == nullptr || text.size() > found->bytes.size()) found = &spelling;
    } else if (text.starts_with(typed)) {
      longerPossible = true;
    }
  }
  if (longerPossible && !endOfInput) return NeedMore();
  if (found == nullptr) return std::nullopt;
  Step step = KeyStep(FormsOf(found->key), kNoModifiers, found->bytes.size());
  step.fromSequence = found->bytes.size() > 1;
  return step;
}

Step DecodeAt(Bytes bytes, KeyDecoderOptions options, bool endOfInput) {
  const std::uint8_t first = bytes[0];
  if (options.spellings) {
    if (const std::optional<Step> spelled = DecodeSpelling(bytes, *options.spellings, endOfInput)) return *spelled;
  }
  if (first == kEsc) return DecodeEscape(bytes, options, endOfInput);
  if (first == 0 && options.doorwayKeys) return DecodeDoorwayKey(bytes, endOfInput);
  if (first < 0x80) return KeyStep(CodePointForms(first), kNoModifiers, 1);
  return DecodeTypedCharacter(bytes, options, endOfInput);
}

DecodedKey Finish(const Step& step) {
  if (step.outcome == Outcome::Reply) return {Outcome::Reply, step.length, {}, step.reply};
  if (step.outcome != Outcome::Event) return {step.outcome, step.length, {}};
  const KeyEvent event = Resolve(step.forms, step.modifiers);
  if (event == kNoForm) return {Outcome::Dropped, step.length, {}};
  return {Outcome::Event, step.length, event};
}

bool HoldsCsiIntroducer(Bytes held) { return held.size() == 2 && held[0] == kEsc && held[1] == '['; }

// A CSI whose parameters have begun: a pause there cut a sequence, key or
// answer, whose rest means nothing on its own.
bool HoldsSequenceParameters(Bytes held) {
  return held.size() >= 3 && held[0] == kEsc && held[1] == '[' && IsParameterByte(held[2]);
}

// The held bytes can only be the start of a terminal's answer: a CSI with a
// marker (no key has one), or a string as below.
bool HoldsReplySequenceStart(Bytes held) {
  return HoldsSequenceParameters(held) && held[2] >= '<' && held[2] <= '?';
}

// A DCS or an OSC held past its introducer, and how far it begins as an
// answer.
std::optional<AnswerStringStart> HeldStringStart(Bytes held, KeyDecoderOptions options) {
  if (held.size() < 3) return std::nullopt;
  const bool escForm = held[0] == kEsc && (held[1] == kDcs || held[1] == kOsc);
  const bool c1Form = !options.cp437Input && held[0] == kUtf8C1Lead && (held[1] == kC1Dcs || held[1] == kC1Osc);
  if (!escForm && !c1Form) return std::nullopt;
  const bool osc = held[1] == kOsc || held[1] == kC1Osc;
  return MatchAnswerStringStart(held.subspan(2), osc);
}

// Any DCS or OSC while one is awaited; at other times only one that begins as an
// answer is ever held past its introducer.
bool HoldsStringStart(Bytes held, KeyDecoderOptions options) {
  const std::optional<AnswerStringStart> start = HeldStringStart(held, options);
  return start && (options.answerStringAwaited || *start != AnswerStringStart::Other);
}

bool HoldsReplyStart(Bytes held, KeyDecoderOptions options) {
  return HoldsReplySequenceStart(held) || HoldsStringStart(held, options);
}

constexpr KeyEvent kCtrlEnter{0x0A, 0x1C};
constexpr KeyEvent kEnter{0x0D, 0x1C};
constexpr std::size_t kMaxAnswerStringRest = 32;

}  // namespace

DecodedKey DecodeKey(std::span<const std::uint8_t> bytes, KeyDecoderOptions options, bool endOfInput) {
  return Finish(DecodeAt(bytes, options, endOfInput));
}

KeyDecoder::KeyDecoder(KeyDecoderOptions options) : options_(options) {}

std::vector<KeyEvent> KeyDecoder::Feed(std::span<const std::uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::vector<KeyEvent> events;
  DecodePending(events, false);
  return events;
}

std::vector<KeyEvent> KeyDecoder::Timeout() {
  // A pause inside an overlong sequence ends it.
  if (mode_ == Mode::OverlongSequence) mode_ = Mode::Keys;
  // No pause ends the rest of an answer; an Esc held there waits for the
  // byte that tells whether it is the answer's ST.
  if (mode_ == Mode::AnswerStringRest) {
    if (!pending_.empty()) {
      pending_.clear();
      mode_ = Mode::AnswerStringEscape;
    }
    return {};
  }
  if (mode_ != Mode::Keys) return {};
  if (const std::optional<Mode> cut = ModeAtPause()) {
    // An Esc last in a string may begin its ST: the byte after it tells.
    const bool stStart = *cut == Mode::AnswerStringRest && pending_.back() == kEsc;
    mode_ = stStart ? Mode::AnswerStringEscape : *cut;
    if (mode_ != Mode::HeldAnswerStart) pending_.clear();
    return {};
  }
  std::vector<KeyEvent> events;
  DecodePending(events, true);
  return events;
}

bool KeyDecoder::AwaitsTimeout() const {
  return mode_ == Mode::OverlongSequence || (!pending_.empty() && mode_ == Mode::Keys);
}

bool KeyDecoder::HoldsSequenceStart() const {
  // The pause may have ended what was held: the gap after it may be a
  // person's, no link's.
  if (mode_ == Mode::CutCsiIntroducer || mode_ == Mode::HeldAnswerStart) return false;
  return mode_ != Mode::Keys || (pending_.size() >= 2 && pending_[0] == kEsc) ||
         (pending_.size() >= 2 && pending_[0] == kUtf8C1Lead && !options_.cp437Input);
}

void KeyDecoder::AwaitAnswerStrings(bool awaited) {
  options_.answerStringAwaited = awaited;
  if (!awaited && mode_ == Mode::AnswerStringRest && !answerRestShaped_) {
    mode_ = Mode::Keys;
    pending_.clear();  // at most the Esc that might have begun its ST
  }
}

std::vector<TerminalReply> KeyDecoder::TakeReplies() { return std::exchange(replies_, {}); }

// The rest of a cut-off answer is no type-ahead: it stays dropped.
void KeyDecoder::Reset() {
  if (mode_ == Mode::OverlongSequence || !HoldsReplyStart(pending_, options_)) pending_.clear();
  if (mode_ == Mode::OverlongSequence) mode_ = Mode::Keys;
}

void KeyDecoder::DecodePending(std::vector<KeyEvent>& events, bool endOfInput) {
  std::size_t start = 0;
  while (start < pending_.size()) {
    const Bytes rest(pending_.data() + start, pending_.size() - start);
    if (mode_ == Mode::OverlongSequence || mode_ == Mode::SequenceRest) {
      start += SkipOverlongSequence(rest);
      continue;
    }
    if (mode_ == Mode::CutCsiIntroducer) {
      mode_ = IsParameterByte(rest[0]) ? Mode::SequenceRest : Mode::Keys;
      continue;
    }
    if (mode_ == Mode::HeldAnswerStart) mode_ = Mode::Keys;  // the held bytes and the new ones tell
    if (mode_ == Mode::AnswerStringEscape) {
      mode_ = Mode::Keys;
      if (rest[0] == '\\') {
        ++start;
      } else {
        TakeEvent(events, Finish(KeyStep(ControlByteForms(kEsc), kNoModifiers, 1)).event);
      }
      continue;
    }
    if (mode_ == Mode::AnswerStringRest) {
      const std::size_t skipped = SkipAnswerStringRest(rest);
      if (skipped == 0 && mode_ == Mode::AnswerStringRest) break;  // an Esc that may begin its ST
      start += skipped;
      continue;
    }
    const DecodedKey key = DecodeKey(rest, options_, endOfInput);
    if (key.outcome == Outcome::NeedMore) break;
    start += key.length;
    if (key.outcome == Outcome::Event) TakeEvent(events, key.event);
    if (key.outcome == Outcome::Reply) replies_.push_back(key.reply);
    if (key.outcome == Outcome::OverlongSequence) mode_ = Mode::OverlongSequence;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
}

std::size_t KeyDecoder::SkipOverlongSequence(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    if (IsParameterByte(b) || IsIntermediateByte(b)) continue;
    mode_ = Mode::Keys;
    return IsFinalByte(b) ? i + 1 : i;
  }
  return bytes.size();
}

// A pause after more than a key's start: the rest of a cut sequence or
// answer string is dropped, and what may begin a late answer string waits
// for the byte that tells.
std::optional<KeyDecoder::Mode> KeyDecoder::ModeAtPause() {
  const Bytes held(pending_);
  if (HoldsSequenceParameters(held)) return Mode::SequenceRest;
  if (HoldsCsiIntroducer(held) && !options_.escJoinedByMultiplexer) return Mode::CutCsiIntroducer;
  const std::optional<AnswerStringStart> start = HeldStringStart(held, options_);
  if (!start || (!options_.answerStringAwaited && *start == AnswerStringStart::Other)) return std::nullopt;
  answerRestShaped_ = *start == AnswerStringStart::Answer;
  answerRestSkipped_ = 0;
  if (options_.answerStringAwaited || answerRestShaped_) return Mode::AnswerStringRest;
  return Mode::HeldAnswerStart;
}

void KeyDecoder::TakeEvent(std::vector<KeyEvent>& events, KeyEvent event) {
  const bool afterCarriageReturn = std::exchange(lastWasCarriageReturn_, event == kEnter);
  if (options_.lineFeedIsEnter && event == kCtrlEnter) {
    if (afterCarriageReturn) return;
    lastWasCarriageReturn_ = false;
    event = kEnter;
  }
  events.push_back(event);
}

// Up to the answer's ST or BEL, which go with it; an Esc that is no ST ends
// it, and so does the bound (past the cursor-style and colour answers), so that
// keys come through again. An Esc or C1 lead at the end waits for the byte
// that tells whether it begins the ST.
std::size_t KeyDecoder::SkipAnswerStringRest(std::span<const std::uint8_t> bytes) {
  const ControlStringScan scan =
      ScanControlString(bytes, 0, !options_.cp437Input, kMaxAnswerStringRest - answerRestSkipped_);
  answerRestSkipped_ += scan.length;
  if (scan.state != ControlStringScan::State::Partial) mode_ = Mode::Keys;
  return scan.length;
}

}  // namespace ostrivane
