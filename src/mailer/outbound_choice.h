#pragma once
// Which folder the hand-over writes into: the one --outbound names, which
// must not be another zone's, or the coordinator's zone's folder of the
// board's binkd configuration.

#include <optional>
#include <string>

#include "mailer/binkd_config.h"
#include "mailer/node_address.h"

namespace ostrivane {

struct OutboundChoice {
  std::string folder;
  // The domain's folder a missing zone folder is made like, or empty when
  // the folder must be there already.
  std::string modelFolder;
  std::string binkdConfig;  // empty with --outbound
  bool configHasAka = true;
};

// Throws HandOverError for another zone's folder or a configuration that
// names no outbound.
OutboundChoice ChooseOutbound(const std::optional<std::string>& outbound, const std::optional<std::string>& binkdConfig,
                              NodeAddress coordinator, NodeAddress aka, const ConfigReader& read);

}  // namespace ostrivane
