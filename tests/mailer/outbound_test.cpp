// The outbound's names: the renamed copy's, a node's files, the folders of
// other zones, the flow file's lines and the temporary names.

#include "mailer/outbound.h"

#include <gtest/gtest.h>

#include <string>

#include "mailer/copy_name.h"
#include "mailer/hand_over_error.h"

namespace ostrivane::testing {
namespace {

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

TEST(OutboundBaseName, IsNetAndNodeInFourHexDigitsEach) {
  const struct {
    const char* address;
    const char* base;
  } cases[] = {
      {"1:3614/100", "0e1e0064"}, {"2:5020/1", "139c0001"}, {"1:261/38", "01050026"},
      {"3:0/0", "00000000"},      {"65535:65535/65535", "ffffffff"}, {"1:0/65535", "0000ffff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(OutboundBaseName(ReadNodeAddress(c.address)), c.base);
    EXPECT_EQ(AddressText(ReadNodeAddress(c.address)), c.address);
  }
}

TEST(ReadNodeAddress, RefusesWhatIsNoZoneNetNode) {
  for (const char* text : {"", "1:3614", "3614/100", "1:3614/", "1:3614/65536", "a:b/c", "1:3614/100.5", "-1:2/3",
                           "2:250/70000", "0:3614/100", "65536:1/1", "1:65536/1"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ReadNodeAddress(text), HandOverError);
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

TEST(FlowFileNames, FindsThePathWithOrWithoutItsMarkInEitherLineEnd) {
  const struct {
    const char* flow;
    bool names;
  } cases[] = {
      {"/srv/bbs/GLIMT.TXT\n", true},
      {"^/tmp/a.zip\r\n/srv/bbs/GLIMT.TXT\r\n", true},
      {"#/srv/bbs/GLIMT.TXT", true},
      {"^/srv/bbs/GLIMT.TXT\n", true},
      {"~/srv/bbs/GLIMT.TXT\n", false},  // sent already
      {"/srv/bbs/GLIMT.TXT.bak\n", false},
      {"/srv/bbs/glimt.txt\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flow);
    EXPECT_EQ(FlowFileNames(c.flow, "/srv/bbs/GLIMT.TXT"), c.names);
  }
}

TEST(ZoneFolders, AreTheZoneInThreeHexDigitsOrFourAbove4095AndAreReadBack) {
  const struct {
    std::uint16_t zone;
    const char* suffix;
  } cases[] = {{1, ".001"}, {2, ".002"}, {255, ".0ff"}, {4095, ".fff"}, {4096, ".1000"}, {65535, ".ffff"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suffix);
    EXPECT_EQ(ZoneFolderSuffix(c.zone), c.suffix);
    EXPECT_EQ(ZoneOfFolderName("/var/spool/outb" + ZoneFolderSuffix(c.zone)), c.zone);
  }
  EXPECT_EQ(ZoneOfFolderName("/var/spool/outb.002/"), 2);
  for (const char* none : {"/var/spool/outb", "out", "/a.002/outb", "outb.2", "outb.00g", "outb.00000", "outb.000"}) {
    SCOPED_TRACE(none);
    EXPECT_EQ(ZoneOfFolderName(none), std::nullopt);
  }
}

TEST(TemporaryNames, TellTheProcessThatMadeThemAndNothingElse) {
  EXPECT_EQ(TemporaryMaker(TemporaryName(4242, "abc123")), 4242);
  EXPECT_TRUE(TemporaryName(4242, "abc123").starts_with(".")) << "no mailer sends a dot file";
  for (const char* other : {"0e1e0064.out", ".ostrivane-abc.tmp", ".ostrivane--x.tmp", ".ostrivane-12-x", "GLIMT.TXT",
                            ".ostrivane-0-x.tmp"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(TemporaryMaker(other), std::nullopt);
  }
}

}  // namespace
}  // namespace ostrivane::testing
