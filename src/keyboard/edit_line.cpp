#include "keyboard/edit_line.h"

#include <algorithm>
#include <array>

#include "base/control_bytes.h"

namespace ostrivane {

namespace {

constexpr std::size_t kTabWidth = 8;

constexpr KeyRule kTextRule{EditAction::Text, InsertRule::Kept};
constexpr KeyRule kBellRule{EditAction::Bell, InsertRule::Kept};

constexpr std::array<KeyRule, 32> BuildControlRules() {
  std::array<KeyRule, 32> rules{};
  for (auto& rule : rules) rule = kTextRule;
  rules[0x02] = {EditAction::WordLeft, InsertRule::Off};      // Ctrl-B
  rules[0x03] = {EditAction::BreakOff, InsertRule::Off};      // Ctrl-C
  rules[0x05] = {EditAction::EraseToEnd, InsertRule::Off};    // Ctrl-E
  rules[0x06] = {EditAction::WordRight, InsertRule::Off};     // Ctrl-F
  rules[0x07] = kBellRule;                                    // Ctrl-G
  rules[0x08] = {EditAction::Backspace, InsertRule::Kept};    // Backspace
  rules[0x09] = {EditAction::Tab, InsertRule::Kept};          // Tab
  rules[0x0A] = {EditAction::Nothing, InsertRule::Off};       // Ctrl-Enter
  rules[0x0B] = {EditAction::Home, InsertRule::Off};          // Ctrl-K
  rules[0x0C] = kBellRule;                                    // Ctrl-L
  rules[0x0D] = {EditAction::Accept, InsertRule::Off};        // Enter
  rules[0x0E] = {EditAction::End, InsertRule::Off};           // Ctrl-N
  rules[0x12] = {EditAction::SwitchInsert, InsertRule::Switched};  // Ctrl-R
  rules[0x14] = {EditAction::ToggleLegend, InsertRule::Kept};      // Ctrl-T
  rules[0x15] = {EditAction::EraseLine, InsertRule::Off};     // Ctrl-U
  rules[0x1B] = {EditAction::EraseLine, InsertRule::Off};     // Esc
  rules[0x1C] = {EditAction::Right, InsertRule::Off};         // Ctrl-backslash
  rules[0x1D] = {EditAction::Left, InsertRule::Off};          // Ctrl-]
  rules[0x1E] = kBellRule;                                    // Ctrl-^
  rules[0x1F] = kBellRule;                                    // Ctrl-_
  return rules;
}

constexpr std::array<KeyRule, 32> kControlRules = BuildControlRules();

struct ExtendedRule {
  std::uint8_t firstScanCode;
  std::uint8_t lastScanCode;
  KeyRule rule;
};

// Every other extended key (Up, Down, Alt with a letter, PgUp ...) rings the bell.
constexpr std::array<ExtendedRule, 11> kExtendedRules{{
    {0x47, 0x47, {EditAction::Home, InsertRule::Off}},
    {0x4F, 0x4F, {EditAction::End, InsertRule::Off}},
    {0x4B, 0x4B, {EditAction::Left, InsertRule::Off}},
    {0x4D, 0x4D, {EditAction::Right, InsertRule::Off}},
    {0x73, 0x73, {EditAction::WordLeft, InsertRule::Off}},   // Ctrl-Left
    {0x74, 0x74, {EditAction::WordRight, InsertRule::Off}},  // Ctrl-Right
    {0x75, 0x75, {EditAction::EraseToEnd, InsertRule::Off}},  // Ctrl-End
    {0x52, 0x52, {EditAction::SwitchInsert, InsertRule::Switched}},  // Ins
    {0x53, 0x53, {EditAction::Delete, InsertRule::Kept}},
    {0x3B, 0x44, {EditAction::Nothing, InsertRule::Kept}},  // F1 ... F10
    {0x85, 0x86, {EditAction::Nothing, InsertRule::Kept}},  // F11, F12
}};

bool IsWordByte(std::uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

std::uint8_t ByteAt(const ByteString& text, std::size_t index) {
  return static_cast<std::uint8_t>(text[index]);
}

std::size_t WordLeftOf(const ByteString& text, std::size_t cursor) {
  std::size_t index = cursor;
  while (index > 0 && !IsWordByte(ByteAt(text, index - 1))) --index;
  while (index > 0 && IsWordByte(ByteAt(text, index - 1))) --index;
  return index;
}

std::size_t WordRightOf(const ByteString& text, std::size_t cursor) {
  std::size_t index = cursor;
  while (index < text.size() && IsWordByte(ByteAt(text, index))) ++index;
  while (index < text.size() && !IsWordByte(ByteAt(text, index))) ++index;
  return index;
}

}  // namespace

KeyRule RuleForKey(Key key) {
  switch (key.kind) {
    case Key::Kind::Break:
      return {EditAction::BreakOff, InsertRule::Off};
    case Key::Kind::Character:
      return key.code < kControlRules.size() ? kControlRules[key.code] : kTextRule;
    case Key::Kind::Extended:
      break;
  }
  const auto found = std::find_if(kExtendedRules.begin(), kExtendedRules.end(), [&](const ExtendedRule& entry) {
    return key.code >= entry.firstScanCode && key.code <= entry.lastScanCode;
  });
  return found != kExtendedRules.end() ? found->rule : kBellRule;
}

void EditLine::PutBatch() {
  if (batchLength_ == 0) return;
  PutIn(pendingBatch());
  batchLength_ = 0;
}

EditStep EditLine::Act(const Key& key) {
  const KeyRule rule = RuleForKey(key);
  if (rule.action == EditAction::Text) {
    TypeCharacter(key.code);
    return EditStep::Editing;
  }
  PutBatch();
  if (rule.insert == InsertRule::Off) insertMode_ = false;
  Perform(rule.action);
  if (rule.action == EditAction::Accept) return EditStep::Accepted;
  if (rule.action == EditAction::BreakOff) return EditStep::BrokenOff;
  return EditStep::Editing;
}

void EditLine::TypeText(std::span<const std::uint8_t> characters) {
  while (!characters.empty()) {
    if (batchLength_ == kBatchCapacity) PutBatch();
    const std::size_t room = std::min(characters.size(), kBatchCapacity - batchLength_);
    std::copy_n(characters.begin(), room, pendingBatch_.begin() + static_cast<std::ptrdiff_t>(batchLength_));
    batchLength_ += room;
    characters = characters.subspan(room);
  }
}

void EditLine::PutIn(std::string_view characters) {
  if (refusing_) return;
  const std::size_t grownLength =
      insertMode_ ? text_.size() + characters.size() : std::max(text_.size(), cursor_ + characters.size());
  if (grownLength > kMaxLineLength) {
    Ring();
    refusing_ = true;
    return;
  }
  if (cursor_ == text_.size()) {
    text_.append(characters);
  } else if (insertMode_) {
    text_.insert(cursor_, characters);
  } else {
    text_.replace(cursor_, std::min(characters.size(), text_.size() - cursor_), characters);
  }
  MarkChanged(cursor_);
  cursor_ += characters.size();
}

void EditLine::Perform(EditAction action) {
  switch (action) {
    case EditAction::Text:
    case EditAction::Nothing:
    case EditAction::BreakOff:
      break;
    case EditAction::Accept:
      done_ = true;
      break;
    case EditAction::Backspace:
      if (cursor_ > 0) {
        --cursor_;
        RemoveAt(cursor_);
      } else if (!text_.empty()) {
        RemoveAt(0);
      }
      break;
    case EditAction::Delete:
      if (cursor_ < text_.size()) RemoveAt(cursor_);
      break;
    case EditAction::Tab:
      PutIn(ByteString(kTabWidth - cursor_ % kTabWidth, static_cast<char>(kBlank)));
      break;
    case EditAction::EraseLine:
      CutAt(0);
      cursor_ = 0;
      break;
    case EditAction::EraseToEnd:
      CutAt(cursor_);
      break;
    case EditAction::Home:
      cursor_ = 0;
      break;
    case EditAction::End:
      cursor_ = text_.size();
      break;
    case EditAction::Left:
      if (cursor_ > 0) --cursor_;
      break;
    case EditAction::Right:
      if (cursor_ < text_.size()) {
        ++cursor_;
      } else {
        TypeCharacter(kBlank);
      }
      break;
    case EditAction::WordLeft:
      cursor_ = WordLeftOf(text_, cursor_);
      break;
    case EditAction::WordRight:
      cursor_ = WordRightOf(text_, cursor_);
      break;
    case EditAction::SwitchInsert:
      insertMode_ = !insertMode_;
      break;
    case EditAction::ToggleLegend:
      changes_.toggleKeyLegend = !changes_.toggleKeyLegend;
      break;
    case EditAction::Bell:
      Ring();
      break;
  }
}

void EditLine::RemoveAt(std::size_t index) {
  text_.erase(index, 1);
  MarkChanged(index);
}

void EditLine::CutAt(std::size_t index) {
  if (index >= text_.size()) return;
  text_.resize(index);
  MarkChanged(index);
}

void EditLine::MarkChanged(std::size_t from) {
  changes_.redrawFrom = std::min(changes_.redrawFrom.value_or(from), from);
}

}  // namespace ostrivane
