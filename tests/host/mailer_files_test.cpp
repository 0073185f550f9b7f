// The mailer's files on real disk: both folders held from the start, so a
// folder swapped in later is never written; only ordinary files read, with
// a bound, and never a FIFO waited on; whole files with the owner, group
// and mode they are given; a taken name never replaced.

#include "host/mailer_files.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file_test_support.h"
#include "mailer/access_rules.h"
#include "mailer/hand_over_error.h"
#include "mailer/outbound.h"

namespace ostrivane::testing {
namespace {

namespace fs = std::filesystem;

struct stat FactsOf(const fs::path& path) {
  struct stat facts {};
  EXPECT_EQ(lstat(path.c_str(), &facts), 0) << path;
  return facts;
}

// The scratch directory as the current one for the test's length, with an
// outbound folder in it.
class Board {
 public:
  Board() : before_(fs::current_path()) {
    fs::create_directory(scratch_.path() / "out");
    fs::current_path(scratch_.path());
  }
  ~Board() { fs::current_path(before_); }
  fs::path operator/(const std::string& name) const { return scratch_.path() / name; }
  const fs::path& path() const { return scratch_.path(); }

 private:
  ScratchDirectory scratch_;
  fs::path before_;
};

std::string Failure(const std::function<void()>& step) {
  try {
    step();
  } catch (const HandOverError& failure) {
    return failure.what();
  }
  return "no failure";
}

TEST(PosixMailerFiles, BothFoldersAreTheOnesHeldAtStartWhateverTheirNamesLaterLeadTo) {
  Board board;
  PosixMailerFiles files("out", "");
  EXPECT_EQ(files.PathOf(Place::RunDirectory), fs::canonical(board.path()).string());
  fs::rename(board / "out", board / "held");
  fs::create_directory(board / "out");
  files.CreateWhole(Place::Outbound, {"0e1e0064.out", "packet", {geteuid(), kGroupAsMade, 0600}});
  EXPECT_EQ(ReadWholeFile(board / "held" / "0e1e0064.out"), "packet");
  EXPECT_FALSE(fs::exists(board / "out" / "0e1e0064.out")) << "the folder swapped in was not written";

  // The run's directory moved and another put at its old path: the flow
  // file names where the run wrote, not the one swapped in.
  const fs::path swapped = board.path().string() + "-moved";
  fs::rename(board.path(), swapped);
  fs::create_directory(board.path());
  EXPECT_EQ(files.PathOf(Place::RunDirectory), fs::canonical(swapped).string());
  files.CreateWhole(Place::RunDirectory, {"GLIMT.TXT", "copy", {geteuid(), kGroupAsMade, 0600}});
  EXPECT_EQ(ReadWholeFile(swapped / "GLIMT.TXT"), "copy") << "written where the run wrote";
  EXPECT_FALSE(fs::exists(board / "GLIMT.TXT"));
  fs::remove_all(board.path());
  fs::rename(swapped, board.path());
}

TEST(PosixMailerFiles, ANameThatIsNoOrdinaryFileOrHasASecondNameIsRefusedAndNeverFollowed) {
  Board board;
  WriteWholeFile(board / "secret", "root only\r\n");
  const struct {
    const char* what;
    void (*make)(const fs::path&);
    bool secondName;
  } cases[] = {
      {"a symbolic link to a file", [](const fs::path& p) { fs::create_symlink(p.parent_path().parent_path() / "secret", p); }, false},
      {"a symbolic link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, false},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, false},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false},
      {"a hard link to another file", [](const fs::path& p) { fs::create_hard_link(p.parent_path().parent_path() / "secret", p); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(board / "out" / "0e1e0064.out");
    PosixMailerFiles files("out", "");
    const std::string access = Failure([&] { files.FileAccess(Place::Outbound, "0e1e0064.out"); });
    const std::string read = Failure([&] { files.Read(Place::Outbound, "0e1e0064.out", 1 << 20); });
    if (c.secondName) {
      EXPECT_NE(access.find("has another name too (a hard link)"), std::string::npos) << access;
      EXPECT_EQ(read, "no failure") << "a file linked into place has a second name for a moment";
    } else {
      EXPECT_NE(access.find("is no ordinary file"), std::string::npos) << access;
      EXPECT_EQ(read, access);
    }
    fs::remove(board / "out" / "0e1e0064.out");
  }
}

TEST(PosixMailerFiles, ReadsAreBoundedAndAMissingNameIsNothing) {
  Board board;
  WriteWholeFile(board / "out" / "big.out", std::string(5000, 'x'));
  PosixMailerFiles files("out", "");
  EXPECT_EQ(files.Read(Place::Outbound, "big.out", 5000), std::string(5000, 'x'));
  EXPECT_NE(Failure([&] { files.Read(Place::Outbound, "big.out", 4999); }).find("is larger than 4999 bytes"),
            std::string::npos);
  EXPECT_EQ(files.Read(Place::Outbound, "none.out", 10), std::nullopt);
  EXPECT_EQ(files.FileAccess(Place::Outbound, "none.out"), std::nullopt);
}

TEST(PosixMailerFiles, NewFilesGetTheirAccessAndNeverReplaceATakenName) {
  Board board;
  PosixMailerFiles files("out", "");
  files.CreateWhole(Place::RunDirectory, {"GLIMT.TXT", "first\r\n", {geteuid(), kGroupAsMade, 0640}});
  EXPECT_EQ(FactsOf(board / "GLIMT.TXT").st_mode & 07777, 0640u);
  try {
    files.CreateWhole(Place::RunDirectory, {"GLIMT.TXT", "second\r\n", {geteuid(), kGroupAsMade, 0600}});
    ADD_FAILURE() << "a taken name was replaced";
  } catch (const HandOverError& failure) {
    EXPECT_EQ(failure.cause(), HandOverError::Cause::NameTaken);
  }
  EXPECT_EQ(ReadWholeFile(board / "GLIMT.TXT"), "first\r\n");
  for (const auto& entry : fs::directory_iterator(board.path())) {
    EXPECT_FALSE(TemporaryMaker(entry.path().filename().string()).has_value()) << entry.path();
  }
}

TEST(PosixMailerFiles, ReplacementsKeepTheOwnerGroupAndModeTheyAreGiven) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
  Board board;
  PosixMailerFiles files("out", "");
  const Access mailer{kNobody, kNoGroup, 0644};
  const NewFile written[] = {{"0e1e0064.flo", "line\n", mailer}, {"0e1e0064.out", "packet", {kNobody, kNoGroup, 0660}}};
  files.ReplaceWhole(Place::Outbound, written);
  EXPECT_EQ(files.FileAccess(Place::Outbound, "0e1e0064.flo"), mailer);
  EXPECT_EQ(files.FileAccess(Place::Outbound, "0e1e0064.out"), (Access{kNobody, kNoGroup, 0660}));
  EXPECT_EQ(ReadWholeFile(board / "out" / "0e1e0064.flo"), "line\n");
  EXPECT_EQ(files.Names(Place::Outbound).size(), 2u) << "no temporary file left";
}

TEST(PosixMailerFiles, AReplacementThatCannotKeepItsOwnerFailsBeforeAnyNameMoves) {
  Board board;
  board.path();
  WriteWholeFile(board / "out" / "0e1e0064.flo", "old\n");
  const pid_t child = fork();
  if (child == 0) {
    // An ordinary user cannot give a file to another.
    if (geteuid() == 0 && (chown((board / "out").c_str(), kNobody, kNoGroup) != 0 || setgid(kNoGroup) != 0 ||
                           setuid(kNobody) != 0)) {
      _exit(3);
    }
    try {
      PosixMailerFiles files("out", "");
      const NewFile written[] = {{"0e1e0064.flo", "new\n", {files.UserId() + 1, kGroupAsMade, 0644}}};
      files.ReplaceWhole(Place::Outbound, written);
    } catch (const HandOverError&) {
      _exit(0);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadWholeFile(board / "out" / "0e1e0064.flo"), "old\n");
  std::size_t names = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(board / "out")) ++names;
  EXPECT_EQ(names, 1u) << "no temporary file left";
}

TEST(PosixMailerFiles, AStaleFileIsReplacedOnlyWhileItStillHoldsWhatWasJudged) {
  Board board;
  WriteWholeFile(board / "out" / "0e1e0064.bsy", "77 board\n");
  PosixMailerFiles files("out", "");
  const NewFile ours{"0e1e0064.bsy", "4242 board\n", {geteuid(), kGroupAsMade, 0600}};
  EXPECT_FALSE(files.ReplaceIfStill(Place::Outbound, "78 board\n", ours));
  EXPECT_EQ(ReadWholeFile(board / "out" / "0e1e0064.bsy"), "77 board\n");
  EXPECT_TRUE(files.ReplaceIfStill(Place::Outbound, "77 board\n", ours));
  EXPECT_EQ(ReadWholeFile(board / "out" / "0e1e0064.bsy"), "4242 board\n");
}

TEST(PosixMailerFiles, AnOutboundThatIsMissingIsRefusedOrMadeLikeItsDomainsFolder) {
  Board board;
  EXPECT_EQ(Failure([] { PosixMailerFiles files("missing", ""); }), "the outbound missing does not exist");
  WriteWholeFile(board / "file", "x");
  EXPECT_EQ(Failure([] { PosixMailerFiles files("file", ""); }), "the outbound file is not a folder");
  ASSERT_EQ(chmod((board / "out").c_str(), 02775), 0);
  PosixMailerFiles files("out.001", "out");
  const struct stat made = FactsOf(board / "out.001");
  EXPECT_TRUE(S_ISDIR(made.st_mode));
  EXPECT_EQ(made.st_mode & 07777, 02775u);
  EXPECT_EQ(made.st_uid, FactsOf(board / "out").st_uid);
}

TEST(PosixMailerFiles, AProcessRunsUntilItIsReaped) {
  Board board;
  PosixMailerFiles files("out", "");
  EXPECT_TRUE(files.ProcessRuns(getpid()));
  EXPECT_TRUE(files.ProcessRuns(1)) << "another user's process runs too";
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(files.ProcessRuns(child));
  EXPECT_FALSE(files.ProcessRuns(0));
  EXPECT_FALSE(files.ProcessRuns(-5));
}

}  // namespace
}  // namespace ostrivane::testing
