#pragma once
// A node's address, zone:net/node, as the packet and the outbound use it.

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrivane {

struct NodeAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  bool operator==(const NodeAddress&) const = default;
};

// "zone:net/node": a zone of 1-65535, a net and a node of 0-65535, in
// decimal. Throws HandOverError for anything else.
NodeAddress ReadNodeAddress(std::string_view text);
std::string AddressText(NodeAddress address);

}  // namespace ostrivane
