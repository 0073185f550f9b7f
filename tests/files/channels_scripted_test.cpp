// Channels over a file system that fails on demand: the order of the host
// calls, and what a refused open, write, seek or close leaves behind.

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

// One call opens the file or creates it: no name is looked up twice, so
// nothing can be swapped in between.
TEST_F(ScriptedChannels, OpensTheFileWithOneCall) {
  channels.OpenChannel("BBSAPP.TXT", 1);
  EXPECT_EQ(files.calls, Calls{"open /fake/BBSAPP.TXT"});
  ASSERT_NE(channels.channel(1), nullptr);
  EXPECT_EQ(files.open, std::set<HostFiles::Handle>{channels.channel(1)->handle});
}

struct OpenFailure {
  std::string what;
  HostFailure failure;
  int expected;
};

// The one open reads by the first open's rows; a file not found although
// the open was to create it, by the create's.
TEST_F(ScriptedChannels, AFailedOpenRaisesByItsRow) {
  const std::vector<OpenFailure> cases{
      {"path not found", FailureOfKind(Kind::PathNotFound), 76},
      {"refused", FailureOfKind(Kind::AccessDenied), 75},
      {"held by another", FailureOfKind(Kind::AccessDenied, true), 70},
      {"no handle free", FailureOfKind(Kind::TooManyOpenFiles), 67},
      {"directory full", FailureOfKind(Kind::NoDirectoryEntry), 67},
      {"not found while creating", FailureOfKind(Kind::FileNotFound), 53},
      {"name too long", FailureOfKind(Kind::BadName), 64},
      {"anything else", FailureOfKind(Kind::Other), 67},
      {"write-protected", DeviceFailure(0), 70},
      {"drive not ready", DeviceFailure(2), 71},
  };
  for (const OpenFailure& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedFiles stepFiles;
    stepFiles.FailNext("open", c.failure);
    {
      Channels own(stepFiles, recorded.writer);
      EXPECT_EQ(RaisedBy([&] { own.OpenChannel("BBSAPP.TXT", 1); }), c.expected);
      EXPECT_EQ(own.channel(1), nullptr);
    }
    EXPECT_EQ(stepFiles.calls, Calls{"open /fake/BBSAPP.TXT failed"});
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
