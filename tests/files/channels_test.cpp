// Output channels on a real file system: the 512-byte buffer as seen on
// disk, the checks of the open, and the failures a real file system gives.

#include "files/channels.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "file_test_support.h"
#include "host/posix_files.h"

namespace ostrivane {
namespace {

using testing::PermissionBits;
using testing::RaisedBy;
using testing::ReadWholeFile;
using testing::RecordedScreen;
using testing::RunInChild;
using testing::ScratchDirectory;
using testing::WorkingDirectory;
using testing::WriteWholeFile;

constexpr int kChildSkip = 241;
constexpr int kChildWrongState = 242;

std::string AllByteValues() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes;
}

std::vector<std::string> EntriesOf(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A run's channels over the scratch directory as the current directory.
class ChannelsOnDisk : public ::testing::Test {
 protected:
  ChannelsOnDisk() : here(scratch.path()), channels(files, recorded.writer) {}

  void Print(const ByteString& text, Separator separator = Separator::KeepLine, int number = 1) {
    channels.SelectChannel(number);
    channels.PrintItem(text, separator);
  }
  std::string Application() const { return ReadWholeFile(scratch / "BBSAPP.TXT"); }
  std::uintmax_t ApplicationSize() const { return std::filesystem::file_size(scratch / "BBSAPP.TXT"); }

  ScratchDirectory scratch;
  WorkingDirectory here;
  PosixFiles files;
  RecordedScreen recorded;
  Channels channels;
};

// --- The 512-byte buffer, as the disk shows it --------------------------------

TEST_F(ChannelsOnDisk, ANewFileIsThereAndEmptyFromTheOpen) {
  channels.OpenChannel("BBSAPP.TXT", 1);
  ASSERT_TRUE(std::filesystem::exists(scratch / "BBSAPP.TXT"));
  EXPECT_EQ(ApplicationSize(), 0u);
  Print("Ostrivane", Separator::EndLine);
  EXPECT_EQ(ApplicationSize(), 0u);
  channels.CloseAllChannels();
  EXPECT_EQ(Application(), "Ostrivane\r\n");
}

TEST_F(ChannelsOnDisk, AnExistingFileKeepsItsBytesUntilTheFirstWriteOut) {
  const std::string old(2000, 'o');
  WriteWholeFile(scratch / "BBSAPP.TXT", old);
  channels.OpenChannel("BBSAPP.TXT", 1);
  Print(std::string(512, 'n'));
  EXPECT_EQ(Application(), old);
  Print("m");  // byte 513: the old bytes are cut, the first block written
  EXPECT_EQ(Application(), std::string(512, 'n'));
  channels.CloseAllChannels();
  // Exactly as long as what was printed, although the old file was longer.
  EXPECT_EQ(Application(), std::string(512, 'n') + "m");
}

TEST_F(ChannelsOnDisk, SixHundredBytesReachTheDiskAtByte513AndAtTheClose) {
  std::string printed;
  for (int i = 0; i < 600; ++i) printed += static_cast<char>('A' + i % 26);
  channels.OpenChannel("BBSAPP.TXT", 1);
  for (std::size_t at = 0; at < 500; at += 100) Print(printed.substr(at, 100));
  Print(printed.substr(500, 12));
  EXPECT_EQ(ApplicationSize(), 0u) << "512 bytes fill the buffer without a write";
  Print(printed.substr(512, 1));
  EXPECT_EQ(Application(), printed.substr(0, 512));
  Print(printed.substr(513));
  EXPECT_EQ(ApplicationSize(), 512u);
  channels.CloseAllChannels();
  EXPECT_EQ(Application(), printed);
}

TEST_F(ChannelsOnDisk, ALineEndThatComesToAFullBufferIsWrittenLater) {
  channels.OpenChannel("BBSAPP.TXT", 1);
  Print(std::string(511, 'x'), Separator::EndLine);  // the CR fills the buffer, the LF starts the next
  EXPECT_EQ(Application(), std::string(511, 'x') + "\r");
  channels.CloseAllChannels();
  EXPECT_EQ(Application(), std::string(511, 'x') + "\r\n");
}

TEST_F(ChannelsOnDisk, ALongLineStaysOneLine) {
  channels.OpenChannel("BBSAPP.TXT", 1);
  Print(std::string(300, 'L'), Separator::EndLine);
  channels.CloseAllChannels();
  EXPECT_EQ(Application(), std::string(300, 'L') + "\r\n");
}

TEST_F(ChannelsOnDisk, OpenAndCloseWithoutPrintingEmptiesAnExistingFile) {
  WriteWholeFile(scratch / "BBSAPP.TXT", "an old application\r\n");
  channels.OpenChannel("BBSAPP.TXT", 1);
  channels.CloseAllChannels();
  EXPECT_EQ(ApplicationSize(), 0u);
}

TEST_F(ChannelsOnDisk, EveryByteValuePassesUnchangedAndNothingIsAdded) {
  const std::string all = AllByteValues();
  channels.OpenChannel("BBSAPP.TXT", 1);
  Print(all + all + all, Separator::EndLine);
  Print("\x1a", Separator::EndLine);
  channels.CloseAllChannels();
  EXPECT_EQ(Application(), all + all + all + "\r\n\x1a\r\n");
}

TEST_F(ChannelsOnDisk, TheLineEndGivesTheNextPrintToTheScreen) {
  channels.OpenChannel("BBSAPP.TXT", 1);
  channels.SelectChannel(1);
  channels.PrintItem("City: ", Separator::KeepLine);
  EXPECT_FALSE(channels.targetIsScreen());
  channels.PrintItem("Springfield", Separator::EndLine);
  EXPECT_TRUE(channels.targetIsScreen());
  channels.PrintItem("on the screen", Separator::EndLine);
  channels.CloseAllChannels();
  EXPECT_EQ(Application(), "City: Springfield\r\n");
  EXPECT_EQ(recorded.console.standardOutput, "on the screen\r\n");
}

TEST_F(ChannelsOnDisk, ScreenItemsAreFittedToTheLine) {
  // Redirected standard output counts columns as the screen does.
  channels.PrintItem(std::string(70, 'a'), Separator::KeepLine);
  channels.PrintItem(std::string(20, 'b'), Separator::KeepLine);
  channels.PrintItem("c", Separator::EndLine);
  EXPECT_EQ(recorded.console.standardOutput, std::string(70, 'a') + "\r\n" + std::string(20, 'b') + "c\r\n");
}

TEST_F(ChannelsOnDisk, SeveralChannelsAtOnceAndAllClosed) {
  channels.OpenChannel("ONE.TXT", 1);
  channels.OpenChannel("TWO.TXT", 2);
  channels.OpenChannel("LAST.TXT", 255);
  Print("first", Separator::EndLine, 1);
  Print("second", Separator::EndLine, 2);
  Print(std::string(700, 'z'), Separator::EndLine, 255);
  Print("again", Separator::EndLine, 1);
  channels.CloseAllChannels();
  EXPECT_EQ(channels.channel(1), nullptr);
  EXPECT_EQ(channels.channel(2), nullptr);
  EXPECT_EQ(channels.channel(255), nullptr);
  EXPECT_EQ(ReadWholeFile(scratch / "ONE.TXT"), "first\r\nagain\r\n");
  EXPECT_EQ(ReadWholeFile(scratch / "TWO.TXT"), "second\r\n");
  EXPECT_EQ(ReadWholeFile(scratch / "LAST.TXT"), std::string(700, 'z') + "\r\n");
  channels.OpenChannel("ONE.TXT", 1);  // the numbers and the paths are free again
  EXPECT_NE(channels.channel(1), nullptr);
}

TEST_F(ChannelsOnDisk, FindsAndReplacesAnExistingFileSpelledInLowerCase) {
  WriteWholeFile(scratch / "bbsapp.txt", std::string(1000, 'o'));
  channels.OpenChannel("BBSAPP.TXT", 1);
  Print("new", Separator::EndLine);
  channels.CloseAllChannels();
  EXPECT_EQ(EntriesOf(scratch.path()), std::vector<std::string>{"bbsapp.txt"});
  EXPECT_EQ(ReadWholeFile(scratch / "bbsapp.txt"), "new\r\n");
}

// A dangling link in the file's place would make the create write wherever
// it points; the open refuses it as an access matter and leaves the link.
TEST_F(ChannelsOnDisk, ALinkLeftInTheFilesPlaceIsRefusedNotFollowed) {
  std::filesystem::create_symlink(scratch / "ELSEWHERE.TXT", scratch / "BBSAPP.TXT");
  EXPECT_EQ(RaisedBy([&] { channels.OpenChannel("BBSAPP.TXT", 1); }), 75);
  EXPECT_FALSE(std::filesystem::exists(scratch / "ELSEWHERE.TXT"));
  EXPECT_TRUE(std::filesystem::is_symlink(scratch / "BBSAPP.TXT"));
}

// Nothing is looked up by name after the open: a link that takes the
// file's place before the first write-out leads nowhere.
TEST_F(ChannelsOnDisk, ALinkSwappedInAfterTheOpenIsNeverWrittenThrough) {
  WriteWholeFile(scratch / "BBSAPP.TXT", "old application, longer than the new one");
  WriteWholeFile(scratch / "VICTIM.TXT", "victim");
  channels.OpenChannel("BBSAPP.TXT", 1);
  std::filesystem::rename(scratch / "BBSAPP.TXT", scratch / "OPENED.TXT");
  std::filesystem::create_symlink(scratch / "VICTIM.TXT", scratch / "BBSAPP.TXT");
  Print(std::string(600, 'x'), Separator::EndLine);  // a write-out, with the cut before it
  channels.CloseAllChannels();
  EXPECT_EQ(ReadWholeFile(scratch / "VICTIM.TXT"), "victim");
  EXPECT_EQ(ReadWholeFile(scratch / "OPENED.TXT"), std::string(600, 'x') + "\r\n");
}

// A second name for the file would take the application where the user
// never looks; refused before a byte is written.
TEST_F(ChannelsOnDisk, AHardLinkedFileIsRefused) {
  WriteWholeFile(scratch / "VICTIM.TXT", "victim");
  std::filesystem::create_hard_link(scratch / "VICTIM.TXT", scratch / "BBSAPP.TXT");
  EXPECT_EQ(RaisedBy([&] { channels.OpenChannel("BBSAPP.TXT", 1); }), 75);
  EXPECT_EQ(ReadWholeFile(scratch / "VICTIM.TXT"), "victim");
}

// The password goes into it: an old file that others could read is made
// the owner's alone.
TEST_F(ChannelsOnDisk, AnExistingFileIsMadeReadableByItsOwnerOnly) {
  WriteWholeFile(scratch / "BBSAPP.TXT", "old");
  std::filesystem::permissions(scratch / "BBSAPP.TXT", std::filesystem::perms(0640));
  channels.OpenChannel("BBSAPP.TXT", 1);
  Print("new", Separator::EndLine);
  channels.CloseAllChannels();
  EXPECT_EQ(PermissionBits(scratch / "BBSAPP.TXT"), 0600u);
  EXPECT_EQ(Application(), "new\r\n");
}

TEST_F(ChannelsOnDisk, ANewFileIsReadableByItsOwnerOnly) {
  // umask 0 shows the mode the file is created with.
  const int status = RunInChild([&] {
    ::umask(0);
    Channels own(files, recorded.writer);
    own.OpenChannel("BBSAPP.TXT", 1);
    own.CloseAllChannels();
    return 0;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(PermissionBits(scratch / "BBSAPP.TXT"), 0600u);
}

TEST_F(ChannelsOnDisk, TakesBothSeparatorsAndDirectoriesPastTheOldLengthLimit) {
  const std::string outer(100, 'd');
  const std::string inner(100, 'e');
  std::filesystem::create_directories(scratch / outer / inner);
  channels.OpenChannel(outer + "\\" + inner + "/BBSAPP.TXT", 1);
  Print("deep", Separator::EndLine);
  channels.CloseAllChannels();
  EXPECT_EQ(ReadWholeFile(scratch / outer / inner / "BBSAPP.TXT"), "deep\r\n");
}

// Only disk files take the application: a device by its path is refused
// before a byte reaches it.
TEST_F(ChannelsOnDisk, RefusesACharacterDeviceAsAccessDenied) {
  for (const ByteString name : {"/dev/null", "/dev/full"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RaisedBy([&] { channels.OpenChannel(name, 1); }), 75);
    EXPECT_EQ(channels.channel(1), nullptr);
  }
}

// --- The application file: its exact bytes through the channel ----------------

struct LabelledLine {
  std::string label;
  std::string answer;
};

std::vector<LabelledLine> ApplicationLines(char outsideUs, const std::vector<std::string>& answers) {
  const std::vector<std::string> labels{
      "Your BBS's Name: ",        "Your BBS's Phone Number: ",      "Your Voice Number: ",
      "Street Address: ",         "City: ",                         "State: ",
      "Your BBS's Maximus Baud Rate: ", "Your Frontend Mailer: ",   "Your Systems Flags: ",
      "Computer Hardware: ",      "Position Applying For: ",        "Preferred Password for the AREAFIX: ",
      "Preferred Compression type: ",
  };
  std::vector<LabelledLine> lines{{"Are you outside the US? ", std::string(1, outsideUs)}};
  for (std::size_t i = 0; i < labels.size(); ++i) lines.push_back({labels[i], answers.at(i)});
  return lines;
}

class ApplicationFileTest : public ChannelsOnDisk {
 protected:
  static constexpr const char* kHeader = "Ostrivane Number Application. Created using Ostrivane!";

  // As the questionnaire writes it, in a run of its own: the header alone,
  // then label and answer per line, and the closing at the end.
  void WriteApplication(const std::vector<LabelledLine>& lines) {
    Channels run(files, recorded.writer);
    run.OpenChannel("BBSAPP.TXT", 1);
    run.SelectChannel(1);
    run.PrintItem(kHeader, Separator::EndLine);
    for (const LabelledLine& line : lines) {
      run.SelectChannel(1);
      run.PrintItem(line.label, Separator::KeepLine);
      run.PrintItem(line.answer, Separator::EndLine);
    }
    run.CloseAllChannels();
  }
};

TEST_F(ApplicationFileTest, EmptyAnswersGiveTheLabelsAlone) {
  WriteApplication(ApplicationLines('N', std::vector<std::string>(13)));
  const std::string file = Application();
  EXPECT_EQ(file.size(), 323u + 54u);
  EXPECT_EQ(file.substr(0, 56), std::string(kHeader) + "\r\n");
  EXPECT_NE(file.find("\r\nAre you outside the US? N\r\nYour BBS's Name: \r\n"), std::string::npos);
  EXPECT_NE(file.find("\r\nCity: \r\nState: \r\n"), std::string::npos);
  EXPECT_EQ(file.substr(file.size() - 30), "Preferred Compression type: \r\n");
}

TEST_F(ApplicationFileTest, LongAnswersGiveTheSameBytesAsShortOnes) {
  std::vector<std::string> answers;
  for (int i = 0; i < 13; ++i) answers.push_back(std::string(40 + i, static_cast<char>('a' + i)));
  answers[11] = "s\x82" "cr\x1a" "t";  // the password: high and end-of-file bytes pass as typed
  answers[0] = std::string(255, 'B');   // more than a screen line
  const auto lines = ApplicationLines('Y', answers);
  std::string expected = std::string(kHeader) + "\r\n";
  for (const LabelledLine& line : lines) expected += line.label + line.answer + "\r\n";
  ASSERT_GT(expected.size(), 1024u);

  WriteApplication(lines);
  EXPECT_EQ(Application(), expected);
  std::size_t answerBytes = 0;
  for (const std::string& answer : answers) answerBytes += answer.size();
  EXPECT_EQ(Application().size(), 323u + 54u + answerBytes);
}

TEST_F(ApplicationFileTest, ASecondRunLeavesOnlyTheSecondApplication) {
  WriteApplication(ApplicationLines('Y', std::vector<std::string>(13, std::string(60, '#'))));
  ASSERT_GT(ApplicationSize(), 1000u);
  WriteApplication(ApplicationLines('N', std::vector<std::string>(13)));
  EXPECT_EQ(ApplicationSize(), 377u);
  EXPECT_EQ(Application().find('#'), std::string::npos);
}

// --- The checks of the open and of the select, as tables -------------------------

struct OpenCheck {
  std::string what;
  ByteString name;
  int number;
  int expected;
};

TEST_F(ChannelsOnDisk, TheOpenChecksItsNameAndNumberInOrder) {
  const std::string cwd = std::filesystem::canonical(scratch.path()).string();
  const std::vector<OpenCheck> checks{
      {"the number already open", "OTHER.TXT", 1, 55},
      {"the same file on another number", "BBSAPP.TXT", 2, 55},
      {"the same file spelled in lower case", "bbsapp.txt", 2, 55},
      {"the same file through the current directory", "./BBSAPP.TXT", 2, 55},
      {"the same file by its full name", cwd + "/BBSAPP.TXT", 2, 55},
      {"a device", "KYBD:", 2, 68},
      {"a device in lower case", "lpt1:", 2, 68},
      {"a device on channel 0", "KYBD:", 0, 52},
      {"a device on channel 256", "KYBD:", 256, 52},
      {"a device on a number already open", "KYBD:", 1, 55},
      {"a comma", "A,B.TXT", 2, 64},
      {"a semicolon", "A;B.TXT", 2, 64},
      {"a wildcard", "*.TXT", 2, 64},
      {"a question mark", "BBSAPP.TX?", 2, 64},
      {"a bad name on a bad number", "A,B.TXT", 0, 64},
      {"a drive", "A:FILE", 2, 68},
      {"a drive on a bad number", "A:FILE", 0, 68},
      {"channel 0", "NEW.TXT", 0, 52},
      {"channel 256", "NEW.TXT", 256, 52},
      {"a negative channel", "NEW.TXT", -1, 52},
      {"an empty name", "", 2, 52},
  };
  for (const OpenCheck& check : checks) {
    SCOPED_TRACE(check.what);
    Channels fresh(files, recorded.writer);
    fresh.OpenChannel("BBSAPP.TXT", 1);
    EXPECT_EQ(RaisedBy([&] { fresh.OpenChannel(check.name, check.number); }), check.expected);
    EXPECT_EQ(fresh.channel(2), nullptr);
    EXPECT_EQ(EntriesOf(scratch.path()), std::vector<std::string>{"BBSAPP.TXT"}) << "nothing created";
  }
}

TEST_F(ChannelsOnDisk, ALegalNameOnAFreeNumberOpens) {
  channels.OpenChannel("BBSAPP.TXT", 1);
  channels.OpenChannel("kybd", 2);  // no colon: an ordinary file
  channels.OpenChannel("CON.TXT", 255);
  ASSERT_NE(channels.channel(2), nullptr);
  EXPECT_TRUE(std::filesystem::exists(scratch / "kybd"));
  const ByteString upperDirectory = channels.channel(1)->path.substr(0, channels.channel(1)->path.rfind('/'));
  EXPECT_EQ(channels.channel(2)->path, upperDirectory + "/KYBD");
  EXPECT_EQ(channels.channel(255)->path, upperDirectory + "/CON.TXT");
}

TEST_F(ChannelsOnDisk, TheSelectChecksItsNumber) {
  WriteWholeFile(scratch / "INPUT.TXT", "x");
  channels.OpenChannel("BBSAPP.TXT", 1);
  channels.OpenChannel("INPUT.TXT", 3, ChannelMode::Input);
  const std::vector<std::pair<int, int>> checks{{0, 52}, {256, 52}, {2, 52}, {-5, 52}, {3, 54}};
  for (const auto& [number, expected] : checks) {
    SCOPED_TRACE(number);
    EXPECT_EQ(RaisedBy([&] { channels.SelectChannel(number); }), expected);
    EXPECT_TRUE(channels.targetIsScreen());
  }
}

TEST_F(ChannelsOnDisk, AnInputChannelOpensByTheReadingRules) {
  EXPECT_EQ(RaisedBy([&] { channels.OpenChannel("MISSING.TXT", 3, ChannelMode::Input); }), 53);
  EXPECT_EQ(RaisedBy([&] { channels.OpenChannel("NODIR/MISSING.TXT", 3, ChannelMode::Input); }), 76);
  WriteWholeFile(scratch / "INPUT.TXT", "kept");
  channels.OpenChannel("input.txt", 3, ChannelMode::Input);
  channels.CloseAllChannels();
  EXPECT_EQ(ReadWholeFile(scratch / "INPUT.TXT"), "kept");
}

TEST_F(ChannelsOnDisk, AnUnreadableCurrentDirectoryMakesTheOpenFail) {
  std::filesystem::create_directory(scratch / "GONE");
  WorkingDirectory inside(scratch / "GONE");
  std::filesystem::remove(scratch / "GONE");
  EXPECT_EQ(RaisedBy([&] { channels.OpenChannel("BBSAPP.TXT", 1); }), 68);
  EXPECT_EQ(channels.channel(1), nullptr);
}

// --- Failures that a real file system gives ---------------------------------------

TEST_F(ChannelsOnDisk, ADirectoryOfThatNameIsAnAccessError) {
  std::filesystem::create_directory(scratch / "BBSAPP.TXT");
  EXPECT_EQ(RaisedBy([&] { channels.OpenChannel("BBSAPP.TXT", 1); }), 75);
  EXPECT_EQ(channels.channel(1), nullptr);
}

TEST_F(ChannelsOnDisk, AMissingDirectoryIsPathNotFound) {
  EXPECT_EQ(RaisedBy([&] { channels.OpenChannel("NODIR\\BBSAPP.TXT", 1); }), 76);
  WriteWholeFile(scratch / "PLAIN", "a file, not a directory");
  EXPECT_EQ(RaisedBy([&] { channels.OpenChannel("PLAIN/BBSAPP.TXT", 1); }), 76);
  EXPECT_EQ(channels.channel(1), nullptr);
  EXPECT_EQ(EntriesOf(scratch.path()), std::vector<std::string>{"PLAIN"});
}

TEST_F(ChannelsOnDisk, ANameTooLongForTheHostIsABadName) {
  EXPECT_EQ(RaisedBy([&] { channels.OpenChannel(std::string(300, 'n') + ".TXT", 1); }), 64);
}

TEST_F(ChannelsOnDisk, AFileAnotherProgramHoldsIsPermissionDenied) {
  WriteWholeFile(scratch / "BBSAPP.TXT", "held");
  const int other = ::open((scratch / "BBSAPP.TXT").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0);
  EXPECT_EQ(RaisedBy([&] { channels.OpenChannel("BBSAPP.TXT", 1); }), 70);
  ::close(other);
  EXPECT_EQ(Application(), "held");
}

TEST_F(ChannelsOnDisk, ARunningProgramOfThatNameIsPermissionDenied) {
  std::filesystem::copy_file("/bin/sleep", scratch / "BBSAPP.TXT");
  std::filesystem::permissions(scratch / "BBSAPP.TXT", std::filesystem::perms(0755));
  const std::string program = (scratch / "BBSAPP.TXT").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl(program.c_str(), program.c_str(), "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Wait, with a limit, until the child runs the copy.
  const std::string exe = "/proc/" + std::to_string(child) + "/exe";
  bool running = false;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       !running && std::chrono::steady_clock::now() < until;) {
    std::error_code ignored;
    running = std::filesystem::read_symlink(exe, ignored) == std::filesystem::path(program);
    if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto raised = running ? RaisedBy([&] { channels.OpenChannel("BBSAPP.TXT", 1); }) : std::nullopt;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  if (!running) GTEST_SKIP() << "the scratch directory does not let a program run from it";
  if (!raised) GTEST_SKIP() << "this kernel lets a running program's file be opened for writing (no ETXTBSY)";
  EXPECT_EQ(raised, 70);
}

// Permissions bind only an unprivileged user: as root these run as nobody,
// otherwise as the user running the tests.
class ChannelsUnprivileged : public ChannelsOnDisk {
 protected:
  void SetUp() override {
    if (::geteuid() == 0) scratch.OpenToEveryone();
  }
  // The error number the open raised in an unprivileged child, 0 for none.
  int OpenUnprivileged(const ByteString& name) {
    return RunInChild([&] {
      if (::geteuid() == 0 && !testing::BecomeNobody()) return testing::kChildSetUpFailed;
      Channels own(files, recorded.writer);
      const auto raised = RaisedBy([&] { own.OpenChannel(name, 1); });
      return static_cast<int>(raised.value_or(0));
    });
  }
};

TEST_F(ChannelsUnprivileged, AReadOnlyApplicationFileIsAnAccessError) {
  WriteWholeFile(scratch / "BBSAPP.TXT", "the last application");
  std::filesystem::permissions(scratch / "BBSAPP.TXT", std::filesystem::perms(0444));
  EXPECT_EQ(OpenUnprivileged("BBSAPP.TXT"), 75);
  EXPECT_EQ(Application(), "the last application");
}

TEST_F(ChannelsUnprivileged, ADirectoryThatRefusesNewFilesIsAnAccessError) {
  std::filesystem::create_directory(scratch / "LOCKED");
  std::filesystem::permissions(scratch / "LOCKED", std::filesystem::perms(0555));
  EXPECT_EQ(OpenUnprivileged("LOCKED/BBSAPP.TXT"), 75);
  EXPECT_FALSE(std::filesystem::exists(scratch / "LOCKED" / "BBSAPP.TXT"));
}

// Writable by all, but another user's: its owner would read the password.
TEST_F(ChannelsUnprivileged, AnotherUsersFileIsAnAccessErrorThoughItIsWritable) {
  if (::geteuid() != 0) GTEST_SKIP() << "no other user to own the file (chown needs root)";
  WriteWholeFile(scratch / "BBSAPP.TXT", "old");
  std::filesystem::permissions(scratch / "BBSAPP.TXT", std::filesystem::perms(0666));
  EXPECT_EQ(OpenUnprivileged("BBSAPP.TXT"), 75);
  EXPECT_EQ(Application(), "old");
}

TEST_F(ChannelsUnprivileged, TheUsersOwnFileOpensForThatUser) {
  WriteWholeFile(scratch / "BBSAPP.TXT", "old");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((scratch / "BBSAPP.TXT").c_str(), testing::kNobody, testing::kNoGroup), 0);
  }
  EXPECT_EQ(OpenUnprivileged("BBSAPP.TXT"), 0);
}

TEST_F(ChannelsOnDisk, AFileSizeLimitIsDiskFullAndKeepsWhatWasTaken) {
  std::string printed;
  for (int i = 0; i < 1500; ++i) printed += static_cast<char>('a' + i % 26);
  const int status = RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return testing::kChildSetUpFailed;
    Channels own(files, recorded.writer);
    own.OpenChannel("BBSAPP.TXT", 1);
    own.SelectChannel(1);
    const auto raised = RaisedBy([&] { own.PrintItem(printed, Separator::EndLine); });
    if (own.channel(1) != nullptr || !own.targetIsScreen()) return kChildWrongState;
    return static_cast<int>(raised.value_or(0));
  });
  EXPECT_EQ(status, 61);
  EXPECT_EQ(Application(), printed.substr(0, 1000));
}

TEST_F(ChannelsOnDisk, AFileSizeLimitAtTheCloseIsDiskFullAndTheChannelIsGone) {
  const int status = RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{700, 700};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return testing::kChildSetUpFailed;
    Channels own(files, recorded.writer);
    own.OpenChannel("BBSAPP.TXT", 1);
    own.SelectChannel(1);
    own.PrintItem(std::string(898, 'q'), Separator::EndLine);
    const auto raised = RaisedBy([&] { own.CloseAllChannels(); });
    if (own.channel(1) != nullptr) return kChildWrongState;
    // The ending closes all channels again: nothing is left to fail.
    if (RaisedBy([&] { own.CloseAllChannels(); })) return kChildWrongState;
    return static_cast<int>(raised.value_or(0));
  });
  EXPECT_EQ(status, 61);
  EXPECT_EQ(Application(), std::string(700, 'q'));
}

// A read-only file system, mounted where only a child sees it.
int OpenOnReadOnlyMount(const std::filesystem::path& mountPoint, const ByteString& name, PosixFiles& files,
                        ScreenWriter& screen) {
  return RunInChild([&] {
    if (::unshare(CLONE_NEWNS) != 0) return kChildSkip;
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kChildSkip;
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) return kChildSkip;
    WriteWholeFile(mountPoint / "BBSAPP.TXT", "kept");
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0) return kChildSkip;
    Channels own(files, screen);
    const auto raised = RaisedBy([&] { own.OpenChannel(ByteString(mountPoint.string()) + "/" + name, 1); });
    if (ReadWholeFile(mountPoint / "BBSAPP.TXT") != "kept") return kChildWrongState;
    return static_cast<int>(raised.value_or(0));
  });
}

TEST_F(ChannelsOnDisk, AReadOnlyFileSystemIsPermissionDenied) {
  std::filesystem::create_directory(scratch / "RO");
  const int existing = OpenOnReadOnlyMount(scratch / "RO", "BBSAPP.TXT", files, recorded.writer);
  if (existing == kChildSkip) GTEST_SKIP() << "cannot mount a file system in a private mount namespace here";
  EXPECT_EQ(existing, 70) << "an existing file";
  EXPECT_EQ(OpenOnReadOnlyMount(scratch / "RO", "NEW.TXT", files, recorded.writer), 70) << "a new file";
}

}  // namespace
}  // namespace ostrivane
