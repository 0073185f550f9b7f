// A board's binkd configuration read for the coordinator's zone's folder:
// domain lines with their default zone, aliases, includes and addresses.

#include "mailer/binkd_config.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "mailer/hand_over_error.h"
#include "mailer/outbound_choice.h"

namespace ostrivane::testing {
namespace {

// Keeps configuration files in memory, keyed by path, so the tests run without a disk. A path that
// is not in the map counts as a file that cannot be read.
struct ConfigFiles {
  std::map<std::string, std::string> files;
  // The returned function holds a pointer to this object, not a copy of the map, so the object
  // must outlive each use of the reader. The tests keep it in a named local for that.
  ConfigReader Reader() const {
    return [this](const std::string& path) {
      const auto found = files.find(path);
      // The refusal cases catch only HandOverError and look for this text with the path in it, as
      // in "cannot read /nowhere.inc".
      if (found == files.end()) throw HandOverError("cannot read " + path);
      return ByteString(found->second);
    };
  }
};

// The expected folder is the domain's bare path when the zone asked for is its default zone.
// Otherwise the zone is appended in hexadecimal, padded to three digits: zone 1 gives ".001", and
// 4096, which is 1000 in hexadecimal, needs a fourth digit. With several domains, a board address
// in the zone asked for decides which one counts.
TEST(BinkdConfig, GivesTheZonesFolderByTheDomainsDefaultZone) {
  const struct {
    const char* what;
    std::map<std::string, std::string> files;
    std::uint16_t zone;
    const char* folder;
  } cases[] = {
      {"the default zone is the folder itself", {{"b.cfg", "domain fidonet /ftn/outb 1\naddress 1:3614/999@fidonet\n"}}, 1, "/ftn/outb"},
      {"another zone has the suffix", {{"b.cfg", "domain fidonet /ftn/outb 2\naddress 1:3614/999@fidonet\n"}}, 1, "/ftn/outb.001"},
      {"a trailing slash is no part of the name", {{"b.cfg", "domain fidonet /ftn/outb/ 2\n"}}, 1, "/ftn/outb.001"},
      {"four digits above 4095", {{"b.cfg", "domain big /ftn/outb 1\n"}}, 4096, "/ftn/outb.1000"},
      {"keywords in any case, comments and blanks",
       {{"b.cfg", "# domain wrong /nowhere 1\n\n  DOMAIN  fidonet\t/ftn/outb 2  # the network\r\n"}}, 2, "/ftn/outb"},
      {"the domain of the board's address in the zone",
       {{"b.cfg", "domain fidonet /ftn/outb 1\ndomain othernet /other/outb 21\naddress 1:3614/999@fidonet 21:1/2.0@othernet\n"}},
       21, "/other/outb"},
      {"an address in no domain's zone: the first domain",
       {{"b.cfg", "domain fidonet /ftn/outb 2\ndomain othernet /other/outb 21\naddress 21:1/2@othernet\n"}}, 1, "/ftn/outb.001"},
      {"an alias stands for its domain",
       {{"b.cfg", "domain fidonet /ftn/outb 2\ndomain fido alias-for fidonet\naddress 1:3614/999@fido\n"}}, 1, "/ftn/outb.001"},
      {"an included file", {{"b.cfg", "include /etc/binkd/domains.inc\naddress 1:3614/999@fidonet\n"},
                            {"/etc/binkd/domains.inc", "domain fidonet /ftn/outb 2\n"}}, 1, "/ftn/outb.001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets its own set of files, so an include can only find what that row lists.
    const ConfigFiles files{c.files};
    const BinkdSetup setup = ReadBinkdSetup("b.cfg", files.Reader());
    EXPECT_EQ(ZoneFolder(setup, c.zone, "b.cfg").folder, c.folder);
  }
}

// A setup can be refused while it is read or when the folder is looked up, and both must end in a
// HandOverError.
TEST(BinkdConfig, RefusesWhatNamesNoOutboundOrCannotBeRead) {
  const struct {
    const char* what;
    std::map<std::string, std::string> files;
    // Only a part of the message is given, so wording around it may change without breaking the
    // row.
    const char* says;
  } cases[] = {
      {"no domain line", {{"b.cfg", "address 1:3614/999\n"}}, "names no domain with an outbound folder"},
      {"an alias for nothing", {{"b.cfg", "domain fido alias-for fidonet\n"}}, "names no domain with an outbound folder"},
      {"aliases in a ring", {{"b.cfg", "domain a alias-for b\ndomain b alias-for a\n"}}, "names no domain"},
      {"a zone that is none", {{"b.cfg", "domain fidonet /ftn/outb 70000\n"}}, "default zone '70000' is no zone"},
      {"a domain line cut short", {{"b.cfg", "domain fidonet /ftn/outb\n"}}, "has a domain line that is neither"},
      {"a missing include", {{"b.cfg", "include /nowhere.inc\n"}}, "cannot read /nowhere.inc"},
      {"an include of itself", {{"b.cfg", "include b.cfg\n"}}, "is included more than 8 deep"},
      {"no file at all", {}, "cannot read b.cfg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ConfigFiles files{c.files};
    try {
      // Both calls sit in one try block, so a row does not fix which of them refuses.
      ZoneFolder(ReadBinkdSetup("b.cfg", files.Reader()), 1, "b.cfg");
      // Reached only if nothing was thrown. It records the failure and lets the remaining rows
      // run.
      ADD_FAILURE() << "no failure";
    } catch (const HandOverError& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.says), std::string::npos) << failure.what();
    }
  }
}

// In b.cfg the plain 1:3614/999 comes after its own point 999.1, so the search has to go on past
// the point. c.cfg ends with the point and must not match.
TEST(BinkdConfig, KnowsWhetherTheTemporaryAkaIsAnAddressOfTheBoard) {
  const ConfigFiles files{{{"b.cfg", "domain fidonet /o 1\naddress 1:3614/998@fidonet 1:3614/999.1 1:3614/999@fidonet\n"},
                           {"c.cfg", "domain fidonet /o 1\naddress 1:3614/998@fidonet 1:3614/999.1\n"}}};
  EXPECT_TRUE(HasAddress(ReadBinkdSetup("b.cfg", files.Reader()), {1, 3614, 999}));
  EXPECT_FALSE(HasAddress(ReadBinkdSetup("c.cfg", files.Reader()), {1, 3614, 999})) << "a point is another node";
}

TEST(ChooseOutbound, TakesTheZonesFolderOfTheConfigurationAndRefusesAnotherZonesFolder) {
  const ConfigFiles files{{{"b.cfg", "domain fidonet /ftn/outb 2\naddress 2:250/7@fidonet\n"}}};
  // The domain's default zone is 2 and the coordinator is in zone 1, hence the ".001" suffix. The
  // only board address is 2:250/7, so the aka 1:3614/999 is not found.
  const OutboundChoice fromConfig = ChooseOutbound(std::nullopt, "b.cfg", {1, 3614, 100}, {1, 3614, 999}, files.Reader());
  EXPECT_EQ(fromConfig.folder, "/ftn/outb.001");
  EXPECT_EQ(fromConfig.modelFolder, "/ftn/outb") << "a missing zone folder is made like its domain's";
  EXPECT_EQ(fromConfig.binkdConfig, "b.cfg");
  EXPECT_FALSE(fromConfig.configHasAka);
  // Here the coordinator's zone is the default zone, so the bare folder is chosen and no model
  // folder is named.
  const OutboundChoice own = ChooseOutbound(std::nullopt, "b.cfg", {2, 250, 1}, {2, 250, 7}, files.Reader());
  EXPECT_EQ(own.folder, "/ftn/outb");
  EXPECT_EQ(own.modelFolder, "") << "the domain's own folder must be there";
  EXPECT_TRUE(own.configHasAka);

  // A folder given outright is kept as written if its suffix agrees with the coordinator's zone.
  EXPECT_EQ(ChooseOutbound("outb.001", std::nullopt, {1, 3614, 100}, {1, 3614, 999}, files.Reader()).folder, "outb.001");
  // Without a suffix the name tells no zone, so there is nothing to contradict zone 1.
  EXPECT_EQ(ChooseOutbound("outb", std::nullopt, {1, 3614, 100}, {1, 3614, 999}, files.Reader()).folder, "outb");
  try {
    ChooseOutbound("/ftn/outb.002", std::nullopt, {1, 3614, 100}, {1, 3614, 999}, files.Reader());
    ADD_FAILURE() << "another zone's folder was taken";
  } catch (const HandOverError& refused) {
    // The whole message is compared, so any change to its wording must be made here too.
    EXPECT_EQ(std::string(refused.what()),
              "the outbound /ftn/outb.002 is the folder of zone 2, but the coordinator 1:3614/100 is in zone 1; give the "
              "folder of its zone (or --binkd-config)");
  }
}

}  // namespace
}  // namespace ostrivane::testing
