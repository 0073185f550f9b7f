#pragma once
// One typed question: the prompt, the line editor and the reading of one
// string item out of the typed line.

#include <cstdint>
#include <optional>
#include <string>

#include "base/byte_string.h"
#include "base/console_facts.h"
#include "keyboard/keyboard.h"
#include "screen/screen_writer.h"

namespace ostrivane {

struct LineInputOptions {
  bool suppressQuestionMark = false;
  bool stayOnLine = false;
  bool maskEcho = false;
};

// The item of a line, or nothing when the line is bad ("Redo from start").
std::optional<ByteString> ReadStringItem(const ByteString& text);

// Stores the item in answer. Throws RunEnding::Break on Ctrl-C or break, and
// raises 62 at the end of redirected standard input.
void LineInput(ScreenWriter& writer, Keyboard& keyboard, const ConsoleFacts& facts,
               const ByteString& prompt, LineInputOptions options, ByteString& answer);

}  // namespace ostrivane
