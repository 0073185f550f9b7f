// `ostrivane --outbound DIR` end to end: the program hands the application
// to the board's mailer, a real binkd carries it to a coordinator's binkd on
// the loopback, and crashmail tosses the packet into a *.MSG netmail area.
// What can be known at start is checked before the title; the failures
// leave the outbound as it was; the mailer's user reads all it is given; a
// run killed at any instant is completed by the next, never twice.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "another_user.h"
#include "command_run.h"
#include "key_prompt.h"
#include "mailer_peers.h"
#include "program_fixture.h"
#include "mailer/node_address.h"
#include "mailer/outbound.h"
#include "mailer/packet.h"
#include "questionnaire/script.h"
#include "questionnaire/settings.h"

namespace ostrivane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The example answers of the README.
constexpr const char* kReadmeAnswers =
    "x\nn\nGlimt's Funhouse\n555-1234\n555-0000\n12 Harbour Road\nSpringfield\nOR\n33600\nTeller 2.1\n"
    "CM XA V34\n486-33\nNC\nsecret\nZIP\n";
constexpr const char* kPassword = "TESTPW";
// The outbound's names for the coordinator this build sends to: 0e1e0064
// for the built-in 1:3614/100.
const std::string kCoordinator(CoordinatorAddress);
const std::string kAka(TemporaryAkaAddress);
const std::string kNodeFiles = OutboundBaseName(ReadNodeAddress(CoordinatorAddress));
const std::vector<std::string> kAsNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

CommandRun RunWithArguments(const ProgramDirectory& dir, const std::string& answers, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& prefix = {}) {
  WriteWholeFile(dir / "answers.txt", answers);
  CommandSetup setup;
  setup.argv = prefix;
  if (prefix.empty()) {
    setup.argv.push_back(ProgramPath());
  } else {
    // As another user: a copy that user can reach.
    fs::create_directory(dir / "bin");
    setup.argv.push_back(CopyForAnotherUser(ProgramPath(), dir / "bin").string());
  }
  setup.argv.insert(setup.argv.end(), arguments.begin(), arguments.end());
  setup.directory = dir.path();
  setup.standardInput = dir / "answers.txt";
  setup.environment = {"LANG=C.UTF-8", "TERM=xterm"};
  return RunCommand(setup);
}

CommandRun RunWithOutbound(const ProgramDirectory& dir, const std::string& answers, const std::string& outbound,
                           const std::vector<std::string>& prefix = {}) {
  return RunWithArguments(dir, answers, outbound.empty() ? std::vector<std::string>{} : std::vector<std::string>{"--outbound", outbound},
                          prefix);
}

std::string ReadmeApplication() {
  return ApplicationLines('N', {"Glimt's Funhouse", "555-1234", "555-0000", "12 Harbour Road", "Springfield", "OR",
                                "33600", "Teller 2.1", "CM XA V34", "486-33", "NC", "secret", "ZIP"});
}

std::string WithCrLineEnds(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at + 1, 1);
  return text;
}

std::string Dos(const fs::path& path) { return fs::canonical(path).string(); }

void WriteConfig(const fs::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path);
  for (const std::string& line : lines) out << line << "\n";
}

// The coordinator's binkd and the board's, each with its own folders.
struct Loopback {
  fs::path root;
  fs::path outbound, boardInbound, coordinatorInbound, coordinatorOutbound, temp;
  int port = FreeLoopbackPort();

  explicit Loopback(const fs::path& top, int boardDefaultZone = 1) : root(top / "mailers") {
    outbound = root / "outbound";
    boardInbound = root / "board-in";
    coordinatorInbound = root / "coordinator-in";
    coordinatorOutbound = root / "coordinator-out";
    temp = root / "temp";
    for (const fs::path& folder : {outbound, boardInbound, coordinatorInbound, coordinatorOutbound, temp}) {
      fs::create_directories(folder);
    }
    WriteConfig(root / "coordinator.cfg",
                {"domain fidonet " + coordinatorOutbound.string() + " 1", "address " + std::string(CoordinatorAddress) + "@fidonet",
                 "sysname \"Coordinator\"", "sysop \"Coordinator\"", "location \"Loopback\"", "nodeinfo 115200,TCP,BINKP",
                 "iport " + std::to_string(port), "inbound " + coordinatorInbound.string(),
                 "inbound-nonsecure " + coordinatorInbound.string(), "temp-inbound " + temp.string(),
                 "log " + (root / "coordinator.log").string(), "loglevel 4", "conlog 0", "pid-file " + (root / "coordinator.pid").string(),
                 "node " + std::string(TemporaryAkaAddress) + "@fidonet - " + kPassword});
    WriteConfig(root / "board.cfg",
                {"domain fidonet " + outbound.string() + " " + std::to_string(boardDefaultZone),
                 "address " + std::string(TemporaryAkaAddress) + "@fidonet", "sysname \"Glimt's Funhouse\"", "sysop \"Sysop\"", "location \"Loopback\"", "nodeinfo 115200,TCP,BINKP",
                 "inbound " + boardInbound.string(), "inbound-nonsecure " + boardInbound.string(),
                 "temp-inbound " + temp.string(), "log " + (root / "board.log").string(), "loglevel 4", "conlog 0",
                 "node " + std::string(CoordinatorAddress) + "@fidonet 127.0.0.1:" + std::to_string(port) + " " + kPassword});
  }
  std::string Logs() const { return ReadWholeFile(root / "board.log") + ReadWholeFile(root / "coordinator.log"); }

  // The coordinator's binkd answers, the board's polls once (as the given
  // user); true when the poll ended well.
  bool Poll(const std::string& binkd, const std::vector<std::string>& asUser = {}) {
    PeerProcess coordinator({binkd, "-s", (root / "coordinator.cfg").string()}, root / "coordinator.out");
    if (!WaitForListener(port, 20s)) return false;
    std::vector<std::string> argv = asUser;
    argv.insert(argv.end(), {binkd, "-p", "-P", std::string(CoordinatorAddress), (root / "board.cfg").string()});
    PeerProcess board(argv, root / "board.out");
    const std::optional<int> status = board.WaitForExit(60s);
    coordinator.Stop();
    return status == 0;
  }
  std::vector<fs::path> Arrived(const std::string& extension) const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(coordinatorInbound)) {
      if (entry.path().extension() == extension) found.push_back(entry.path());
    }
    return found;
  }
};

// crashmail with the coordinator's address, a *.MSG netmail area, and the
// packets of one folder to toss.
fs::path TossIntoNetmail(const fs::path& top, const fs::path& packets, const std::string& crashmail) {
  const fs::path root = top / "tosser";
  const fs::path netmail = root / "netmail";
  for (const char* folder : {"in", "out", "temp", "netmail", "bad"}) fs::create_directories(root / folder);
  for (const auto& entry : fs::directory_iterator(packets)) {
    if (entry.path().extension() == ".pkt") fs::copy_file(entry.path(), root / "in" / entry.path().filename());
  }
  const std::string me = std::string(CoordinatorAddress) + ".0";
  WriteConfig(root / "crashmail.prefs",
              {"SYSOP \"Coordinator\"", "LOGFILE \"" + (root / "crashmail.log").string() + "\"", "LOGLEVEL 5",
               "DUPEFILE \"" + (root / "dupes").string() + "\" 200", "DUPEMODE IGNORE",
               "INBOUND \"" + (root / "in").string() + "\"", "OUTBOUND \"" + (root / "out").string() + "\"",
               "TEMPDIR \"" + (root / "temp").string() + "\"", "CREATEPKTDIR \"" + (root / "temp").string() + "\"",
               "PACKETDIR \"" + (root / "out").string() + "\"", "STATSFILE \"" + (root / "stats").string() + "\"",
               "NOROUTE", "AKA " + me, "DOMAIN \"FidoNet\"",
               "NETMAIL \"NETMAIL\" " + me + " MSG \"" + netmail.string() + "\"",
               "AREA \"BAD\" " + me + " MSG \"" + (root / "bad").string() + "\""});
  PeerProcess toss({crashmail, "SETTINGS", (root / "crashmail.prefs").string(), "TOSS"}, root / "run.log");
  EXPECT_EQ(toss.WaitForExit(60s), 0) << ReadWholeFile(root / "run.log");
  return netmail;
}

// The network's programs the tests run, installed by
// scripts/ensure-packages.sh.
struct NetworkPrograms {
  std::string binkd = FindInstalledProgram("binkd");
  std::string crashmail = FindInstalledProgram("crashmail");
  std::string Missing() const {
    std::string missing;
    if (binkd.empty()) missing += "binkd is missing; ";
    if (crashmail.empty()) missing += "crashmail is missing; ";
    return missing.empty() ? missing : missing + "scripts/ensure-packages.sh installs them";
  }
};

std::vector<fs::path> MessagesIn(const fs::path& netmail) {
  std::vector<fs::path> messages;
  for (const auto& entry : fs::directory_iterator(netmail)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (extension == ".msg") messages.push_back(entry.path());
  }
  return messages;
}

TEST(SendingTheApplication, BinkdCarriesItToTheCoordinatorAndCrashmailTossesTheNetmail) {
  const NetworkPrograms peers;
  ASSERT_EQ(peers.Missing(), "");
  ProgramDirectory dir;
  Loopback mailers(dir.path());
  ASSERT_GT(mailers.port, 0);

  const CommandRun run = RunWithOutbound(dir, kReadmeAnswers, mailers.outbound.string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string application = ReadWholeFile(dir / "BBSAPP.TXT");
  ASSERT_EQ(application, ReadmeApplication());
  EXPECT_EQ(ReadWholeFile(dir / "GLIMT.TXT"), application);
  struct stat facts {};
  ASSERT_EQ(stat((dir / "GLIMT.TXT").c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 0777, 0600u);
  if (kCoordinator == "1:3614/100") {
    EXPECT_EQ(kNodeFiles, "0e1e0064");
  }
  EXPECT_EQ(NamesIn(mailers.outbound), (std::set<std::string>{kNodeFiles + ".flo", kNodeFiles + ".out"}));
  const std::string packet = ReadWholeFile(mailers.outbound / (kNodeFiles + ".out"));
  EXPECT_EQ(ReadWholeFile(mailers.outbound / (kNodeFiles + ".flo")), Dos(dir.path()) + "/GLIMT.TXT\n");
  const std::string said = "ostrivane: " + Dos(dir.path()) + "/GLIMT.TXT written; netmail to " + kCoordinator + " in " +
                           mailers.outbound.string() + "/" + kNodeFiles + ".out, file attach in " +
                           mailers.outbound.string() + "/" + kNodeFiles + ".flo; send it now with: binkd -p -P " +
                           kCoordinator + " <config>\n";
  EXPECT_TRUE(run.out.ends_with("Thanks for using Ostrivane!\r\n" + said)) << run.out;

  {
    PeerProcess coordinator({peers.binkd, "-s", (mailers.root / "coordinator.cfg").string()}, mailers.root / "coordinator.out");
    ASSERT_TRUE(WaitForListener(mailers.port, 20s)) << mailers.Logs();
    PeerProcess board({peers.binkd, "-p", "-P", std::string(CoordinatorAddress), (mailers.root / "board.cfg").string()},
                      mailers.root / "board.out");
    EXPECT_EQ(board.WaitForExit(60s), 0) << mailers.Logs();
    coordinator.Stop();
  }

  std::vector<fs::path> packets;
  for (const auto& entry : fs::directory_iterator(mailers.coordinatorInbound)) {
    if (entry.path().extension() == ".pkt") packets.push_back(entry.path());
  }
  ASSERT_EQ(packets.size(), 1u) << mailers.Logs();
  EXPECT_EQ(ReadWholeFile(packets.front()), packet) << "the packet arrives byte for byte";
  EXPECT_EQ(ReadWholeFile(mailers.coordinatorInbound / "GLIMT.TXT"), application);
  EXPECT_EQ(NamesIn(mailers.outbound), std::set<std::string>{}) << "what was sent left the outbound";
  EXPECT_EQ(ReadWholeFile(dir / "GLIMT.TXT"), application) << "the board keeps its copy";

  const fs::path netmail = TossIntoNetmail(dir.path(), mailers.coordinatorInbound, peers.crashmail);
  const std::vector<fs::path> messages = MessagesIn(netmail);
  ASSERT_EQ(messages.size(), 1u) << ReadWholeFile(dir.path() / "tosser" / "crashmail.log");
  const std::optional<StoredMessage> message = ReadStoredMessage(messages.front());
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->from, "Glimt's Funhouse");
  EXPECT_EQ(message->to, "Coordinator");
  EXPECT_EQ(message->subject, "GLIMT.TXT");
  const NodeAddress aka = ReadNodeAddress(TemporaryAkaAddress);
  const NodeAddress coordinator = ReadNodeAddress(CoordinatorAddress);
  EXPECT_EQ((std::vector<int>{message->originZone, message->originNet, message->originNode}),
            (std::vector<int>{aka.zone, aka.net, aka.node}));
  EXPECT_EQ((std::vector<int>{message->destinationZone, message->destinationNet, message->destinationNode}),
            (std::vector<int>{coordinator.zone, coordinator.net, coordinator.node}));
  EXPECT_EQ(message->attributes & 0x0011u, 0x0011u) << "private and file attached";
  EXPECT_NE(message->text.find("\x01INTL " + kCoordinator + " " + kAka + "\r"), std::string::npos) << message->text;
  EXPECT_NE(message->text.find("\x01" "CHRS: CP437 2\r"), std::string::npos) << message->text;
  EXPECT_NE(message->text.find(WithCrLineEnds(application)), std::string::npos) << message->text;
}

// The run ends before the closing screen: nothing goes to the mailer.
TEST(SendingTheApplication, ARunThatDoesNotComeToItsEndHandsNothingOver) {
  const struct {
    const char* what;
    std::string answers;
    const char* ending;  // on standard output
  } cases[] = {
      {"input ends mid questions", "x\nn\nGlimt's Funhouse\n", "Input past end of file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDirectory plain;
    const CommandRun without = RunWithOutbound(plain, c.answers, "");
    ProgramDirectory dir;
    fs::create_directory(dir / "out");
    const CommandRun run = RunWithOutbound(dir, c.answers, "out");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(c.ending), std::string::npos) << run.out;
    EXPECT_EQ(run.out, without.out);
    EXPECT_EQ(run.err, without.err + "ostrivane: nothing was handed to the mailer in out: the questionnaire did not come to its end\n");
    EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ReadWholeFile(plain / "BBSAPP.TXT"));
    EXPECT_EQ(NamesIn(dir / "out"), std::set<std::string>{});
    EXPECT_FALSE(fs::exists(dir / "GLIMT.TXT"));
  }
}

TEST(SendingTheApplication, CtrlCOnTheTerminalHandsNothingOverAndKeepsStatusZero) {
  ProgramDirectory dir;
  fs::create_directory(dir / "out");
  auto session = dir.Start({}, {"/bin/sh", "-c", "exec \"$0\" --outbound out 2>err.txt"});
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return ShowsImage(s, ImageCells(PicturePath("introjvq.bsv"))); }));
  session->Type("x");
  ASSERT_TRUE(WaitForRowPrefix(*session, 6, std::string(kYesNoQuestion)));
  session->Type("n");
  ASSERT_TRUE(WaitForRowPrefix(*session, 7, std::string(QuestionTable[0].prompt)));
  session->Type("Glimt's");
  session->Type("\x03");
  ASSERT_TRUE(session->WaitUntil([](const TerminalSession& s) { return s.received().find("*Break*") != std::string::npos; }));
  EXPECT_EQ(AnswerKeyPrompt(*session, "q"), 0);
  EXPECT_EQ(ReadWholeFile(dir / "err.txt"),
            "ostrivane: nothing was handed to the mailer in out: the questionnaire did not come to its end\n");
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), "Ostrivane Number Application. Created using Ostrivane!\r\nAre you outside the US? N\r\n");
  EXPECT_EQ(NamesIn(dir / "out"), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(dir / "GLIMT.TXT"));
}

std::string HostName() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

// What can be known at start is checked before the title: status 1, the
// reason on standard error, nothing drawn and nothing written.
TEST(SendingTheApplication, AnOutboundThatCannotTakeItIsRefusedBeforeTheTitle) {
  const struct {
    const char* what;
    void (*arrange)(const ProgramDirectory&);
    std::string outbound;
    std::string says;
    bool asNobody;
  } cases[] = {
      {"missing", [](const ProgramDirectory&) {}, "/missing", "ostrivane: the outbound /missing does not exist\n", false},
      {"not a folder", [](const ProgramDirectory& d) { WriteWholeFile(d / "out", "x"); }, "out",
       "ostrivane: the outbound out is not a folder\n", false},
      {"busy with a mailer that runs", [](const ProgramDirectory& d) {
         fs::create_directory(d / "out");
         WriteWholeFile(d / "out" / (kNodeFiles + ".bsy"), "1 " + HostName() + "\n");
       },
       "out", "ostrivane: out/" + kNodeFiles + ".bsy is there: another mailer is busy with " + kCoordinator +
           "; run again when it is done\n", false},
      {"not writable", [](const ProgramDirectory& d) {
         d.OpenToEveryone();
         fs::create_directory(d / "out");
         chmod((d / "out").c_str(), 0555);
       },
       "out", "ostrivane: cannot write in the outbound: out: Permission denied\n", true},
      {"another zone's folder", [](const ProgramDirectory& d) { fs::create_directory(d / "outb.002"); }, "outb.002",
       "ostrivane: the outbound outb.002 is the folder of zone 2, but the coordinator " + kCoordinator + " is in zone " +
           std::to_string(ReadNodeAddress(CoordinatorAddress).zone) + "; give the folder of its zone (or --binkd-config)\n",
       false},
      {"a FIFO as the packet", [](const ProgramDirectory& d) {
         fs::create_directory(d / "out");
         mkfifo((d / "out" / (kNodeFiles + ".out")).c_str(), 0600);
       },
       "out", "ostrivane: out/" + kNodeFiles + ".out was left as it is: out/" + kNodeFiles +
                  ".out is no ordinary file (a link, a FIFO, a device or a folder)\n", false},
      {"/dev/zero linked as the packet", [](const ProgramDirectory& d) {
         fs::create_directory(d / "out");
         fs::create_symlink("/dev/zero", d / "out" / (kNodeFiles + ".out"));
       },
       "out", "ostrivane: out/" + kNodeFiles + ".out was left as it is: out/" + kNodeFiles +
                  ".out is no ordinary file (a link, a FIFO, a device or a folder)\n", false},
      {"a packet that is none", [](const ProgramDirectory& d) {
         fs::create_directory(d / "out");
         WriteWholeFile(d / "out" / (kNodeFiles + ".out"), "junk");
       },
       "out", "ostrivane: out/" + kNodeFiles + ".out was left as it is: it holds no packet that ends as a packet does\n", false},
  };
  std::optional<std::string> unreachable;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool nobody = c.asNobody && geteuid() == 0;  // root writes anywhere
    if (nobody) {
      if ((unreachable = UnreachableByOthers(fs::temp_directory_path()))) continue;
    }
    ProgramDirectory dir;
    c.arrange(dir);
    const std::set<std::string> before = fs::is_directory(dir / c.outbound) ? NamesIn(dir / c.outbound) : std::set<std::string>{};
    const CommandRun run = RunWithOutbound(dir, kReadmeAnswers, c.outbound, nobody ? kAsNobody : std::vector<std::string>{});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "") << "nothing drawn";
    EXPECT_EQ(run.err, c.says);
    EXPECT_FALSE(fs::exists(dir / "BBSAPP.TXT"));
    if (fs::is_directory(dir / c.outbound)) {
      EXPECT_EQ(NamesIn(dir / c.outbound), before);
    }
  }
  if (unreachable) GTEST_SKIP() << "the case of an outbound the user may not write: " << *unreachable;
}

// On a terminal: the reason on standard error, and the terminal left as it
// was, with no byte of the title or of the start-up queries.
TEST(SendingTheApplication, AMissingOutboundOnATerminalEndsBeforeAnythingIsDrawn) {
  ProgramDirectory dir;
  auto session = dir.Start({}, {"/bin/sh", "-c", "exec \"$0\" --outbound /missing 2>err.txt"});
  EXPECT_EQ(session->WaitForExit(), 1);
  EXPECT_EQ(session->received(), "") << "nothing drawn, nothing asked";
  EXPECT_EQ(session->RowText(1).find_first_not_of(' '), std::string::npos) << session->RowText(1);
  EXPECT_EQ(session->SettingsNow(), session->SettingsBefore());
  EXPECT_EQ(ReadWholeFile(dir / "err.txt"), "ostrivane: the outbound /missing does not exist\n");
  EXPECT_FALSE(fs::exists(dir / "BBSAPP.TXT"));
}

// What can only be known at the end: the board's name gives the copy's.
TEST(SendingTheApplication, ATakenCopyNameFailsAtTheEndWithStatusOneAndTheOutboundAsItWas) {
  ProgramDirectory plain;
  const CommandRun without = RunWithOutbound(plain, kReadmeAnswers, "");
  ProgramDirectory dir;
  fs::create_directory(dir / "out");
  WriteWholeFile(dir / "glimt.txt", "an older application\r\n");
  const CommandRun run = RunWithOutbound(dir, kReadmeAnswers, "out");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, without.out) << "the questionnaire's own output is as without the option";
  EXPECT_EQ(run.err, "ostrivane: " + Dos(dir.path()) +
                         "/glimt.txt is there and differs from the application; it was not replaced (move it away and run again)\n");
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ReadWholeFile(plain / "BBSAPP.TXT"));
  EXPECT_EQ(NamesIn(dir / "out"), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(dir / "GLIMT.TXT")) << "the copy is found without regard to case";
}

// A write refused halfway through the outbound (here the file size limit,
// with its signal ignored, so that the write fails as on a full disk): the
// packet and the flow file never get their names, the renamed copy made for
// them is taken away again.
TEST(SendingTheApplication, AWriteRefusedInTheOutboundLeavesNothingThereAndNoCopy) {
  ProgramDirectory plain;
  RunWithOutbound(plain, kReadmeAnswers, "");
  ProgramDirectory dir;
  fs::create_directory(dir / "out");
  const std::string application = ReadWholeFile(plain / "BBSAPP.TXT");
  // Room for the application and its copy, not for the packet that holds
  // it behind a header, a message header and four kludges.
  const std::size_t limit = application.size() + 100;
  const CommandRun run =
      RunWithOutbound(dir, kReadmeAnswers, "out",
                      {"/bin/sh", "-c", "trap '' XFSZ; exec prlimit --fsize=" + std::to_string(limit) +
                                            " \"$0\" \"$@\" > /dev/null"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("ostrivane: cannot write in the outbound: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
  EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), application);
  EXPECT_EQ(NamesIn(dir / "out"), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(dir / "GLIMT.TXT"));
}

std::size_t LinesIn(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// An application written by an earlier run, handed over with nothing asked.
TEST(HandOverOnly, QueuesOneMessageAndOneFlowLineAndASecondTimeNothing) {
  ProgramDirectory dir;
  fs::create_directory(dir / "out");
  WriteWholeFile(dir / "BBSAPP.TXT", ReadmeApplication());
  const CommandRun first = RunWithArguments(dir, "", {"--hand-over-only", "--outbound", "out"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.out, "ostrivane: " + Dos(dir.path()) + "/GLIMT.TXT written; netmail to " + kCoordinator + " in out/" +
                           kNodeFiles + ".out, file attach in out/" + kNodeFiles + ".flo; send it now with: binkd -p -P " +
                           kCoordinator + " <config>\n") << "no screen, only the line";
  const std::string packet = ReadWholeFile(dir / "out" / (kNodeFiles + ".out"));
  const std::string flow = ReadWholeFile(dir / "out" / (kNodeFiles + ".flo"));
  EXPECT_EQ(flow, Dos(dir.path()) + "/GLIMT.TXT\n");
  EXPECT_EQ(ReadWholeFile(dir / "GLIMT.TXT"), ReadmeApplication());

  const CommandRun second = RunWithArguments(dir, "", {"--outbound=out", "--hand-over-only"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "ostrivane: the application was already queued for " + kCoordinator + " in out/" + kNodeFiles +
                            ".out and out/" + kNodeFiles + ".flo; send it now with: binkd -p -P " + kCoordinator + " <config>\n");
  EXPECT_EQ(ReadWholeFile(dir / "out" / (kNodeFiles + ".out")), packet);
  EXPECT_EQ(ReadWholeFile(dir / "out" / (kNodeFiles + ".flo")), flow);
  EXPECT_EQ(NamesIn(dir / "out"), (std::set<std::string>{kNodeFiles + ".flo", kNodeFiles + ".out"}));
}

// Swaps and strangers: refused at once, status 1, nothing queued.
TEST(HandOverOnly, RefusesALinkAnotherUsersFileOrAnotherFormAndQueuesNothing) {
  const struct {
    const char* what;
    void (*arrange)(const ProgramDirectory&);
    std::string says;
  } cases[] = {
      {"a symbolic link in its place", [](const ProgramDirectory& d) {
         WriteWholeFile(d / "secret.txt", ReadmeApplication());
         fs::create_symlink(d / "secret.txt", d / "BBSAPP.TXT");
       },
       "/BBSAPP.TXT is no ordinary file (a link, a FIFO, a device or a folder)\n"},
      {"a second name of another file in its place", [](const ProgramDirectory& d) {
         WriteWholeFile(d / "secret.txt", ReadmeApplication());
         fs::create_hard_link(d / "secret.txt", d / "BBSAPP.TXT");
       },
       "/BBSAPP.TXT has another name too (a hard link)\n"},
      {"a FIFO in its place", [](const ProgramDirectory& d) { mkfifo((d / "BBSAPP.TXT").c_str(), 0600); },
       "/BBSAPP.TXT is no ordinary file (a link, a FIFO, a device or a folder)\n"},
      {"another user's file", [](const ProgramDirectory& d) {
         WriteWholeFile(d / "BBSAPP.TXT", ReadmeApplication());
         if (geteuid() == 0) chown((d / "BBSAPP.TXT").c_str(), 65534, 65534);
       },
       "/BBSAPP.TXT belongs to another user; it was not handed over\n"},
      {"another form", [](const ProgramDirectory& d) { WriteWholeFile(d / "BBSAPP.TXT", "Dear coordinator,\r\n"); },
       "ostrivane: BBSAPP.TXT is not an application this program wrote: it has 1 whole lines, not 15\n"},
      {"none at all", [](const ProgramDirectory&) {}, "/BBSAPP.TXT is not there\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "another user's file" && geteuid() != 0) continue;  // only root can give it away
    ProgramDirectory dir;
    fs::create_directory(dir / "out");
    c.arrange(dir);
    const CommandRun run = RunWithArguments(dir, "", {"--outbound", "out", "--hand-over-only"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.ends_with(c.says)) << run.err;
    EXPECT_EQ(NamesIn(dir / "out"), std::set<std::string>{});
    EXPECT_FALSE(fs::exists(dir / "GLIMT.TXT"));
  }
}

TEST(SendingTheApplication, ABusyFlagOfAProcessThatIsGoneDoesNotBlock) {
  ProgramDirectory dir;
  fs::create_directory(dir / "out");
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(gone, &status, 0), gone);
  WriteWholeFile(dir / "out" / (kNodeFiles + ".bsy"), std::to_string(gone) + " " + HostName() + "\n");
  const CommandRun run = RunWithOutbound(dir, kReadmeAnswers, "out");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(NamesIn(dir / "out"), (std::set<std::string>{kNodeFiles + ".flo", kNodeFiles + ".out"}));
}

// Debian's binkd runs as its own user with an outbound of its own: the
// program, run by root, keeps the mailer's queued files its own and gives
// it nothing it cannot read; one poll as that user sends all of it.
TEST(SendingTheApplication, BinkdAsTheOutboundsOwnerSendsItsOwnMailTheNewMessageAndTheCopy) {
  if (geteuid() != 0) GTEST_SKIP() << "the mailer's own user needs root to be taken on (setpriv)";
  const NetworkPrograms peers;
  ASSERT_EQ(peers.Missing(), "");
  const std::string& binkd = peers.binkd;
  constexpr uid_t kMailer = 65534;
  constexpr gid_t kMailerGroup = 65534;
  ProgramDirectory dir;
  dir.OpenToEveryone();
  Loopback mailers(dir.path());
  for (const fs::path& folder : {mailers.root, mailers.outbound, mailers.boardInbound, mailers.temp}) {
    ASSERT_EQ(chown(folder.c_str(), kMailer, kMailerGroup), 0);
  }
  ASSERT_EQ(chmod(mailers.outbound.c_str(), 02775), 0);
  // The mail the mailer had queued before: a packet and a file of its own.
  Netmail queued{ReadNodeAddress(TemporaryAkaAddress), ReadNodeAddress(CoordinatorAddress), "Glimt's Funhouse", "OLD.ZIP",
                 "an earlier message\r\n", "Other", "1", {2026, 1, 2, 3, 4, 5}, 99};
  const fs::path oldFile = mailers.root / "OLD.ZIP";
  WriteWholeFile(oldFile, "an earlier file");
  WriteWholeFile(mailers.outbound / (kNodeFiles + ".out"), NetmailPacket(queued));
  WriteWholeFile(mailers.outbound / (kNodeFiles + ".flo"), oldFile.string() + "\n");
  for (const fs::path& file : {oldFile, mailers.outbound / (kNodeFiles + ".out"), mailers.outbound / (kNodeFiles + ".flo")}) {
    ASSERT_EQ(chown(file.c_str(), kMailer, kMailerGroup), 0);
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  }

  const CommandRun run = RunWithOutbound(dir, kReadmeAnswers, mailers.outbound.string());
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* extension : {".out", ".flo"}) {
    struct stat facts {};
    ASSERT_EQ(stat((mailers.outbound / (kNodeFiles + extension)).c_str(), &facts), 0);
    EXPECT_EQ(facts.st_uid, kMailer) << extension << " keeps its owner";
    EXPECT_EQ(facts.st_gid, kMailerGroup) << extension;
    EXPECT_EQ(facts.st_mode & 07777, 0644u) << extension << " keeps its mode";
  }
  struct stat copy {};
  ASSERT_EQ(stat((dir / "GLIMT.TXT").c_str(), &copy), 0);
  EXPECT_EQ(copy.st_gid, kMailerGroup) << "the outbound's group reads the copy";
  EXPECT_EQ(copy.st_mode & 07777, 0640u);
  const std::string packet = ReadWholeFile(mailers.outbound / (kNodeFiles + ".out"));

  ASSERT_TRUE(mailers.Poll(binkd, {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"})) << mailers.Logs();
  const std::vector<fs::path> packets = mailers.Arrived(".pkt");
  ASSERT_EQ(packets.size(), 1u) << mailers.Logs();
  EXPECT_EQ(ReadWholeFile(packets.front()), packet) << "the old message and the new in one packet, byte for byte";
  EXPECT_NE(packet.find("an earlier message"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(mailers.coordinatorInbound / "OLD.ZIP"), "an earlier file");
  EXPECT_EQ(ReadWholeFile(mailers.coordinatorInbound / "GLIMT.TXT"), ReadmeApplication());
  EXPECT_EQ(mailers.Logs().find("Permission denied"), std::string::npos) << mailers.Logs();
}

// A board whose binkd keeps zone 2 in its outbound folder, and a zone-1
// coordinator: the files go into the zone's own folder, made for them,
// and binkd with that configuration sends them.
TEST(SendingTheApplication, BinkdConfigPutsTheFilesInTheCoordinatorsZoneFolderAndBinkdSendsThem) {
  const NetworkPrograms peers;
  ASSERT_EQ(peers.Missing(), "");
  const std::string& binkd = peers.binkd;
  const std::uint16_t zone = ReadNodeAddress(CoordinatorAddress).zone;
  const int otherZone = zone == 2 ? 3 : 2;
  ProgramDirectory dir;
  Loopback mailers(dir.path(), otherZone);
  const fs::path config = mailers.root / "board.cfg";
  const CommandRun run = RunWithArguments(dir, kReadmeAnswers, {"--binkd-config", config.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path zoneFolder = mailers.outbound.string() + ZoneFolderSuffix(zone);
  EXPECT_EQ(NamesIn(zoneFolder), (std::set<std::string>{kNodeFiles + ".flo", kNodeFiles + ".out"}));
  EXPECT_EQ(NamesIn(mailers.outbound), std::set<std::string>{}) << "nothing in the other zone's folder";
  EXPECT_TRUE(run.out.ends_with("send it now with: binkd -p -P " + kCoordinator + " " + config.string() + "\n")) << run.out;
  EXPECT_EQ(run.err, "");
  const std::string packet = ReadWholeFile(zoneFolder / (kNodeFiles + ".out"));

  ASSERT_TRUE(mailers.Poll(binkd)) << mailers.Logs();
  const std::vector<fs::path> packets = mailers.Arrived(".pkt");
  ASSERT_EQ(packets.size(), 1u) << mailers.Logs();
  EXPECT_EQ(ReadWholeFile(packets.front()), packet);
  EXPECT_EQ(ReadWholeFile(mailers.coordinatorInbound / "GLIMT.TXT"), ReadmeApplication());
}

// Runs of --hand-over-only killed at instants spread over the whole step,
// then one whole run: the coordinator receives one message and one copy,
// and nothing is left over in the outbound or the board's folder.
TEST(SendingTheApplication, RunsKilledAtAnyInstantAndOneWholeRunQueueItOnceAndLeaveNothingOver) {
  const NetworkPrograms peers;
  ASSERT_EQ(peers.Missing(), "");
  ProgramDirectory dir;
  Loopback mailers(dir.path());
  WriteWholeFile(dir / "BBSAPP.TXT", ReadmeApplication());
  const std::vector<std::string> argv = {ProgramPath(), "--outbound", mailers.outbound.string(), "--hand-over-only"};
  const auto start = [&] {
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      std::vector<char*> words;
      for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
      words.push_back(nullptr);
      execv(words[0], words.data());
      _exit(127);
    }
    return child;
  };
  // How long one whole hand-over takes, start of the process included.
  auto begun = std::chrono::steady_clock::now();
  {
    ProgramDirectory trial;
    fs::create_directory(trial / "out");
    WriteWholeFile(trial / "BBSAPP.TXT", ReadmeApplication());
    CommandSetup setup{{ProgramPath(), "--outbound", "out", "--hand-over-only"}, trial.path(), std::nullopt, {}};
    begun = std::chrono::steady_clock::now();
    ASSERT_EQ(RunCommand(setup).status, 0);
  }
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun);
  std::mt19937 random(20270103);
  std::uniform_int_distribution<long> instant(0, whole.count() * 3 / 2);
  int killedMidway = 0;
  for (int run = 0; run < 40; ++run) {
    const pid_t child = start();
    std::this_thread::sleep_for(std::chrono::microseconds(instant(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) ++killedMidway;
  }
  EXPECT_GT(killedMidway, 0) << "no run was killed before its end";
  const pid_t last = start();
  int status = 0;
  ASSERT_EQ(waitpid(last, &status, 0), last);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  EXPECT_EQ(NamesIn(mailers.outbound), (std::set<std::string>{kNodeFiles + ".flo", kNodeFiles + ".out"}));
  EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"BBSAPP.TXT", "GLIMT.TXT", "introjvq.bsv", "page2.bsv", "mailers"}));
  EXPECT_EQ(LinesIn(ReadWholeFile(mailers.outbound / (kNodeFiles + ".flo"))), 1u);

  ASSERT_TRUE(mailers.Poll(peers.binkd)) << mailers.Logs();
  EXPECT_EQ(mailers.Arrived(".pkt").size(), 1u) << mailers.Logs();
  EXPECT_EQ(ReadWholeFile(mailers.coordinatorInbound / "GLIMT.TXT"), ReadmeApplication());
  EXPECT_EQ(NamesIn(mailers.coordinatorInbound).size(), 2u) << "one packet, one copy";
  const fs::path netmail = TossIntoNetmail(dir.path(), mailers.coordinatorInbound, peers.crashmail);
  EXPECT_EQ(MessagesIn(netmail).size(), 1u) << ReadWholeFile(dir.path() / "tosser" / "crashmail.log");
}

}  // namespace
}  // namespace ostrivane::testing
