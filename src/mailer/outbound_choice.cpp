/*
 * Settles the outbound folder before anything is written. A binkd configuration takes precedence
 * over a folder given directly; its folder is looked up by the coordinator's zone, while the aka
 * only decides the flag in the result.
 */
#include "mailer/outbound_choice.h"

#include "mailer/hand_over_error.h"
#include "mailer/outbound.h"
#include "run/printable_text.h"

namespace ostrivane {

OutboundChoice ChooseOutbound(const std::optional<std::string>& outbound, const std::optional<std::string>& binkdConfig,
                              NodeAddress coordinator, NodeAddress aka, const ConfigReader& read) {
  if (binkdConfig) {
    const BinkdSetup setup = ReadBinkdSetup(*binkdConfig, read);
    const BinkdZoneFolder place = ZoneFolder(setup, coordinator.zone, *binkdConfig);
    // Stays empty when the zone uses the domain's own folder, as there is then no other folder to
    // model it on.
    const std::string model = place.folder != place.domainFolder ? place.domainFolder : std::string();
    return {place.folder, model, *binkdConfig, HasAddress(setup, aka)};
  }
  const std::string folder = outbound.value_or(std::string());
  // A name that tells no zone passes unchecked; only one that tells a different zone is refused,
  // such as "out.002" for a coordinator in zone 1.
  if (const std::optional<std::uint16_t> zone = ZoneOfFolderName(folder); zone && *zone != coordinator.zone) {
    throw HandOverError("the outbound " + PrintableText(folder) + " is the folder of zone " + std::to_string(*zone) +
                        ", but the coordinator " + AddressText(coordinator) + " is in zone " +
                        std::to_string(coordinator.zone) + "; give the folder of its zone (or --binkd-config)");
  }
  return {folder, {}, {}, true};
}

}  // namespace ostrivane
