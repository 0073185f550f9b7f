// How a file name the program gives becomes a host path and the upper-cased
// path of the "already open" check.

#include "files/file_names.h"

#include <climits>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strings.h"
#include "file_test_support.h"
#include "host/posix_files.h"

namespace ostrivane {
namespace {

using testing::RaisedBy;
using testing::ScratchDirectory;
using testing::WorkingDirectory;

class FileNamesTest : public ::testing::Test {
 protected:
  FileNamesTest() : here(scratch.path()), cwd(std::filesystem::canonical(scratch.path()).string()) {}
  FileName Resolve(const ByteString& name) { return ResolveFileName(name, files); }

  ScratchDirectory scratch;
  WorkingDirectory here;
  std::string cwd;
  PosixFiles files;
};

struct PathCase {
  ByteString name;
  std::string hostPath;  // as opened: from the current directory itself unless absolute
  ByteString fullPath;   // after the upper-cased current directory
  bool relative = true;
};

// The host path of a relative name stays relative, so that the open starts
// from the current directory and not from a path that names it.
TEST_F(FileNamesTest, BuildsTheHostPathAndTheUpperCasedFullPath) {
  const std::vector<PathCase> cases{
      {"BBSAPP.TXT", "BBSAPP.TXT", "/BBSAPP.TXT"},
      {"bbsapp.txt", "bbsapp.txt", "/BBSAPP.TXT"},
      {"sub\\File.txt", "sub/File.txt", "/SUB/FILE.TXT"},
      {"sub/File.txt", "sub/File.txt", "/SUB/FILE.TXT"},
      {"./a//b.txt", "./a//b.txt", "/A/B.TXT"},
      {"caf\xe9.txt", "caf\xe9.txt", "/CAF\xe9.TXT"},
      {"KYBD", "KYBD", "/KYBD"},
      {"\\abs\\Dir\\x.txt", "/abs/Dir/x.txt", "/ABS/DIR/X.TXT", false},
      {"/abs/x.txt", "/abs/x.txt", "/ABS/X.TXT", false},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FileName resolved = Resolve(c.name);
    EXPECT_FALSE(resolved.isDevice);
    EXPECT_EQ(resolved.hostPath, c.hostPath);
    EXPECT_EQ(resolved.fullPath, (c.relative ? UpperCase(cwd) : ByteString()) + c.fullPath);
  }
}

TEST_F(FileNamesTest, GivesTheSpellingOfAnExistingFile) {
  testing::WriteWholeFile(scratch / "bbsapp.txt", "old");
  const FileName resolved = Resolve("BBSAPP.TXT");
  EXPECT_EQ(resolved.hostPath, "bbsapp.txt");
  EXPECT_EQ(resolved.fullPath, UpperCase(cwd) + "/BBSAPP.TXT");
}

TEST_F(FileNamesTest, KnowsTheNineDevices) {
  for (const ByteString name : {"KYBD:", "SCRN:", "CONS:", "COM1:", "COM2:", "LPT1:", "LPT2:", "LPT3:", "PIPE:",
                                "kybd:", "Lpt1:", "COM1:9600,N,8,1"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Resolve(name).isDevice);
  }
}

struct ErrorCase {
  ByteString name;
  int expected;
};

TEST_F(FileNamesTest, RaisesForBadNames) {
  const std::vector<ErrorCase> cases{
      {"", 52},
      {"A:FILE", 68},
      {"z:", 68},
      {"a:\\BBSAPP.TXT", 68},
      {"A,B", 64},
      {"A;B", 64},
      {"A*.TXT", 64},
      {"A?.TXT", 64},
      {"A+B", 64},
      {"A\"B", 64},
      {"A<B", 64},
      {"A=B", 64},
      {"A>B", 64},
      {"A[B", 64},
      {"A]B", 64},
      {"A|B", 64},
      {"AB:FILE", 64},
      {"COM3:", 64},
      {"KYBDX:", 64},
      {"A\x1f" "B", 64},
      {ByteString("A\0B", 3), 64},
      {"TAB\tNAME", 64},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RaisedBy([&] { Resolve(c.name); }), c.expected);
  }
}

TEST_F(FileNamesTest, AcceptsACurrentDirectoryHoldingCharactersANameMayNot) {
  std::filesystem::create_directory(scratch / "C++ files, old");
  WorkingDirectory inside(scratch / "C++ files, old");
  EXPECT_EQ(Resolve("BBSAPP.TXT").fullPath, UpperCase(cwd + "/C++ files, old/BBSAPP.TXT"));
}

TEST_F(FileNamesTest, AnUnreadableCurrentDirectoryIsAnUnavailableDevice) {
  std::filesystem::create_directory(scratch / "GONE");
  WorkingDirectory inside(scratch / "GONE");
  std::filesystem::remove(scratch / "GONE");
  EXPECT_EQ(RaisedBy([&] { Resolve("BBSAPP.TXT"); }), 68);
  // A name from the root needs no current directory.
  EXPECT_EQ(Resolve(cwd + "/BBSAPP.TXT").hostPath, cwd + "/BBSAPP.TXT");
}

TEST_F(FileNamesTest, AllowsPathsUpToTheHostsLimit) {
  // Far past the 129 bytes of the old limit.
  const std::string deep = "/" + std::string(200, 'd') + "/" + std::string(200, 'e') + "/BBSAPP.TXT";
  EXPECT_EQ(RaisedBy([&] { Resolve(deep); }), std::nullopt);
  const ByteString longest = "/" + std::string(PATH_MAX - 2, 'a');
  EXPECT_EQ(RaisedBy([&] { Resolve(longest); }), std::nullopt);
  EXPECT_EQ(RaisedBy([&] { Resolve(longest + "a"); }), 64);
  // The current directory counts toward the limit.
  const ByteString relative(PATH_MAX - 1 - cwd.size() - 1, 'r');
  EXPECT_EQ(RaisedBy([&] { Resolve(relative); }), std::nullopt);
  EXPECT_EQ(RaisedBy([&] { Resolve(relative + "r"); }), 64);
}

}  // namespace
}  // namespace ostrivane
