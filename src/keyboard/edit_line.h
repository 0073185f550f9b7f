#pragma once
// The line being typed: its text, edit position and mode, the batch of
// typed-ahead characters, and what each key does to them. It knows nothing
// of the screen; the changes it gathers tell the echo what to redraw.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "base/byte_string.h"
#include "keyboard/keyboard.h"

namespace ostrivane {

inline constexpr std::size_t kMaxLineLength = 255;
inline constexpr std::size_t kBatchCapacity = 16;

enum class EditAction : std::uint8_t {
  Text,
  Accept,
  Backspace,
  Delete,
  Tab,
  EraseLine,
  EraseToEnd,
  Home,
  End,
  Left,
  Right,
  WordLeft,
  WordRight,
  SwitchInsert,
  ToggleLegend,
  BreakOff,
  Nothing,
  Bell,
};

// What a key does to insertMode before its action (SwitchInsert flips it).
enum class InsertRule : std::uint8_t { Kept, Off, Switched };

struct KeyRule {
  EditAction action;
  InsertRule insert;
  friend bool operator==(const KeyRule&, const KeyRule&) = default;
};

KeyRule RuleForKey(Key key);

enum class EditStep : std::uint8_t { Editing, Accepted, BrokenOff };

// What the screen has to catch up with since it last looked.
struct EditChanges {
  std::optional<std::size_t> redrawFrom;  // first text index that may show differently
  int bells = 0;
  bool toggleKeyLegend = false;
};

class EditLine {
 public:
  // Puts the typed-ahead characters into the text (before a key when no
  // further key is waiting).
  void PutBatch();
  EditStep Act(const Key& key);
  // Characters that came together, each as Act would take it: 20h and up.
  void TypeText(std::span<const std::uint8_t> characters);
  // What came in one go has all come (a paste, or keys typed ahead): once
  // one of its batches was refused at the limit, the rest of it was too,
  // so that the line keeps its beginning whole; the next arrival may fit.
  void EndArrival() { refusing_ = false; }
  // What the screen has yet to catch up with: read, then cleared.
  const EditChanges& changes() const { return changes_; }
  void ClearChanges() { changes_ = EditChanges{}; }

  const ByteString& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  bool insertMode() const { return insertMode_; }
  std::string_view pendingBatch() const { return {pendingBatch_.data(), batchLength_}; }
  bool done() const { return done_; }
  // The accepted line, handed over; the line is left empty.
  ByteString TakeText() { return std::move(text_); }

 private:
  void TypeCharacter(std::uint8_t character) {
    if (batchLength_ == kBatchCapacity) PutBatch();
    pendingBatch_[batchLength_++] = static_cast<char>(character);
  }
  // Inserts or overwrites at the cursor; refused whole, with a bell, when
  // the text would grow past its limit, and without one for the rest of
  // the arrival.
  void PutIn(std::string_view characters);
  void Perform(EditAction action);
  void RemoveAt(std::size_t index);
  void CutAt(std::size_t index);
  void MarkChanged(std::size_t from);
  void Ring() { ++changes_.bells; }

  ByteString text_;
  std::size_t cursor_ = 0;
  bool insertMode_ = false;
  std::array<char, kBatchCapacity> pendingBatch_{};
  std::size_t batchLength_ = 0;
  bool done_ = false;
  bool refusing_ = false;  // a batch of this arrival was refused at the limit
  EditChanges changes_;
};

}  // namespace ostrivane
