#include "files/channels.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/control_bytes.h"
#include "base/failure_mapping.h"
#include "base/run_error.h"
#include "files/file_names.h"

namespace ostrivane {
namespace {

constexpr int kLowestNumber = 1;
constexpr int kHighestNumber = 255;

void CheckNumberRange(int number) {
  if (number < kLowestNumber || number > kHighestNumber) RaiseError(error_number::kBadFileNameOrNumber);
}

// A failed host call on an open channel's file raises by the transfer table.
template <typename Call>
auto Transfer(Call call) {
  try {
    return call();
  } catch (const HostFailureError& failure) {
    RaiseError(ErrorForChannelTransfer(failure.failure()));
  }
}

[[noreturn]] void RaiseForOutputOpen(OutputOpenStep step, const HostFailureError& failure) {
  // Only a first open that found no file raises nothing, and the open creates the file then.
  RaiseError(ErrorForOutputOpen(step, failure.failure()).value_or(error_number::kTooManyFiles));
}

void CloseQuietly(HostFiles& files, HostFiles::Handle handle) {
  try {
    files.Close(handle);
  } catch (const HostFailureError&) {
    // The handle is given up either way; the error being raised is the one that counts.
  }
}

}  // namespace

Channels::Channels(HostFiles& files, ScreenWriter& screen) : files_(files), screen_(screen) {}

Channels::~Channels() {
  for (const auto& channel : open_) CloseQuietly(files_, channel->handle);
}

FileChannel* Channels::Find(int number) const {
  for (const auto& channel : open_) {
    if (channel->number == number) return channel.get();
  }
  return nullptr;
}

void Channels::OpenChannel(const ByteString& name, int number, ChannelMode mode) {
  const FileName fileName = ResolveFileName(name, files_);
  CheckNumberRange(number);
  if (Find(number) != nullptr) RaiseError(error_number::kFileAlreadyOpen);
  if (fileName.isDevice) RaiseError(error_number::kDeviceUnavailable);
  for (const auto& channel : open_) {
    if (channel->path == fileName.fullPath) RaiseError(error_number::kFileAlreadyOpen);
  }
  const HostFiles::Handle handle =
      mode == ChannelMode::Output ? OpenForOutput(fileName.hostPath) : OpenForInput(fileName.hostPath);
  try {
    auto channel = std::make_unique<FileChannel>();
    channel->number = static_cast<std::uint8_t>(number);
    channel->mode = mode;
    channel->handle = handle;
    channel->buffer.resize(channel->bufferSize);
    channel->path = fileName.fullPath;
    open_.push_back(std::move(channel));
  } catch (const std::bad_alloc&) {
    CloseQuietly(files_, handle);
    RaiseError(error_number::kOutOfMemory);
  }
}

HostFiles::Handle Channels::OpenForOutput(const std::string& hostPath) {
  try {
    return files_.OpenOrCreateForWriting(hostPath);
  } catch (const HostFailureError& failure) {
    // One open stands for the open and the create: a file that cannot be
    // found although it was to be created reads by the create's row.
    const bool createFailed = failure.failure().kind == HostFailure::Kind::FileNotFound;
    RaiseForOutputOpen(createFailed ? OutputOpenStep::Create : OutputOpenStep::FirstOpen, failure);
  }
}

HostFiles::Handle Channels::OpenForInput(const std::string& hostPath) {
  try {
    return files_.OpenForReading(hostPath);
  } catch (const HostFailureError& failure) {
    RaiseError(ErrorForReadOpen(failure.failure()));
  }
}

void Channels::SelectChannel(int number) {
  CheckNumberRange(number);
  const FileChannel* channel = Find(number);
  if (channel == nullptr) RaiseError(error_number::kBadFileNameOrNumber);
  if (channel->mode != ChannelMode::Output) RaiseError(error_number::kBadFileMode);
  targetNumber_ = number;
}

void Channels::PrintItem(const ByteString& text, Separator separator) {
  if (targetNumber_ == 0) {
    PrintToScreen(text, separator);
    return;
  }
  try {
    FileChannel& channel = *Find(targetNumber_);
    AddBytes(channel, text);
    if (separator == Separator::EndLine) AddBytes(channel, kLineEnd);
  } catch (...) {
    // Nothing of what follows the failure may go into the channel.
    targetNumber_ = 0;
    throw;
  }
  if (separator == Separator::EndLine) targetNumber_ = 0;
}

void Channels::PrintToScreen(const ByteString& text, Separator separator) {
  screen_.FitItem(text.size());
  screen_.WriteText(text);
  if (separator == Separator::EndLine) screen_.NewLine();
}

// A write-out happens only when a byte arrives at a full buffer, never
// because the buffer has just become full.
void Channels::AddBytes(FileChannel& channel, std::string_view bytes) {
  while (!bytes.empty()) {
    if (channel.fillCount == channel.bufferSize) WriteOut(channel);
    const std::size_t room = channel.bufferSize - channel.fillCount;
    const std::size_t count = std::min(room, bytes.size());
    std::memcpy(channel.buffer.data() + channel.fillCount, bytes.data(), count);
    channel.fillCount = static_cast<std::uint16_t>(channel.fillCount + count);
    bytes.remove_prefix(count);
  }
}

void Channels::WriteOut(FileChannel& channel) {
  if (channel.truncatePending) {
    channel.truncatePending = false;
    Transfer([&] { files_.Truncate(channel.handle); });
  }
  const std::size_t count = channel.fillCount;
  channel.fillCount = 0;
  if (count == 0) return;
  const std::span<const std::uint8_t> bytes(channel.buffer.data(), count);
  const std::size_t written = Transfer([&] { return files_.Write(channel.handle, bytes); });
  if (written < count) {
    const bool characterDevice = files_.IsCharacterDevice(channel.handle);
    Release(channel.number);
    RaiseError(ErrorForShortWrite(characterDevice));
  }
}

void Channels::CloseChannel(int number) {
  FileChannel* channel = Find(number);
  if (channel == nullptr) return;
  try {
    if (channel->mode == ChannelMode::Output) {
      WriteOut(*channel);
      try {
        files_.SeekToEnd(channel->handle);
      } catch (const HostFailureError&) {
        RaiseError(error_number::kBadRecordNumber);
      }
    }
  } catch (...) {
    // A close that fails still closes: each ending after it has one channel fewer.
    if (Find(number) != nullptr) Release(number);
    throw;
  }
  const HostFiles::Handle handle = channel->handle;
  Forget(number);
  Transfer([&] { files_.Close(handle); });
}

void Channels::CloseAllChannels() {
  while (!open_.empty()) CloseChannel(open_.front()->number);
}

void Channels::AbandonPrint() { targetNumber_ = 0; }

bool Channels::targetIsScreen() const { return targetNumber_ == 0; }

const FileChannel* Channels::channel(int number) const { return Find(number); }

void Channels::Release(int number) {
  if (const FileChannel* channel = Find(number)) CloseQuietly(files_, channel->handle);
  Forget(number);
}

void Channels::Forget(int number) {
  std::erase_if(open_, [number](const auto& channel) { return channel->number == number; });
  if (targetNumber_ == number) targetNumber_ = 0;
}

}  // namespace ostrivane
