#include "memory_disk.h"

#include <algorithm>
#include <stdexcept>

namespace ostrivane::testing {
namespace {

std::string LastPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string MemoryDisk::PathOf(const std::string& name) {
  return name.starts_with('/') ? name : std::string(kDirectory) + "/" + name;
}

std::optional<std::string> MemoryDisk::File(const std::string& name) const {
  for (const auto& [path, bytes] : files_) {
    if (path == name || LastPart(path) == name) return bytes;
  }
  return std::nullopt;
}

std::set<HostFiles::Handle> MemoryDisk::OpenHandles() const {
  std::set<Handle> handles;
  for (const auto& entry : open_) handles.insert(entry.first);
  return handles;
}

void MemoryDisk::Raise(const std::string& call, HostFailure failure) {
  calls.back() = call + " failed";
  if (log_ != nullptr) log_->back() = calls.back();
  throw HostFailureError(failure);
}

// Logs the call and raises the failure the test asked for, if any.
void MemoryDisk::Record(const std::string& call, const std::string& operation) {
  calls.push_back(call);
  if (log_ != nullptr) log_->push_back(call);
  const auto failure =
      std::find_if(failures_.begin(), failures_.end(), [&](const auto& entry) { return entry.first == operation || entry.first == call; });
  if (failure == failures_.end()) return;
  HostFailure what = failure->second;
  failures_.erase(failure);
  // A host tells, with a failure on an open file, what kind of unit it is.
  if (operation != "open") what.diskUnit = !characterDevice;
  Raise(call, what);
}

MemoryDisk::OpenFile& MemoryDisk::Opened(Handle handle) {
  auto found = open_.find(handle);
  if (found == open_.end()) {
    ++misusedHandles;
    throw std::logic_error("a handle that is not open: " + std::to_string(handle));
  }
  return found->second;
}

std::size_t MemoryDisk::UsedBytes() const {
  std::size_t used = 0;
  for (const auto& entry : files_) used += entry.second.size();
  return used;
}

HostFiles::Handle MemoryDisk::OpenForReading(const std::string& name) {
  const std::string path = PathOf(name);
  const std::string call = "open to read " + path;
  Record(call, "open");
  if (!files_.contains(path)) Raise(call, FailureOfKind(HostFailure::Kind::FileNotFound));
  open_[nextHandle_] = OpenFile{path};
  return nextHandle_++;
}

HostFiles::Handle MemoryDisk::OpenOrCreateForWriting(const std::string& name) {
  const std::string path = PathOf(name);
  Record("open " + path, "open");
  files_[path];
  open_[nextHandle_] = OpenFile{path};
  return nextHandle_++;
}

std::size_t MemoryDisk::Read(Handle handle, std::span<std::uint8_t> into) {
  Record("read " + std::to_string(into.size()), "read");
  OpenFile& file = Opened(handle);
  const std::string& bytes = files_[file.path];
  const std::size_t count = std::min(into.size(), bytes.size() - std::min(file.position, bytes.size()));
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(file.position), count, into.begin());
  file.position += count;
  return count;
}

std::size_t MemoryDisk::Write(Handle handle, std::span<const std::uint8_t> bytes) {
  Record("write " + std::to_string(bytes.size()), "write");
  OpenFile& file = Opened(handle);
  std::string& contents = files_[file.path];
  const std::size_t room = capacity_ - std::min(capacity_, UsedBytes());
  const std::size_t count = std::min({bytes.size(), room, acceptOnly_.value_or(bytes.size())});
  acceptOnly_.reset();
  if (contents.size() < file.position + count) contents.resize(file.position + count);
  std::copy_n(bytes.begin(), count, contents.begin() + static_cast<std::ptrdiff_t>(file.position));
  file.position += count;
  return count;
}

void MemoryDisk::Truncate(Handle handle) {
  Record("truncate", "truncate");
  OpenFile& file = Opened(handle);
  files_[file.path].resize(file.position);
}

void MemoryDisk::SeekToEnd(Handle handle) {
  Record("seek", "seek");
  OpenFile& file = Opened(handle);
  file.position = files_[file.path].size();
}

void MemoryDisk::Close(Handle handle) {
  Opened(handle);
  open_.erase(handle);
  Record("close", "close");
}

}  // namespace ostrivane::testing
