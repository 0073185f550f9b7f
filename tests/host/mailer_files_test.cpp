// The mailer's files on real disk: whole files only, new names never
// replace what is there, replacements leave no temporary file behind.

#include "host/mailer_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <system_error>

#include "file_test_support.h"

namespace ostrivane::testing {
namespace {

namespace fs = std::filesystem;

std::size_t EntriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

unsigned ModeOf(const fs::path& path) {
  struct stat facts {};
  EXPECT_EQ(stat(path.c_str(), &facts), 0);
  return facts.st_mode & 07777;
}

TEST(PosixMailerFiles, CreateWholeMakesAnOwnerOnlyFileAndNeverReplacesOne) {
  ScratchDirectory scratch;
  PosixMailerFiles files;
  const std::string path = (scratch.path() / "GLIMT.TXT").string();
  files.CreateWhole({path, "first\r\n"});
  EXPECT_EQ(ReadWholeFile(path), "first\r\n");
  EXPECT_EQ(ModeOf(path), 0600u);
  try {
    files.CreateWhole({path, "second\r\n"});
    ADD_FAILURE() << "a taken name was replaced";
  } catch (const std::system_error& failure) {
    EXPECT_EQ(failure.code(), std::errc::file_exists);
  }
  EXPECT_EQ(ReadWholeFile(path), "first\r\n");
  EXPECT_EQ(EntriesIn(scratch.path()), 1u) << "no temporary file is left";
}

TEST(PosixMailerFiles, ReplaceWholeGivesEveryFileItsBytesAndLeavesNoTemporaryFile) {
  ScratchDirectory scratch;
  PosixMailerFiles files;
  const std::string out = (scratch.path() / "0e1e0064.out").string();
  const std::string flo = (scratch.path() / "0e1e0064.flo").string();
  WriteWholeFile(out, "old packet");
  const std::array<WholeFile, 2> written{{{out, "new packet"}, {flo, "/srv/bbs/GLIMT.TXT\n"}}};
  files.ReplaceWhole(written);
  EXPECT_EQ(ReadWholeFile(out), "new packet");
  EXPECT_EQ(ReadWholeFile(flo), "/srv/bbs/GLIMT.TXT\n");
  EXPECT_EQ(ModeOf(flo), 0600u);
  EXPECT_EQ(EntriesIn(scratch.path()), 2u);
}

TEST(PosixMailerFiles, AFolderThatCannotBeReachedFailsBeforeAnyFileIsReplaced) {
  ScratchDirectory scratch;
  PosixMailerFiles files;
  const std::string out = (scratch.path() / "0e1e0064.out").string();
  WriteWholeFile(out, "old packet");
  const std::array<WholeFile, 2> written{{{out, "new packet"}, {(scratch.path() / "gone" / "x.flo").string(), "x"}}};
  EXPECT_THROW(files.ReplaceWhole(written), std::system_error);
  EXPECT_EQ(ReadWholeFile(out), "old packet");
  EXPECT_EQ(EntriesIn(scratch.path()), 1u);
}

TEST(PosixMailerFiles, KindsReadsAndRemovals) {
  ScratchDirectory scratch;
  PosixMailerFiles files;
  const std::string file = (scratch.path() / "a").string();
  WriteWholeFile(file, std::string("a\0b", 3));
  EXPECT_EQ(files.KindOf(scratch.path().string()), MailerFiles::Kind::Folder);
  EXPECT_EQ(files.KindOf(file), MailerFiles::Kind::Other);
  EXPECT_EQ(files.KindOf(file + "/below"), MailerFiles::Kind::Missing);
  EXPECT_EQ(files.KindOf((scratch.path() / "none").string()), MailerFiles::Kind::Missing);
  EXPECT_EQ(files.ReadIfPresent(file), std::string("a\0b", 3));
  EXPECT_EQ(files.ReadIfPresent((scratch.path() / "none").string()), std::nullopt);
  files.Remove(file);
  files.Remove(file);  // already gone: no failure
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace ostrivane::testing
