#include "host/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mailer/hand_over_error.h"
#include "run/printable_text.h"

namespace ostrivane {
namespace {

constexpr std::size_t kConfigLimit = 1024 * 1024;

}  // namespace

ByteString ReadConfigFile(const std::string& path) {
  const std::string shown = "cannot read the binkd configuration " + PrintableText(path);
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw HandOverError(shown + ": " + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat facts {};
  if (fstat(fd, &facts) != 0) throw HandOverError(shown + ": " + std::strerror(errno));
  if (!S_ISREG(facts.st_mode)) throw HandOverError(shown + ": it is no ordinary file");
  ByteString bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw HandOverError(shown + ": " + std::strerror(errno));
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (bytes.size() > kConfigLimit) throw HandOverError(shown + ": it is larger than " + std::to_string(kConfigLimit) + " bytes");
  }
}

}  // namespace ostrivane
