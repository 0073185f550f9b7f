// The harness itself, against small shell programs whose output is known.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "whole_file.h"
#include "pty_harness.h"

namespace ostrivane::testing {
namespace {

using namespace std::chrono_literals;

TerminalSession Shell(const std::string& script, TerminalOptions options = {}) {
  return TerminalSession({"/bin/sh", "-c", script}, std::move(options));
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/pty_harness_XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(PtyHarness, ReadsGlyphsColoursAndAttributesCellByCell) {
  TerminalSession t = Shell(R"(printf '\033[3;5H\033[38;2;1;2;3;48;5;19mAb\033[5mC\033[0;1;7mD'; sleep 30)");
  ASSERT_TRUE(t.WaitForText(3, "AbCD"));
  Cell a = t.CellAt(3, 5);
  EXPECT_EQ(a.glyph, U'A');
  EXPECT_EQ(a.foreground, (Rgb{1, 2, 3}));
  EXPECT_FALSE(a.foregroundIndex.has_value());
  EXPECT_EQ(a.background, PaletteColour(19));
  EXPECT_EQ(a.backgroundIndex, 19);
  EXPECT_FALSE(a.blink);
  EXPECT_TRUE(t.CellAt(3, 7).blink);
  Cell d = t.CellAt(3, 8);
  EXPECT_TRUE(d.bold);
  EXPECT_TRUE(d.reverse);
  EXPECT_FALSE(d.blink);
  EXPECT_EQ(t.cursorRow(), 3);
  EXPECT_EQ(t.cursorColumn(), 9);
  EXPECT_EQ(t.RowText(3).substr(0, 9), "    AbCD ");
  EXPECT_EQ(t.RowText(3).size(), 80u);
}

TEST(PtyHarness, AnAnswerGoesBackAheadOfTheEmulatorsOwn) {
  TerminalOptions options;
  options.answer = [](std::string_view written) {
    return written.find("\033[?u") != std::string_view::npos ? std::string("\033[?0u") : std::string();
  };
  // The shell's terminal is raw, so the answers arrive as they were sent;
  // od shows them in order: the harness's to CSI ? u, then libvterm's to CSI c.
  TerminalSession t = Shell(R"(stty raw -echo; printf '\033[?u\033[c'; )"
                            R"(dd bs=1 count=5 2>/dev/null | od -An -c | tr -d ' \n'; )"
                            R"(printf '|'; dd bs=1 count=3 2>/dev/null | od -An -c | tr -d ' \n'; sleep 30)",
                            std::move(options));
  EXPECT_TRUE(t.WaitForText(1, R"(033[?0u|033[?)")) << t.RowText(1);
}

TEST(PtyHarness, AnsiColoursReadBackAsThePcColoursTheyStandFor) {
  // ANSI 4 is PC blue, ANSI 1 PC red, bright ANSI 3 (93) PC yellow.
  TerminalSession t = Shell(R"(printf '\033[34;41mX\033[93;46mY'; sleep 30)");
  ASSERT_TRUE(t.WaitForText(1, "XY"));
  EXPECT_EQ(t.CellAt(1, 1).foreground, PcColour(1));
  EXPECT_EQ(t.CellAt(1, 1).foregroundIndex, 4);
  EXPECT_EQ(t.CellAt(1, 1).background, PcColour(4));
  EXPECT_EQ(t.CellAt(1, 2).foreground, PcColour(14));
  EXPECT_EQ(t.CellAt(1, 2).foregroundIndex, 11);
  EXPECT_EQ(t.CellAt(1, 2).background, PcColour(3));
}

TEST(PtyHarness, PaletteEntriesReadBackAsTheCommonCubeAndGreys) {
  struct Entry {
    int index;
    Rgb rgb;
  };
  const Entry entries[] = {
      {16, {0x00, 0x00, 0x00}}, {19, {0x00, 0x00, 0xAF}},  {59, {0x5F, 0x5F, 0x5F}},
      {130, {0xAF, 0x5F, 0x00}}, {196, {0xFF, 0x00, 0x00}}, {231, {0xFF, 0xFF, 0xFF}},
      {232, {0x08, 0x08, 0x08}}, {240, {0x58, 0x58, 0x58}}, {248, {0xA8, 0xA8, 0xA8}},
      {255, {0xEE, 0xEE, 0xEE}},
  };
  std::string script = "printf '";
  for (const Entry& e : entries) script += "\\033[38;5;" + std::to_string(e.index) + "mx";
  script += "'; sleep 30";
  TerminalSession t = Shell(script);
  ASSERT_TRUE(t.WaitForText(1, "xxxxxxxxxx"));
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(t.CellAt(1, i + 1).foreground, entries[i].rgb) << "index " << entries[i].index;
    EXPECT_EQ(PaletteColour(entries[i].index), entries[i].rgb) << "index " << entries[i].index;
    EXPECT_EQ(t.CellAt(1, i + 1).foregroundIndex, entries[i].index);
  }
}

TEST(PtyHarness, TracksCursorVisibilityShapeAlternateScreenAndBell) {
  TerminalSession t = Shell(R"(printf '\033[?25l\033[4 q\a\a'; read x; printf '\033[?1049h\033[?25h\033[6 q'; sleep 30)");
  ASSERT_TRUE(t.WaitUntil([](const TerminalSession& s) { return s.bellCount() == 2; }));
  EXPECT_FALSE(t.cursorVisible());
  EXPECT_EQ(t.cursorShape(), CursorLook::Underline);
  EXPECT_FALSE(t.alternateScreen());
  t.Type("\r");
  ASSERT_TRUE(t.WaitUntil([](const TerminalSession& s) { return s.alternateScreen(); }));
  ASSERT_TRUE(t.WaitUntil([](const TerminalSession& s) { return s.cursorShape() == CursorLook::BarLeft; }));
  EXPECT_TRUE(t.cursorVisible());
}

TEST(PtyHarness, SetsTheEnvironmentAsAsked) {
  TerminalOptions options;
  options.term = "xterm";
  options.colorterm = "";
  options.environment = {"OSTRIVANE_PROBE=bar"};
  TerminalSession t = Shell(R"(echo "$TERM|${COLORTERM-unset}|$LANG|$LC_ALL|$OSTRIVANE_PROBE|"; sleep 30)", options);
  EXPECT_TRUE(t.WaitForText(1, "xterm|unset|C.UTF-8|C.UTF-8|bar|"));
}

TEST(PtyHarness, GivesTheTerminalItsSize) {
  TerminalOptions options;
  options.columns = 100;
  options.rows = 30;
  TerminalSession t = Shell("stty size; sleep 30", options);
  EXPECT_TRUE(t.WaitForText(1, "30 100"));
}

TEST(PtyHarness, ResizeChangesTheSizeAndSignalsTheProgram) {
  TerminalSession t = Shell(R"(trap 'stty size' WINCH; echo ready; while :; do sleep 0.02; done)");
  ASSERT_TRUE(t.WaitForText(1, "ready"));
  t.Resize(90, 30);
  EXPECT_TRUE(t.WaitForText(2, "30 90"));
  EXPECT_EQ(t.RowText(2).size(), 90u);
}

TEST(PtyHarness, TypedBytesReachTheProgram) {
  TerminalSession t = Shell(R"(read x; echo "got $x"; sleep 30)");
  t.Type("abc\r");
  EXPECT_TRUE(t.WaitForText(2, "got abc"));
}

TEST(PtyHarness, RedirectsStandardHandlesAndKeepsTheTerminalAsDevTty) {
  TempDir dir;
  {
    std::ofstream(dir.path() / "in.txt") << "hello\n";
  }
  TerminalOptions options;
  options.workingDirectory = dir.path();
  options.stdinFile = (dir.path() / "in.txt").string();
  options.stdoutFile = (dir.path() / "out.txt").string();
  TerminalSession t = Shell(R"(read x; echo "file $x"; pwd; echo "tty $x" > /dev/tty; sleep 30)", options);
  ASSERT_TRUE(t.WaitForText(1, "tty hello"));
  EXPECT_EQ(ReadWholeFile(dir.path() / "out.txt"), "file hello\n" + dir.path().string() + "\n");
}

TEST(PtyHarness, ReportsExitStatusAndEndingSignal) {
  EXPECT_EQ(Shell("exit 3").WaitForExit(), 3);
  EXPECT_EQ(Shell("kill -TERM $$").WaitForExit(), 128 + SIGTERM);
  TerminalSession slow = Shell("sleep 30");
  EXPECT_EQ(slow.WaitForExit(50ms), std::nullopt);
  slow.SendSignal(SIGKILL);
  EXPECT_EQ(slow.WaitForExit(), 128 + SIGKILL);
}

TEST(PtyHarness, KeepsReadingWhileWaitingForTheEnd) {
  // Far more than the pseudo-terminal buffers: the program could not end
  // unless the harness reads while it waits.
  TerminalSession t = Shell("head -c 300000 /dev/zero | tr '\\0' x");
  ASSERT_EQ(t.WaitForExit(), 0);
  EXPECT_EQ(t.received().size(), 300000u);
  EXPECT_EQ(t.received().find_first_not_of('x'), std::string::npos);
}

// A character may reach the emulator in two reads, as when it straddles a
// read's end: it must still show as itself.
TEST(PtyHarness, ACharacterSplitBetweenWritesShowsWhole) {
  TerminalSession t = Shell(R"(printf 'ab\342\224'; sleep 0.2; printf '\202cd')");
  ASSERT_EQ(t.WaitForExit(), 0);
  EXPECT_EQ(t.CellAt(1, 3).glyph, U'\u2502');
  EXPECT_EQ(t.RowText(1).substr(0, 7), "ab\u2502cd");
}

TEST(PtyHarness, DestructorEndsAProgramStillRunning) {
  pid_t pid = 0;
  {
    TerminalSession t = Shell("sleep 30");
    pid = t.pid();
    ASSERT_EQ(kill(pid, 0), 0);
  }
  errno = 0;
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(PtyHarness, SettingsBeforeAndNowShowWhatTheProgramChanged) {
  TerminalSession t = Shell("echo start; read x; stty raw -echo; echo ready; read x");
  ASSERT_TRUE(t.WaitForText(1, "start"));
  EXPECT_EQ(t.SettingsNow(), t.SettingsBefore());
  t.Type("\r");
  ASSERT_TRUE(t.WaitForText(3, "ready"));  // the typed CR was echoed as a line end
  std::string raw = t.SettingsNow();
  EXPECT_NE(raw, t.SettingsBefore());
  t.RestoreSettingsBefore();
  EXPECT_EQ(t.SettingsNow(), t.SettingsBefore());
  t.Type("\r");
  EXPECT_EQ(t.WaitForExit(), 0);
  // Still readable after the program is gone.
  EXPECT_EQ(t.SettingsNow(), t.SettingsBefore());
}

TEST(PtyHarness, InjectedBytesChangeTheEmulatorButNotWhatWasReceived) {
  TerminalSession t = Shell("printf abc; sleep 30");
  ASSERT_TRUE(t.WaitForText(1, "abc"));
  t.InjectIntoEmulator("\033[2J");
  EXPECT_EQ(t.RowText(1), std::string(80, ' '));
  EXPECT_EQ(t.received(), "abc");
  t.ClearReceived();
  EXPECT_EQ(t.received(), "");
}

}  // namespace
}  // namespace ostrivane::testing
