// The hand-over step over the in-memory folders: what it writes and in
// which order, what the mailer may read, what a re-run or a run after a
// kill completes without queueing twice, and every refusal leaving the
// folders as they were.

#include "mailer/hand_over.h"

#include <gtest/gtest.h>

#include <string>

#include "memory_mailer_files.h"
#include "mailer/busy_flag.h"
#include "mailer/hand_over_error.h"
#include "mailer/outbound.h"

namespace ostrivane::testing {
namespace {

// The lines end in CR LF as on disk. The copy keeps these bytes as they are, while a packed
// message holds the same text with CR alone, so a search of a packet must not look for CR LF.
const ByteString kApplication = "Header\r\nAre you outside the US? N\r\nYour BBS's Name: Glimt's Funhouse\r\n";
// The base name is the destination's net and node in four hex digits each: net 3614 is 0e1e and
// node 100 is 0064. It must agree with the second address in Scene's settings, or the tests look
// for files the step does not write.
constexpr const char* kPacket = "0e1e0064.out";
constexpr const char* kFlow = "0e1e0064.flo";
constexpr const char* kFlag = "0e1e0064.bsy";

// The board in /srv/bbs, the outbound /ftn/out, both of user 1000.
struct Scene {
  MemoryMailerFiles files;
  // Sender 1:3614/999, recipient 1:3614/100. The time and the serial are fixed, so a packet built
  // by Mail() can be compared with the written one byte for byte.
  HandOverSettings settings{{1, 3614, 999}, {1, 3614, 100}, "1.0.0", {2026, 12, 25, 6, 5, 9}, 1, "/ftn/out", "", true};

  // The application is there from the start, owned by user 1000 with mode 0600. A case that needs
  // another state changes or erases it before the run.
  Scene() { files.run.files["BBSAPP.TXT"] = {kApplication, {1000, 1000, 0600}}; }

  // A new HandOver is made at each call, so a second call acts as a later run of the program over
  // the same folders and picks up settings changed in between. The first argument says that the
  // questionnaire came to its end.
  HandOverOutcome AfterRun() {
    HandOver step(files, settings);
    return step.AfterRun(true, "BBSAPP.TXT", "Glimt's Funhouse");
  }
  // For a case that must be refused. With any status other than 1 the text begins with "no
  // failure: ", which fails the caller's check for the "ostrivane: " prefix and shows what the run
  // said instead.
  std::string Failure() {
    const HandOverOutcome outcome = AfterRun();
    return outcome.status == 1 ? outcome.standardError : "no failure: " + outcome.standardOutput;
  }
  // The netmail the step is expected to queue under the present settings. Call it before changing
  // the time or the serial if it is to match a packet written earlier.
  Netmail Mail() const {
    return {{1, 3614, 999}, {1, 3614, 100}, "Glimt's Funhouse", "GLIMT.TXT", kApplication, "Ostrivane", "1.0.0",
            settings.time, settings.serial};
  }
  // How many messages of the application the node's packet holds.
  int MessagesQueued() {
    if (!files.Has(Place::Outbound, kPacket)) return 0;
    ByteString packet = files.At(Place::Outbound, kPacket).bytes;
    int count = 0;
    // The CR belongs to the search: the sender's name field also holds the board's name but ends
    // in a NUL, so one message counts once, by its line in the text. Moving on by one byte after a
    // match keeps the loop from finding the same place again.
    for (std::size_t at = 0; (at = packet.find("Glimt's Funhouse\r", at)) != ByteString::npos; ++at) ++count;
    return count;
  }
  int LinesQueued() {
    if (!files.Has(Place::Outbound, kFlow)) return 0;
    const ByteString flow = files.At(Place::Outbound, kFlow).bytes;
    int count = 0;
    // The path is looked for anywhere in the flow file, so a line with a mark before the path
    // counts as well. The search heeds case: a line naming glimt.txt is not counted.
    for (std::size_t at = 0; (at = flow.find("/srv/bbs/GLIMT.TXT", at)) != ByteString::npos; ++at) ++count;
    return count;
  }
};

TEST(HandOverStep, WritesTheCopyTheFlowLineThenThePacketAndGivesTheBusyFlagBack) {
  Scene scene;
  const HandOverOutcome outcome = scene.AfterRun();
  EXPECT_EQ(outcome.status, 0) << outcome.standardError;
  EXPECT_EQ(outcome.standardError, "");
  EXPECT_EQ(outcome.standardOutput,
            "ostrivane: /srv/bbs/GLIMT.TXT written; netmail to 1:3614/100 in /ftn/out/0e1e0064.out, file attach in "
            "/ftn/out/0e1e0064.flo; send it now with: binkd -p -P 1:3614/100 <config>\n");
  EXPECT_EQ(scene.files.At(Place::RunDirectory, "GLIMT.TXT").bytes, kApplication);
  // The whole file is compared, header and end included, so a stray byte or a second message would
  // show.
  EXPECT_EQ(scene.files.At(Place::Outbound, kPacket).bytes, NetmailPacket(scene.Mail()));
  EXPECT_EQ(scene.files.At(Place::Outbound, kFlow).bytes, "/srv/bbs/GLIMT.TXT\n");
  EXPECT_FALSE(scene.files.Has(Place::Outbound, kFlag));
  // A kill between two names leaves a copy the mailer may send alone, never
  // a message whose file it cannot find.
  EXPECT_EQ(scene.files.renamed, (std::vector<std::string>{kFlag, "GLIMT.TXT", kFlow, kPacket}));
}

TEST(HandOverStep, ASecondRunQueuesNothingAgainAndKeepsWhatOthersQueued) {
  Scene scene;
  scene.AfterRun();
  Netmail other = scene.Mail();
  // This message keeps the board's name as its sender but not in its text, so MessagesQueued does
  // not count it.
  other.application = "another board's mail\r\n";
  other.subject = "OTHER.TXT";
  scene.files.At(Place::Outbound, kPacket).bytes = ExtendPacket(scene.files.At(Place::Outbound, kPacket).bytes, PackedMessage(other));
  // The other line goes in front of ours and carries a mark, so the second run must find its own
  // line further down and leave the first untouched.
  scene.files.At(Place::Outbound, kFlow).bytes = "^/tmp/other.zip\n" + scene.files.At(Place::Outbound, kFlow).bytes;
  // A copy of the folder's files, taken after the other mail was added and before the second run,
  // for comparison below.
  const auto before = scene.files.outbound.files;
  // A new serial and minute would give a rebuilt message another MSGID and date. The run must
  // still recognise the queued one by what it says, not by its bytes.
  scene.settings.serial = 2;
  scene.settings.time.minute = 40;
  const HandOverOutcome again = scene.AfterRun();
  EXPECT_EQ(again.status, 0) << again.standardError;
  EXPECT_EQ(again.standardOutput,
            "ostrivane: the application was already queued for 1:3614/100 in /ftn/out/0e1e0064.out and "
            "/ftn/out/0e1e0064.flo; send it now with: binkd -p -P 1:3614/100 <config>\n");
  EXPECT_EQ(scene.files.outbound.files, before);

  scene.files.run.files["BBSAPP.TXT"].bytes = kApplication + "City: Springfield\r\n";
  // The old copy has to go first: a GLIMT.TXT that differs from the application is a reason to
  // refuse, and the run would then queue nothing.
  scene.files.run.files.erase("GLIMT.TXT");
  scene.AfterRun();
  EXPECT_EQ(scene.MessagesQueued(), 2) << "another application is another message";
}

// The states a kill at any instant can leave, each completed by the next
// run to one message and one flow line.
TEST(HandOverStep, TheNextRunCompletesWhatAKilledRunLeft) {
  // Lambdas without captures fit the plain function pointer, and each case arranges a Scene of its
  // own, so no state passes from one case to the next.
  const struct {
    const char* what;
    void (*arrange)(Scene&);
  } cases[] = {
      {"nothing but the busy flag of the dead run", [](Scene& s) { s.files.outbound.files[kFlag] = {"77 board\n", {1000, 1000, 0600}}; }},
      {"temporary files of the dead run", [](Scene& s) {
         // Process 77 is not among the running ones, and the temporary name carries its number.
         // That is how the next run can tell that these files are abandoned.
         s.files.outbound.files[TemporaryName(77, "aaaaaa")] = {"half a packet", {1000, 1000, 0600}};
         s.files.run.files[TemporaryName(77, "bbbbbb")] = {"half a copy", {1000, 1000, 0600}};
       }},
      {"the copy alone", [](Scene& s) { s.files.run.files["GLIMT.TXT"] = {kApplication, {1000, 1000, 0600}}; }},
      {"the copy and the flow line", [](Scene& s) {
         s.files.run.files["GLIMT.TXT"] = {kApplication, {1000, 1000, 0600}};
         s.files.outbound.files[kFlow] = {"/srv/bbs/GLIMT.TXT\n", {1000, 1000, 0600}};
         // The dead run still held the flag when it stopped, so the next run must take the flag
         // over before it can add the packet.
         s.files.outbound.files[kFlag] = {"77 board\n", {1000, 1000, 0600}};
       }},
      {"the flow line without the copy", [](Scene& s) { s.files.outbound.files[kFlow] = {"/srv/bbs/GLIMT.TXT\n", {1000, 1000, 0600}}; }},
      {"the message without the flow line", [](Scene& s) {
         // A second Scene has the same settings and application, so its Mail() is the very message
         // a complete run would have queued here.
         Scene earlier;
         s.files.outbound.files[kPacket] = {NetmailPacket(earlier.Mail()), {1000, 1000, 0600}};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    c.arrange(scene);
    const HandOverOutcome outcome = scene.AfterRun();
    EXPECT_EQ(outcome.status, 0) << outcome.standardError;
    // The packet and the flow file are checked apart from each other: a message found in one does
    // not prove a line in the other, and either may be the part that has to be added.
    EXPECT_EQ(scene.MessagesQueued(), 1);
    EXPECT_EQ(scene.LinesQueued(), 1);
    EXPECT_EQ(scene.files.At(Place::RunDirectory, "GLIMT.TXT").bytes, kApplication);
    // Both folders are swept, since the dead run may have left temporary files in either. The
    // check also covers those of the completing run itself.
    for (const MemoryMailerFiles::Folder* folder : {&scene.files.run, &scene.files.outbound}) {
      for (const auto& [name, file] : folder->files) EXPECT_FALSE(TemporaryMaker(name).has_value()) << name;
    }
    // The flag is given back at the end, even where the run took it over from process 77.
    EXPECT_FALSE(scene.files.Has(Place::Outbound, kFlag));
  }
}

TEST(HandOverStep, ALiveRunsTemporaryFilesStay) {
  Scene scene;
  // Process 78 is marked as running, which is the one difference from the dead run's files of
  // process 77. Its file must stay, because that process may still be about to rename it.
  scene.files.running.insert(78);
  scene.files.outbound.files[TemporaryName(78, "cccccc")] = {"being written", {1000, 1000, 0600}};
  EXPECT_EQ(scene.AfterRun().status, 0);
  EXPECT_TRUE(scene.files.Has(Place::Outbound, TemporaryName(78, "cccccc")));
}

TEST(BusyFlag, AFlagOfAProcessGoneFromThisHostIsTakenOverAnyOtherIsRespected) {
  // The scene's host is "board" and the program's own process is 4242. A flag is taken over when
  // it names a process number, its host is this one or left out, and that process is not another
  // one still running.
  const struct {
    const char* flag;
    bool taken;
  } cases[] = {
      {"77 board\n", true},     // its process is gone
      {"77\n", true},           // no host named: this one
      {" 77 board \r\n", true},
      {"4242 board\n", true},   // this very process, which has not taken it yet
      {"78 board\n", false},    // its process runs
      {"77 elsewhere\n", false},  // another host's process cannot be asked
      {"", false},              // names no process
      {"busy\n", false},
      {"-77 board\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    Scene scene;
    // 78 is the live process of the table; 77 stays out of the set and so counts as gone.
    scene.files.running.insert(78);
    scene.files.outbound.files[kFlag] = {c.flag, {1000, 1000, 0600}};
    const HandOverOutcome outcome = scene.AfterRun();
    EXPECT_EQ(outcome.status, c.taken ? 0 : 1) << outcome.standardError;
    if (!c.taken) {
      EXPECT_EQ(outcome.standardError, "ostrivane: /ftn/out/0e1e0064.bsy is there: another mailer is busy with 1:3614/100; "
                                       "run again when it is done\n");
      // A respected flag keeps its exact bytes, so the mailer that owns it still finds its own
      // flag.
      EXPECT_EQ(scene.files.At(Place::Outbound, kFlag).bytes, c.flag);
      EXPECT_FALSE(scene.files.Has(Place::Outbound, kPacket));
    }
  }
  // The written form is number, blank, host and LF, the same form the cases above read back. A
  // change to one side must keep the other in step.
  EXPECT_EQ(BusyFlagText(4242, "board"), "4242 board\n");
}

TEST(HandOverStep, TheMailersFilesKeepTheirAccessAndNewOnesTakeTheFoldersGroup) {
  // Owner, group and mode, in that order. User 106 owns the outbound in the cases where the mailer
  // is another user than the board's.
  const Access mailer{106, 111, 0644};
  const struct {
    const char* what;
    unsigned user;
    // The leading 2 in 02775 is the set-group-ID bit: files made in such a folder take its group,
    // here 111, which is what lets a member of the group and the mailer share them.
    Access outbound;
    bool mailerFilesThere;
    Access newFile;  // the new .out and .flo
    // The copy stays with the user who runs the step, even for root, and the mailer gets at it
    // through the group: 0640 with group 111 lets user 106 read but not write. Where the outbound
    // is the user's own 0700 folder, 0600 is enough.
    Access copy;
  } cases[] = {
      {"root in the mailer's 2775 folder", 0, {106, 111, 02775}, false, {106, 111, 0660}, {0, 111, 0640}},
      {"root beside the mailer's queued mail", 0, {106, 111, 02775}, true, mailer, {0, 111, 0640}},
      {"a member of the mailer's group", 1000, {106, 111, 02775}, false, {1000, 111, 0660}, {1000, 111, 0640}},
      {"the owner of a 0700 folder", 1000, {1000, 1000, 0700}, false, {1000, 1000, 0600}, {1000, 1000, 0600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    scene.files.user = c.user;
    // User 1000 belongs to group 111 as well as its own, so it can give files to the mailer's
    // group without being root.
    scene.files.groups[1000] = {1000, 111};
    scene.files.outbound.access = c.outbound;
    // The application belongs to the user of the case, as it would if that user's run had just
    // written it.
    scene.files.run.files["BBSAPP.TXT"].access.owner = c.user;
    if (c.mailerFilesThere) {
      // The older message has another text, so the run must extend the packet. The extended file
      // has to come out with the access the mailer gave it, 0644, not the 0660 of a new one.
      Netmail queued = scene.Mail();
      queued.application = "older mail\r\n";
      scene.files.outbound.files[kPacket] = {NetmailPacket(queued), mailer};
      scene.files.outbound.files[kFlow] = {"^/var/spool/ftn/file.zip\n", mailer};
    }
    const HandOverOutcome outcome = scene.AfterRun();
    // Stops here on a failed run, since the files whose access is read next might not exist.
    ASSERT_EQ(outcome.status, 0) << outcome.standardError;
    EXPECT_EQ(scene.files.At(Place::Outbound, kPacket).access, c.newFile);
    EXPECT_EQ(scene.files.At(Place::Outbound, kFlow).access, c.newFile);
    EXPECT_EQ(scene.files.At(Place::RunDirectory, "GLIMT.TXT").access, c.copy);
  }
}

TEST(HandOverStep, EveryRefusalLeavesBothFoldersAsTheyWereAndSaysWhy) {
  const struct {
    const char* what;
    void (*arrange)(Scene&);
    // A part of the expected message, looked for anywhere in the standard error. It names the path
    // or the cause, so a refusal for another reason does not pass for this one.
    const char* says;
  } cases[] = {
      {"a live mailer's busy flag", [](Scene& s) {
         s.files.running.insert(78);
         s.files.outbound.files[kFlag] = {"78 board\n", {1000, 1000, 0600}};
       },
       "/ftn/out/0e1e0064.bsy is there: another mailer is busy with 1:3614/100"},
      {"a busy flag that cannot be read", [](Scene& s) { s.files.outbound.unordinary.insert(kFlag); },
       "/ftn/out/0e1e0064.bsy is there: it cannot be read"},
      {"an outbound that cannot be written", [](Scene& s) { s.files.outbound.writable = false; },
       "cannot write in the outbound: /ftn/out: Permission denied"},
      {"a run's directory that cannot be written", [](Scene& s) { s.files.run.writable = false; },
       "cannot write the renamed copy in /srv/bbs: Permission denied"},
      {"a full disk", [](Scene& s) { s.files.spaceLeft = 200; }, "cannot write in the outbound: "},
      {"a different copy", [](Scene& s) { s.files.run.files["GLIMT.TXT"] = {"someone else's\r\n", {1000, 1000, 0600}}; },
       "/srv/bbs/GLIMT.TXT is there and differs from the application; it was not replaced"},
      {"a different copy in lower case", [](Scene& s) { s.files.run.files["glimt.txt"] = {"someone else's\r\n", {1000, 1000, 0600}}; },
       "/srv/bbs/glimt.txt is there and differs"},
      {"a copy that is no ordinary file", [](Scene& s) { s.files.run.unordinary.insert("GLIMT.TXT"); },
       "/srv/bbs/GLIMT.TXT is there and was not used"},
      {"a packet that is none", [](Scene& s) { s.files.outbound.files[kPacket] = {"junk", {1000, 1000, 0600}}; },
       "/ftn/out/0e1e0064.out was left as it is: it holds no packet"},
      {"a packet that is a FIFO or a link", [](Scene& s) { s.files.outbound.unordinary.insert(kPacket); },
       "/ftn/out/0e1e0064.out was left as it is: "},
      {"a flow file that is a FIFO or a link", [](Scene& s) { s.files.outbound.unordinary.insert(kFlow); },
       "/ftn/out/0e1e0064.flo was left as it is: "},
      {"no application", [](Scene& s) { s.files.run.files.erase("BBSAPP.TXT"); }, "the application /srv/bbs/BBSAPP.TXT is not there"},
      {"an application that is a link", [](Scene& s) {
         // The ordinary file is removed first, so that the name stands for nothing but the link.
         s.files.run.files.erase("BBSAPP.TXT");
         s.files.run.unordinary.insert("BBSAPP.TXT");
       },
       "the application /srv/bbs/BBSAPP.TXT was not handed over"},
      {"a path that leads elsewhere now", [](Scene& s) { s.files.pathLeadsElsewhere = true; }, "leads elsewhere now"},
      {"a line end in the board's folder", [](Scene& s) { s.files.run.path = "/srv/b\nbs"; }, "cannot be named in a flow file"},
      {"a queued packet of another user", [](Scene& s) {
         // The packet already holds the very message, yet the run is refused: user 1000 cannot
         // give a replacement back to user 106.
         Scene earlier;
         s.files.outbound.files[kPacket] = {NetmailPacket(earlier.Mail()), {106, 111, 0644}};
       },
       "/ftn/out/0e1e0064.out belongs to user 106: its replacement could not keep its owner"},
      {"a flow file of a group the user is not in", [](Scene& s) { s.files.outbound.files[kFlow] = {"", {1000, 222, 0660}}; },
       "/ftn/out/0e1e0064.flo has group 222, which this user is not in"},
      {"a board's folder the mailer cannot enter", [](Scene& s) {
         // Through group 111 user 1000 may write in the outbound, so that side is in order. The
         // refusal comes from the 0700 on the board's folder, which keeps user 106 from reaching
         // the copy.
         s.files.outbound.access = {106, 111, 02775};
         s.files.groups[1000] = {1000, 111};
         s.files.run.access = {1000, 1000, 0700};
       },
       "the mailer's user (user 106, the outbound's owner) could not read /srv/bbs/GLIMT.TXT; nothing was written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    c.arrange(scene);
    // Both snapshots are taken after the case is arranged, so its own files belong to the state
    // that must survive.
    const auto run = scene.files.run.files;
    const auto outbound = scene.files.outbound.files;
    const std::string failure = scene.Failure();
    EXPECT_TRUE(failure.starts_with("ostrivane: ")) << failure;
    EXPECT_NE(failure.find(c.says), std::string::npos) << failure;
    // The full disk case matters most here: the application's 70 bytes would fit in the 200 left,
    // but the packet needs more than 200, so a run could get as far as the copy. None may remain
    // after the refusal.
    EXPECT_EQ(scene.files.run.files, run) << "no copy left behind";
    EXPECT_EQ(scene.files.outbound.files, outbound) << "nothing added, nothing changed";
  }
}

TEST(HandOverStep, TheCopyIsFoundWithoutRegardToCase) {
  Scene scene;
  scene.files.run.files["glimt.txt"] = {kApplication, {1000, 1000, 0600}};
  const HandOverOutcome outcome = scene.AfterRun();
  EXPECT_EQ(outcome.status, 0) << outcome.standardError;
  EXPECT_FALSE(scene.files.Has(Place::RunDirectory, "GLIMT.TXT")) << "no second copy beside it";
  // The flow line must spell the name as it is on disk, because a mailer on a file system that
  // heeds case would not find GLIMT.TXT.
  EXPECT_EQ(scene.files.At(Place::Outbound, kFlow).bytes, "/srv/bbs/glimt.txt\n");
  Netmail mail = scene.Mail();
  // The subject names the attached file and is part of what makes two messages the same, so it has
  // to be changed to lower case before the packet is searched.
  mail.subject = "glimt.txt";
  EXPECT_TRUE(PacketHolds(scene.files.At(Place::Outbound, kPacket).bytes, mail));
}

TEST(HandOverStep, CheckedBeforeTheQuestionsItRefusesWhatWouldFailAtTheEnd) {
  const struct {
    const char* what;
    void (*arrange)(Scene&);
    const char* says;  // empty: no refusal
  } cases[] = {
      {"all well", [](Scene&) {}, ""},
      {"a stale flag", [](Scene& s) { s.files.outbound.files[kFlag] = {"77 board\n", {1000, 1000, 0600}}; }, ""},
      {"a live flag", [](Scene& s) {
         s.files.running.insert(78);
         s.files.outbound.files[kFlag] = {"78 board\n", {1000, 1000, 0600}};
       },
       "another mailer is busy with 1:3614/100"},
      {"an outbound that cannot be written", [](Scene& s) { s.files.outbound.writable = false; }, "cannot write in the outbound"},
      {"a packet that is none", [](Scene& s) { s.files.outbound.files[kPacket] = {"junk", {1000, 1000, 0600}}; }, "was left as it is"},
      {"a mailer's file that cannot be kept", [](Scene& s) { s.files.outbound.files[kFlow] = {"", {106, 111, 0644}}; }, "belongs to user 106"},
      {"a directory that cannot be named", [](Scene& s) { s.files.run.path = "/srv/b\rbs"; }, "cannot be named in a flow file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    c.arrange(scene);
    // Taken after arranging, so in the stale flag case the snapshot includes the flag. The check
    // may judge it stale but must leave it for the real run to take over.
    const auto outbound = scene.files.outbound.files;
    HandOver step(scene.files, scene.settings);
    std::string said;
    try {
      // Unlike AfterRun, which reports a refusal in its outcome, this call throws HandOverError,
      // so the text is caught here and compared without the "ostrivane: " prefix.
      step.CheckBeforeQuestions();
    } catch (const HandOverError& refused) {
      said = refused.what();
    }
    // Searching for an empty text succeeds in any string, so the cases without a refusal need this
    // comparison of their own.
    if (*c.says == '\0') {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
    EXPECT_EQ(scene.files.outbound.files, outbound) << "a check writes nothing";
  }
}

TEST(HandOverStep, OnlyARunThatCameToItsEndHandsOver) {
  Scene scene;
  HandOver step(scene.files, scene.settings);
  // False stands for a questionnaire that was broken off. An application file is there all the
  // same, so its presence alone must not lead to a hand-over.
  const HandOverOutcome outcome = step.AfterRun(false, "BBSAPP.TXT", "Glimt's Funhouse");
  // Handing nothing over is no error here: the status stays 0 and the reason goes to the standard
  // error.
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(outcome.standardError,
            "ostrivane: nothing was handed to the mailer in /ftn/out: the questionnaire did not come to its end\n");
  EXPECT_TRUE(scene.files.outbound.files.empty());
  EXPECT_FALSE(scene.files.Has(Place::RunDirectory, "GLIMT.TXT"));
}

TEST(HandOverStep, AnApplicationAlreadyThereMustBeTheUsersOwnOfTheProgramsForm) {
  // Gives the board's name for an application's bytes, or throws if the form is wrong. Existing
  // turns that exception into status 1 and its text into the standard error, as the second refused
  // case shows.
  const auto nameOf = [](const ByteString& application) -> ByteString {
    if (!application.starts_with("Header\r\n")) throw HandOverError("BBSAPP.TXT is not an application this program wrote");
    return "Glimt's Funhouse";
  };
  {
    Scene scene;
    scene.files.run.files.erase("BBSAPP.TXT");
    // The file is on disk in lower case while the call asks for BBSAPP.TXT, so the name must be
    // matched without regard to case.
    scene.files.run.files["bbsapp.txt"] = {kApplication, {1000, 1000, 0600}};
    HandOver step(scene.files, scene.settings);
    const HandOverOutcome handed = step.Existing("BBSAPP.TXT", nameOf);
    EXPECT_EQ(handed.status, 0) << handed.standardError;
    EXPECT_EQ(scene.MessagesQueued(), 1);
    // With position 0, rfind can match nowhere but at the start, so the result 0 means that the
    // output begins with this text. The same step is used twice, and the second call must find its
    // own message and line.
    EXPECT_EQ(step.Existing("BBSAPP.TXT", nameOf).standardOutput.rfind("ostrivane: the application was already queued", 0), 0u);
    EXPECT_EQ(scene.MessagesQueued(), 1);
    EXPECT_EQ(scene.LinesQueued(), 1);
  }
  const struct {
    const char* what;
    // Takes the place of the scene's application. The file of user 1001 has mode 0644 and the
    // right form, so it is refused for its owner alone.
    MemoryMailerFiles::File file;
    const char* says;
  } refused[] = {
      {"another user's file", {kApplication, {1001, 1000, 0644}}, "belongs to another user"},
      {"another form", {"Some other text\r\n", {1000, 1000, 0600}}, "is not an application this program wrote"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    Scene scene;
    scene.files.run.files["BBSAPP.TXT"] = c.file;
    HandOver step(scene.files, scene.settings);
    const HandOverOutcome outcome = step.Existing("BBSAPP.TXT", nameOf);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.standardError.find(c.says), std::string::npos) << outcome.standardError;
    EXPECT_TRUE(scene.files.outbound.files.empty());
    EXPECT_FALSE(scene.files.Has(Place::RunDirectory, "GLIMT.TXT"));
  }
}

TEST(HandOverStep, WithABinkdConfigurationTheCommandNamesItAndAMissingAkaIsWarnedOf) {
  Scene scene;
  // With a configuration given, the command at the end of the output names its path where the
  // other tests expect the placeholder <config>.
  scene.settings.binkdConfig = "/etc/binkd/binkd.cfg";
  // The missing address leads to a warning, not a refusal: the status stays 0 and the command to
  // send is still printed.
  scene.settings.configHasAka = false;
  const HandOverOutcome outcome = scene.AfterRun();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.standardOutput.ends_with("send it now with: binkd -p -P 1:3614/100 /etc/binkd/binkd.cfg\n"))
      << outcome.standardOutput;
  EXPECT_EQ(outcome.standardError,
            "ostrivane: warning: /etc/binkd/binkd.cfg has no address 1:3614/999: binkd sends as another node, and the "
            "coordinator may refuse it\n");
}

}  // namespace
}  // namespace ostrivane::testing
