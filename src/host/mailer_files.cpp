#include "host/mailer_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "mailer/access_rules.h"
#include "mailer/hand_over_error.h"
#include "mailer/outbound.h"
#include "run/printable_text.h"

namespace ostrivane {
namespace {

[[noreturn]] void Fail(int error, const std::string& what) {
  throw HandOverError(what + ": " + std::strerror(error),
                      error == EEXIST ? HandOverError::Cause::NameTaken : HandOverError::Cause::Other);
}

Access AccessFrom(const struct stat& facts) {
  return {static_cast<unsigned>(facts.st_uid), static_cast<unsigned>(facts.st_gid),
          static_cast<unsigned>(facts.st_mode & 07777)};
}

int OpenFolder(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
}

// A zone's folder the mailer has not made yet, made as its domain's is.
int MakeFolderLike(const std::string& path, const std::string& model) {
  struct stat facts {};
  if (stat(model.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode)) Fail(errno ? errno : ENOTDIR, "the outbound " + PrintableText(model));
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) Fail(errno, "cannot make the outbound " + PrintableText(path));
  const int fd = OpenFolder(path);
  if (fd < 0) Fail(errno, "cannot reach the outbound " + PrintableText(path));
  // Only root can give it the mailer's owner; anyone its mode.
  if (geteuid() == 0) [[maybe_unused]] const int owned = fchown(fd, facts.st_uid, facts.st_gid);
  [[maybe_unused]] const int moded = fchmod(fd, facts.st_mode & 07777);
  return fd;
}

int OpenOutbound(const std::string& path, const std::string& model) {
  const int fd = OpenFolder(path);
  if (fd >= 0) return fd;
  const std::string shown = PrintableText(path);
  if (errno == ENOENT && !model.empty()) return MakeFolderLike(path, model);
  if (errno == ENOENT) throw HandOverError("the outbound " + shown + " does not exist");
  if (errno == ENOTDIR) throw HandOverError("the outbound " + shown + " is not a folder");
  Fail(errno, "cannot reach the outbound " + shown);
}

std::string RandomPart() {
  std::random_device device;
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string part;
  for (int i = 0; i < 8; ++i) part += kLetters[device() % kLetters.size()];
  return part;
}

// A file under a temporary name in the folder, so that the name can move
// to it; the name says which process made it, so that the next run can
// tell one left by a killed run.
class TemporaryFile {
 public:
  TemporaryFile(int folder, std::string shownFolder) : folder_(folder), shownFolder_(std::move(shownFolder)) {
    for (int attempt = 0; fd_ < 0; ++attempt) {
      name_ = TemporaryName(getpid(), RandomPart());
      fd_ = openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd_ < 0 && (errno != EEXIST || attempt > 8)) Fail(errno, shownFolder_);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!name_.empty()) unlinkat(folder_, name_.c_str(), 0);
  }

  void Write(const ByteString& bytes, const Access& access) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t wrote = write(fd_, bytes.data() + done, bytes.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) Fail(wrote < 0 ? errno : ENOSPC, Shown());
      done += static_cast<std::size_t>(wrote);
    }
    GiveAccess(access);
    if (fsync(fd_) != 0) Fail(errno, Shown());
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) Fail(errno, Shown());
  }

  const std::string& name() const { return name_; }
  void Forget() { name_.clear(); }  // it has its final name now

 private:
  void GiveAccess(const Access& access) {
    struct stat facts {};
    if (fstat(fd_, &facts) != 0) Fail(errno, Shown());
    const unsigned group = access.group == kGroupAsMade ? facts.st_gid : access.group;
    if (facts.st_uid != access.owner || facts.st_gid != group) {
      if (fchown(fd_, access.owner, group) != 0) {
        Fail(errno, Shown() + " (to keep owner " + std::to_string(access.owner) + " and group " + std::to_string(group) + ")");
      }
    }
    if (fchmod(fd_, access.mode & 07777) != 0) Fail(errno, Shown());
  }
  // The folder as shown ends in its slash already.
  std::string Shown() const { return shownFolder_ + name_; }

  int folder_;
  std::string shownFolder_;
  int fd_ = -1;
  std::string name_;
};

// The folder held exclusively among this program's runs for a scope.
class FolderLock {
 public:
  explicit FolderLock(int folder) : folder_(folder) {
    while (flock(folder_, LOCK_EX) != 0) {
      if (errno != EINTR) Fail(errno, "cannot lock the outbound");
    }
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() { flock(folder_, LOCK_UN); }

 private:
  int folder_;
};

struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

}  // namespace

PosixMailerFiles::PosixMailerFiles(const std::string& outbound, const std::string& modelFolder)
    : outboundPath_(outbound) {
  runDirectory_ = OpenFolder(".");
  if (runDirectory_ < 0) Fail(errno, "cannot open the current directory");
  try {
    outbound_ = OpenOutbound(outbound, modelFolder);
  } catch (...) {
    close(runDirectory_);
    throw;
  }
}

PosixMailerFiles::~PosixMailerFiles() {
  close(outbound_);
  close(runDirectory_);
}

int PosixMailerFiles::Descriptor(Place place) const { return place == Place::Outbound ? outbound_ : runDirectory_; }

std::string PosixMailerFiles::Shown(Place place, const std::string& name) {
  const std::string folder = place == Place::Outbound ? outboundPath_ : ".";
  return PrintableText(folder.ends_with('/') ? folder + name : folder + "/" + name);
}

std::string PosixMailerFiles::PathOf(Place place) {
  if (place == Place::Outbound) return outboundPath_;
  std::vector<char> buffer(PATH_MAX + 1);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) Fail(errno, "cannot name the current directory");
  const std::string path = buffer.data();
  // The path must still lead to the directory the run wrote in, not to one
  // swapped in above it.
  struct stat named {}, held {};
  if (stat(path.c_str(), &named) != 0 || fstat(runDirectory_, &held) != 0 || named.st_dev != held.st_dev ||
      named.st_ino != held.st_ino) {
    throw HandOverError("the current directory's path " + PrintableText(path) +
                        " leads elsewhere now; the copy could not be named in a flow file");
  }
  return path;
}

Access PosixMailerFiles::AccessOf(Place place) {
  struct stat facts {};
  if (fstat(Descriptor(place), &facts) != 0) Fail(errno, Shown(place, ""));
  return AccessFrom(facts);
}

bool PosixMailerFiles::CanWrite(Place place) {
  return faccessat(Descriptor(place), ".", W_OK | X_OK, AT_EACCESS) == 0;
}

std::vector<Access> PosixMailerFiles::FoldersDownTo(Place place) {
  if (place == Place::Outbound) return {AccessOf(place)};
  const std::string path = PathOf(place);
  std::vector<Access> folders;
  for (std::size_t end = 0; end != std::string::npos; end = path.find('/', end + 1)) {
    const std::string prefix = end == 0 ? "/" : path.substr(0, end);
    struct stat facts {};
    if (stat(prefix.c_str(), &facts) != 0) Fail(errno, PrintableText(prefix));
    folders.push_back(AccessFrom(facts));
  }
  if (path != "/") folders.push_back(AccessOf(place));
  return folders;
}

std::vector<std::string> PosixMailerFiles::Names(Place place) {
  const int fd = openat(Descriptor(place), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail(errno, Shown(place, ""));
  const std::unique_ptr<DIR, DirectoryCloser> directory(fdopendir(fd));
  if (!directory) {
    const int error = errno;
    close(fd);
    Fail(error, Shown(place, ""));
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(directory.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

// The facts of the file under the name, not following a link; nothing
// when there is none, refused when it is no ordinary file.
std::optional<struct stat> PosixMailerFiles::OrdinaryFile(Place place, const std::string& name) {
  struct stat facts {};
  if (fstatat(Descriptor(place), name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    Fail(errno, Shown(place, name));
  }
  if (!S_ISREG(facts.st_mode)) {
    throw HandOverError(Shown(place, name) + " is no ordinary file (a link, a FIFO, a device or a folder)");
  }
  return facts;
}

std::optional<Access> PosixMailerFiles::FileAccess(Place place, const std::string& name) {
  const std::optional<struct stat> facts = OrdinaryFile(place, name);
  if (!facts) return std::nullopt;
  // A second name would let a file from elsewhere pass for this one.
  if (facts->st_nlink != 1) throw HandOverError(Shown(place, name) + " has another name too (a hard link)");
  return AccessFrom(*facts);
}

std::optional<ByteString> PosixMailerFiles::Read(Place place, const std::string& name, std::size_t limit) {
  // A name is looked at before it is opened, so that a FIFO or a device is
  // never opened at all; a second name is left to FileAccess, since a file
  // linked into place has one for a moment.
  if (!OrdinaryFile(place, name)) return std::nullopt;
  const int fd = openat(Descriptor(place), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    Fail(errno, Shown(place, name));
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat facts {};
  if (fstat(fd, &facts) != 0) Fail(errno, Shown(place, name));
  if (!S_ISREG(facts.st_mode)) throw HandOverError(Shown(place, name) + " is no ordinary file (a link, a FIFO, a device or a folder)");
  ByteString bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(errno, Shown(place, name));
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (bytes.size() > limit) throw HandOverError(Shown(place, name) + " is larger than " + std::to_string(limit) + " bytes");
  }
  return bytes;
}

void PosixMailerFiles::CreateWhole(Place place, const NewFile& file) {
  const int folder = Descriptor(place);
  TemporaryFile temporary(folder, Shown(place, ""));
  temporary.Write(file.bytes, file.access);
  if (linkat(folder, temporary.name().c_str(), folder, file.name.c_str(), 0) == 0) {
    [[maybe_unused]] const int synced = fsync(folder);
    return;
  }
  // A file system without hard links may still move a name without
  // replacing what is there.
  if (errno != EPERM && errno != EOPNOTSUPP) Fail(errno, Shown(place, file.name));
  if (renameat2(folder, temporary.name().c_str(), folder, file.name.c_str(), RENAME_NOREPLACE) != 0) {
    Fail(errno, Shown(place, file.name));
  }
  temporary.Forget();
}

void PosixMailerFiles::ReplaceWhole(Place place, std::span<const NewFile> files) {
  const int folder = Descriptor(place);
  std::vector<std::unique_ptr<TemporaryFile>> written;
  for (const NewFile& file : files) {
    written.push_back(std::make_unique<TemporaryFile>(folder, Shown(place, "")));
    written.back()->Write(file.bytes, file.access);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (renameat(folder, written[i]->name().c_str(), folder, files[i].name.c_str()) != 0) {
      Fail(errno, Shown(place, files[i].name));
    }
    written[i]->Forget();
  }
  [[maybe_unused]] const int synced = fsync(folder);
}

bool PosixMailerFiles::ReplaceIfStill(Place place, const ByteString& expected, const NewFile& file) {
  const int folder = Descriptor(place);
  const FolderLock lock(folder);
  const std::optional<ByteString> there = Read(place, file.name, expected.size());
  if (!there || *there != expected) return false;
  TemporaryFile temporary(folder, Shown(place, ""));
  temporary.Write(file.bytes, file.access);
  if (renameat(folder, temporary.name().c_str(), folder, file.name.c_str()) != 0) Fail(errno, Shown(place, file.name));
  temporary.Forget();
  return true;
}

void PosixMailerFiles::Remove(Place place, const std::string& name) {
  if (unlinkat(Descriptor(place), name.c_str(), 0) != 0 && errno != ENOENT) Fail(errno, Shown(place, name));
}

long PosixMailerFiles::ProcessId() { return getpid(); }

std::string PosixMailerFiles::HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

unsigned PosixMailerFiles::UserId() { return geteuid(); }

bool PosixMailerFiles::ProcessRuns(long processId) {
  if (processId <= 0 || processId > INT_MAX) return false;
  return kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

std::vector<unsigned> PosixMailerFiles::GroupsOf(unsigned user) {
  if (user == geteuid()) {
    // The process's own groups, which may differ from the user's entry.
    std::vector<gid_t> own(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    const int count = getgroups(static_cast<int>(own.size()), own.data());
    std::vector<unsigned> ids{static_cast<unsigned>(getegid())};
    for (int i = 0; i < count; ++i) ids.push_back(own[static_cast<std::size_t>(i)]);
    return ids;
  }
  std::vector<char> buffer(16384);
  passwd entry {};
  passwd* found = nullptr;
  if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) return {entry.pw_gid};
  }
  std::vector<unsigned> ids{static_cast<unsigned>(entry.pw_gid)};
  for (int i = 0; i < count; ++i) ids.push_back(groups[static_cast<std::size_t>(i)]);
  return ids;
}

}  // namespace ostrivane
