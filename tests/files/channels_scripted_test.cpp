// Channels over a file system that fails on demand: the order of the host
// calls, and what a refused open step, write, seek or close leaves behind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_test_support.h"
#include "files/channels.h"
#include "scripted_files.h"

namespace ostrivane {
namespace {

using Kind = HostFailure::Kind;
using testing::FailureOfKind;
using testing::RaisedBy;
using testing::RecordedScreen;
using testing::ScriptedFiles;

using Calls = std::vector<std::string>;

HostFailure DeviceFailure(int code) {
  HostFailure failure;
  failure.deviceFailure = code;
  return failure;
}

class ScriptedChannels : public ::testing::Test {
 protected:
  void Open() {
    channels.OpenChannel("BBSAPP.TXT", 1);
    files.calls.clear();
  }
  void Print(const ByteString& text, Separator separator = Separator::KeepLine) {
    channels.SelectChannel(1);
    channels.PrintItem(text, separator);
  }

  ScriptedFiles files;
  RecordedScreen recorded;
  Channels channels{files, recorded.writer};
};

// --- The open, step by step -------------------------------------------------------

TEST_F(ScriptedChannels, OpensAnExistingFileOnce) {
  channels.OpenChannel("BBSAPP.TXT", 1);
  EXPECT_EQ(files.calls, Calls{"open /fake/BBSAPP.TXT"});
  EXPECT_EQ(files.open.size(), 1u);
}

TEST_F(ScriptedChannels, CreatesAMissingFileClosesItAndOpensItAgain) {
  files.FailNext("open", FailureOfKind(Kind::FileNotFound));
  channels.OpenChannel("BBSAPP.TXT", 1);
  EXPECT_EQ(files.calls, (Calls{"open /fake/BBSAPP.TXT failed", "create /fake/BBSAPP.TXT", "close",
                                "open /fake/BBSAPP.TXT"}));
  ASSERT_NE(channels.channel(1), nullptr);
  EXPECT_EQ(files.open, std::set<HostFiles::Handle>{channels.channel(1)->handle});
}

struct StepFailure {
  std::string what;
  std::vector<std::pair<std::string, HostFailure>> failures;
  int expected;
};

TEST_F(ScriptedChannels, EachStepOfTheOpenRaisesByItsOwnRow) {
  const HostFailure missing = FailureOfKind(Kind::FileNotFound);
  const std::vector<StepFailure> cases{
      {"first open: path not found", {{"open", FailureOfKind(Kind::PathNotFound)}}, 76},
      {"first open: refused", {{"open", FailureOfKind(Kind::AccessDenied)}}, 75},
      {"first open: held by another", {{"open", FailureOfKind(Kind::AccessDenied, true)}}, 70},
      {"first open: no handle free", {{"open", FailureOfKind(Kind::TooManyOpenFiles)}}, 67},
      {"first open: write-protected", {{"open", DeviceFailure(0)}}, 70},
      {"create: directory full", {{"open", missing}, {"create", FailureOfKind(Kind::NoDirectoryEntry)}}, 67},
      {"create: refused", {{"open", missing}, {"create", FailureOfKind(Kind::AccessDenied)}}, 75},
      {"create: not found", {{"open", missing}, {"create", missing}}, 53},
      {"create: anything else", {{"open", missing}, {"create", FailureOfKind(Kind::Other)}}, 67},
      {"create: drive not ready", {{"open", missing}, {"create", DeviceFailure(2)}}, 71},
      {"closing the new file: write-protected", {{"open", missing}, {"close", DeviceFailure(0)}}, 70},
      {"open after create: not found", {{"open", missing}, {"open", missing}}, 53},
      {"open after create: held by another", {{"open", missing}, {"open", FailureOfKind(Kind::AccessDenied, true)}}, 70},
      {"open after create: refused", {{"open", missing}, {"open", FailureOfKind(Kind::AccessDenied)}}, 75},
      {"open after create: anything else", {{"open", missing}, {"open", FailureOfKind(Kind::PathNotFound)}}, 67},
  };
  for (const StepFailure& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedFiles stepFiles;
    for (const auto& [operation, failure] : c.failures) stepFiles.FailNext(operation, failure);
    {
      Channels own(stepFiles, recorded.writer);
      EXPECT_EQ(RaisedBy([&] { own.OpenChannel("BBSAPP.TXT", 1); }), c.expected);
      EXPECT_EQ(own.channel(1), nullptr);
    }
    EXPECT_TRUE(stepFiles.open.empty()) << "a handle was left open";
  }
}

// --- Write-out, close and their order ----------------------------------------------

TEST_F(ScriptedChannels, TheCloseCutsWritesMovesToTheEndAndCloses) {
  Open();
  Print("ten bytes!");
  channels.CloseChannel(1);
  EXPECT_EQ(files.calls, (Calls{"truncate", "write 10", "seek", "close"}));
  EXPECT_EQ(files.contents, "ten bytes!");
  EXPECT_EQ(channels.channel(1), nullptr);
}

TEST_F(ScriptedChannels, OnlyTheFirstWriteOutCuts) {
  Open();
  Print(std::string(1025, 'b'));
  EXPECT_EQ(files.calls, (Calls{"truncate", "write 512", "write 512"}));
  channels.CloseAllChannels();
  EXPECT_EQ(files.calls, (Calls{"truncate", "write 512", "write 512", "write 1", "seek", "close"}));
}

TEST_F(ScriptedChannels, ACloseWithoutOutputStillCutsAndWritesNothing) {
  Open();
  channels.CloseAllChannels();
  EXPECT_EQ(files.calls, (Calls{"truncate", "seek", "close"}));
}

TEST_F(ScriptedChannels, ClosingANumberNotOpenDoesNothing) {
  Open();
  channels.CloseChannel(2);
  EXPECT_TRUE(files.calls.empty());
  EXPECT_NE(channels.channel(1), nullptr);
}

struct RefusedWrite {
  std::string what;
  HostFailure failure;
  bool characterDevice;
  int expected;
};

// A refused write-out during a print: the channel stays, its bytes are not
// offered again, and the print goes no further: the item that came to the
// full buffer is lost with it.
TEST_F(ScriptedChannels, ARefusedWriteOutDuringAPrintKeepsTheChannel) {
  const std::vector<RefusedWrite> cases{
      {"refused on a disk file", FailureOfKind(Kind::AccessDenied), false, 75},
      {"held by another", FailureOfKind(Kind::AccessDenied, true), false, 70},
      {"refused on a character device", FailureOfKind(Kind::Other), true, 57},
      {"write-protected", DeviceFailure(0), false, 70},
      {"out of paper", DeviceFailure(9), true, 27},
  };
  for (const RefusedWrite& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedFiles own;
    own.characterDevice = c.characterDevice;
    Channels run(own, recorded.writer);
    run.OpenChannel("BBSAPP.TXT", 1);
    run.SelectChannel(1);
    run.PrintItem(std::string(512, 'a'), Separator::KeepLine);
    own.FailNext("write", c.failure);
    EXPECT_EQ(RaisedBy([&] { run.PrintItem("bc", Separator::KeepLine); }), c.expected);
    EXPECT_NE(run.channel(1), nullptr);
    EXPECT_TRUE(run.targetIsScreen());
    run.SelectChannel(1);
    run.PrintItem("d", Separator::EndLine);
    run.CloseAllChannels();
    EXPECT_EQ(own.contents, "d\r\n");
    EXPECT_TRUE(own.open.empty());
  }
}

TEST_F(ScriptedChannels, AShortWriteOutDuringAPrintIsDiskFullAndReleasesTheChannel) {
  Open();
  files.AcceptOnly(100);
  EXPECT_EQ(RaisedBy([&] { Print(std::string(513, 'x')); }), 61);
  EXPECT_EQ(channels.channel(1), nullptr);
  EXPECT_TRUE(channels.targetIsScreen());
  EXPECT_TRUE(files.open.empty());
  EXPECT_EQ(files.contents, std::string(100, 'x'));
  channels.PrintItem("after", Separator::EndLine);  // to the screen, no channel left
  EXPECT_EQ(recorded.console.written, "after\r\n");
  EXPECT_EQ(RaisedBy([&] { channels.CloseAllChannels(); }), std::nullopt);
}

TEST_F(ScriptedChannels, AShortWriteOnACharacterDeviceIsADeviceError) {
  files.characterDevice = true;
  Open();
  Print("x");
  files.AcceptOnly(0);
  EXPECT_EQ(RaisedBy([&] { channels.CloseAllChannels(); }), 57);
  EXPECT_EQ(channels.channel(1), nullptr);
  EXPECT_TRUE(files.open.empty());
}

struct FailedClose {
  std::string what;
  std::string operation;
  HostFailure failure;
  int expected;
};

// However the close fails, the file is closed and the channel released
// before the error is raised, so the next ending has one channel fewer.
TEST_F(ScriptedChannels, AFailedCloseStillClosesAndReleases) {
  const std::vector<FailedClose> cases{
      {"the cut refused", "truncate", FailureOfKind(Kind::AccessDenied), 75},
      {"the write refused", "write", FailureOfKind(Kind::AccessDenied), 75},
      {"the write on a write-protected disk", "write", DeviceFailure(0), 70},
      {"the move to the end refused", "seek", FailureOfKind(Kind::Other), 63},
      {"the close refused", "close", FailureOfKind(Kind::Other), 75},
      {"the close hitting a drive not ready", "close", DeviceFailure(2), 71},
  };
  for (const FailedClose& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedFiles own;
    Channels run(own, recorded.writer);
    run.OpenChannel("FIRST.TXT", 1);
    run.OpenChannel("SECOND.TXT", 2);
    run.SelectChannel(1);
    run.PrintItem("line", Separator::EndLine);
    own.FailNext(c.operation, c.failure);
    EXPECT_EQ(RaisedBy([&] { run.CloseAllChannels(); }), c.expected);
    EXPECT_EQ(run.channel(1), nullptr);
    EXPECT_NE(run.channel(2), nullptr);
    EXPECT_EQ(own.open.size(), 1u);
    EXPECT_EQ(RaisedBy([&] { run.CloseAllChannels(); }), std::nullopt);
    EXPECT_TRUE(own.open.empty());
    EXPECT_EQ(own.misusedHandles, 0);
  }
}

TEST_F(ScriptedChannels, AnErrorInAPrintLeavesTheTargetAtTheScreen) {
  Open();
  channels.SelectChannel(1);
  channels.PrintItem(std::string(512, 'a'), Separator::KeepLine);
  files.FailNext("write", FailureOfKind(Kind::AccessDenied));
  EXPECT_EQ(RaisedBy([&] { channels.PrintItem("more", Separator::KeepLine); }), 75);
  // The report that follows is a screen print; none of it goes into the file.
  channels.PrintItem("Path/File access error", Separator::EndLine);
  EXPECT_EQ(recorded.console.written, "Path/File access error\r\n");
  channels.CloseAllChannels();
  EXPECT_EQ(files.contents, "");
}

TEST_F(ScriptedChannels, AbandonPrintGivesTheTargetBackToTheScreen) {
  Open();
  channels.SelectChannel(1);
  channels.PrintItem("half a line", Separator::KeepLine);
  channels.AbandonPrint();
  EXPECT_TRUE(channels.targetIsScreen());
  channels.PrintItem("screen", Separator::EndLine);
  EXPECT_EQ(recorded.console.written, "screen\r\n");
}

TEST_F(ScriptedChannels, TheDestructorClosesWithoutWriting) {
  ScriptedFiles own;
  {
    Channels run(own, recorded.writer);
    run.OpenChannel("FIRST.TXT", 1);
    run.OpenChannel("SECOND.TXT", 2);
    run.SelectChannel(1);
    run.PrintItem("never written", Separator::EndLine);
    own.calls.clear();
  }
  EXPECT_EQ(own.calls, (Calls{"close", "close"}));
  EXPECT_TRUE(own.open.empty());
}

}  // namespace
}  // namespace ostrivane
