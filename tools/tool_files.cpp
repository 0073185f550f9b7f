#include "tool_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace ostrivane::bsvtool {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not an ordinary file";
}

std::string NotAFile(mode_t mode) { return std::string("is ") + KindOf(mode) + ", not an ordinary file"; }

void WriteAll(int fd, const std::vector<std::uint8_t>& bytes, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw FileFailure(path, "cannot write", errno);
    if (count == 0) throw FileFailure(path, "cannot write", ENOSPC);
    done += static_cast<std::size_t>(count);
  }
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The mode a new file gets from open(2) with 0666: what the umask leaves.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The mode the replacement takes: the old file's, or a new file's.
mode_t ModeForReplacing(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return NewFileMode();
    throw FileFailure(path, "cannot write", errno);
  }
  if (!S_ISREG(status.st_mode)) throw FileFailure(path, NotAFile(status.st_mode));
  if (::access(path.c_str(), W_OK) != 0) throw FileFailure(path, "may not be replaced", errno);
  return status.st_mode & 07777;
}

}  // namespace

FileFailure::FileFailure(const std::string& path, const std::string& what)
    : std::runtime_error(path + ": " + what) {}

FileFailure::FileFailure(const std::string& path, const std::string& what, int errorCode)
    : std::runtime_error(path + ": " + what + ": " + std::strerror(errorCode)) {}

std::vector<std::uint8_t> ReadInputFile(const std::string& path, std::size_t largest) {
  // Without blocking, so that a FIFO with no writer cannot hold the open.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) throw FileFailure(path, "cannot open", errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throw FileFailure(path, "cannot read", errno);
  if (!S_ISREG(status.st_mode)) throw FileFailure(path, NotAFile(status.st_mode));
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) throw FileFailure(path, "cannot read", errno);

  std::vector<std::uint8_t> bytes;
  // One byte past the bound tells a file at the bound from a larger one.
  std::vector<std::uint8_t> chunk(64 << 10);
  for (;;) {
    const ssize_t count = ::read(file.get(), chunk.data(), chunk.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw FileFailure(path, "cannot read", errno);
    if (count == 0) return bytes;
    if (bytes.size() + static_cast<std::size_t>(count) > largest) {
      throw FileFailure(path, "larger than " + std::to_string(largest >> 20) + " MiB, which no picture is");
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + count);
  }
}

void ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const mode_t mode = ModeForReplacing(path);
  std::string temporary = DirectoryOf(path) + "/." + NameOf(path) + ".XXXXXX";
  Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.get() < 0) throw FileFailure(path, "cannot write", errno);
  try {
    WriteAll(file.get(), bytes, path);
    if (::fchmod(file.get(), mode) != 0) throw FileFailure(path, "cannot write", errno);
    if (::fsync(file.get()) != 0) throw FileFailure(path, "cannot write", errno);
    if (::close(file.release()) != 0) throw FileFailure(path, "cannot write", errno);
    // Looked at again just before: something put there meanwhile stays.
    ModeForReplacing(path);
    if (::rename(temporary.c_str(), path.c_str()) != 0) throw FileFailure(path, "cannot write", errno);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

}  // namespace ostrivane::bsvtool
