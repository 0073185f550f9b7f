#include "frame_fakes.h"

#include <algorithm>
#include <stdexcept>

namespace ostrivane::testing {

void RecordingConsole::WriteStandardOutput(std::string_view bytes) {
  written_ += bytes;
  log_.push_back("stdout " + std::string(bytes));
}

std::optional<KeyEvent> ScriptedKeys::TakeQueuedEvent() {
  if (typed_.empty()) return std::nullopt;
  const KeyEvent event = typed_.front();
  typed_.pop_front();
  return event;
}

std::optional<KeyEvent> ScriptedKeys::WaitForActivity() {
  log_.push_back("wait");
  if (!typed_.empty()) return TakeQueuedEvent();
  if (arrivals_.empty()) throw std::logic_error("the program waits for a key that the test never sends");
  const Arrival arrival = arrivals_.front();
  arrivals_.pop_front();
  if (const auto* signal = std::get_if<Signal>(&arrival)) throw RunEnding::Termination(signal->number);
  return std::get<KeyEvent>(arrival);
}

void ScriptedKeys::DiscardTypeAhead() {
  log_.push_back("discard");
  typed_.clear();
}

std::optional<std::uint8_t> ScriptedInput::ReadByte() {
  if (next_ < bytes_.size()) return static_cast<std::uint8_t>(bytes_[next_++]);
  if (signalAtEnd_) throw RunEnding::Termination(*signalAtEnd_);
  return std::nullopt;
}

namespace {

HostFailureError FileNotFound() {
  HostFailure failure;
  failure.kind = HostFailure::Kind::FileNotFound;
  return HostFailureError(failure);
}

std::string LastPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::string> MemoryFiles::File(const std::string& name) const {
  for (const auto& [path, bytes] : files_) {
    if (LastPart(path) == name) return bytes;
  }
  return std::nullopt;
}

MemoryFiles::OpenFile& MemoryFiles::Opened(Handle handle) {
  auto found = open_.find(handle);
  if (found == open_.end()) throw std::logic_error("a handle that is not open");
  return found->second;
}

std::size_t MemoryFiles::UsedBytes() const {
  std::size_t used = 0;
  for (const auto& entry : files_) used += entry.second.size();
  return used;
}

HostFiles::Handle MemoryFiles::OpenForReading(const std::string& path) {
  if (!files_.contains(path)) throw FileNotFound();
  open_[nextHandle_] = OpenFile{path};
  return nextHandle_++;
}

HostFiles::Handle MemoryFiles::OpenOrCreateForWriting(const std::string& path) {
  files_[path];
  return OpenForReading(path);
}

std::size_t MemoryFiles::Read(Handle handle, std::span<std::uint8_t> into) {
  OpenFile& file = Opened(handle);
  const std::string& bytes = files_[file.path];
  const std::size_t count = std::min(into.size(), bytes.size() - std::min(file.position, bytes.size()));
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(file.position), count, into.begin());
  file.position += count;
  return count;
}

std::size_t MemoryFiles::Write(Handle handle, std::span<const std::uint8_t> bytes) {
  OpenFile& file = Opened(handle);
  std::string& contents = files_[file.path];
  const std::size_t room = capacity_ - std::min(capacity_, UsedBytes());
  const std::size_t count = std::min(bytes.size(), room);
  if (contents.size() < file.position + count) contents.resize(file.position + count);
  std::copy_n(bytes.begin(), count, contents.begin() + static_cast<std::ptrdiff_t>(file.position));
  file.position += count;
  log_.push_back("write " + std::to_string(count) + " of " + std::to_string(bytes.size()));
  return count;
}

void MemoryFiles::Truncate(Handle handle) {
  OpenFile& file = Opened(handle);
  files_[file.path].resize(file.position);
}

void MemoryFiles::SeekToEnd(Handle handle) {
  OpenFile& file = Opened(handle);
  file.position = files_[file.path].size();
}

void MemoryFiles::Close(Handle handle) {
  Opened(handle);
  open_.erase(handle);
  log_.push_back("close");
}

void RecordingHost::RestoreTerminal() {
  ++restores_;
  log_.push_back("restore terminal");
}

FakeRun::FakeRun(ConsoleFacts facts, std::string standardInput) : input(std::move(standardInput)) {
  run = std::make_unique<Run>(facts, console, keys, input, files, host);
}

std::string FakeRun::Row(int row) const {
  std::string text;
  for (int column = 1; column <= run->screen.screenColumns(); ++column) {
    const std::uint8_t glyph = run->screen.charAt(row, column);
    text += glyph == 0 ? ' ' : static_cast<char>(glyph);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool FakeRun::Logged(const std::string& event) const { return Place(event) >= 0; }

int FakeRun::Place(const std::string& event) const {
  const auto found = std::find(log.begin(), log.end(), event);
  return found == log.end() ? -1 : static_cast<int>(found - log.begin());
}

}  // namespace ostrivane::testing
