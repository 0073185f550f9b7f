#pragma once
// Ours and the build beside measured in turn, run by run, so that a change
// in the machine's load falls on both.

#include <functional>
#include <string>

#include "bench_setup.h"
#include "peer_columns.h"
#include "report_table.h"
#include "samples.h"

namespace ostrivane::bench {

struct Alternated {
  Samples ours;
  BesideSamples beside;  // empty where no build is beside
};

// `measure` is given the setup of the one to measure: `setup` itself, or
// the same with the build beside in ours's place.
Alternated MeasureAlternately(const BenchSetup& setup, Report& report, const std::string& figure, int runs,
                              const std::function<double(const BenchSetup&)>& measure);

// The build beside's column of the row added last, where one is beside.
void AddBesideColumn(Report& report, const BenchSetup& setup, const Alternated& measured, int decimals,
                     const std::string& unit = "");

}  // namespace ostrivane::bench
