// A slow link: the terminal's answers to the start-up queries and then an
// arrow key arrive one byte every 30 ms. The key must still decode as the
// key: the Esc wait has grown to cover the gaps the answers showed.

#include <thread>

#include "alternately.h"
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
  const Alternated decoded = MeasureAlternately(setup, report, "keys in pieces on a slow link", setup.runs,
                                                [](const BenchSetup& which) { return LeftInPiecesActsAsLeft(which) ? 1.0 : 0.0; });
  const auto count = [](const Samples& samples) {
    int runs = 0;
    for (const double one : samples.values()) runs += one > 0 ? 1 : 0;
    return runs;
  };
  const auto runs = [&](int decodedRuns) { return std::to_string(decodedRuns) + " of " + std::to_string(setup.runs) + " runs"; };
  report.Add({"Left in pieces 30 ms apart, after start-up answers that came so, decoded as Left", runs(count(decoded.ours)),
              "every run", count(decoded.ours) == setup.runs ? Verdict::Met : Verdict::Missed, "—", "—"});
  if (setup.hasBeside()) report.AddBeside(decoded.beside.failed ? "not measured" : runs(count(decoded.beside.samples)));
}

}  // namespace ostrivane::bench
