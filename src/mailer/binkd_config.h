#pragma once
// What a board's binkd configuration says about its outbound: the domains
// (their folder and default zone, or the domain they stand for) and the
// board's own addresses, with the files it includes. No I/O: the caller
// gives the reader of a file.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/byte_string.h"
#include "mailer/node_address.h"

namespace ostrivane {

struct BinkdDomain {
  std::string name;
  std::string folder;    // empty for an alias
  std::uint16_t defaultZone = 0;
  std::string aliasFor;  // the domain this one stands for, or empty
};

struct BinkdAddress {
  NodeAddress address;
  unsigned point = 0;
  std::string domain;  // empty when the address names none
};

struct BinkdSetup {
  std::vector<BinkdDomain> domains;
  std::vector<BinkdAddress> addresses;
};

// A file's bytes by its path; throws HandOverError when it cannot be read.
using ConfigReader = std::function<ByteString(const std::string& path)>;

// The configuration and every file it includes (a relative include is
// taken from the current directory, as binkd takes it). Throws
// HandOverError for a domain line it cannot read or includes nested too deep.
BinkdSetup ReadBinkdSetup(const std::string& path, const ConfigReader& read);

// The folder binkd keeps a zone's mail for in: the domain of the board's
// address in that zone (else the first domain), its folder when the zone is
// the domain's default, else the folder with the zone's suffix.
struct BinkdZoneFolder {
  std::string folder;
  std::string domainFolder;  // the same unless the zone is not the domain's default
};
BinkdZoneFolder ZoneFolder(const BinkdSetup& setup, std::uint16_t zone, const std::string& configPath);
bool HasAddress(const BinkdSetup& setup, NodeAddress address);

}  // namespace ostrivane
