// Closed standard handles at start: each is put on /dev/null, so that the
// next descriptor the program opens never takes its number.

#include "host/standard_handles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace ostrivane {
namespace {

bool IsDevNull(int fd) {
  struct stat handle {}, null {};
  return fstat(fd, &handle) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(handle.st_mode) &&
         handle.st_rdev == null.st_rdev;
}

struct Closed {
  std::string name;
  std::vector<int> fds;
};

void PrintTo(const Closed& c, std::ostream* out) { *out << c.name; }

class ClosedAtStart : public ::testing::TestWithParam<Closed> {};

TEST_P(ClosedAtStart, AreOpenedOnDevNullAndTheNextOpenGetsANumberAboveThem) {
  const pid_t pid = fork();
  if (pid == 0) {
    for (int fd : GetParam().fds) close(fd);
    OpenClosedStandardHandles();
    bool ok = true;
    for (int fd : GetParam().fds) ok = ok && IsDevNull(fd);
    const int next = open("/dev/null", O_RDONLY);
    ok = ok && next > STDERR_FILENO;
    // Standard input reads as empty, standard output takes a write.
    char byte = 0;
    for (int fd : GetParam().fds) {
      if (fd == STDIN_FILENO) ok = ok && read(fd, &byte, 1) == 0;
      if (fd != STDIN_FILENO) ok = ok && write(fd, "x", 1) == 1;
    }
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

INSTANTIATE_TEST_SUITE_P(Handles, ClosedAtStart,
                         ::testing::Values(Closed{"Input", {0}}, Closed{"InputAndOutput", {0, 1}},
                                           Closed{"OutputOnly", {1}}, Closed{"ErrorOnly", {2}},
                                           Closed{"All", {0, 1, 2}}),
                         [](const ::testing::TestParamInfo<Closed>& info) { return info.param.name; });

// Open handles are left as they are.
TEST(OpenClosedStandardHandles, LeavesOpenHandlesAlone) {
  struct stat before[3] {}, after[3] {};
  for (int fd = 0; fd < 3; ++fd) ASSERT_EQ(fstat(fd, &before[fd]), 0);
  OpenClosedStandardHandles();
  for (int fd = 0; fd < 3; ++fd) {
    ASSERT_EQ(fstat(fd, &after[fd]), 0);
    EXPECT_EQ(before[fd].st_ino, after[fd].st_ino);
    EXPECT_EQ(before[fd].st_dev, after[fd].st_dev);
  }
}

}  // namespace
}  // namespace ostrivane
