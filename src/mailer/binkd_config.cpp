/*
 * Gathers the domain and address lines of a configuration and its includes into one BinkdSetup,
 * then answers from it which outbound folder serves a zone and whether a node address is our own.
 * Names are lowercased as they are read, so later lookups compare them exactly. A malformed domain
 * line throws HandOverError, while an unreadable address is passed over. Reading order matters,
 * because the first match wins in the lookups.
 */
#include "mailer/binkd_config.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "mailer/hand_over_error.h"
#include "mailer/outbound.h"

namespace ostrivane {
namespace {

// The top file is depth 0, so a ninth nested include is refused; this also stops a file that
// includes itself.
constexpr int kIncludeDepth = 8;

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return lower;
}

// A line's words, blanks between; a word beginning with # starts a comment.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    // Tested only where a word starts, so "a#b" stays one word.
    if (at >= line.size() || line[at] == '#') break;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    words.emplace_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  throw HandOverError("the binkd configuration " + path + " " + why);
}

std::uint16_t ReadZone(const std::string& text, const std::string& path) {
  unsigned zone = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), zone);
  // The whole word must be a number from 1 to 65535: "2x" and "65536" are both refused.
  if (error != std::errc() || end != text.data() + text.size() || zone < 1 || zone > 0xFFFF) {
    Refuse(path, "has a domain line whose default zone '" + text + "' is no zone");
  }
  return static_cast<std::uint16_t>(zone);
}

BinkdDomain ReadDomain(const std::vector<std::string>& words, const std::string& path) {
  // Aliases have four words too, so they are tested first; otherwise the target's name would be
  // read as a zone and refused.
  if (words.size() == 4 && Lower(words[2]) == "alias-for") return {Lower(words[1]), {}, 0, Lower(words[3])};
  if (words.size() != 4) Refuse(path, "has a domain line that is neither 'domain NAME FOLDER ZONE' nor an alias");
  // ZoneFolder appends a suffix to this path, so trailing slashes must go; a lone "/" stays.
  std::string folder = words[2];
  while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
  return {Lower(words[1]), folder, ReadZone(words[3], path), {}};
}

// "zone:net/node[.point][@domain]"; anything else is no address of ours.
std::optional<BinkdAddress> ReadAddress(std::string text) {
  BinkdAddress address;
  if (const std::size_t at = text.find('@'); at != std::string::npos) {
    address.domain = Lower(text.substr(at + 1));
    text.resize(at);
  }
  if (const std::size_t dot = text.find('.'); dot != std::string::npos) {
    const std::string point = text.substr(dot + 1);
    const auto [end, error] = std::from_chars(point.data(), point.data() + point.size(), address.point);
    if (error != std::errc() || end != point.data() + point.size()) return std::nullopt;
    text.resize(dot);
  }
  try {
    address.address = ReadNodeAddress(text);
  } catch (const HandOverError&) {
    return std::nullopt;
  }
  return address;
}

void ReadInto(BinkdSetup& setup, const std::string& path, const ConfigReader& read, int depth) {
  if (depth > kIncludeDepth) Refuse(path, "is included more than " + std::to_string(kIncludeDepth) + " deep");
  const ByteString text = read(path);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == ByteString::npos) end = text.size();
    const std::vector<std::string> words = Words(std::string_view(text).substr(at, end - at));
    at = end + 1;
    if (words.empty()) continue;
    const std::string keyword = Lower(words[0]);
    if (keyword == "domain") setup.domains.push_back(ReadDomain(words, path));
    if (keyword == "address") {
      for (std::size_t word = 1; word < words.size(); ++word) {
        if (const std::optional<BinkdAddress> address = ReadAddress(words[word])) setup.addresses.push_back(*address);
      }
    }
    // The included file is read on the spot, so its lines take their place in the order as if
    // written here.
    if (keyword == "include" && words.size() == 2) ReadInto(setup, words[1], read, depth + 1);
  }
}

const BinkdDomain* DomainNamed(const BinkdSetup& setup, const std::string& name) {
  for (const BinkdDomain& domain : setup.domains) {
    if (domain.name == name) return &domain;
  }
  return nullptr;
}

// An alias's domain, followed to the one with a folder.
const BinkdDomain* Resolved(const BinkdSetup& setup, const BinkdDomain* domain) {
  for (std::size_t step = 0; domain != nullptr && !domain->aliasFor.empty(); ++step) {
    // A chain without a ring cannot take more steps than there are domains, so a longer one, such
    // as a to b to a, ends with no domain.
    if (step > setup.domains.size()) return nullptr;
    domain = DomainNamed(setup, domain->aliasFor);
  }
  return domain;
}

}  // namespace

BinkdSetup ReadBinkdSetup(const std::string& path, const ConfigReader& read) {
  BinkdSetup setup;
  ReadInto(setup, path, read, 0);
  return setup;
}

BinkdZoneFolder ZoneFolder(const BinkdSetup& setup, std::uint16_t zone, const std::string& configPath) {
  const BinkdDomain* chosen = nullptr;
  for (const BinkdAddress& address : setup.addresses) {
    // The first address in this zone that names a domain decides, even if that domain turns out
    // not to be listed.
    if (address.address.zone == zone && !address.domain.empty()) {
      chosen = DomainNamed(setup, address.domain);
      break;
    }
  }
  // Reached when no address chose a listed domain. A listed alias that leads nowhere gets no such
  // fallback and is refused below.
  if (chosen == nullptr) {
    const auto first = std::find_if(setup.domains.begin(), setup.domains.end(),
                                    [](const BinkdDomain& domain) { return domain.aliasFor.empty(); });
    if (first != setup.domains.end()) chosen = &*first;
  }
  chosen = Resolved(setup, chosen);
  if (chosen == nullptr) Refuse(configPath, "names no domain with an outbound folder");
  // With folder "/out" and default zone 2, zone 2 gives "/out" itself and zone 1 gives "/out" plus
  // its suffix; the second member is "/out" both times.
  return {zone == chosen->defaultZone ? chosen->folder : chosen->folder + ZoneFolderSuffix(zone), chosen->folder};
}

bool HasAddress(const BinkdSetup& setup, NodeAddress address) {
  // An address with a point does not count as the node itself, and the domain is not compared.
  return std::any_of(setup.addresses.begin(), setup.addresses.end(),
                     [&](const BinkdAddress& own) { return own.address == address && own.point == 0; });
}

}  // namespace ostrivane
