// The hand-over to the board's mailer without a disk: the renamed copy's
// name, the packet's bytes field by field, the flow file's lines, and the
// step over an in-memory file system with its failures.

#include "questionnaire/hand_over.h"

#include <gtest/gtest.h>

#include <string>

#include "memory_disk.h"
#include "memory_mailer_files.h"
#include "questionnaire/after_run_hand_over.h"
#include "questionnaire/hand_over_step.h"
#include "questionnaire/script.h"

namespace ostrivane::testing {
namespace {

std::uint16_t WordAt(const ByteString& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                                    static_cast<unsigned char>(bytes.at(at + 1)) << 8);
}

// The NUL-ended string at `at`; `at` moves past its NUL.
std::string StringAt(const ByteString& bytes, std::size_t& at) {
  const std::size_t end = bytes.find('\0', at);
  std::string text = bytes.substr(at, end - at);
  at = end + 1;
  return text;
}

TEST(RenamedFileName, FollowsTheTableInTheReadme) {
  const struct {
    const char* boardName;
    const char* renamed;
  } cases[] = {
      {"Glimt's Funhouse", "GLIMT.TXT"},        // the closing screen's own example
      {"Abc", "ABC.TXT"},                       // fewer than five letters: as many as there are
      {"The Pit", "THEPI.TXT"},                 // blanks are left out
      {"R&R -BBS-", "RRBBS.TXT"},               // so is punctuation
      {"2600 Club", "2600C.TXT"},               // digits count
      {"Caf\x82 \x9A" "ber", "CAFEU.TXT"},      // code page 437 letters as their plain letter
      {"Stra\xE1" "e", "STRAS.TXT"},            // sharp s as SS
      {"\x91ther", "AETHE.TXT"},                // ae as AE
      {"\xA4" "and\xA3", "NANDU.TXT"},
      {"\xEA Omega", "OMEGA.TXT"},              // Greek letters and symbols are left out
      {"", "BBS.TXT"},                          // nothing usable at all
      {"  !?  ", "BBS.TXT"},
      {"Nul", "NUL_.TXT"},                      // DOS device names get a _
      {"con", "CON_.TXT"},
      {"Prn!", "PRN_.TXT"},
      {"Aux", "AUX_.TXT"},
      {"Com 1", "COM1_.TXT"},
      {"LPT9", "LPT9_.TXT"},
      {"Com10", "COM10.TXT"},                   // five letters are no device
      {"Auxiliary", "AUXIL.TXT"},
      {"\x1b[2J Evil", "2JEVI.TXT"},            // control bytes are left out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.boardName);
    EXPECT_EQ(RenamedFileName(c.boardName), c.renamed);
  }
}

TEST(BoardNameOf, IsTheAnswerFiledUnderTheNameLabel) {
  const std::string label(QuestionTable[kBoardNameRow - 1].label);
  EXPECT_EQ(BoardNameOf("Header\r\nAre you outside the US? N\r\n" + label + "Glimt's Funhouse\r\nNext: x\r\n"),
            "Glimt's Funhouse");
  EXPECT_EQ(BoardNameOf("Header\r\nAre you outside the US? N\r\n" + label + "Cut short"), "Cut short");
  EXPECT_EQ(BoardNameOf("Header\r\nAre you outside the US? N\r\n"), "");
}

TEST(OutboundBaseName, IsNetAndNodeInFourHexDigitsEach) {
  const struct {
    const char* address;
    const char* base;
  } cases[] = {
      {"1:3614/100", "0e1e0064"}, {"2:5020/1", "139c0001"}, {"1:261/38", "01050026"},
      {"3:0/0", "00000000"},      {"65535:65535/65535", "ffffffff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(OutboundBaseName(ReadNodeAddress(c.address)), c.base);
    EXPECT_EQ(AddressText(ReadNodeAddress(c.address)), c.address);
  }
}

TEST(ReadNodeAddress, RefusesWhatIsNoZoneNetNode) {
  for (const char* text : {"", "1:3614", "3614/100", "1:3614/", "1:3614/65536", "a:b/c", "1:3614/100.5", "-1:2/3"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ReadNodeAddress(text), HandOverError);
  }
}

Netmail KnownNetmail() {
  Netmail mail;
  mail.from = {1, 3614, 999};
  mail.to = {1, 3614, 100};
  mail.fromName = "Glimt's Funhouse";
  mail.subject = "GLIMT.TXT";
  mail.application = "Header\r\nYour BBS's Name: Glimt's Funhouse\r\nCity: K\x94ln\r\n";
  mail.programName = "Ostrivane";
  mail.programVersion = "9.8.7";
  mail.time = {2026, 12, 25, 6, 5, 9};
  mail.serial = 0x6B2E0D07;
  return mail;
}

TEST(NetmailPacket, HeaderIsType2PlusWithBothAddressesAndZones) {
  const ByteString packet = NetmailPacket(KnownNetmail());
  ASSERT_GE(packet.size(), kPacketHeaderSize);
  EXPECT_EQ(WordAt(packet, 0), 999);    // origin node
  EXPECT_EQ(WordAt(packet, 2), 100);    // destination node
  EXPECT_EQ(WordAt(packet, 4), 2026);   // year
  EXPECT_EQ(WordAt(packet, 6), 11);     // month, from 0
  EXPECT_EQ(WordAt(packet, 8), 25);     // day
  EXPECT_EQ(WordAt(packet, 10), 6);     // hour
  EXPECT_EQ(WordAt(packet, 12), 5);     // minute
  EXPECT_EQ(WordAt(packet, 14), 9);     // second
  EXPECT_EQ(WordAt(packet, 16), 0);     // baud
  EXPECT_EQ(WordAt(packet, 18), 2);     // packet type
  EXPECT_EQ(WordAt(packet, 20), 3614);  // origin net
  EXPECT_EQ(WordAt(packet, 22), 3614);  // destination net
  EXPECT_EQ(static_cast<unsigned char>(packet[24]), 0xFE);  // no product code of its own
  EXPECT_EQ(packet.substr(26, 8), std::string(8, '\0'));   // no password
  EXPECT_EQ(WordAt(packet, 34), 1);     // origin zone, where type 2 readers look
  EXPECT_EQ(WordAt(packet, 36), 1);     // destination zone, likewise
  EXPECT_EQ(WordAt(packet, 38), 0);     // auxiliary net
  EXPECT_EQ(WordAt(packet, 40), 0x0100);  // the capability word, byte-swapped
  EXPECT_EQ(WordAt(packet, 44), 0x0001);  // the capability word: type 2+
  EXPECT_EQ(WordAt(packet, 46), 1);     // origin zone
  EXPECT_EQ(WordAt(packet, 48), 1);     // destination zone
  EXPECT_EQ(WordAt(packet, 50), 0);     // origin point
  EXPECT_EQ(WordAt(packet, 52), 0);     // destination point
  EXPECT_EQ(packet.substr(54, 4), std::string(4, '\0'));
}

TEST(NetmailPacket, HoldsOneMessageWithItsKludgesAndTheApplicationThenTheEnd) {
  const ByteString packet = NetmailPacket(KnownNetmail());
  std::size_t at = kPacketHeaderSize;
  EXPECT_EQ(WordAt(packet, at), 2);         // message type
  EXPECT_EQ(WordAt(packet, at + 2), 999);   // origin node
  EXPECT_EQ(WordAt(packet, at + 4), 100);   // destination node
  EXPECT_EQ(WordAt(packet, at + 6), 3614);  // origin net
  EXPECT_EQ(WordAt(packet, at + 8), 3614);  // destination net
  EXPECT_EQ(WordAt(packet, at + 10), kAttributePrivate | kAttributeFileAttached);
  EXPECT_EQ(WordAt(packet, at + 10), 0x0011);
  EXPECT_EQ(WordAt(packet, at + 12), 0);  // cost
  at += 14;
  EXPECT_EQ(packet.substr(at, 20), std::string("25 Dec 26  06:05:09") + '\0');
  at += 20;
  EXPECT_EQ(StringAt(packet, at), "Coordinator");
  EXPECT_EQ(StringAt(packet, at), "Glimt's Funhouse");
  EXPECT_EQ(StringAt(packet, at), "GLIMT.TXT");
  EXPECT_EQ(StringAt(packet, at),
            "\x01INTL 1:3614/100 1:3614/999\r"
            "\x01MSGID: 1:3614/999 6b2e0d07\r"
            "\x01PID: Ostrivane 9.8.7\r"
            "\x01" "CHRS: CP437 2\r"
            "Header\rYour BBS's Name: Glimt's Funhouse\rCity: K\x94ln\r");
  EXPECT_EQ(packet.substr(at), std::string(2, '\0')) << "the packet's end follows the message";
}

TEST(NetmailPacket, NamesOutgrowingTheirFieldsAreCutAndANamelessBoardSignsAsSysop) {
  Netmail mail = KnownNetmail();
  mail.fromName = std::string(50, 'n');
  mail.subject = std::string(90, 's');
  ByteString message = PackedMessage(mail);
  std::size_t at = 34;
  EXPECT_EQ(StringAt(message, at), "Coordinator");
  EXPECT_EQ(StringAt(message, at), std::string(35, 'n'));
  EXPECT_EQ(StringAt(message, at), std::string(71, 's'));
  mail.fromName.clear();
  message = PackedMessage(mail);
  at = 34;
  StringAt(message, at);
  EXPECT_EQ(StringAt(message, at), "Sysop");
}

TEST(NetmailPacket, LfAndLoneCrLineEndsBecomeCrAndANulCannotEndTheTextEarly) {
  Netmail mail = KnownNetmail();
  mail.application = std::string("a\nb\rc\r\nd") + '\0' + "e";
  const ByteString message = PackedMessage(mail);
  EXPECT_TRUE(message.ends_with(std::string("\x01" "CHRS: CP437 2\ra\rb\rc\rd e\r") + '\0')) << message;
}

TEST(ExtendPacket, KeepsTheHeaderAndEveryMessageAndAddsOursBeforeTheEnd) {
  Netmail older = KnownNetmail();
  older.application = "an older message\r\n";
  older.time = {2025, 1, 2, 3, 4, 5};
  const ByteString existing = NetmailPacket(older);
  const ByteString ours = PackedMessage(KnownNetmail());
  const ByteString extended = ExtendPacket(existing, ours);
  EXPECT_EQ(extended, existing.substr(0, existing.size() - 2) + ours + std::string(2, '\0'));
  EXPECT_EQ(extended.substr(0, kPacketHeaderSize), existing.substr(0, kPacketHeaderSize));
  // and once more: a packet of two messages takes a third
  EXPECT_EQ(ExtendPacket(extended, ours), extended.substr(0, extended.size() - 2) + ours + std::string(2, '\0'));
  // an empty packet, header and end alone, takes the first
  const ByteString empty = existing.substr(0, kPacketHeaderSize) + std::string(2, '\0');
  EXPECT_EQ(ExtendPacket(empty, ours), existing.substr(0, kPacketHeaderSize) + ours + std::string(2, '\0'));
}

TEST(ExtendPacket, RefusesBytesThatDoNotEndAsAPacket) {
  const ByteString good = NetmailPacket(KnownNetmail());
  ByteString otherType = good;
  otherType[18] = 3;
  ByteString otherMessageType = good;
  otherMessageType[kPacketHeaderSize] = 1;
  for (const ByteString& bad : {ByteString(), ByteString(60, 'x'), good.substr(0, good.size() - 1),
                                good.substr(0, good.size() - 3), good + "x", good + std::string(2, '\0'), otherType,
                                otherMessageType, good.substr(0, 40)}) {
    EXPECT_THROW(ExtendPacket(bad, PackedMessage(KnownNetmail())), HandOverError) << bad.size();
  }
}

TEST(ExtendFlowFile, AddsOneLineAndKeepsTheLinesThereInTheirLineEnds) {
  const struct {
    const char* existing;
    const char* extended;
  } cases[] = {
      {"", "/srv/bbs/GLIMT.TXT\n"},
      {"/tmp/a.zip\n", "/tmp/a.zip\n/srv/bbs/GLIMT.TXT\n"},
      {"^/tmp/a.zip\r\n#/tmp/b\r\n", "^/tmp/a.zip\r\n#/tmp/b\r\n/srv/bbs/GLIMT.TXT\r\n"},
      {"/tmp/a.zip", "/tmp/a.zip\n/srv/bbs/GLIMT.TXT\n"},  // a last line without its end gets one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.existing);
    EXPECT_EQ(ExtendFlowFile(c.existing, "/srv/bbs/GLIMT.TXT"), c.extended);
  }
}

// The step over the in-memory file system: the board in /srv/bbs, the
// outbound /ftn/out.
struct HandOverScene {
  MemoryMailerFiles files;
  HandOverRequest request;
  const std::string application = "Header\r\nAre you outside the US? N\r\nYour BBS's Name: Glimt's Funhouse\r\n";

  HandOverScene() {
    files.folders = {"/srv/bbs", "/ftn/out"};
    files.files["/srv/bbs/BBSAPP.TXT"] = application;
    request.outbound = "/ftn/out";
    request.currentDirectory = "/srv/bbs";
    request.applicationPath = "/srv/bbs/BBSAPP.TXT";
    request.from = {1, 3614, 999};
    request.to = {1, 3614, 100};
    request.programVersion = "1.0.0";
    request.time = {2026, 12, 25, 6, 5, 9};
    request.serial = 1;
    request.processId = 4242;
  }
  std::string Failure() {
    try {
      HandOverApplication(files, request);
    } catch (const HandOverError& failure) {
      return failure.what();
    }
    return "no failure";
  }
};

TEST(HandOverStep, WritesTheCopyThePacketAndTheFlowFileAndTakesTheBusyFlagAway) {
  HandOverScene scene;
  const std::string said = HandOverApplication(scene.files, scene.request);
  EXPECT_EQ(scene.files.files.at("/srv/bbs/GLIMT.TXT"), scene.application);
  Netmail mail{{1, 3614, 999}, {1, 3614, 100}, "Glimt's Funhouse", "GLIMT.TXT", scene.application, "Ostrivane",
               "1.0.0", scene.request.time, 1};
  EXPECT_EQ(scene.files.files.at("/ftn/out/0e1e0064.out"), NetmailPacket(mail));
  EXPECT_EQ(scene.files.files.at("/ftn/out/0e1e0064.flo"), "/srv/bbs/GLIMT.TXT\n");
  EXPECT_FALSE(scene.files.files.contains("/ftn/out/0e1e0064.bsy"));
  EXPECT_EQ(said,
            "ostrivane: /srv/bbs/GLIMT.TXT written; netmail to 1:3614/100 in /ftn/out/0e1e0064.out, file attach in "
            "/ftn/out/0e1e0064.flo; send it now with: binkd -p -P 1:3614/100 <config>\n");
}

TEST(HandOverStep, ExtendsTheNodesPacketAndFlowFileAndReusesAnEqualCopy) {
  HandOverScene scene;
  HandOverApplication(scene.files, scene.request);
  const ByteString firstPacket = scene.files.files.at("/ftn/out/0e1e0064.out");
  scene.files.files["/ftn/out/0e1e0064.flo"] = "^/tmp/other.zip\n/srv/bbs/GLIMT.TXT\n";
  scene.request.serial = 2;
  HandOverApplication(scene.files, scene.request);
  const ByteString packet = scene.files.files.at("/ftn/out/0e1e0064.out");
  EXPECT_EQ(packet.substr(0, firstPacket.size() - 2), firstPacket.substr(0, firstPacket.size() - 2));
  EXPECT_GT(packet.size(), firstPacket.size());
  EXPECT_NE(packet.find("MSGID: 1:3614/999 00000002"), std::string::npos);
  EXPECT_EQ(scene.files.files.at("/ftn/out/0e1e0064.flo"),
            "^/tmp/other.zip\n/srv/bbs/GLIMT.TXT\n/srv/bbs/GLIMT.TXT\n");
}

TEST(HandOverStep, EveryFailureLeavesTheOutboundAsItWasAndSaysWhy) {
  const struct {
    const char* what;
    void (*arrange)(HandOverScene&);
    const char* says;
  } cases[] = {
      {"outbound missing", [](HandOverScene& s) { s.files.folders.erase("/ftn/out"); },
       "the outbound /ftn/out does not exist"},
      {"outbound is a file", [](HandOverScene& s) {
         s.files.folders.erase("/ftn/out");
         s.files.files["/ftn/out"] = "x";
       },
       "the outbound /ftn/out is not a folder"},
      {"another mailer's busy flag", [](HandOverScene& s) { s.files.files["/ftn/out/0e1e0064.bsy"] = "77\n"; },
       "/ftn/out/0e1e0064.bsy is there: another mailer is busy with 1:3614/100"},
      {"outbound not writable", [](HandOverScene& s) { s.files.unwritable.insert("/ftn/out/0e1e0064.bsy"); },
       "cannot write in the outbound: /ftn/out/0e1e0064.bsy: Permission denied"},
      {"disk full", [](HandOverScene& s) { s.files.spaceLeft = 200; },
       "cannot write in the outbound: /ftn/out/0e1e0064.out: No space left on device"},
      {"a different copy", [](HandOverScene& s) { s.files.files["/srv/bbs/GLIMT.TXT"] = "someone else's\r\n"; },
       "/srv/bbs/GLIMT.TXT is there and differs from the application; it was not replaced"},
      {"a packet that is none", [](HandOverScene& s) { s.files.files["/ftn/out/0e1e0064.out"] = "junk"; },
       "/ftn/out/0e1e0064.out was left as it is"},
      {"no application", [](HandOverScene& s) { s.files.files.erase("/srv/bbs/BBSAPP.TXT"); },
       "the application /srv/bbs/BBSAPP.TXT is not there"},
      {"a line end in the board's folder", [](HandOverScene& s) {
         s.request.currentDirectory = "/srv/b\nbs";
         s.request.applicationPath = "/srv/bbs/BBSAPP.TXT";
       },
       "cannot be named in a flow file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HandOverScene scene;
    c.arrange(scene);
    const auto before = scene.files.files;
    EXPECT_NE(scene.Failure().find(c.says), std::string::npos) << scene.Failure();
    EXPECT_EQ(scene.files.files, before) << "nothing added, nothing changed, no copy left behind";
  }
}

TEST(HandOverAfterRun, OnlyARunThatCameToItsEndHandsOverAndOnlyItsFailureGivesStatusOne) {
  MemoryDisk disk;
  const std::string directory = disk.CurrentDirectory();
  const HandOverSetting setting{"/ftn/out", "1.0.0", {2026, 12, 25, 6, 5, 9}, 7, 4242};
  const auto filesWith = [&](bool outboundThere) {
    MemoryMailerFiles files;
    files.folders = {directory};
    if (outboundThere) files.folders.insert("/ftn/out");
    files.files[directory + "/BBSAPP.TXT"] = "Header\r\nYour BBS's Name: Glimt's Funhouse\r\n";
    return files;
  };
  RunState cutShort;
  MemoryMailerFiles untouched = filesWith(true);
  const HandOverOutcome notEnded = HandOverAfterRun(cutShort, disk, untouched, setting);
  EXPECT_EQ(notEnded.status, 0);
  EXPECT_EQ(notEnded.standardOutput, "");
  EXPECT_EQ(notEnded.standardError,
            "ostrivane: nothing was handed to the mailer in /ftn/out: the questionnaire did not come to its end\n");
  EXPECT_EQ(untouched.files.size(), 1u);

  RunState ended;
  ended.endedNormally = true;
  MemoryMailerFiles outbound = filesWith(true);
  const HandOverOutcome handed = HandOverAfterRun(ended, disk, outbound, setting);
  EXPECT_EQ(handed.status, 0);
  EXPECT_EQ(handed.standardError, "");
  EXPECT_TRUE(handed.standardOutput.starts_with("ostrivane: " + directory + "/GLIMT.TXT written; netmail to "))
      << handed.standardOutput;
  EXPECT_TRUE(outbound.files.contains("/ftn/out/0e1e0064.out"));

  MemoryMailerFiles noOutbound = filesWith(false);
  const HandOverOutcome failed = HandOverAfterRun(ended, disk, noOutbound, setting);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.standardOutput, "");
  EXPECT_EQ(failed.standardError, "ostrivane: the outbound /ftn/out does not exist\n");
}

}  // namespace
}  // namespace ostrivane::testing
