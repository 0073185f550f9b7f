// The POSIX file layer: the errno table, name look-up without regard to case,
// and what its calls do on a real file system.

#include "host/posix_files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <optional>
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
        {"ELOOP of a link where none may be", ELOOP, HostCall::Create, Kind::AccessDenied, false, std::nullopt},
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
        {"ESTALE", ESTALE, HostCall::Open, Kind::Other, false, std::nullopt},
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
  const auto handle = files.OpenOrCreateForWriting(In("OLD.TXT"));
  const std::string bytes = "ab";
  EXPECT_EQ(files.Write(handle, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())), 2u);
  files.Close(handle);
  EXPECT_EQ(ReadWholeFile(scratch / "OLD.TXT"), "ab23456789");
}

TEST_F(PosixFilesTest, TruncateCutsAtTheCurrentPosition) {
  WriteWholeFile(scratch / "OLD.TXT", "0123456789");
  const auto handle = files.OpenOrCreateForWriting(In("OLD.TXT"));
  files.Truncate(handle);
  files.SeekToEnd(handle);
  files.Close(handle);
  EXPECT_EQ(std::filesystem::file_size(scratch / "OLD.TXT"), 0u);
}

TEST_F(PosixFilesTest, CreatesAMissingFileEmptyAndPrivate) {
  const mode_t saved = ::umask(0);
  const auto handle = files.OpenOrCreateForWriting(In("NEW.TXT"));
  ::umask(saved);
  files.Close(handle);
  EXPECT_EQ(std::filesystem::file_size(scratch / "NEW.TXT"), 0u);
  EXPECT_EQ(testing::PermissionBits(scratch / "NEW.TXT"), 0600u);
  EXPECT_EQ(FailureOf([&] { files.OpenOrCreateForWriting(In("NODIR/NEW.TXT")); }).kind, Kind::PathNotFound);
}

// The password goes in: whatever group or others could do with the old
// file, it ends the owner's alone; a mode already as strict stays.
TEST_F(PosixFilesTest, AnExistingFileOfTheUsersOwnIsMadePrivateOnOpening) {
  const struct {
    mode_t before;
    mode_t after;
  } cases[] = {{0644, 0600}, {0640, 0600}, {0666, 0600}, {0602, 0600}, {0600, 0600}, {0700, 0700}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    WriteWholeFile(scratch / "OLD.TXT", "old");
    std::filesystem::permissions(scratch / "OLD.TXT", std::filesystem::perms(c.before));
    const auto handle = files.OpenOrCreateForWriting(In("OLD.TXT"));
    EXPECT_EQ(testing::PermissionBits(scratch / "OLD.TXT"), c.after) << "not set before the first write";
    files.Close(handle);
    EXPECT_EQ(ReadWholeFile(scratch / "OLD.TXT"), "old");
  }
}

// Without its owner's write bit a file is read-only, as the DOS attribute
// was, for whoever runs the program, root included; it is left as it was.
TEST_F(PosixFilesTest, AFileItsOwnerMayNotWriteIsRefusedForEveryUser) {
  for (const mode_t mode : {0444u, 0400u, 0500u, 0466u}) {
    SCOPED_TRACE(mode);
    WriteWholeFile(scratch / "BBSAPP.TXT", "kept");
    std::filesystem::permissions(scratch / "BBSAPP.TXT", std::filesystem::perms(mode));
    const HostFailure failure = FailureOf([&] { files.OpenOrCreateForWriting(In("BBSAPP.TXT")); });
    EXPECT_EQ(failure.kind, Kind::AccessDenied);
    EXPECT_FALSE(failure.sharingViolation);
    EXPECT_EQ(ReadWholeFile(scratch / "BBSAPP.TXT"), "kept");
    EXPECT_EQ(testing::PermissionBits(scratch / "BBSAPP.TXT"), mode);
    std::filesystem::permissions(scratch / "BBSAPP.TXT", std::filesystem::perms(0600));
  }
}

// A file the program makes itself is written though the umask left it no
// write bit: the mode is the umask's, not the owner's choice.
TEST_F(PosixFilesTest, ANewFileIsWrittenWhateverTheUmaskLeavesOfItsMode) {
  const mode_t before = ::umask(0277);
  std::optional<HostFailure> failed;
  try {
    const auto handle = files.OpenOrCreateForWriting(In("NEW.TXT"));
    const std::uint8_t byte = 'x';
    files.Write(handle, std::span<const std::uint8_t>(&byte, 1));
    files.Close(handle);
  } catch (const HostFailureError& error) {
    failed = error.failure();
  }
  ::umask(before);
  EXPECT_FALSE(failed.has_value()) << "refused with errno " << failed->hostErrno;
  EXPECT_EQ(ReadWholeFile(scratch / "NEW.TXT"), "x");
  EXPECT_EQ(testing::PermissionBits(scratch / "NEW.TXT"), 0400u);
}

// Its owner could read the password; refused before a byte is written, and
// left as it was, mode included.
TEST_F(PosixFilesTest, AnotherUsersFileIsRefusedForWriting) {
  if (::geteuid() != 0) GTEST_SKIP() << "no other user to own the file (chown needs root)";
  WriteWholeFile(scratch / "BBSAPP.TXT", "theirs");
  ASSERT_EQ(::chown(In("BBSAPP.TXT").c_str(), testing::kNobody, testing::kNoGroup), 0);
  std::filesystem::permissions(scratch / "BBSAPP.TXT", std::filesystem::perms(0666));
  const HostFailure failure = FailureOf([&] { files.OpenOrCreateForWriting(In("BBSAPP.TXT")); });
  EXPECT_EQ(failure.kind, Kind::AccessDenied);
  EXPECT_FALSE(failure.sharingViolation);
  EXPECT_EQ(ReadWholeFile(scratch / "BBSAPP.TXT"), "theirs");
  EXPECT_EQ(testing::PermissionBits(scratch / "BBSAPP.TXT"), 0666u);
  // Reading another user's picture is no harm.
  files.Close(files.OpenForReading(In("BBSAPP.TXT")));
}

// Descriptors come back blocking: the open only must not wait.
TEST_F(PosixFilesTest, OpenedFilesBlockAgainOnceChecked) {
  WriteWholeFile(scratch / "A", "a");
  WriteWholeFile(scratch / "B", "b");
  const auto writing = files.OpenOrCreateForWriting(In("A"));
  const auto reading = files.OpenForReading(In("B"));
  EXPECT_EQ(::fcntl(writing, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(::fcntl(reading, F_GETFL) & O_NONBLOCK, 0);
  files.Close(reading);
  files.Close(writing);
}

// What may stand in the application file's place instead of a lone
// ordinary file. Each is refused as access denied, and nothing is written
// where it leads.
struct Impostor {
  std::string name;
  std::function<void(const std::filesystem::path& place, const std::filesystem::path& target)> plant;
};

void PrintTo(const Impostor& impostor, std::ostream* out) { *out << impostor.name; }

class ApplicationFileImpostor : public ::testing::TestWithParam<Impostor> {};

TEST_P(ApplicationFileImpostor, IsRefusedAsAccessDeniedAndLeftAlone) {
  ScratchDirectory scratch;
  PosixFiles files;
  const auto place = scratch / "BBSAPP.TXT";
  const auto target = scratch / "VICTIM.TXT";
  GetParam().plant(place, target);
  const auto victimBefore = std::filesystem::exists(target) ? std::optional(ReadWholeFile(target)) : std::nullopt;
  HostFailure failure;
  try {
    const auto handle = files.OpenOrCreateForWriting(place.string());
    files.Close(handle);
    FAIL() << "opened";
  } catch (const HostFailureError& error) {
    failure = error.failure();
  }
  EXPECT_EQ(failure.kind, Kind::AccessDenied);
  EXPECT_FALSE(failure.sharingViolation);
  EXPECT_FALSE(failure.deviceFailure);
  if (victimBefore) {
    EXPECT_EQ(ReadWholeFile(target), *victimBefore);
  }
  EXPECT_FALSE(std::filesystem::exists(target) && !victimBefore) << "a file was created where the link points";
}

INSTANTIATE_TEST_SUITE_P(
    Impostors, ApplicationFileImpostor,
    ::testing::Values(
        Impostor{"SymbolicLinkToAFile",
                 [](const auto& place, const auto& target) {
                   WriteWholeFile(target, "victim");
                   std::filesystem::create_symlink(target, place);
                 }},
        Impostor{"DanglingSymbolicLink",
                 [](const auto& place, const auto& target) { std::filesystem::create_symlink(target, place); }},
        Impostor{"HardLink",
                 [](const auto& place, const auto& target) {
                   WriteWholeFile(target, "victim");
                   std::filesystem::create_hard_link(target, place);
                 }},
        Impostor{"FifoWithoutReader", [](const auto& place, const auto&) { ::mkfifo(place.c_str(), 0600); }},
        Impostor{"Directory", [](const auto& place, const auto&) { std::filesystem::create_directory(place); }},
        Impostor{"SymbolicLinkToADevice",
                 [](const auto& place, const auto&) { std::filesystem::create_symlink("/dev/null", place); }}),
    [](const ::testing::TestParamInfo<Impostor>& info) { return info.param.name; });

// A FIFO with a reader opens at once; the descriptor's own status refuses it.
TEST_F(PosixFilesTest, RefusesAFifoWithAReaderForWriting) {
  ASSERT_EQ(::mkfifo(In("BBSAPP.TXT").c_str(), 0600), 0);
  const int reader = ::open(In("BBSAPP.TXT").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(FailureOf([&] { files.OpenOrCreateForWriting(In("BBSAPP.TXT")); }).kind, Kind::AccessDenied);
  char byte = 0;
  EXPECT_LE(::read(reader, &byte, 1), 0) << "a byte went into the FIFO";
  ::close(reader);
}

TEST_F(PosixFilesTest, RefusesToOpenADirectoryForReading) {
  std::filesystem::create_directory(scratch / "INTROJVQ.BSV");
  const HostFailure failure = FailureOf([&] { files.OpenForReading(In("INTROJVQ.BSV")); });
  EXPECT_EQ(failure.kind, Kind::AccessDenied);
  EXPECT_FALSE(failure.sharingViolation);
}

// A FIFO with no writer would hold a blocking open for ever; a device or a
// socket is no file either. Each is refused as a directory is.
TEST_F(PosixFilesTest, ReadsOnlyOrdinaryFilesAndNeverWaitsToOpen) {
  ASSERT_EQ(::mkfifo(In("INTROJVQ.BSV").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", scratch / "PAGE2.BSV");
  const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(server, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = In("SOCKET.BSV");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  for (const std::string name : {"INTROJVQ.BSV", "PAGE2.BSV", "SOCKET.BSV"}) {
    SCOPED_TRACE(name);
    const HostFailure failure = FailureOf([&] { files.OpenForReading(In(name)); });
    EXPECT_EQ(failure.kind, Kind::AccessDenied);
    EXPECT_FALSE(failure.sharingViolation);
    EXPECT_FALSE(failure.deviceFailure);
  }
  ::close(server);
}

TEST_F(PosixFilesTest, ReadsAPictureThroughASymbolicLink) {
  WriteWholeFile(scratch / "real.bsv", "the picture's bytes");
  std::filesystem::create_symlink(scratch / "real.bsv", scratch / "INTROJVQ.BSV");
  const auto handle = files.OpenForReading(In("INTROJVQ.BSV"));
  std::array<std::uint8_t, 32> into{};
  const std::size_t read = files.Read(handle, into);
  files.Close(handle);
  EXPECT_EQ(std::string(into.begin(), into.begin() + static_cast<std::ptrdiff_t>(read)), "the picture's bytes")
      << "the link's target, read through the link";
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

  const HostFailure writing = FailureOf([&] { files.OpenOrCreateForWriting(In("BBSAPP.TXT")); });
  const HostFailure reading = FailureOf([&] { files.OpenForReading(In("BBSAPP.TXT")); });
  EXPECT_EQ(writing.kind, Kind::AccessDenied);
  EXPECT_TRUE(writing.sharingViolation);
  EXPECT_TRUE(reading.sharingViolation);
  ::close(other);

  const auto handle = files.OpenOrCreateForWriting(In("BBSAPP.TXT"));  // free again
  files.Close(handle);
}

TEST_F(PosixFilesTest, AReaderKeepsWritersOutButNotOtherReaders) {
  WriteWholeFile(scratch / "PAGE2.BSV", "x");
  const auto reader = files.OpenForReading(In("PAGE2.BSV"));
  const auto secondReader = files.OpenForReading(In("PAGE2.BSV"));
  EXPECT_TRUE(FailureOf([&] { files.OpenOrCreateForWriting(In("PAGE2.BSV")); }).sharingViolation);
  files.Close(secondReader);
  files.Close(reader);
}

TEST_F(PosixFilesTest, TellsCharacterDevicesFromDiskFiles) {
  WriteWholeFile(scratch / "DISK", "");
  const auto disk = files.OpenOrCreateForWriting(In("DISK"));
  const auto device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);  // no open of ours takes a device
  EXPECT_FALSE(files.IsCharacterDevice(disk));
  EXPECT_TRUE(files.IsCharacterDevice(device));
  // A device has no length to cut and no end to move to; both are no failure.
  files.Truncate(device);
  files.SeekToEnd(device);
  files.Close(device);
  files.Close(disk);
}

TEST_F(PosixFilesTest, AFullDeviceTakesNothing) {
  const auto device = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  const std::string bytes(100, 'x');
  EXPECT_EQ(files.Write(device, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())), 0u);
  files.Close(device);
}

TEST_F(PosixFilesTest, AFailedCallOnAHandleSaysWhatKindOfUnitItWas) {
  const auto device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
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
  const auto handle = files.OpenOrCreateForWriting(In("A"));
  EXPECT_TRUE(::fcntl(handle, F_GETFD) & FD_CLOEXEC);
  files.Close(handle);
}

}  // namespace
}  // namespace ostrivane
