#pragma once
// Numbered output channels on disk files and the print model.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_string.h"
#include "files/host_files.h"
#include "screen/screen_writer.h"

namespace ostrivane {

enum class ChannelMode : std::uint8_t { Output, Input };
enum class Separator : std::uint8_t { KeepLine, EndLine };

struct FileChannel {
  static constexpr std::uint16_t kDefaultBufferSize = 512;
  std::uint8_t number = 0;
  ChannelMode mode = ChannelMode::Output;
  HostFiles::Handle handle = -1;
  bool truncatePending = true;
  std::uint16_t bufferSize = kDefaultBufferSize;
  std::uint16_t fillCount = 0;
  std::vector<std::uint8_t> buffer;
  ByteString path;  // full path, upper-cased, for the "already open" check
};

class Channels {
 public:
  Channels(HostFiles& files, ScreenWriter& screen);
  ~Channels();  // closes the handles of channels still open, without writing out

  void OpenChannel(const ByteString& name, int number, ChannelMode mode = ChannelMode::Output);
  void SelectChannel(int number);
  void PrintItem(const ByteString& text, Separator separator);
  void CloseChannel(int number);
  void CloseAllChannels();
  // A raised error abandons the print in progress: the target is the screen again.
  void AbandonPrint();

  bool targetIsScreen() const;
  const FileChannel* channel(int number) const;  // nullptr when not open

 private:
  // Implementation state; see channels.cpp.
  FileChannel* Find(int number) const;
  HostFiles::Handle OpenForOutput(const std::string& hostPath);
  HostFiles::Handle OpenForInput(const std::string& hostPath);
  void PrintToScreen(const ByteString& text, Separator separator);
  void AddBytes(FileChannel& channel, std::string_view bytes);
  void WriteOut(FileChannel& channel);
  void Release(int number);  // closes the handle, ignoring a failure, and frees the number
  void Forget(int number);   // frees the number; the handle is the caller's

  HostFiles& files_;
  ScreenWriter& screen_;
  std::vector<std::unique_ptr<FileChannel>> open_;
  int targetNumber_ = 0;  // 0: the screen
};

}  // namespace ostrivane
