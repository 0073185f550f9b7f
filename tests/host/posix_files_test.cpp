// The POSIX file layer: the errno table, name look-up without regard to case,
// and what its calls do on a real file system.

#include "host/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "case_names.h"
#include "file_test_support.h"

namespace ostrivane {
namespace {

using Kind = HostFailure::Kind;
using testing::ReadWholeFile;
using testing::ScratchDirectory;
using testing::WriteWholeFile;

struct ErrnoCase {
  std::string name;
  int errorCode;
  HostCall call;
  Kind kind;
  bool sharing;
  std::optional<int> deviceFailure;
};

void PrintTo(const ErrnoCase& c, std::ostream* out) { *out << c.name; }

class ErrnoTable : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoTable, GivesTheDosFailureKind) {
  const ErrnoCase& c = GetParam();
  const HostFailure failure = FailureFromErrno(c.errorCode, c.call);
  EXPECT_EQ(failure.kind, c.kind);
  EXPECT_EQ(failure.sharingViolation, c.sharing);
  EXPECT_EQ(failure.deviceFailure, c.deviceFailure);
  EXPECT_EQ(failure.hostErrno, c.errorCode);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ErrnoTable,
    ::testing::ValuesIn(std::vector<ErrnoCase>{
        {"EACCES", EACCES, HostCall::Open, Kind::AccessDenied, false, std::nullopt},
        {"EPERM", EPERM, HostCall::Open, Kind::AccessDenied, false, std::nullopt},
        {"EEXIST of an exclusive create", EEXIST, HostCall::Create, Kind::AccessDenied, false, std::nullopt},
        {"EISDIR", EISDIR, HostCall::Open, Kind::AccessDenied, false, std::nullopt},
        {"ETXTBSY", ETXTBSY, HostCall::Open, Kind::AccessDenied, true, std::nullopt},
        {"EBUSY", EBUSY, HostCall::Open, Kind::AccessDenied, true, std::nullopt},
        {"ENOTDIR", ENOTDIR, HostCall::Open, Kind::PathNotFound, false, std::nullopt},
        {"EMFILE", EMFILE, HostCall::Open, Kind::TooManyOpenFiles, false, std::nullopt},
        {"ENFILE", ENFILE, HostCall::Create, Kind::TooManyOpenFiles, false, std::nullopt},
        {"ENOSPC while creating", ENOSPC, HostCall::Create, Kind::NoDirectoryEntry, false, std::nullopt},
        {"EDQUOT while creating", EDQUOT, HostCall::Create, Kind::NoDirectoryEntry, false, std::nullopt},
        {"ENOSPC while closing", ENOSPC, HostCall::Close, Kind::Other, false, std::nullopt},
        {"ENAMETOOLONG", ENAMETOOLONG, HostCall::Open, Kind::BadName, false, std::nullopt},
        {"EIO", EIO, HostCall::Write, Kind::IoError, false, std::nullopt},
        {"EROFS", EROFS, HostCall::Create, Kind::Other, false, 0},
        {"ENXIO", ENXIO, HostCall::Open, Kind::Other, false, 1},
        {"ENODEV", ENODEV, HostCall::Open, Kind::Other, false, 1},
        {"ENOMEDIUM", ENOMEDIUM, HostCall::Open, Kind::Other, false, 2},
        {"EMEDIUMTYPE", EMEDIUMTYPE, HostCall::Open, Kind::Other, false, 7},
        {"ELOOP", ELOOP, HostCall::Open, Kind::Other, false, std::nullopt},
    }),
    [](const auto& info) { return testing::WordsName(info.param.name); });

TEST(ErrnoTableMissingFile, TellsAMissingFileFromAMissingDirectory) {
  ScratchDirectory scratch;
  std::filesystem::create_directory(scratch / "SUB");
  const auto inExisting = FailureFromErrno(ENOENT, HostCall::Open, (scratch / "SUB" / "GONE.TXT").string());
  const auto inMissing = FailureFromErrno(ENOENT, HostCall::Open, (scratch / "NODIR" / "GONE.TXT").string());
  EXPECT_EQ(inExisting.kind, Kind::FileNotFound);
  EXPECT_EQ(inMissing.kind, Kind::PathNotFound);
  WriteWholeFile(scratch / "PLAIN", "x");
  EXPECT_EQ(FailureFromErrno(ENOENT, HostCall::Open, (scratch / "PLAIN" / "A").string()).kind, Kind::PathNotFound);
}

class FindExistingTest : public ::testing::Test {
 protected:
  std::string In(const std::string& name) const { return (scratch / name).string(); }
  ScratchDirectory scratch;
  PosixFiles files;
};

TEST_F(FindExistingTest, PrefersTheExactName) {
  WriteWholeFile(scratch / "BBSAPP.TXT", "upper");
  WriteWholeFile(scratch / "bbsapp.txt", "lower");
  EXPECT_EQ(files.FindExisting(In("BBSAPP.TXT")), In("BBSAPP.TXT"));
  EXPECT_EQ(files.FindExisting(In("bbsapp.txt")), In("bbsapp.txt"));
}

TEST_F(FindExistingTest, FindsTheLastPartWithoutRegardToCase) {
  WriteWholeFile(scratch / "introjvq.bsv", "x");
  EXPECT_EQ(files.FindExisting(In("INTROJVQ.BSV")), In("introjvq.bsv"));
  EXPECT_EQ(files.FindExisting(In("IntroJvq.Bsv")), In("introjvq.bsv"));
}

TEST_F(FindExistingTest, GivesANewNameAsGiven) {
  EXPECT_EQ(files.FindExisting(In("BBSAPP.TXT")), In("BBSAPP.TXT"));
  EXPECT_EQ(files.FindExisting(In("NODIR/BBSAPP.TXT")), In("NODIR/BBSAPP.TXT"));
}

TEST_F(FindExistingTest, MatchesOnlyTheLettersAToZWithoutCase) {
  WriteWholeFile(scratch / "caf\xe9.txt", "x");
  // Byte E9h is no letter a-z: it matches only itself.
  EXPECT_EQ(files.FindExisting(In("CAF\xe9.TXT")), In("caf\xe9.txt"));
  EXPECT_EQ(files.FindExisting(In("CAF\xc9.TXT")), In("CAF\xc9.TXT"));
  EXPECT_EQ(files.FindExisting(In("CAFE.TXT")), In("CAFE.TXT"));
}

TEST_F(FindExistingTest, TakesTheSameOfSeveralSpellingsEveryTime) {
  WriteWholeFile(scratch / "bbsApp.txt", "x");
  WriteWholeFile(scratch / "Bbsapp.txt", "x");
  EXPECT_EQ(files.FindExisting(In("BBSAPP.TXT")), In("Bbsapp.txt"));
}

TEST_F(FindExistingTest, LooksInTheCurrentDirectoryForABareName) {
  WriteWholeFile(scratch / "page2.bsv", "x");
  testing::WorkingDirectory here(scratch.path());
  EXPECT_EQ(files.FindExisting("PAGE2.BSV"), "page2.bsv");
}

class PosixFilesTest : public ::testing::Test {
 protected:
  std::string In(const std::string& name) const { return (scratch / name).string(); }
  HostFailure FailureOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const HostFailureError& error) {
      return error.failure();
    }
    ADD_FAILURE() << "the call did not fail";
    return {};
  }
  ScratchDirectory scratch;
  PosixFiles files;
};

TEST_F(PosixFilesTest, OpensForWritingAtTheFirstByteWithoutCutting) {
  WriteWholeFile(scratch / "OLD.TXT", "0123456789");
  const auto handle = files.OpenForWriting(In("OLD.TXT"));
  const std::string bytes = "ab";
  EXPECT_EQ(files.Write(handle, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())), 2u);
  files.Close(handle);
  EXPECT_EQ(ReadWholeFile(scratch / "OLD.TXT"), "ab23456789");
}

TEST_F(PosixFilesTest, TruncateCutsAtTheCurrentPosition) {
  WriteWholeFile(scratch / "OLD.TXT", "0123456789");
  const auto handle = files.OpenForWriting(In("OLD.TXT"));
  files.Truncate(handle);
  files.SeekToEnd(handle);
  files.Close(handle);
  EXPECT_EQ(std::filesystem::file_size(scratch / "OLD.TXT"), 0u);
}

TEST_F(PosixFilesTest, ReportsAMissingFileToOpenForWriting) {
  EXPECT_EQ(FailureOf([&] { files.OpenForWriting(In("NEW.TXT")); }).kind, Kind::FileNotFound);
  EXPECT_EQ(FailureOf([&] { files.OpenForWriting(In("NODIR/NEW.TXT")); }).kind, Kind::PathNotFound);
}

TEST_F(PosixFilesTest, CreateMakesAnEmptyPrivateFileAndNeverReplacesOne) {
  const mode_t saved = ::umask(0);
  const auto handle = files.Create(In("NEW.TXT"));
  ::umask(saved);
  files.Close(handle);
  EXPECT_EQ(std::filesystem::file_size(scratch / "NEW.TXT"), 0u);
  EXPECT_EQ(testing::PermissionBits(scratch / "NEW.TXT"), 0600u);
  EXPECT_EQ(FailureOf([&] { files.Create(In("NEW.TXT")); }).hostErrno, EEXIST);
}

TEST_F(PosixFilesTest, CreateDoesNotFollowALinkLeftInTheNamesPlace) {
  std::filesystem::create_symlink(scratch / "TARGET.TXT", scratch / "LINK.TXT");
  EXPECT_EQ(FailureOf([&] { files.Create(In("LINK.TXT")); }).kind, Kind::AccessDenied);
  EXPECT_FALSE(std::filesystem::exists(scratch / "TARGET.TXT"));
}

TEST_F(PosixFilesTest, RefusesToOpenADirectoryForReading) {
  std::filesystem::create_directory(scratch / "INTROJVQ.BSV");
  const HostFailure failure = FailureOf([&] { files.OpenForReading(In("INTROJVQ.BSV")); });
  EXPECT_EQ(failure.kind, Kind::AccessDenied);
  EXPECT_FALSE(failure.sharingViolation);
}

TEST_F(PosixFilesTest, ReadsWhatThereIsAndLessAtTheEnd) {
  WriteWholeFile(scratch / "DATA", std::string("\xFD\x00\xB8", 3));
  const auto handle = files.OpenForReading(In("DATA"));
  std::array<std::uint8_t, 8> into{};
  EXPECT_EQ(files.Read(handle, into), 3u);
  EXPECT_EQ(into[0], 0xFD);
  EXPECT_EQ(into[2], 0xB8);
  EXPECT_EQ(files.Read(handle, into), 0u);
  files.Close(handle);
}

// Another program's lock on the file stands for a DOS sharing restriction.
TEST_F(PosixFilesTest, ALockHeldElsewhereIsASharingViolation) {
  WriteWholeFile(scratch / "BBSAPP.TXT", "held");
  const int other = ::open(In("BBSAPP.TXT").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0);

  const HostFailure writing = FailureOf([&] { files.OpenForWriting(In("BBSAPP.TXT")); });
  const HostFailure reading = FailureOf([&] { files.OpenForReading(In("BBSAPP.TXT")); });
  EXPECT_EQ(writing.kind, Kind::AccessDenied);
  EXPECT_TRUE(writing.sharingViolation);
  EXPECT_TRUE(reading.sharingViolation);
  ::close(other);

  const auto handle = files.OpenForWriting(In("BBSAPP.TXT"));  // free again
  files.Close(handle);
}

TEST_F(PosixFilesTest, AReaderKeepsWritersOutButNotOtherReaders) {
  WriteWholeFile(scratch / "PAGE2.BSV", "x");
  const auto reader = files.OpenForReading(In("PAGE2.BSV"));
  const auto secondReader = files.OpenForReading(In("PAGE2.BSV"));
  EXPECT_TRUE(FailureOf([&] { files.OpenForWriting(In("PAGE2.BSV")); }).sharingViolation);
  files.Close(secondReader);
  files.Close(reader);
}

TEST_F(PosixFilesTest, TellsCharacterDevicesFromDiskFiles) {
  WriteWholeFile(scratch / "DISK", "");
  const auto disk = files.OpenForWriting(In("DISK"));
  const auto device = files.OpenForWriting("/dev/null");
  EXPECT_FALSE(files.IsCharacterDevice(disk));
  EXPECT_TRUE(files.IsCharacterDevice(device));
  // A device has no length to cut and no end to move to; both are no failure.
  files.Truncate(device);
  files.SeekToEnd(device);
  files.Close(device);
  files.Close(disk);
}

TEST_F(PosixFilesTest, AFullDeviceTakesNothing) {
  const auto device = files.OpenForWriting("/dev/full");
  const std::string bytes(100, 'x');
  EXPECT_EQ(files.Write(device, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())), 0u);
  files.Close(device);
}

TEST_F(PosixFilesTest, AFailedCallOnAHandleSaysWhatKindOfUnitItWas) {
  const auto device = files.OpenForWriting("/dev/null");
  std::array<std::uint8_t, 4> into{};
  const HostFailure failure = FailureOf([&] { files.Read(device, into); });  // open for writing only
  EXPECT_FALSE(failure.diskUnit);
  EXPECT_EQ(failure.hostErrno, EBADF);
  files.Close(device);
}

TEST_F(PosixFilesTest, CurrentDirectoryFailsWhenItHasBeenRemoved) {
  std::filesystem::create_directory(scratch / "GONE");
  testing::WorkingDirectory inside(scratch / "GONE");
  EXPECT_EQ(files.CurrentDirectory(), (scratch / "GONE").string());
  std::filesystem::remove(scratch / "GONE");
  EXPECT_EQ(FailureOf([&] { files.CurrentDirectory(); }).hostErrno, ENOENT);
}

TEST_F(PosixFilesTest, HandlesAreNotPassedOnToProgramsItStarts) {
  WriteWholeFile(scratch / "A", "");
  const auto handle = files.OpenForWriting(In("A"));
  EXPECT_TRUE(::fcntl(handle, F_GETFD) & FD_CLOEXEC);
  files.Close(handle);
}

}  // namespace
}  // namespace ostrivane
