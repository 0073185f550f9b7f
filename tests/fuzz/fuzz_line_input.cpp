// Any key stream into the line editor, from the keyboard or from redirected
// standard input, one question after another until the stream ends.
//
// The first byte is the setting:
//   bit 0     standard input redirected: the rest are its bytes; else the rest
//             are key events of three bytes (timing, character code, scan code;
//             timing bit 0: typed after a pause, bit 1: a wake-up without a key
//             comes first)
//   bit 1     standard output redirected (the typed lines then reach it)
//   bit 2     masked echo          bit 3  stay on the line
//   bit 4     no question mark     bits 5-6  which prompt
//   bit 7     the prompt starts on the window's last row, so the line scrolls
//
// What must hold: the text never passes 255 bytes, the edit position stays
// within it and the batch within 16 characters; the screen cursor stays on
// the screen; every accepted line's item is what the item rules give, and
// every refused line is one the rules refuse; a line input ends only by
// storing an item, by a break, or by the end of its input.

#include <signal.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/run_ending.h"
#include "fuzz_check.h"
#include "keyboard/edit_line.h"
#include "keyboard/host_input.h"
#include "keyboard/keyboard.h"
#include "keyboard/line_input.h"
#include "screen/screen_writer.h"
#include "screen/text_screen.h"

#include "recording_console.h"
#include "scripted_input.h"
#include "scripted_keys.h"

namespace ostrivane {
namespace {

constexpr std::uint16_t kInputPastEndOfFile = 62;
constexpr std::string_view kRedoFromStart = "Redo from start";

struct Setting {
  ConsoleFacts facts;
  LineInputOptions options;
  ByteString prompt;
  int startRow = 6;
};

// The questionnaire's kind of prompt, one that leaves the cursor on the last
// column, one that fills its row (the cursor waits past the edge), and none.
const std::array<ByteString, 4> kPrompts = {
    "Your BBS's Name: ", ByteString(79, 'p'), ByteString(80, 'q'), ""};

Setting SettingFrom(std::uint8_t bits) {
  Setting setting;
  setting.facts.stdinRedirected = (bits & 0x01) != 0;
  setting.facts.stdoutRedirected = (bits & 0x02) != 0;
  setting.options.maskEcho = (bits & 0x04) != 0;
  setting.options.stayOnLine = (bits & 0x08) != 0;
  setting.options.suppressQuestionMark = (bits & 0x10) != 0;
  setting.prompt = kPrompts[(bits >> 5) & 0x03];
  setting.startRow = (bits & 0x80) != 0 ? TextScreen::kRows - 1 : 6;
  return setting;
}

struct TimedKey {
  KeyEvent event;
  bool afterPause = false;
  bool wakeFirst = false;
};

std::vector<TimedKey> KeysFrom(std::span<const std::uint8_t> bytes) {
  std::vector<TimedKey> keys;
  for (std::size_t at = 0; at + 3 <= bytes.size(); at += 3) {
    keys.push_back({{bytes[at + 1], bytes[at + 2]}, (bytes[at] & 1) != 0, (bytes[at] & 2) != 0});
  }
  return keys;
}

void CheckScreenCursor(const TextScreen& screen) {
  FUZZ_CHECK(screen.cursorRow() >= 1 && screen.cursorRow() <= screen.screenRows());
  FUZZ_CHECK(screen.cursorColumn() >= 1 && screen.cursorColumn() <= screen.screenColumns() + 1);
  // A shown cursor stands on a cell: past the edge it shows on the next row.
  if (screen.frame().cursorShown) FUZZ_CHECK(screen.cursorColumn() <= screen.screenColumns());
}

// The keyboard: what was typed before a pause can be had without waiting,
// and the terminal hangs up once the script is done.
void ScriptKeys(testing::ScriptedKeys& source, const std::vector<TimedKey>& keys) {
  testing::ScriptedKeys::Burst* burst = nullptr;  // the keys typed since the last pause
  for (const TimedKey& key : keys) {
    if (key.wakeFirst) source.arriving.push_back(testing::ScriptedKeys::WakeUp{});
    if (key.afterPause || key.wakeFirst) {
      source.arriving.push_back(testing::ScriptedKeys::Burst{{key.event}});
      burst = &std::get<testing::ScriptedKeys::Burst>(source.arriving.back());
    } else if (burst != nullptr) {
      burst->keys.push_back(key.event);
    } else {
      source.typedAhead.push_back(key.event);
    }
  }
  source.atEnd = testing::ScriptedKeys::AtEnd::HangUp;
}

// The item rules, written out from their description: blanks (and tabs and
// line feeds) before the item are skipped; a quoted item runs to the next
// quote or the end, and only blanks may follow its closing quote; an
// unquoted item runs to the end, without its trailing blanks, and holds no
// comma.
std::optional<ByteString> ItemByRules(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\t' || text[first] == '\n')) ++first;
  if (first < text.size() && text[first] == '"') {
    const std::size_t closing = text.find('"', first + 1);
    if (closing == std::string_view::npos) return ByteString(text.substr(first + 1));
    for (std::size_t at = closing + 1; at < text.size(); ++at) {
      if (text[at] != ' ') return std::nullopt;
    }
    return ByteString(text.substr(first + 1, closing - first - 1));
  }
  std::string_view item = text.substr(first);
  if (item.find(',') != std::string_view::npos) return std::nullopt;
  while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  return ByteString(item);
}

void CheckItemReader(std::string_view text) { FUZZ_CHECK(ReadStringItem(ByteString(text)) == ItemByRules(text)); }

void CheckLine(const EditLine& line) {
  FUZZ_CHECK(line.text().size() <= kMaxLineLength);
  FUZZ_CHECK(line.cursor() <= line.text().size());
  FUZZ_CHECK(line.pendingBatch().size() <= kBatchCapacity);
}

struct EditorKey {
  Key key;
  bool afterPause = false;
};

std::vector<EditorKey> EditorKeysFrom(const std::vector<TimedKey>& keys) {
  std::vector<EditorKey> editorKeys;
  for (const TimedKey& timed : keys) {
    if (const std::optional<Key> key = ClassifyKeyEvent(timed.event)) editorKeys.push_back({*key, timed.afterPause});
  }
  return editorKeys;
}

// Redirected standard input: every byte a character, NUL standing for FEh.
std::vector<EditorKey> EditorKeysFrom(std::span<const std::uint8_t> bytes) {
  std::vector<EditorKey> editorKeys;
  for (std::uint8_t byte : bytes) {
    editorKeys.push_back({{Key::Kind::Character, byte == 0 ? std::uint8_t{0xFE} : byte}});
  }
  return editorKeys;
}

// The editor alone, key by key, its state looked at after every step.
void EditKeyByKey(const std::vector<EditorKey>& keys) {
  EditLine line;
  for (const EditorKey& key : keys) {
    if (key.afterPause) {
      line.PutBatch();
      CheckLine(line);
    }
    const EditStep step = line.Act(key.key);
    CheckLine(line);
    line.ClearChanges();
    if (step == EditStep::Accepted) {
      const ByteString text = line.TakeText();
      FUZZ_CHECK(text.size() <= kMaxLineLength);
      CheckItemReader(text);
    }
    if (step != EditStep::Editing) line = EditLine{};
  }
}

enum class Ending : std::uint8_t { Break, EndOfInput, HangUp };

struct Session {
  std::vector<ByteString> answers;
  Ending ending = Ending::Break;
};

// Question after question, as the questionnaire asks them, until the keys run out.
Session AskUntilTheEnd(ScreenWriter& writer, Keyboard& keyboard, const Setting& setting) {
  const TextScreen& screen = writer.screen();
  Session session;
  try {
    for (;;) {
      ByteString answer = "kept until a line is accepted";
      LineInput(writer, keyboard, setting.facts, setting.prompt, setting.options, answer);
      session.answers.push_back(answer);
      CheckScreenCursor(screen);
    }
  } catch (const RunEnding& ending) {
    switch (ending.kind()) {
      case RunEnding::Kind::Break:
        session.ending = Ending::Break;
        break;
      case RunEnding::Kind::Termination:
        FUZZ_CHECK(!setting.facts.stdinRedirected);
        session.ending = Ending::HangUp;
        break;
      case RunEnding::Kind::Error:
        FUZZ_CHECK(ending.code() == kInputPastEndOfFile && setting.facts.stdinRedirected);
        session.ending = Ending::EndOfInput;
        break;
      default:
        throw;
    }
  }
  CheckScreenCursor(screen);
  FUZZ_CHECK(!writer.echoMode() && !screen.frame().cursorShown);
  return session;
}

std::vector<std::string_view> Lines(std::string_view text, std::string_view& rest) {
  std::vector<std::string_view> lines;
  for (std::size_t end; (end = text.find("\r\n")) != std::string_view::npos; text.remove_prefix(end + 2)) {
    lines.push_back(text.substr(0, end));
  }
  rest = text;
  return lines;
}

// Redirected standard output shows each typed line behind its prompt, so
// the transcript says what was typed and whether it was taken.
void CheckTranscript(std::string_view transcript, const Setting& setting, const Session& session) {
  const ByteString shownPrompt = setting.prompt + (setting.options.suppressQuestionMark ? "" : "? ");
  std::string_view unfinished;
  const std::vector<std::string_view> lines = Lines(transcript, unfinished);
  std::size_t accepted = 0;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    FUZZ_CHECK(lines[at].substr(0, shownPrompt.size()) == shownPrompt);
    const std::string_view typed = lines[at].substr(shownPrompt.size());
    FUZZ_CHECK(typed.size() <= kMaxLineLength);
    CheckItemReader(typed);
    if (const std::optional<ByteString> item = ItemByRules(typed)) {
      FUZZ_CHECK(accepted < session.answers.size() && session.answers[accepted] == *item);
      ++accepted;
    } else {
      FUZZ_CHECK(at + 2 < lines.size());
      FUZZ_CHECK(lines[at + 1].empty() && lines[at + 2] == kRedoFromStart);
      at += 2;
    }
  }
  FUZZ_CHECK(accepted == session.answers.size());
  // The last question was cut short: its prompt stands alone.
  FUZZ_CHECK(unfinished == shownPrompt);
}

}  // namespace
}  // namespace ostrivane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ostrivane;
  if (size == 0) return 0;
  const Setting setting = SettingFrom(data[0]);
  const std::span<const std::uint8_t> stream(data + 1, size - 1);
  CheckItemReader(std::string_view(reinterpret_cast<const char*>(stream.data()), stream.size()));

  testing::RecordingConsole transcript;
  TextScreen screen;
  ScreenWriter writer(screen, transcript, setting.facts);
  screen.MoveCursor(setting.startRow, 1);
  const std::vector<TimedKey> keys = setting.facts.stdinRedirected ? std::vector<TimedKey>{} : KeysFrom(stream);
  // The screen is looked at whenever the editor asks for a key or a byte.
  testing::ScriptedKeys keyEvents;
  ScriptKeys(keyEvents, keys);
  keyEvents.onRequest = [&screen] { CheckScreenCursor(screen); };
  testing::ScriptedInput input(std::string(stream.begin(), stream.end()));
  input.onRead = [&screen] { CheckScreenCursor(screen); };
  Keyboard keyboard(keyEvents, input, setting.facts);

  const Session session = AskUntilTheEnd(writer, keyboard, setting);
  if (setting.facts.stdoutRedirected && !setting.options.stayOnLine && !setting.options.maskEcho) {
    CheckTranscript(transcript.standardOutput, setting, session);
  }

  EditKeyByKey(setting.facts.stdinRedirected ? EditorKeysFrom(stream) : EditorKeysFrom(keys));
  return 0;
}
