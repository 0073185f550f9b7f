#include "peer_columns.h"

#include <exception>

namespace ostrivane::bench {

Peer MeasurePeer(Report& report, const std::string& name, const std::function<Samples()>& measure) {
  try {
    return {name, measure()};
  } catch (const std::exception& problem) {
    report.Note("Not measured, " + name + ": " + problem.what());
    return {name, Samples()};
  }
}

std::string PeerMedians(const std::vector<Peer>& peers, int decimals, const std::string& unit) {
  std::string text;
  for (const Peer& peer : peers) {
    if (!text.empty()) text += ", ";
    text += peer.name + " " + (peer.samples.empty() ? "not measured" : Fixed(peer.samples.median(), decimals) + unit);
  }
  return text;
}

std::string RatiosTo(const Samples& ours, const std::vector<Peer>& peers) {
  std::string text;
  for (const Peer& peer : peers) {
    if (ours.empty() || peer.samples.empty() || peer.samples.median() == 0) continue;
    if (!text.empty()) text += ", ";
    text += Fixed(ours.median() / peer.samples.median(), 2) + "× " + peer.name;
  }
  return text.empty() ? "—" : text;
}

void BesideSamples::Measure(Report& report, const std::string& figure, const std::function<double()>& measure) {
  if (failed) return;
  try {
    samples.Add(measure());
  } catch (const std::exception& problem) {
    failed = true;
    samples = Samples();
    report.Note("Not measured beside, " + figure + ": " + problem.what());
  }
}

std::string BesideColumn(const Samples& ours, const Samples& beside, int decimals, const std::string& unit) {
  if (beside.empty()) return "not measured";
  std::string text = Fixed(beside.median(), decimals) + unit;
  if (!ours.empty() && beside.median() != 0) text += ", " + Fixed(ours.median() / beside.median(), 2) + "×";
  return text;
}

}  // namespace ostrivane::bench
