#include "host/mailer_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

namespace ostrivane {
namespace {

[[noreturn]] void Fail(int error, const std::string& path) {
  throw std::system_error(error, std::generic_category(), path);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A file under a temporary name in the final file's folder, so that the
// name can move to it; its name starts with a dot, which no mailer sends.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& beside) {
    std::string name = FolderOf(beside) + "/.ostrivane-XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) Fail(errno, FolderOf(beside));
    fd_ = fd;
    path_ = buffer.data();
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
  }

  void Write(const ByteString& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t wrote = write(fd_, bytes.data() + done, bytes.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) Fail(wrote < 0 ? errno : ENOSPC, path_);
      done += static_cast<std::size_t>(wrote);
    }
    if (fsync(fd_) != 0) Fail(errno, path_);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) Fail(errno, path_);
  }

  const std::string& path() const { return path_; }
  void Forget() { path_.clear(); }  // it has its final name now

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace

MailerFiles::Kind PosixMailerFiles::KindOf(const std::string& path) {
  struct stat facts {};
  if (stat(path.c_str(), &facts) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Kind::Missing;
    Fail(errno, path);
  }
  return S_ISDIR(facts.st_mode) ? Kind::Folder : Kind::Other;
}

std::optional<ByteString> PosixMailerFiles::ReadIfPresent(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    Fail(errno, path);
  }
  ByteString bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(fd);
      Fail(error, path);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return bytes;
}

void PosixMailerFiles::CreateWhole(const WholeFile& file) {
  TemporaryFile temporary(file.path);
  temporary.Write(file.bytes);
  if (link(temporary.path().c_str(), file.path.c_str()) == 0) return;
  // A file system without hard links may still move a name without
  // replacing what is there.
  if (errno != EPERM && errno != EOPNOTSUPP) Fail(errno, file.path);
  if (renameat2(AT_FDCWD, temporary.path().c_str(), AT_FDCWD, file.path.c_str(), RENAME_NOREPLACE) != 0) {
    Fail(errno, file.path);
  }
  temporary.Forget();
}

void PosixMailerFiles::ReplaceWhole(std::span<const WholeFile> files) {
  std::vector<std::unique_ptr<TemporaryFile>> written;
  for (const WholeFile& file : files) {
    written.push_back(std::make_unique<TemporaryFile>(file.path));
    written.back()->Write(file.bytes);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (rename(written[i]->path().c_str(), files[i].path.c_str()) != 0) Fail(errno, files[i].path);
    written[i]->Forget();
  }
}

void PosixMailerFiles::Remove(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) Fail(errno, path);
}

}  // namespace ostrivane
