#include "keyboard/line_input.h"

#include "base/control_bytes.h"
#include "base/error_numbers.h"
#include "base/messages.h"
#include "base/run_error.h"
#include "keyboard/edit_line.h"
#include "keyboard/line_echo.h"

namespace ostrivane {

namespace {

constexpr std::string_view kQuestionMark = "? ";

// The keys of a line, with the key source's line-end rules.
class LineKeys {
 public:
  explicit LineKeys(Keyboard& keyboard) : keyboard_(keyboard) {}

  // From the terminal the batch goes in whenever the user has stopped
  // typing; redirected input is never looked ahead into.
  bool BatchGoesInFirst() { return keyboard_.typedByHand() && !keyboard_.KeyWaiting(); }

  // Nothing at the end of redirected standard input.
  std::optional<Key> Next() { return keyboard_.ReadLineKey(); }
  // Redirected input's characters up to the next control byte, in one go.
  std::span<const std::uint8_t> Text() { return keyboard_.ReadLineText(); }

 private:
  Keyboard& keyboard_;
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
      // What was typed so far has all come: the next keys are a new arrival.
      line.PutBatch();
      line.EndArrival();
      CatchUp(writer, echo, line);
    }
    echo.ShowCursor(line.insertMode());
    if (const std::span<const std::uint8_t> text = keys.Text(); !text.empty()) {
      echo.HideCursor();
      line.TypeText(text);
      CatchUp(writer, echo, line);
      continue;
    }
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
  LineKeys keys(keyboard);
  const std::string_view redoFromStart = MessageText(message::kRedoFromStart);
  for (;;) {
    ShowPrompt(writer, prompt, options);
    const ByteString text = EditOneLine(writer, keys, shown, options.maskEcho);
    EndTypedLine(writer, facts, text, options, shown);
    if (const std::optional<ByteString> item = ReadStringItem(text)) {
      answer = *item;
      return;
    }
    AskAgain(writer, redoFromStart);
  }
}

}  // namespace ostrivane
