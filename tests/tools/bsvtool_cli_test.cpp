// bsvtool as a sysop runs it: its commands, what they print and their exit
// statuses; and the two pictures that the build draws with it.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "another_user.h"
#include "ansi_art.h"
#include "build_facts.h"
#include "bsv_format.h"
#include "peer_files.h"

namespace ostrivane::bsvtool {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;
  int signal = 0;     // the signal that ended it
  bool hung = false;  // killed after the deadline
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string locale = "C";
  std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE
  bool ignoreFileSizeSignal = false;    // SIGXFSZ ignored from the start
  std::optional<uid_t> user;            // run as this user (and group of that number)
  std::optional<std::string> program;   // another copy of the tool (one that user can reach)
  std::vector<std::string> environment;  // more NAME=value entries
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BsvtoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ostrivane-bsvtool-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    scratch_ = pattern;
  }
  void TearDown() override { fs::remove_all(scratch_); }

  ToolRun Run(const std::vector<std::string>& arguments, const std::string& locale = "C") {
    RunOptions options;
    options.locale = locale;
    return RunWith(arguments, options);
  }

  // Forked rather than spawned, so that the child can take a limit, a
  // signal disposition or another user first.
  ToolRun RunWith(const std::vector<std::string>& arguments, const RunOptions& options) {
    const fs::path out = scratch_ / "stdout", err = scratch_ / "stderr";
    std::vector<std::string> words{options.program.value_or(OSTRIVANE_BSVTOOL)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries{"LC_ALL=" + options.locale};
    entries.insert(entries.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(outFd, 1);
      ::dup2(errFd, 2);
      ::signal(SIGXFSZ, options.ignoreFileSizeSignal ? SIG_IGN : SIG_DFL);
      if (options.fileSizeLimit) {
        const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      if (options.user && (::setgid(*options.user) != 0 || ::setuid(*options.user) != 0)) ::_exit(125);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(outFd);
    ::close(errFd);
    ToolRun run;
    // Generous: the tool should end at once; a tool that hangs is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        run.hung = true;
        break;
      }
      ::usleep(2000);
    }
    if (!run.hung && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
  }

  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = scratch_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path scratch_;
};

std::string FullScreenImage(char character, char attribute) {
  std::string file("\xFD\x00\xB8\x00\x00\xA0\x0F", 7);
  for (int cell = 0; cell < 2000; ++cell) {
    file += character;
    file += attribute;
  }
  return file;
}

TEST_F(BsvtoolTest, UsageErrorsGiveTheUsageAndStatusTwo) {
  const fs::path image = Write("a.bsv", FullScreenImage('x', 0x07));
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"draw"},
      {"from-ans"},
      {"from-ans", image},
      {"from-ans", image, image, image},
      {"to-ans"},
      {"to-ans", image, image},
      {"to-ans", "--utf16", image},
      {"info"},
      {"info", "--cp437", image},
      {"from-ans", "--cp437", image, image},
      {"--version", image},
      {"--help", "info", image},
      {"info", "--version", image},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ToolRun run = Run(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage: bsvtool from-ans IN.ans OUT.bsv"), std::string::npos);
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(BsvtoolTest, HelpAndVersionGoToStandardOutput) {
  const struct {
    const char* argument;
    std::string says;
  } cases[] = {
      {"--help", "usage: bsvtool from-ans IN.ans OUT.bsv"},
      {"-h", "usage: bsvtool from-ans IN.ans OUT.bsv"},
      {"--version", "bsvtool " + std::string(kProgramVersion) + "\n"},
      {"-V", "bsvtool " + std::string(kProgramVersion) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    const ToolRun run = Run({c.argument});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind(c.says, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(BsvtoolTest, BadInputGivesAMessageAndStatusOne) {
  std::string shortData = FullScreenImage('x', 0x07);
  shortData.resize(2007);
  std::string monochrome = FullScreenImage('x', 0x07);
  monochrome[2] = '\xB0';
  const fs::path wide = Write("wide.ans", std::string("art\x1A", 4) + [] {
    std::string sauce = "SAUCE00";
    sauce.resize(94, ' ');
    sauce += std::string("\x01\x01\xA0\x00\x19\x00\x00\x00\x00\x00\x00\x00", 12);  // 160 columns
    sauce.resize(128, '\0');
    return sauce;
  }());
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"info", Write("text.bsv", "hello, world")}, "not a screen image"},
      {{"to-ans", Write("tiny.bsv", std::string("\xFD\x00", 2))}, "shorter than the 7-byte header"},
      {{"info", Write("short.bsv", shortData)}, "the header says 4000 bytes, the file holds 2000"},
      {{"to-ans", "--cp437", Write("mono.bsv", monochrome)}, "outside the colour text memory"},
      {{"info", (scratch_ / "missing.bsv").string()}, "cannot open"},
      {{"from-ans", (scratch_ / "missing.ans").string(), (scratch_ / "out.bsv").string()}, "cannot open"},
      {{"from-ans", wide, (scratch_ / "wide.bsv").string()}, "160 columns wide"},
      {{"from-ans", Write("fine.ans", "x"), (scratch_ / "no/such/dir/out.bsv").string()}, "cannot write"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ToolRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind("bsvtool: ", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(fs::exists(scratch_ / "wide.bsv"));
  EXPECT_FALSE(fs::exists(scratch_ / "out.bsv"));
}

TEST_F(BsvtoolTest, FromAnsWritesAFullScreenImage) {
  const fs::path art = Write("x.ans", "\x1b[1;33;44mHi\r\n\x1b[0mthere");
  const fs::path image = scratch_ / "x.bsv";
  const ToolRun run = Run({"from-ans", art, image});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::uint8_t> bytes = ReadBytes(image);
  ASSERT_EQ(bytes.size(), 4007u);
  ScreenCells expected = BlankScreen();
  expected[0] = 'H', expected[1] = 0x1E, expected[2] = 'i', expected[3] = 0x1E;
  const std::string there = "there";
  for (std::size_t i = 0; i < there.size(); ++i) expected[CellIndex(2, 1 + static_cast<int>(i))] = there[i];
  EXPECT_EQ(ShownCells(ParseScreenImage(bytes)), expected);
}

TEST_F(BsvtoolTest, FromAnsNotesWhatTheImageLeavesOut) {
  const ToolRun run = Run({"from-ans", Write("tall.ans", std::string(30, '\n') + "x"), scratch_ / "tall.bsv"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("31 rows tall; the image keeps rows 1 to 25"), std::string::npos) << run.err;
}

TEST_F(BsvtoolTest, ToAnsWritesUtf8InAUtf8LocaleAndCp437WhenAsked) {
  const fs::path image = Write("box.bsv", FullScreenImage('\xC9', 0x1B));  // ╔ in light cyan on blue
  const ToolRun utf8 = Run({"to-ans", image}, "C.UTF-8");
  ASSERT_EQ(utf8.status, 0) << utf8.err;
  EXPECT_EQ(utf8.out.rfind("\x1b[0;1;36;44m\u2554\u2554", 0), 0u);
  EXPECT_NE(utf8.out.find("\u2554\x1b[0m\r\n\x1b[0;1;36;44m\u2554"), std::string::npos);  // each row ends for a wide terminal

  for (const std::string& locale : {std::string("C"), std::string("C.UTF-8")}) {
    SCOPED_TRACE(locale);
    const ToolRun cp437 = Run({"to-ans", "--cp437", image}, locale);
    ASSERT_EQ(cp437.status, 0) << cp437.err;
    EXPECT_EQ(cp437.out, "\x1b[0;1;36;44m" + std::string(2000, '\xC9') + "\x1b[0m");
  }
  // ASCII has no double line: the ASCII stand-in, as the program draws it there.
  const ToolRun ascii = Run({"to-ans", image}, "C");
  ASSERT_EQ(ascii.status, 0) << ascii.err;
  EXPECT_EQ(ascii.out.rfind("\x1b[0;1;36;44m" + std::string(80, '+') + "\x1b[0m\r\n", 0), 0u) << ascii.out.substr(0, 100);
}

// The text between the sequences the tool makes itself: its SGRs and row ends.
std::string CellText(const std::string& ansi) {
  std::string text;
  for (std::size_t at = 0; at < ansi.size(); ++at) {
    if (ansi.compare(at, 2, "\x1b[") == 0) {
      const std::size_t end = ansi.find('m', at);
      if (end == std::string::npos || ansi.find_first_not_of("0123456789;", at + 2) != end) return text + "<bad SGR>";
      at = end;
    } else if (ansi.compare(at, 2, "\r\n") == 0) {
      ++at;
    } else {
      text += ansi[at];
    }
  }
  return text;
}

// Each code point of UTF-8 text; -1 for a byte that starts none.
std::vector<long> CodePoints(const std::string& text) {
  std::vector<long> points;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return points.push_back(-1), points;
    long point = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) point = (point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    points.push_back(point);
    at += length;
  }
  return points;
}

// A picture may hold any byte; a terminal must never get one as a control
// (CSI 9Bh, ST 9Ch, OSC 9Dh, ESC, BEL, ...), whatever the locale.
TEST_F(BsvtoolTest, ToAnsSendsNoCellByteAsAControlInAnyLocale) {
  std::string file("\xFD\x00\xB8\x00\x00\xA0\x0F", 7);
  for (int cell = 0; cell < 2000; ++cell) {
    file += static_cast<char>(cell % 256);
    file += '\x07';
  }
  const fs::path image = Write("every_byte.bsv", file);
  for (const char* locale : {"C", "POSIX", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    const ToolRun run = Run({"to-ans", image}, locale);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = CellText(run.out);
    if (std::string(locale) == "C.UTF-8") {
      const std::vector<long> points = CodePoints(text);
      EXPECT_EQ(points.size(), 2000u);
      for (std::size_t at = 0; at < points.size(); ++at) {
        EXPECT_TRUE(points[at] >= 0x20 && points[at] != 0x7F && (points[at] < 0x80 || points[at] > 0x9F))
            << "cell " << at << " went out as U+" << std::hex << points[at];
      }
    } else {
      EXPECT_EQ(text.size(), 2000u);
      for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F && (byte < 0x80 || byte > 0x9F))
            << "cell " << at << " went out as byte " << std::hex << int(byte);
      }
    }
  }
}

TEST_F(BsvtoolTest, ToAnsCp437ComesBackThroughFromAns) {
  SKIP_WITHOUT_PEER_TESTDATA();
  for (const char* peer : {"ebs_charset.bsv", "pos_departments.bsv", "blue_list_b800.bsv"}) {
    SCOPED_TRACE(peer);
    const ToolRun ansi = Run({"to-ans", "--cp437", PeerFile(peer)});
    ASSERT_EQ(ansi.status, 0) << ansi.err;
    const fs::path back = scratch_ / "back.bsv";
    ASSERT_EQ(Run({"from-ans", Write("peer.ans", ansi.out), back}).status, 0);
    const std::vector<std::uint8_t> original = ReadBytes(PeerFile(peer));
    const std::vector<std::uint8_t> again = ReadBytes(back);
    ASSERT_EQ(again.size(), 4007u);
    for (std::size_t at = 0; at < 4000; at += 2) {
      const std::uint8_t character = original[7 + at];
      const bool carried = character != 0x00 && character != 0x1A && character != 0x1B &&
                           (character < 0x07 || character > 0x0A) && character != 0x0D;
      ASSERT_EQ(again[7 + at], carried ? character : 0x20) << "cell byte " << at;
      ASSERT_EQ(again[7 + at + 1], original[7 + at + 1]) << "attribute byte " << at + 1;
    }
  }
}

// A locale of its own through LOCPATH, as the README shows for code page
// 437: the bytes as such a locale gets them (none of 80h-9Fh), and a clean
// end. glibc keeps the LOCPATH search list for good, which a sanitized
// build must not report as a leak.
TEST_F(BsvtoolTest, ToAnsInALocaleFromLocpathEndsCleanly) {
  const fs::path locales = scratch_ / "locale";
  fs::create_directory(locales);
  const std::string command =
      "localedef -f IBM437 -i en_US '" + (locales / "en_US.IBM437").string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 && !fs::exists(locales / "en_US.IBM437")) {
    GTEST_SKIP() << "no CP437 locale can be built here (localedef failed)";
  }
  const fs::path image = Write("e_acute.bsv", FullScreenImage('\x82', 0x07));  // é
  RunOptions options;
  options.locale = "en_US.IBM437";
  options.environment = {"LOCPATH=" + locales.string()};
  const ToolRun run = RunWith({"to-ans", image}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(CellText(run.out), std::string(2000, 'e'));
}

// --- What stands at the output path, and odd inputs -------------------------------

constexpr int kNobody = 65534;

struct Planted {
  fs::path at;                     // the output path to give the tool
  std::function<bool()> unchanged;  // still there as it was
};

struct StandingThing {
  const char* name;
  std::function<Planted(const fs::path&)> plant;
};

std::string DescribeFile(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return "nothing";
  return "mode " + std::to_string(status.st_mode) + " rdev " + std::to_string(status.st_rdev) + " size " +
         std::to_string(status.st_size) + " ino " + std::to_string(status.st_ino);
}

TEST_F(BsvtoolTest, WhatCannotBeReplacedAtTheOutputIsLeftAsItWas) {
  const fs::path art = Write("fine.ans", "\x1b[1;31mnew");
  const StandingThing things[] = {
      {"directory",
       [](const fs::path& path) {
         fs::create_directory(path);
         std::ofstream(path / "inside") << "kept";
         return Planted{path, [path] { return fs::is_directory(path) && ReadText(path / "inside") == "kept"; }};
       }},
      {"FIFO",
       [](const fs::path& path) {
         ::mkfifo(path.c_str(), 0600);
         return Planted{path, [path] { return fs::is_fifo(fs::symlink_status(path)); }};
       }},
      {"symbolic link",
       [this](const fs::path& path) {
         const fs::path target = Write("target.bsv", FullScreenImage('t', 0x07));
         fs::create_symlink(target, path);
         return Planted{path, [path, target] {
                          return fs::is_symlink(path) && ReadText(target) == FullScreenImage('t', 0x07);
                        }};
       }},
      {"character device",
       [](const fs::path& path) {
         // A node of its own as root (the null device's numbers); /dev/null itself otherwise.
         const bool root = ::geteuid() == 0;
         const fs::path device = root ? path : fs::path("/dev/null");
         if (root) ::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3));
         return Planted{device, [device] {
                          struct stat status {};
                          return ::lstat(device.c_str(), &status) == 0 && S_ISCHR(status.st_mode) &&
                                 status.st_rdev == ::makedev(1, 3);
                        }};
       }},
  };
  for (const StandingThing& thing : things) {
    SCOPED_TRACE(thing.name);
    const Planted planted = thing.plant(scratch_ / (std::string(thing.name) + ".bsv"));
    const std::string before = DescribeFile(planted.at);
    const ToolRun run = Run({"from-ans", art, planted.at});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("not an ordinary file"), std::string::npos) << run.err;
    EXPECT_TRUE(planted.unchanged());
    EXPECT_EQ(DescribeFile(planted.at), before);
  }
  // No temporary file left behind either.
  for (const auto& entry : fs::directory_iterator(scratch_)) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

// A picture the user may not write stays, though its directory would let
// a rename replace it. As root, the tool runs as another user to see it.
TEST_F(BsvtoolTest, AReadOnlyPictureAtTheOutputIsLeftAsItWas) {
  const fs::path art = Write("fine.ans", "new");
  const fs::path out = Write("readonly.bsv", FullScreenImage('o', 0x07));
  fs::permissions(out, fs::perms(0444));
  fs::permissions(scratch_, fs::perms(0777));
  fs::permissions(art, fs::perms(0644));
  RunOptions options;
  if (::geteuid() == 0) {
    if (const auto unreachable = testing::UnreachableByOthers(scratch_)) GTEST_SKIP() << *unreachable;
    options.user = kNobody;
    const fs::path bin = scratch_ / "bin";
    fs::create_directory(bin);
    options.program = testing::CopyForAnotherUser(OSTRIVANE_BSVTOOL, bin).string();
  }
  const ToolRun run = RunWith({"from-ans", art, out}, options);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("may not be replaced"), std::string::npos) << run.err;
  EXPECT_EQ(ReadText(out), FullScreenImage('o', 0x07));
  EXPECT_EQ(fs::status(out).permissions(), fs::perms(0444));
}

TEST_F(BsvtoolTest, AFileSizeLimitLeavesTheOldPictureWhole) {
  const fs::path art = Write("fine.ans", "new");
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGXFSZ ignored" : "SIGXFSZ as it comes");
    const fs::path out = Write("limited.bsv", FullScreenImage('o', 0x07));
    RunOptions options;
    options.fileSizeLimit = 1000;  // a full-screen image is 4,007 bytes
    options.ignoreFileSizeSignal = ignored;
    const ToolRun run = RunWith({"from-ans", art, out}, options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
    EXPECT_EQ(ReadText(out), FullScreenImage('o', 0x07));
  }
  for (const auto& entry : fs::directory_iterator(scratch_)) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

TEST_F(BsvtoolTest, ReplacingAPictureKeepsItsMode) {
  const fs::path out = Write("kept.bsv", FullScreenImage('o', 0x07));
  fs::permissions(out, fs::perms(0640));
  const ToolRun run = Run({"from-ans", Write("fine.ans", "new"), out});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(out).size(), 4007u);
  EXPECT_EQ(ReadText(out).substr(7, 1), "n");
  EXPECT_EQ(fs::status(out).permissions(), fs::perms(0640));
}

// Each ends by itself with status 1 (a hung tool is killed at a generous
// deadline and fails the case).
TEST_F(BsvtoolTest, AnInputThatIsNoOrdinaryFileOrTooLargeIsRefusedAtOnce) {
  const fs::path fifo = scratch_ / "fifo.bsv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path directory = scratch_ / "directory.bsv";
  fs::create_directory(directory);
  const fs::path huge = scratch_ / "huge.ans";
  std::ofstream(huge).close();
  fs::resize_file(huge, 17 << 20);  // sparse, past the bound
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"info", directory}, "a directory, not an ordinary file"},
      {{"to-ans", directory}, "a directory, not an ordinary file"},
      {{"info", "/dev/zero"}, "a device, not an ordinary file"},
      {{"from-ans", "/dev/zero", (scratch_ / "zero.bsv").string()}, "a device, not an ordinary file"},
      {{"info", fifo}, "a FIFO, not an ordinary file"},
      {{"from-ans", fifo, (scratch_ / "fifo_out.bsv").string()}, "a FIFO, not an ordinary file"},
      {{"from-ans", huge, (scratch_ / "huge.bsv").string()}, "larger than 16 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ToolRun run = Run(c.arguments);
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind("bsvtool: ", 0), 0u) << run.err;
  }
  EXPECT_FALSE(fs::exists(scratch_ / "zero.bsv"));
  EXPECT_FALSE(fs::exists(scratch_ / "huge.bsv"));
}

TEST_F(BsvtoolTest, InfoPrintsTheHeaderAndTheCoverage) {
  std::string image("\xFD\x00\xB8\x40\x01\x04\x00" "abcd" "xyz", 14);
  const ToolRun run = Run({"info", Write("row3.bsv", image)});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "signature:    FDh\n"
            "segment:      B800h\n"
            "offset:       0140h\n"
            "length:       4 bytes\n"
            "covers:       2 of the screen's 2000 cells\n"
            "off screen:   0 bytes of text memory behind the screen\n"
            "after data:   3 bytes, never read\n");
}

// The program's own pictures, as the build draws them.
ScreenCells BuiltPicture(const char* name) {
  const std::vector<std::uint8_t> bytes = ReadBytes(fs::path(OSTRIVANE_BUILD_DIR) / name);
  const ScreenImage image = ParseScreenImage(bytes);
  EXPECT_EQ(image.header.segment, 0xB800);
  EXPECT_EQ(image.header.offset, 0);
  EXPECT_EQ(image.header.length, 4000);
  EXPECT_EQ(image.trailingBytes, 0u);
  return ShownCells(image);
}

std::string RowText(const ScreenCells& cells, int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) text += static_cast<char>(cells[CellIndex(row, column)]);
  return text;
}

TEST(PicturesTest, BothPicturesAreBuiltBesideTheProgramAndInTheDemoDirectory) {
  const struct {
    const char* name;
    int height;  // rows drawn on; page2 leaves the rest to the questions
  } pictures[] = {{"introjvq.bsv", 25}, {"page2.bsv", 5}};
  for (const auto& [name, height] : pictures) {
    SCOPED_TRACE(name);
    const fs::path built = fs::path(OSTRIVANE_BUILD_DIR) / name;
    ASSERT_TRUE(fs::exists(built));
    EXPECT_EQ(ReadBytes(fs::path(OSTRIVANE_BUILD_DIR) / "demo" / name), ReadBytes(built));
    const std::vector<std::uint8_t> source = ReadBytes(fs::path(OSTRIVANE_PICTURES_SOURCE) /
                                                       (fs::path(name).stem().string() + ".ans"));
    const ConvertedArt art = ConvertAnsiArt(source);
    ASSERT_TRUE(art.sauce.has_value());
    EXPECT_EQ(art.sauce->width, 80);
    EXPECT_EQ(art.height, height);
    EXPECT_EQ(art.cells, BuiltPicture(name));
  }
}

// The Y/N question and the thirteen questions print on rows 6 to 24 over the
// picture, so nothing of it may show between them.
TEST(PicturesTest, TheQuestionRowsOfPage2AreBlankAndBlack) {
  const ScreenCells cells = BuiltPicture("page2.bsv");
  for (int row = 6; row <= 24; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const std::size_t at = CellIndex(row, column);
      ASSERT_EQ(cells[at], 0x20) << row << "," << column;
      ASSERT_EQ(cells[at + 1], 0x07) << row << "," << column;  // black background, no blink
    }
  }
}

TEST(PicturesTest, Page2FramesItsTitleAndKeyHelpInTheHeaderRows) {
  const ScreenCells cells = BuiltPicture("page2.bsv");
  EXPECT_EQ(cells[CellIndex(1, 1)], 0xC9);   // ╔
  EXPECT_EQ(cells[CellIndex(1, 80)], 0xBB);  // ╗
  EXPECT_EQ(cells[CellIndex(5, 1)], 0xC8);   // ╚
  EXPECT_EQ(cells[CellIndex(5, 80)], 0xBC);  // ╝
  std::string header;
  for (int row = 1; row <= 5; ++row) header += RowText(cells, row);
  for (const char* words : {"OSTRIVANE", "Enter", "BBSAPP.TXT", "Backspace", "Ins", "Home", "End", "Esc", "Ctrl-T",
                            "\"quotes\"", "Password hidden"}) {
    EXPECT_NE(header.find(words), std::string::npos) << words;
  }
}

TEST(PicturesTest, TheTitleScreenSaysWhatTheProgramIsFor) {
  const ScreenCells cells = BuiltPicture("introjvq.bsv");
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) text += RowText(cells, row) + "\n";
  for (const char* words : {"node number", "BBSAPP.TXT", "coordinator", "Press any key to continue"}) {
    EXPECT_NE(text.find(words), std::string::npos) << words;
  }
  std::size_t blinking = 0, colours = 0;
  std::vector<bool> seen(256);
  for (std::size_t at = 1; at < cells.size(); at += 2) {
    blinking += (cells[at] & 0x80) ? 1 : 0;
    if (!seen[cells[at]]) ++colours, seen[cells[at]] = true;
  }
  EXPECT_EQ(blinking, 2u);  // the two arrows around "Press any key to continue"
  EXPECT_GE(colours, 6u);
}

}  // namespace
}  // namespace ostrivane::bsvtool
