#pragma once
// Each figure measures itself several times and adds its rows to the report.

#include "bench_setup.h"
#include "report_table.h"

namespace ostrivane::bench {

// On a pseudo-terminal.
void MeasureIdleCost(const BenchSetup& setup, Report& report);
void MeasureTypingBytes(const BenchSetup& setup, Report& report);
void MeasureKeyEcho(const BenchSetup& setup, Report& report);
void MeasureScreenChanges(const BenchSetup& setup, Report& report);
void MeasureLoneEsc(const BenchSetup& setup, Report& report);
void MeasureInteractiveMemory(const BenchSetup& setup, Report& report);
void MeasureSlowLinkKeys(const BenchSetup& setup, Report& report);

// Redirected, without a terminal.
void MeasureScriptedRun(const BenchSetup& setup, Report& report);
void MeasureScriptedMemory(const BenchSetup& setup, Report& report);
void MeasureLongStream(const BenchSetup& setup, Report& report);

}  // namespace ostrivane::bench
