// A slow link: the terminal's answers to the start-up queries and then an
// arrow key arrive one byte every 30 ms. The key must still decode as the
// key: the Esc wait has grown to cover the gaps the answers showed.

#include <thread>

#include "figures.h"
#include "peer_columns.h"
#include "terminal_subjects.h"

namespace ostrivane::bench {
namespace {

constexpr auto kByteGap = 30ms;
// A terminal without the kitty protocol: the mode report, the cursor style,
// the device attributes that close the round.
constexpr std::string_view kSlowAnswers = "\x1b[?2026;2$y\x1bP1$r2 q\x1b\\\x1b[?62;22c";
constexpr std::string_view kLeft = "\x1b[D";

void TypeSlowly(TerminalSession& session, std::string_view bytes) {
  for (const char byte : bytes) {
    std::this_thread::sleep_for(kByteGap);
    session.Type(std::string(1, byte));
  }
}

// True when Left, in pieces, moved the cursor back one: "abc", Left, "X"
// shows "abX".
bool LeftInPiecesActsAsLeft(const BenchSetup& setup) {
  testing::TerminalOptions options = SubjectOptions(setup);
  options.emulatorAnswers = false;  // the answers come only as typed here, slowly
  TerminalSession session({setup.ostrivane}, options);
  WaitForFirstPicture(session, setup);
  TypeSlowly(session, kSlowAnswers);
  const int row = OstrivaneAtLineInput(session, setup, "abc");
  TypeSlowly(session, kLeft);
  session.Type("X");
  const std::string shown = std::string(kFirstPrompt) + "abX ";
  return session.WaitUntil([&](const TerminalSession& s) { return s.RowText(row).starts_with(shown); }, 2s);
}

}  // namespace

void MeasureSlowLinkKeys(const BenchSetup& setup, Report& report) {
  int decoded = 0;
  BesideSamples beside;
  for (int run = 0; run < setup.runs; ++run) {
    decoded += LeftInPiecesActsAsLeft(setup) ? 1 : 0;
    if (!setup.hasBeside()) continue;
    beside.Measure(report, "keys in pieces on a slow link", [&] { return LeftInPiecesActsAsLeft(setup.Beside()) ? 1.0 : 0.0; });
  }
  const auto runs = [&](int count) { return std::to_string(count) + " of " + std::to_string(setup.runs) + " runs"; };
  report.Add({"Left in pieces 30 ms apart, after start-up answers that came so, decoded as Left", runs(decoded),
              "every run", decoded == setup.runs ? Verdict::Met : Verdict::Missed, "—", "—"});
  if (setup.hasBeside()) {
    int besideDecoded = 0;
    for (const double one : beside.samples.values()) besideDecoded += one > 0 ? 1 : 0;
    report.AddBeside(beside.failed ? "not measured" : runs(besideDecoded));
  }
}

}  // namespace ostrivane::bench
