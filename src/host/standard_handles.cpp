#include "host/standard_handles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/set_up_failure.h"

namespace ostrivane {
namespace {

bool IsClosed(int fd) { return fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

}  // namespace

void OpenClosedStandardHandles() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (!IsClosed(fd)) continue;
    // The lowest free number is this one: the ones below it are open by now.
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened < 0) throw HostSetUpFailure(errno, "/dev/null");
    if (opened == fd) continue;
    const bool moved = dup2(opened, fd) == fd;
    const int errorCode = errno;
    close(opened);
    if (!moved) throw HostSetUpFailure(errorCode, "dup2");
  }
}

}  // namespace ostrivane
