#include "keyboard/line_input.h"

#include "base/control_bytes.h"
#include "base/error_numbers.h"
#include "base/messages.h"
#include "base/run_error.h"
#include "base/strings.h"
#include "keyboard/edit_line.h"
#include "keyboard/line_echo.h"

namespace ostrivane {

namespace {

constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kNulStandIn = 0xFE;
constexpr std::string_view kQuestionMark = "? ";

// The keys of a line: the keyboard's, or the bytes of redirected standard
// input taken as typed characters.
class LineKeys {
 public:
  LineKeys(Keyboard& keyboard, const ConsoleFacts& facts) : keyboard_(keyboard), redirected_(facts.stdinRedirected) {}

  // From the terminal the batch goes in whenever the user has stopped
  // typing; redirected input is never looked ahead into.
  bool BatchGoesInFirst() { return !redirected_ && !keyboard_.KeyWaiting(); }

  // Nothing at the end of redirected standard input.
  std::optional<Key> Next() {
    std::optional<Key> key = keyboard_.ReadKey();
    if (!redirected_) return AsTerminalKey(key);
    if (key && key->kind == Key::Kind::Character) key->code = AsTypedCharacter(key->code);
    return key;
  }

 private:
  // Files of this host end their lines with LF alone: an LF ends the line
  // as a CR does, unless it is the second half of a CR LF. A line end that
  // belongs to the key before the line, or the LF of a CR LF, comes to the
  // editor as the LF key, which leaves an empty line as it is.
  std::uint8_t AsTypedCharacter(std::uint8_t byte) {
    using Held = Keyboard::HeldLineEnd;
    const Held held = keyboard_.heldLineEnd();
    const bool lineEnd = byte == kCarriageReturn || byte == kLineFeed;
    const bool heldLineFeed = byte == kLineFeed && held == Held::AfterCarriageReturn;
    const bool answerKeysLineEnd = lineEnd && held == Held::AfterAnswerKey;
    keyboard_.SetHeldLineEnd(byte == kCarriageReturn ? Held::AfterCarriageReturn : Held::None);
    if (byte == kNul) return kNulStandIn;
    if (heldLineFeed || answerKeysLineEnd) return kLineFeed;
    if (byte == kLineFeed) return kCarriageReturn;
    return byte;
  }

  // An Enter right after a key that answered a question, from a terminal
  // that sends whole lines, is that answer's: the LF key, which does nothing.
  std::optional<Key> AsTerminalKey(std::optional<Key> key) {
    const bool held = keyboard_.heldLineEnd() == Keyboard::HeldLineEnd::AfterAnswerKey;
    keyboard_.SetHeldLineEnd(Keyboard::HeldLineEnd::None);
    if (held && key && key->kind == Key::Kind::Character && key->code == kCarriageReturn) key->code = kLineFeed;
    return key;
  }

  Keyboard& keyboard_;
  bool redirected_;
};

// Echo mode for as long as a line is edited, however the editing ends.
class EchoModeHold {
 public:
  explicit EchoModeHold(ScreenWriter& writer) : writer_(writer) { writer_.SetEchoMode(true); }
  ~EchoModeHold() {
    writer_.SetEchoMode(false);
    writer_.screen().HideCursor();
  }
  EchoModeHold(const EchoModeHold&) = delete;
  EchoModeHold& operator=(const EchoModeHold&) = delete;

 private:
  ScreenWriter& writer_;
};

void CatchUp(ScreenWriter& writer, LineEcho& echo, EditLine& line) {
  const EditChanges& changes = line.changes();
  for (int i = 0; i < changes.bells; ++i) writer.RingBell();
  if (changes.toggleKeyLegend) writer.screen().ToggleKeyLegend();
  echo.Update(line, changes);
  line.ClearChanges();
}

ByteString EditOneLine(ScreenWriter& writer, LineKeys& keys, bool shown, bool maskEcho) {
  const EchoModeHold hold(writer);
  LineEcho echo(writer, shown, maskEcho);
  EditLine line;
  for (;;) {
    if (keys.BatchGoesInFirst()) {
      line.PutBatch();
      CatchUp(writer, echo, line);
    }
    echo.ShowCursor(line.insertMode());
    const std::optional<Key> key = keys.Next();
    echo.HideCursor();
    if (!key) {
      echo.MoveTo(line.text().size());
      RaiseError(error_number::kInputPastEndOfFile);
    }
    const EditStep step = line.Act(*key);
    CatchUp(writer, echo, line);
    if (step == EditStep::Accepted) return line.TakeText();
    if (step == EditStep::BrokenOff) {
      echo.MoveTo(line.text().size());
      throw RunEnding::Break();
    }
  }
}

void ShowPrompt(ScreenWriter& writer, const ByteString& prompt, LineInputOptions options) {
  writer.WriteText(prompt);
  if (!options.suppressQuestionMark) writer.WriteText(kQuestionMark);
}

void EndTypedLine(ScreenWriter& writer, const ConsoleFacts& facts, const ByteString& text, LineInputOptions options,
                  bool shown) {
  if (facts.stdoutRedirected) {
    writer.WriteText(options.maskEcho ? ByteString(text.size(), kMaskByte) : text);
  }
  if (options.stayOnLine) return;
  writer.NewLine();
  // While printed text goes elsewhere, the echo's line still ends on the cells.
  if (facts.stdoutRedirected && shown) writer.screen().LineEnd();
}

void AskAgain(ScreenWriter& writer, std::string_view redoFromStart) {
  writer.NewLine();
  writer.WriteText(redoFromStart);
  writer.NewLine();
}

}  // namespace

void LineInput(ScreenWriter& writer, Keyboard& keyboard, const ConsoleFacts& facts, const ByteString& prompt,
               LineInputOptions options, ByteString& answer) {
  // With both standard handles redirected nobody watches the line being typed.
  const bool shown = !(facts.stdinRedirected && facts.stdoutRedirected);
  LineKeys keys(keyboard, facts);
  const std::string_view redoFromStart = MessageText(message::kRedoFromStart);
  for (;;) {
    ShowPrompt(writer, prompt, options);
    const ByteString text = EditOneLine(writer, keys, shown, options.maskEcho);
    EndTypedLine(writer, facts, text, options, shown);
    if (const std::optional<ByteString> item = ReadStringItem(text)) {
      AssignString(answer, *item);
      return;
    }
    AskAgain(writer, redoFromStart);
  }
}

}  // namespace ostrivane
