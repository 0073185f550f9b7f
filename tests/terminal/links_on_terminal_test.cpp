// The program on the links sysops reach their boards by: a slow line whose
// bytes come far apart, tmux, a PC-ANSI client, plain lines and an Emacs
// shell buffer. What arrives is read as the keys that were meant: the
// terminal's answers are never keys, a key in pieces stays one key.

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "program_fixture.h"
#include "questionnaire/script.h"
#include "terminal/answer_wait.h"

namespace ostrivane::testing {
namespace {

using std::chrono::milliseconds;

std::string Csi(const std::string& rest) { return "\x1b[" + rest; }
const std::string kSt = "\x1b\\";


// A slow link: one byte every 30 ms, or as far apart as given.
void TypeSlowly(TerminalSession& session, const std::string& bytes, milliseconds gap = milliseconds(30)) {
  for (const char byte : bytes) {
    std::this_thread::sleep_for(gap);
    session.Type(std::string(1, byte));
  }
}

const auto kShowsYesNoQuestion = [](const TerminalSession& s) { return s.RowText(6).starts_with(kYesNoQuestion); };

// A run over an old application file on a terminal that answers nothing by
// itself: the answers come only as the test types them.
class SlowLink : public ::testing::Test {
 protected:
  // Until the first picture shows.
  bool StartWithoutAnswers() {
    std::ofstream(dir_ / std::string(kApplicationFileName), std::ios::binary) << kOldApplication;
    TerminalOptions options;
    options.emulatorAnswers = false;
    started_ = std::chrono::steady_clock::now();
    session_ = dir_.Start(options);
    return session_->WaitUntil(ShowsFirstPicture);
  }
  std::string ApplicationFile() const { return ReadWholeFile(dir_ / std::string(kApplicationFileName)); }

  static constexpr std::string_view kOldApplication = "an old application\r\n";
  ProgramDirectory dir_;
  std::chrono::steady_clock::time_point started_;
  std::unique_ptr<TerminalSession> session_;
};

TEST_F(SlowLink, AnswersOneByteEvery30MsAreNoKeysAndKeysInPiecesStayKeys) {
  ASSERT_TRUE(StartWithoutAnswers());
  // A terminal without the kitty protocol: the mode report, the cursor
  // style, then the device attributes that close the round. The mode
  // report's y would answer the Y/N question if it were typed.
  TypeSlowly(*session_, Csi("?2026;2$y") + "\x1bP1$r2 q" + kSt + Csi("?62;22c"));
  EXPECT_FALSE(session_->WaitUntil(kShowsYesNoQuestion, milliseconds(500))) << "a piece of an answer ended the picture";
  EXPECT_TRUE(ShowsFirstPicture(*session_));
  EXPECT_EQ(ApplicationFile(), kOldApplication);

  session_->Type("x");
  ASSERT_TRUE(WaitForRowPrefix(*session_, 6, std::string(kYesNoQuestion))) << session_->RowText(6);
  session_->Type("n");
  const std::string prompt = QuestionPrompt(1);
  ASSERT_TRUE(WaitForRowPrefix(*session_, 7, prompt));
  session_->Type("abc");
  ASSERT_TRUE(WaitForRowPrefix(*session_, 7, prompt + "abc"));
  TypeSlowly(*session_, Csi("D"));  // Left
  session_->Type("X");
  ASSERT_TRUE(WaitForRowPrefix(*session_, 7, prompt + "abX  ")) << session_->RowText(7);
  TypeSlowly(*session_, Csi("1;5D"));  // Ctrl-Left: to the word's start
  session_->Type("Y");
  EXPECT_TRUE(WaitForRowPrefix(*session_, 7, prompt + "YbX  ")) << session_->RowText(7);
  EXPECT_EQ(session_->bellCount(), 0);
  session_->SendSignal(SIGTERM);
  EXPECT_EQ(session_->WaitForExit(), 0);
}

// Later than the round waits for its first answer, and far apart: still
// recognised and dropped, the y of the mode report never the Y/N answer.
TEST_F(SlowLink, AnswersThreeSecondsLateAByteEvery100MsTypeNothingAndLeaveTheOldFile) {
  ASSERT_TRUE(StartWithoutAnswers());
  std::this_thread::sleep_until(started_ + milliseconds(3000));
  TypeSlowly(*session_, Csi("?2026;2$y") + "\x1bP1$r2 q" + kSt + Csi("?62;22c"), milliseconds(100));
  EXPECT_FALSE(session_->WaitUntil(kShowsYesNoQuestion, milliseconds(500))) << "a piece of an answer ended the picture";
  EXPECT_TRUE(ShowsFirstPicture(*session_));
  EXPECT_EQ(session_->bellCount(), 0);
  EXPECT_EQ(ApplicationFile(), kOldApplication);

  session_->Type("x");
  ASSERT_TRUE(WaitForRowPrefix(*session_, 6, std::string(kYesNoQuestion))) << session_->RowText(6);
  session_->SendSignal(SIGTERM);
  EXPECT_EQ(session_->WaitForExit(), 0);
}

// Late answers as a slow link may bring them once the round was given up:
// each whole, each in two writes, then the pieces given, each cut from the
// next by a pause longer than any Esc wait. None asks anything of the
// display (a refusal, a position the probe did not ask for), but each is
// recognised by its form.
struct AnswerPieces {
  std::string answer;
  std::size_t cut;
};

const std::string kModeReport = Csi("?2026;2$y");
const std::string kCursorStyle = "\x1bP1$r2 q" + kSt;
const std::string kCapabilityRefused = "\x1bP0+r5463" + kSt;

void TypeLateAnswers(TerminalSession& session, const std::vector<AnswerPieces>& cutByPauses) {
  const std::string answers[] = {kModeReport, kCursorStyle, kCapabilityRefused, Csi("?1u"), Csi("5;7R")};
  for (const std::string& answer : answers) session.Type(answer);
  for (const std::string& answer : answers) {
    session.Type(answer.substr(0, answer.size() / 2));
    session.Type(answer.substr(answer.size() / 2));
  }
  for (const AnswerPieces& pieces : cutByPauses) {
    session.Type(pieces.answer.substr(0, pieces.cut));
    std::this_thread::sleep_for(milliseconds(1100));
    session.Type(pieces.answer.substr(pieces.cut));
  }
}

// After the round's bound no Esc waits for answers any more, but what comes
// is still read by its form: the first picture stays, the Y/N question is
// not answered by the y of a mode report, a line gets none of it, and the
// keys around it come right.
TEST_F(SlowLink, AnswersAfterTheRoundWasGivenUpTypeNothingWholeOrInPieces) {
  ASSERT_TRUE(StartWithoutAnswers());
  std::this_thread::sleep_until(started_ + AnswerWait::kGivenUp + milliseconds(500));
  TypeLateAnswers(*session_, {{kCursorStyle, 3}, {kModeReport, 2}, {Csi("5;7R"), 5}});
  EXPECT_FALSE(session_->WaitUntil(kShowsYesNoQuestion, milliseconds(300))) << "a late answer ended the picture";
  EXPECT_TRUE(ShowsFirstPicture(*session_));

  session_->Type("x");
  ASSERT_TRUE(WaitForRowPrefix(*session_, 6, std::string(kYesNoQuestion))) << session_->RowText(6);
  TypeLateAnswers(*session_, {{kModeReport, 3}, {kModeReport, 2}});
  const std::string prompt = QuestionPrompt(1);
  EXPECT_FALSE(WaitForRowPrefix(*session_, 7, prompt, milliseconds(300))) << "a late answer answered Y/N";
  EXPECT_EQ(ApplicationFile(), kOldApplication);
  session_->Type("n");
  ASSERT_TRUE(WaitForRowPrefix(*session_, 7, prompt));
  session_->Type("ab");
  TypeLateAnswers(*session_, {{kCursorStyle, kCursorStyle.size() - 1}, {kCapabilityRefused, 4}});
  session_->Type("cd");
  EXPECT_TRUE(WaitForRowPrefix(*session_, 7, prompt + "abcd  ")) << session_->RowText(7);
  session_->Type("\r");
  EXPECT_TRUE(WaitForRowPrefix(*session_, 8, QuestionPrompt(2))) << session_->RowText(8);
  EXPECT_EQ(session_->bellCount(), 0);
  session_->SendSignal(SIGTERM);
  EXPECT_EQ(session_->WaitForExit(), 0);
}

// A key past the first picture, N to the Y/N question, then every answer
// with its Enter, typed ahead of the program.
Application TypeEveryAnswerAhead(TerminalOptions& options) {
  Application application{'N', {}};
  options.typedBeforeStart = "xn";
  for (int row = 1; row <= kQuestionCount; ++row) {
    std::string& answer = application.answers[static_cast<std::size_t>(row - 1)];
    answer = "ahead " + std::to_string(row);
    options.typedBeforeStart += answer + "\r";
  }
  return application;
}

// A sysop typing ahead while the program starts: the tty, still cooked,
// turned each Enter into LF; the answers still end at it.
TEST(TypeAhead, KeysTypedBeforeTheProgramStartsAnswerTheirQuestions) {
  ProgramDirectory dir;
  TerminalOptions options;
  const Application application = TypeEveryAnswerAhead(options);
  auto session = dir.Start(options);
  ASSERT_EQ(session->WaitForExit(), 0) << session->RowText(7);
  EXPECT_EQ(ReadWholeFile(dir / std::string(kApplicationFileName)), ExpectedApplicationFile(application));
}

// Typed ahead up to half of the last answer, its Enter not yet pressed:
// each whole line shows on its question's row as typed, the half line waits
// on the last one, and the rest typed later finishes it.
TEST(TypeAhead, LinesAndAHalfLineTypedBeforeTheProgramStartsShowOnTheirRows) {
  ProgramDirectory dir;
  TerminalOptions options;
  const Application application = TypeEveryAnswerAhead(options);
  const std::string typedLater = application.answers.back().substr(4) + "\r";
  options.typedBeforeStart.resize(options.typedBeforeStart.size() - typedLater.size());
  auto session = dir.Start(options);
  for (int row = 1; row < kQuestionCount; ++row) {
    const std::string& answer = application.answers[static_cast<std::size_t>(row - 1)];
    const bool masked = QuestionTable[static_cast<std::size_t>(row - 1)].masked;
    const std::string shown = masked ? std::string(answer.size(), '*') : answer;
    EXPECT_TRUE(WaitForRowPrefix(*session, 6 + row, QuestionPrompt(row) + shown + "  ")) << session->RowText(6 + row);
  }
  const int lastRow = 6 + kQuestionCount;
  ASSERT_TRUE(WaitForRowPrefix(*session, lastRow, QuestionPrompt(kQuestionCount) + "ahea  "))
      << session->RowText(lastRow);
  session->Type(typedLater);
  ASSERT_EQ(session->WaitForExit(), 0) << session->RowText(lastRow);
  EXPECT_EQ(ReadWholeFile(dir / std::string(kApplicationFileName)), ExpectedApplicationFile(application));
}

TEST(Multiplexer, InsideTmuxEscJoinedToTheNextKeyIsEscThenThatKey) {
  ProgramDirectory dir;
  TerminalOptions options;
  options.environment.push_back("TMUX=/tmp/tmux-1000/default,1234,0");
  // tmux answers the device attributes itself, not the cursor-style question.
  options.emulatorAnswers = false;
  options.extraAnswers = {{"\x1b[c", "\x1b[?1;2c"}};
  auto session = dir.Start(options);
  ASSERT_TRUE(ReachFirstQuestion(*session));
  const std::string prompt = QuestionPrompt(1);
  session->Type("xxx");
  ASSERT_TRUE(WaitForRowPrefix(*session, 7, prompt + "xxx"));
  session->Type("\x1b" "5");  // tmux sends Esc and the key typed within its escape-time together
  session->Type("55");
  EXPECT_TRUE(WaitForRowPrefix(*session, 7, prompt + "555  ")) << session->RowText(7);
  EXPECT_EQ(session->bellCount(), 0);
  session->SendSignal(SIGTERM);
  EXPECT_EQ(session->WaitForExit(), 0);
  EXPECT_NE(session->received().rfind("\x1b[0 q"), std::string::npos) << "tmux's own cursor style at the end";
}

// ---------------------------------------------------------------------------
// mosh: mosh-server takes xterm-256color but carries out no REP. A test sshd
// on the loopback lets mosh start its server as a user would.

bool Installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  close(fd);
  return bound ? ntohs(address.sin_port) : -1;
}

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// An sshd of the test's own on the loopback that lets this user in by a key
// made for it; stopped with the test.
class LoopbackSshd {
 public:
  explicit LoopbackSshd(const std::filesystem::path& dir) : dir_(dir) {
    port_ = FreeLoopbackPort();
    const std::string keys = "ssh-keygen -q -t ed25519 -N '' -f " + (dir / "host_key").string() +
                             " && ssh-keygen -q -t ed25519 -N '' -f " + (dir / "user_key").string() + " && cp " +
                             (dir / "user_key.pub").string() + " " + (dir / "authorized_keys").string();
    if (port_ < 0 || std::system(keys.c_str()) != 0) return;
    std::filesystem::create_directories("/run/sshd");  // its privilege separation directory
    std::ofstream(dir / "sshd_config") << "ListenAddress 127.0.0.1\nPort " << port_ << "\nHostKey "
                                       << (dir / "host_key").string() << "\nAuthorizedKeysFile "
                                       << (dir / "authorized_keys").string()
                                       << "\nPermitRootLogin yes\nPasswordAuthentication no\n"
                                          "KbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\n"
                                          "PidFile none\n";
    pid_ = fork();
    if (pid_ == 0) {
      const std::string config = (dir / "sshd_config").string();
      const std::string log = (dir / "sshd.log").string();
      execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-f", config.c_str(), "-E", log.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int tries = 0; tries < 100 && !Accepts(port_); ++tries) std::this_thread::sleep_for(milliseconds(50));
  }
  ~LoopbackSshd() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  LoopbackSshd(const LoopbackSshd&) = delete;
  LoopbackSshd& operator=(const LoopbackSshd&) = delete;

  bool running() const { return pid_ > 0 && Accepts(port_); }
  // mosh's --ssh: this sshd, its key, no host key kept.
  std::string SshCommand() const {
    return "ssh -p " + std::to_string(port_) + " -i " + (dir_ / "user_key").string() +
           " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes -o LogLevel=ERROR";
  }

 private:
  std::filesystem::path dir_;
  int port_ = -1;
  pid_t pid_ = -1;
};

// As the eye sees it: a blank shows its background only, so mosh, which
// erases blanks in the background's colour and keeps no foreground for
// them, draws it right.
bool LooksLike(const TerminalSession& session, int row, int column, unsigned char character, unsigned char attribute) {
  const bool blank = character == ' ' || character == 0;
  if (!blank) return CellIs(session, row, column, character, attribute);
  const Cell cell = session.CellAt(row, column);
  return cell.glyph == U' ' && cell.background == PcColour((attribute >> 4) & 0x07);
}

// The first cell that looks other than the picture's; empty where none.
std::string FirstWrongCell(const TerminalSession& session, const std::string& cells, int firstRow, int lastRow) {
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const std::size_t at = static_cast<std::size_t>(((row - 1) * 80 + (column - 1)) * 2);
      const auto character = static_cast<unsigned char>(cells[at]);
      const auto attribute = static_cast<unsigned char>(cells[at + 1]);
      if (LooksLike(session, row, column, character, attribute)) continue;
      const Cell cell = session.CellAt(row, column);
      std::stringstream out;
      out << "row " << row << " column " << column << ": U+" << std::hex << static_cast<unsigned>(cell.glyph)
          << " fg " << int(cell.foreground.r) << ',' << int(cell.foreground.g) << ',' << int(cell.foreground.b)
          << " bg " << int(cell.background.r) << ',' << int(cell.background.g) << ',' << int(cell.background.b)
          << " blink " << cell.blink << "; the picture has byte " << int(character) << " attribute "
          << int(attribute);
      return out.str();
    }
  }
  return "";
}

// Ends the run under mosh-server by its pid, however the test ends, so
// that the server ends with it.
class RemoteRun {
 public:
  explicit RemoteRun(std::filesystem::path pidFile) : pidFile_(std::move(pidFile)) {}
  ~RemoteRun() { End(); }
  RemoteRun(const RemoteRun&) = delete;
  RemoteRun& operator=(const RemoteRun&) = delete;
  bool End() {
    pid_t run = 0;
    std::ifstream(pidFile_) >> run;
    std::filesystem::remove(pidFile_);
    return run > 0 && kill(run, SIGTERM) == 0;
  }

 private:
  std::filesystem::path pidFile_;
};

TEST(Mosh, EveryCellOfTheTitleAndTheSecondPictureIsRight) {
  for (const char* program : {"mosh", "mosh-server", "mosh-client", "ssh-keygen", "/usr/sbin/sshd"}) {
    if (!Installed(program)) GTEST_SKIP() << program << " is not installed (Debian's mosh and openssh-server)";
  }
  ProgramDirectory dir;
  const std::filesystem::path sshDir = dir / "ssh";
  std::filesystem::create_directory(sshDir);
  LoopbackSshd sshd(sshDir);
  if (!sshd.running()) {
    std::stringstream log;
    log << std::ifstream(sshDir / "sshd.log").rdbuf();
    GTEST_SKIP() << "a test sshd could not listen on the loopback: " << log.str();
  }
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  // mosh-server hands on TERM, not COLORTERM: the run is told 24-bit
  // colour so that every cell can be held against the PC's palette.
  // The run's pid, so that it can be ended in order: mosh-server ends with it.
  const std::filesystem::path pidFile = dir / "run.pid";
  const std::string remote = "cd " + dir.path().string() + " && echo $$ >" + pidFile.string() +
                             " && COLORTERM=truecolor exec " + ProgramPath();
  TerminalOptions options;
  options.workingDirectory = dir.path().string();
  RemoteRun run(pidFile);
  auto session = std::make_unique<TerminalSession>(
      std::vector<std::string>{"mosh", "--ssh=" + sshd.SshCommand(), std::string(user->pw_name) + "@127.0.0.1", "--",
                               "sh", "-c", remote},
      options);
  const std::string title = ImageCells(PicturePath("introjvq.bsv"));
  ASSERT_TRUE(session->WaitUntil([&](const TerminalSession& s) { return FirstWrongCell(s, title, 1, 25).empty(); },
                                 std::chrono::seconds(20)))
      << "the title through mosh, " << FirstWrongCell(*session, title, 1, 25);
  ASSERT_TRUE(PassTheFirstKeyWait(*session));
  const std::string page2 = ImageCells(PicturePath("page2.bsv"));
  EXPECT_TRUE(session->WaitUntil([&](const TerminalSession& s) { return FirstWrongCell(s, page2, 7, 25).empty(); },
                                 std::chrono::seconds(5)))
      << FirstWrongCell(*session, page2, 7, 25);
  session->Type("n");
  EXPECT_TRUE(WaitForRowPrefix(*session, 7, QuestionPrompt(1)));
  ASSERT_TRUE(run.End());
  EXPECT_EQ(session->WaitForExit(std::chrono::seconds(20)), 0) << "mosh ends with the run";
}

TEST(PcAnsiClient, SynctermsEndInsertAndDeleteEditTheAnswer) {
  ProgramDirectory dir;
  TerminalOptions options;
  options.term = "syncterm";
  auto session = dir.Start(options);
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.received().find('\xC9') != std::string::npos; }));
  session->Type("x");
  ASSERT_TRUE(WaitForRowPrefix(*session, 6, std::string(kYesNoQuestion))) << session->RowText(6);
  session->Type("n");
  const std::string home = Csi("H");
  const std::string right = Csi("C");
  struct Case {
    std::string keys;
    std::string answer;
  };
  const Case cases[] = {
      {"abcdef" + home + Csi("K") + "X", "abcdefX"},  // End
      {"abcdef" + home + Csi("@") + "X", "Xabcdef"},  // Insert
      {"abcdef" + home + right + "\x7f", "acdef"},    // Delete
      {"abcdef" + Csi("D") + "\b", "abcdf"},          // Backspace is 08h
  };
  Application application{'N', {}};
  for (int row = 1; row <= 4; ++row) {
    const Case& typed = cases[row - 1];
    ASSERT_TRUE(WaitForRowPrefix(*session, 6 + row, QuestionPrompt(row))) << session->RowText(6 + row);
    session->Type(typed.keys);
    EXPECT_TRUE(WaitForRowPrefix(*session, 6 + row, QuestionPrompt(row) + typed.answer + "  "))
        << session->RowText(6 + row);
    session->Type("\r");
    application.answers[static_cast<std::size_t>(row - 1)] = typed.answer;
  }
  for (int row = 5; row <= kQuestionCount; ++row) {
    ASSERT_TRUE(WaitForRowPrefix(*session, 6 + row, QuestionPrompt(row))) << session->RowText(6 + row);
    session->Type("\r");
  }
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(ReadWholeFile(dir / std::string(kApplicationFileName)), ExpectedApplicationFile(application));
}

// A BBS client in doorway mode, and DOS's own console driver, send the PC's
// extended keys as NUL and the scan code.
TEST(PcAnsiClient, DoorwayKeysAreNulAndTheScanCode) {
  for (const std::string term : {"syncterm", "ansi.sys"}) {
    SCOPED_TRACE(term);
    ProgramDirectory dir;
    const auto session = StartAtFirstQuestionOn(dir, term);
    ASSERT_NE(session, nullptr);
    const std::string prompt = QuestionPrompt(1);
    const auto key = [](char scanCode) { return std::string{'\0', scanCode}; };
    session->Type("abc" + key('K') + "X");  // Left, then X over the c
    EXPECT_TRUE(WaitForRowPrefix(*session, 7, prompt + "abX ")) << session->RowText(7);
    session->Type(key('K') + key('R') + "c");  // Left, Insert
    EXPECT_TRUE(WaitForRowPrefix(*session, 7, prompt + "abcX ")) << session->RowText(7);
    session->Type(key('G') + key('S') + key('O') + "!");  // Home, Delete, End
    EXPECT_TRUE(WaitForRowPrefix(*session, 7, prompt + "bcX! ")) << session->RowText(7);
    session->SendSignal(SIGTERM);
    EXPECT_EQ(session->WaitForExit(), 0);
  }
}

TEST(PlainLines, LfEndsTheAnswerAsCrDoes) {
  ProgramDirectory dir;
  auto session = StartOnPlainLines(dir);
  ASSERT_TRUE(ReachFirstQuestionInPlainLines(*session, 'n'));
  Application application{'N', {}};
  for (int row = 1; row <= kQuestionCount; ++row) {
    ASSERT_TRUE(ReceivedHolds(*session, QuestionPrompt(row))) << "question " << row;
    application.answers[static_cast<std::size_t>(row - 1)] = "a" + std::to_string(row);
    // LF alone, and a CR LF pair: one line end each.
    session->Type(application.answers[static_cast<std::size_t>(row - 1)] + (row % 2 == 0 ? "\r\n" : "\n"));
  }
  ASSERT_EQ(session->WaitForExit(), 0);
  EXPECT_EQ(ReadWholeFile(dir / std::string(kApplicationFileName)), ExpectedApplicationFile(application));
}

// ---------------------------------------------------------------------------
// An Emacs shell buffer (comint, TERM dumb) sends each line with RET as the
// line and LF.

std::string ElispString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

TEST(EmacsShellBuffer, AnswersTheWholeQuestionnaireIntoTheSameFileAsTheKeyboard) {
  if (std::system("command -v emacs >/dev/null 2>&1") != 0) GTEST_SKIP() << "emacs (emacs-nox) is not installed";
  ProgramDirectory dir;
  Application application{'N', {}};
  std::string script = R"el(
(require 'comint)
(defvar ost-deadline (+ (float-time) 90))
(defun ost-wait-for (proc text)
  (with-current-buffer (process-buffer proc)
    (while (and (< (float-time) ost-deadline)
                (not (save-excursion (goto-char (point-min)) (search-forward text nil t))))
      (accept-process-output proc 0.1))))
(defun ost-send (proc line)
  (with-current-buffer (process-buffer proc)
    (goto-char (point-max))
    (insert line)
    (comint-send-input)))
(let* ((buffer (make-comint "ostrivane" )el" + ElispString(ProgramPath()) + R"el())
       (proc (get-buffer-process buffer)))
  (ost-wait-for proc "Press any key")
  (ost-send proc "x")
  (ost-wait-for proc "(Y/N)")
  (ost-send proc "n")
)el";
  for (int row = 1; row <= kQuestionCount; ++row) {
    std::string& answer = application.answers[static_cast<std::size_t>(row - 1)];
    answer = "answer " + std::to_string(row);
    script += "  (ost-wait-for proc " + ElispString(QuestionPrompt(row)) + ")\n";
    script += "  (ost-send proc " + ElispString(answer) + ")\n";
  }
  script += R"el(  (while (and (process-live-p proc) (< (float-time) ost-deadline))
    (accept-process-output proc 0.1))
  (kill-emacs (if (process-live-p proc) 1 0)))
)el";
  std::ofstream(dir / "answer.el") << script;
  const std::string command = "cd '" + dir.path().string() + "' && HOME='" + dir.path().string() +
                              "' LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout 120 emacs -Q --batch -l answer.el" +
                              " >emacs.log 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadWholeFile(dir / "emacs.log");
  EXPECT_EQ(ReadWholeFile(dir / std::string(kApplicationFileName)), ExpectedApplicationFile(application));
}

}  // namespace
}  // namespace ostrivane::testing
