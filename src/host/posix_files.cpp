#include "host/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>

#include "base/run_ending.h"
#include "base/strings.h"
#include "host/signals.h"

namespace ostrivane {
namespace {

using Kind = HostFailure::Kind;

struct ErrnoRow {
  int errorCode;
  Kind kind;
  bool sharingViolation;
  std::optional<int> deviceFailure;
};

// ENOENT and the full-disk codes depend on the call and are decided apart.
const std::array<ErrnoRow, 16> kErrnoTable{{
    {EACCES, Kind::AccessDenied, false, std::nullopt},
    // A symbolic link in the application file's place, refused rather than followed.
    {ELOOP, Kind::AccessDenied, false, std::nullopt},
    {EPERM, Kind::AccessDenied, false, std::nullopt},
    {EISDIR, Kind::AccessDenied, false, std::nullopt},
    {ETXTBSY, Kind::AccessDenied, true, std::nullopt},
    {EBUSY, Kind::AccessDenied, true, std::nullopt},
    {ENOTDIR, Kind::PathNotFound, false, std::nullopt},
    {EMFILE, Kind::TooManyOpenFiles, false, std::nullopt},
    {ENFILE, Kind::TooManyOpenFiles, false, std::nullopt},
    {ENAMETOOLONG, Kind::BadName, false, std::nullopt},
    {EIO, Kind::IoError, false, std::nullopt},
    {EROFS, Kind::Other, false, 0},
    {ENXIO, Kind::Other, false, 1},
    {ENODEV, Kind::Other, false, 1},
    {ENOMEDIUM, Kind::Other, false, 2},
    {EMEDIUMTYPE, Kind::Other, false, 7},
}};

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string DirectoryPart(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool EndsWriteShort(int errorCode) { return errorCode == ENOSPC || errorCode == EDQUOT || errorCode == EFBIG; }

HostFailure FromRow(const ErrnoRow& row, int errorCode) {
  HostFailure failure;
  failure.kind = row.kind;
  failure.sharingViolation = row.sharingViolation;
  failure.deviceFailure = row.deviceFailure;
  failure.hostErrno = errorCode;
  return failure;
}

bool IsCharacterUnit(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return false;
  // Pipes and sockets can neither fill up nor seek: DOS would call them devices.
  return S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
}

[[noreturn]] void ThrowForPath(int errorCode, HostCall call, const std::string& path) {
  throw HostFailureError(FailureFromErrno(errorCode, call, path));
}

[[noreturn]] void ThrowForUnit(int errorCode, HostCall call, bool characterUnit) {
  HostFailure failure = FailureFromErrno(errorCode, call);
  failure.diskUnit = !characterUnit;
  throw HostFailureError(failure);
}

[[noreturn]] void ThrowForHandle(int errorCode, HostCall call, int fd) {
  ThrowForUnit(errorCode, call, IsCharacterUnit(fd));
}

HostFailure SharingViolation(int errorCode) {
  HostFailure failure;
  failure.kind = Kind::AccessDenied;
  failure.sharingViolation = true;
  failure.hostErrno = errorCode;
  return failure;
}

// DOS file sharing as advisory locks: a reader keeps writers out, a writer
// keeps everyone out, among programs that lock. A file system that cannot
// lock is used unlocked.
void LockWholeFile(int fd, short lockType) {
  struct flock lock {};
  lock.l_type = lockType;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return;
  const int errorCode = errno;
  if (errorCode != EAGAIN && errorCode != EACCES) return;
  ::close(fd);
  throw HostFailureError(SharingViolation(errorCode));
}

// Opened without blocking, so that a FIFO or a device in a file's place
// cannot hold the run in open(2); the descriptor blocks again once it is
// known to be an ordinary file. A termination signal ends the open.
int OpenPath(const std::string& path, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = ::openat(AT_FDCWD, path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    if (fd >= 0) return fd;
    if (errno != EINTR) ThrowForPath(errno, (flags & O_CREAT) ? HostCall::Create : HostCall::Open, path);
    if (const int signal = TerminationSignalSoFar()) throw RunEnding::Termination(signal);
  }
}

void BlockAgain(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return;
  const int errorCode = errno;
  ::close(fd);
  ThrowForUnit(errorCode, HostCall::Open, false);
}

// Refused as a directory is, as access denied. The password must never go
// where a link points: a symbolic link (which O_NOFOLLOW already refuses),
// a second name for the file, a FIFO or a device in the file's place. Nor
// is a FIFO, a socket or a device a file to read a picture from. A
// non-blocking open of a FIFO without a reader or of a socket, or of a
// device without its driver, already fails with ENXIO or ENODEV.
[[noreturn]] void RefuseAccess(int fd, int errorCode) {
  if (fd >= 0) ::close(fd);
  HostFailure failure;
  failure.kind = Kind::AccessDenied;
  failure.hostErrno = errorCode;
  throw HostFailureError(failure);
}

// DOS letters compare without case; other bytes exactly.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && UpperCase(a) == UpperCase(b);
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

std::optional<std::string> MatchIgnoringCase(const std::string& directory, const std::string& name) {
  std::unique_ptr<DIR, DirectoryCloser> stream(::opendir(directory.c_str()));
  if (!stream) return std::nullopt;
  std::optional<std::string> match;
  while (const dirent* entry = ::readdir(stream.get())) {
    const std::string candidate = entry->d_name;
    // Several spellings of one name: the same one every run.
    if (SameNameIgnoringCase(candidate, name) && (!match || candidate < *match)) match = candidate;
  }
  return match;
}

}  // namespace

HostFailure FailureFromErrno(int errorCode, HostCall call, const std::string& path) {
  if (errorCode == ENOENT) {
    HostFailure failure;
    failure.hostErrno = errorCode;
    const bool directoryThere = !path.empty() && IsDirectory(DirectoryPart(path));
    failure.kind = directoryThere ? Kind::FileNotFound : Kind::PathNotFound;
    return failure;
  }
  if (call == HostCall::Create && (errorCode == ENOSPC || errorCode == EDQUOT)) {
    HostFailure failure;
    failure.kind = Kind::NoDirectoryEntry;
    failure.hostErrno = errorCode;
    return failure;
  }
  for (const ErrnoRow& row : kErrnoTable) {
    if (row.errorCode == errorCode) return FromRow(row, errorCode);
  }
  HostFailure failure;
  failure.hostErrno = errorCode;
  return failure;
}

std::string PosixFiles::CurrentDirectory() {
  std::string buffer(PATH_MAX, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return buffer;
    }
    if (errno != ERANGE) ThrowForPath(errno, HostCall::Other, {});
    buffer.resize(buffer.size() * 2);
  }
}

std::string PosixFiles::FindExisting(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0) return path;
  const auto slash = path.rfind('/');
  const std::string prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = path.substr(prefix.size());
  if (name.empty()) return path;
  const auto match = MatchIgnoringCase(prefix.empty() ? "." : prefix, name);
  return match ? prefix + *match : path;
}

HostFiles::Handle PosixFiles::OpenForReading(const std::string& path) {
  int fd = -1;
  try {
    fd = OpenPath(path, O_RDONLY);
  } catch (const HostFailureError& failure) {
    const int errorCode = failure.failure().hostErrno;
    if (errorCode == ENXIO || errorCode == ENODEV) RefuseAccess(-1, errorCode);
    throw;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int errorCode = errno;
    ::close(fd);
    ThrowForPath(errorCode, HostCall::Open, path);
  }
  // DOS refuses to open a directory as a file; POSIX would only refuse the read.
  if (S_ISDIR(status.st_mode)) {
    ::close(fd);
    ThrowForPath(EISDIR, HostCall::Open, path);
  }
  if (!S_ISREG(status.st_mode)) RefuseAccess(fd, 0);
  BlockAgain(fd);
  LockWholeFile(fd, F_RDLCK);
  return fd;
}

namespace {

struct OpenedForWriting {
  int fd;
  bool created;
};

// A new file is made only where none is, so that a file already there is
// known for one: a new file's mode comes from the umask, an old one's from
// its owner.
OpenedForWriting OpenNewOrExisting(const std::string& path) {
  try {
    return {OpenPath(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, S_IRUSR | S_IWUSR), true};
  } catch (const HostFailureError& failure) {
    if (failure.failure().hostErrno != EEXIST) throw;
  }
  return {OpenPath(path, O_WRONLY | O_NOFOLLOW), false};
}

}  // namespace

HostFiles::Handle PosixFiles::OpenOrCreateForWriting(const std::string& path) {
  OpenedForWriting opened{-1, false};
  try {
    opened = OpenNewOrExisting(path);
  } catch (const HostFailureError& failure) {
    if (failure.failure().hostErrno == ENXIO) RefuseAccess(-1, ENXIO);
    throw;
  }
  const int fd = opened.fd;
  struct stat status {};
  if (::fstat(fd, &status) != 0) RefuseAccess(fd, errno);
  if (!S_ISREG(status.st_mode) || status.st_nlink != 1) RefuseAccess(fd, 0);
  // Another user's file would let its owner read the password (and others
  // may be reading it already): refused. The sysop's own is made private on
  // the descriptor itself, before a byte is written.
  if (status.st_uid != ::geteuid()) RefuseAccess(fd, EPERM);
  // A file its owner may not write is read-only, as the DOS attribute was:
  // root, who may write it anyway, leaves it too.
  if (!opened.created && (status.st_mode & S_IWUSR) == 0) RefuseAccess(fd, EACCES);
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) RefuseAccess(fd, errno);
  BlockAgain(fd);
  LockWholeFile(fd, F_WRLCK);
  return fd;
}

std::size_t PosixFiles::Read(Handle handle, std::span<std::uint8_t> into) {
  std::size_t total = 0;
  while (total < into.size()) {
    const ssize_t count = ::read(handle, into.data() + total, into.size() - total);
    if (count < 0) {
      if (errno == EINTR) continue;
      ThrowForHandle(errno, HostCall::Read, handle);
    }
    if (count == 0) break;
    total += static_cast<std::size_t>(count);
  }
  return total;
}

std::size_t PosixFiles::Write(Handle handle, std::span<const std::uint8_t> bytes) {
  std::size_t total = 0;
  while (total < bytes.size()) {
    const ssize_t count = ::write(handle, bytes.data() + total, bytes.size() - total);
    if (count < 0) {
      if (errno == EINTR) continue;
      if (EndsWriteShort(errno)) break;
      ThrowForHandle(errno, HostCall::Write, handle);
    }
    if (count == 0) break;
    total += static_cast<std::size_t>(count);
  }
  return total;
}

void PosixFiles::Truncate(Handle handle) {
  // Only a regular file has a length to cut; a device or pipe takes the cut as done.
  struct stat status {};
  if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) return;
  const off_t position = ::lseek(handle, 0, SEEK_CUR);
  if (position < 0) ThrowForHandle(errno, HostCall::Truncate, handle);
  // A file that already ends there is left alone: ext4 takes any cut to
  // length 0 for a file being replaced and writes it back at its close.
  if (status.st_size == position) return;
  while (::ftruncate(handle, position) != 0) {
    if (errno != EINTR) ThrowForHandle(errno, HostCall::Truncate, handle);
  }
}

void PosixFiles::SeekToEnd(Handle handle) {
  if (::lseek(handle, 0, SEEK_END) >= 0) return;
  if (errno == ESPIPE) return;  // a terminal or pipe has no end to move to
  ThrowForHandle(errno, HostCall::Seek, handle);
}

void PosixFiles::Close(Handle handle) {
  const bool characterUnit = IsCharacterUnit(handle);
  // The descriptor is gone after close(2) even when it reports EINTR.
  if (::close(handle) == 0 || errno == EINTR) return;
  ThrowForUnit(errno, HostCall::Close, characterUnit);
}

bool PosixFiles::IsCharacterDevice(Handle handle) { return IsCharacterUnit(handle); }

}  // namespace ostrivane
