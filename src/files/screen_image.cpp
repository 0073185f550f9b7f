#include "files/screen_image.h"

#include <algorithm>
#include <array>

#include "base/failure_mapping.h"
#include "base/run_error.h"
#include "files/file_names.h"

namespace ostrivane {
namespace {


// The image file, open for the length of one load. Whatever way the load
// ends, the file is closed before its error reaches the frame.
class OpenImageFile {
 public:
  OpenImageFile(HostFiles& files, const std::string& path) : files_(files), handle_(Open(files, path)) {}
  ~OpenImageFile() {
    try {
      files_.Close(handle_);
    } catch (const HostFailureError&) {
      // Nothing was written through this handle, so nothing is lost.
    }
  }
  OpenImageFile(const OpenImageFile&) = delete;
  OpenImageFile& operator=(const OpenImageFile&) = delete;

  // One read of up to into.size() bytes; fewer at the end of the file.
  std::size_t Read(std::span<std::uint8_t> into) {
    try {
      return files_.Read(handle_, into);
    } catch (const HostFailureError& failure) {
      if (IsDeviceLevel(failure.failure())) RaiseError(ErrorForDeviceFailure(failure.failure()));
      RaiseError(error_number::kBadFileMode);
    }
  }

 private:
  static HostFiles::Handle Open(HostFiles& files, const std::string& path) {
    try {
      return files.OpenForReading(path);
    } catch (const HostFailureError& failure) {
      RaiseError(ErrorForReadOpen(failure.failure()));
    }
  }

  HostFiles& files_;
  HostFiles::Handle handle_;
};

std::string ImagePath(const ByteString& name, HostFiles& files) {
  const FileName resolved = ResolveFileName(name, files);
  if (resolved.isDevice) RaiseError(error_number::kIllegalFunctionCall);
  return resolved.hostPath;
}

ImageHeader ReadHeader(OpenImageFile& file) {
  std::array<std::uint8_t, ImageHeader::kSize> bytes{};
  if (file.Read(bytes) < bytes.size()) RaiseError(error_number::kBadFileMode);
  return DecodeImageHeader(bytes);
}

// Reads and drops up to `count` bytes through a small buffer of its own;
// gives how many the file held.
std::size_t Skip(OpenImageFile& file, std::size_t count) {
  std::array<std::uint8_t, 4096> sink;
  std::size_t skipped = 0;
  while (skipped < count) {
    const std::size_t part = std::min(sink.size(), count - skipped);
    const std::size_t read = file.Read(std::span(sink.data(), part));
    skipped += read;
    if (read < part) break;
  }
  return skipped;
}

// Reads all `length` data bytes, so that a file that holds fewer raises 54
// wherever its header points; only the bytes that fall inside the text
// memory are kept, and they go straight there. Nothing is allocated by what
// a header says. Gives the number of data bytes the file held.
std::size_t ReadData(OpenImageFile& file, const ImageHeader& header, std::span<std::uint8_t> memory) {
  const ImagePlacement place = PlaceInTextMemory(header);
  const std::size_t before = Skip(file, place.dataStart);
  if (before < place.dataStart) return before;
  const std::size_t kept = file.Read(memory.subspan(place.memoryStart, place.count));
  if (kept < place.count) return before + kept;
  return before + kept + Skip(file, header.length - place.dataStart - place.count);
}

}  // namespace

void LoadScreenImage(TextScreen& screen, HostFiles& files, const ByteString& name) {
  OpenImageFile file(files, ImagePath(name, files));
  const ImageHeader header = ReadHeader(file);
  if (ReadData(file, header, screen.textMemory()) < header.length) RaiseError(error_number::kBadFileMode);
}

}  // namespace ostrivane
