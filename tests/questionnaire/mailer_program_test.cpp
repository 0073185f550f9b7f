// `ostrivane --outbound DIR` end to end: the program hands the application
// to the board's mailer, a real binkd carries it to a coordinator's binkd on
// the loopback, and crashmail tosses the packet into a *.MSG netmail area.
// The failures leave the outbound as it was.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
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
#include "questionnaire/hand_over.h"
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

CommandRun RunWithOutbound(const ProgramDirectory& dir, const std::string& answers, const std::string& outbound,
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
  if (!outbound.empty()) setup.argv.insert(setup.argv.end(), {"--outbound", outbound});
  setup.directory = dir.path();
  setup.standardInput = dir / "answers.txt";
  setup.environment = {"LANG=C.UTF-8", "TERM=xterm"};
  return RunCommand(setup);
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

  explicit Loopback(const fs::path& top) : root(top / "mailers") {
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
                {"domain fidonet " + outbound.string() + " 1", "address " + std::string(TemporaryAkaAddress) + "@fidonet",
                 "sysname \"Glimt's Funhouse\"", "sysop \"Sysop\"", "location \"Loopback\"", "nodeinfo 115200,TCP,BINKP",
                 "inbound " + boardInbound.string(), "inbound-nonsecure " + boardInbound.string(),
                 "temp-inbound " + temp.string(), "log " + (root / "board.log").string(), "loglevel 4", "conlog 0",
                 "node " + std::string(CoordinatorAddress) + "@fidonet 127.0.0.1:" + std::to_string(port) + " " + kPassword});
  }
  std::string Logs() const { return ReadWholeFile(root / "board.log") + ReadWholeFile(root / "coordinator.log"); }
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

TEST(SendingTheApplication, BinkdCarriesItToTheCoordinatorAndCrashmailTossesTheNetmail) {
  const std::string binkd = FindInstalledProgram("binkd");
  const std::string crashmail = FindInstalledProgram("crashmail");
  ASSERT_FALSE(binkd.empty()) << "binkd is missing: scripts/ensure-packages.sh installs it";
  ASSERT_FALSE(crashmail.empty()) << "crashmail is missing: scripts/ensure-packages.sh installs it";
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
    PeerProcess coordinator({binkd, "-s", (mailers.root / "coordinator.cfg").string()}, mailers.root / "coordinator.out");
    ASSERT_TRUE(WaitForListener(mailers.port, 20s)) << mailers.Logs();
    PeerProcess board({binkd, "-p", "-P", std::string(CoordinatorAddress), (mailers.root / "board.cfg").string()},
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

  const fs::path netmail = TossIntoNetmail(dir.path(), mailers.coordinatorInbound, crashmail);
  std::vector<fs::path> messages;
  for (const auto& entry : fs::directory_iterator(netmail)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (extension == ".msg") messages.push_back(entry.path());
  }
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

// The questionnaire comes to its end, but the hand-over cannot be made:
// status 1, the reason on standard error, the outbound as it was.
TEST(SendingTheApplication, AnOutboundThatCannotTakeItFailsWithStatusOneAndStaysAsItWas) {
  const struct {
    const char* what;
    void (*arrange)(const ProgramDirectory&);
    std::string says;
    std::set<std::string> left;  // in out/ afterwards
    bool asNobody;
  } cases[] = {
      {"missing", [](const ProgramDirectory&) {}, "ostrivane: the outbound out does not exist\n", {}, false},
      {"not a folder", [](const ProgramDirectory& d) { WriteWholeFile(d / "out", "x"); },
       "ostrivane: the outbound out is not a folder\n", {}, false},
      {"busy with another mailer", [](const ProgramDirectory& d) {
         fs::create_directory(d / "out");
         WriteWholeFile(d / "out" / (kNodeFiles + ".bsy"), "12345\n");
       },
       "ostrivane: out/" + kNodeFiles + ".bsy is there: another mailer is busy with " + kCoordinator +
           "; run again when it is done\n",
       {kNodeFiles + ".bsy"}, false},
      {"not writable", [](const ProgramDirectory& d) {
         d.OpenToEveryone();
         fs::create_directory(d / "out");
         chmod((d / "out").c_str(), 0555);
       },
       "ostrivane: cannot write in the outbound: out: Permission denied\n", {}, true},
      {"a different renamed copy", [](const ProgramDirectory& d) {
         fs::create_directory(d / "out");
         WriteWholeFile(d / "GLIMT.TXT", "an older application\r\n");
       },
       "is there and differs from the application; it was not replaced (move it away and run again)\n", {}, false},
  };
  std::optional<std::string> unreachable;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool nobody = c.asNobody && geteuid() == 0;  // root writes anywhere
    if (nobody) {
      if ((unreachable = UnreachableByOthers(fs::temp_directory_path()))) continue;
    }
    ProgramDirectory plain;
    const CommandRun without = RunWithOutbound(plain, kReadmeAnswers, "");
    ProgramDirectory dir;
    c.arrange(dir);
    const CommandRun run = RunWithOutbound(dir, kReadmeAnswers, "out", nobody ? kAsNobody : std::vector<std::string>{});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, without.out) << "the questionnaire's own output is as without the option";
    EXPECT_TRUE(run.err.ends_with(c.says)) << run.err;
    EXPECT_EQ(ReadWholeFile(dir / "BBSAPP.TXT"), ReadWholeFile(plain / "BBSAPP.TXT"));
    if (fs::is_directory(dir / "out")) {
      EXPECT_EQ(NamesIn(dir / "out"), c.left);
    }
  }
  if (unreachable) GTEST_SKIP() << "the case of an outbound the user may not write: " << *unreachable;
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

}  // namespace
}  // namespace ostrivane::testing
