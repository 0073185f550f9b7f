#include "alternately.h"

namespace ostrivane::bench {

Alternated MeasureAlternately(const BenchSetup& setup, Report& report, const std::string& figure, int runs,
                              const std::function<double(const BenchSetup&)>& measure) {
  Alternated measured;
  const BenchSetup beside = setup.Beside();
  for (int run = 0; run < runs; ++run) {
    measured.ours.Add(measure(setup));
    if (setup.hasBeside()) measured.beside.Measure(report, figure, [&] { return measure(beside); });
  }
  return measured;
}

void AddBesideColumn(Report& report, const BenchSetup& setup, const Alternated& measured, int decimals,
                     const std::string& unit) {
  if (setup.hasBeside()) report.AddBeside(BesideColumn(measured.ours, measured.beside.samples, decimals, unit));
}

}  // namespace ostrivane::bench
