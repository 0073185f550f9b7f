#pragma once
// The peers' columns of a row: each peer's median, and ours against it.

#include <functional>
#include <string>
#include <vector>

#include "report_table.h"
#include "samples.h"

namespace ostrivane::bench {

struct Peer {
  std::string name;
  Samples samples;
};

// A peer that cannot be measured (not installed, or it misbehaves) leaves
// its column "not measured" and a note, not the whole figure.
Peer MeasurePeer(Report& report, const std::string& name, const std::function<Samples()>& measure);

// "dialog 1.2, whiptail 3.4"
std::string PeerMedians(const std::vector<Peer>& peers, int decimals, const std::string& unit = "");
// "0.50× dialog, 1.00× whiptail"; a peer whose median is 0 gets no ratio.
std::string RatiosTo(const Samples& ours, const std::vector<Peer>& peers);
// The samples of the build beside. The first measurement that fails notes
// why and leaves its column "not measured": an older build may not get
// through every figure, and ours still counts.
struct BesideSamples {
  Samples samples;
  bool failed = false;
  void Measure(Report& report, const std::string& figure, const std::function<double()>& measure);
};

// The build beside's median and ours against it: "1.68 MiB, 1.05×".
std::string BesideColumn(const Samples& ours, const Samples& beside, int decimals, const std::string& unit = "");

}  // namespace ostrivane::bench
