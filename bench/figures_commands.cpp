// The figures of a redirected run: its time against starting a process and
// against a shell script, its memory, and how fast it eats a long stream.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "command_runner.h"
#include "figures.h"
#include "peer_columns.h"
#include "whole_file.h"

namespace ostrivane::bench {
namespace {

constexpr std::size_t kStreamBytes = 1 << 20;
// Lines that hold two items where one is asked, so each brings "Redo from
// start": an address typed without its quotes, and the shortest such line.
struct RedoStream {
  const char* figure;
  std::string_view line;
};
constexpr RedoStream kRedoStreams[] = {
    {"a long redirected answer stream (1 MiB of unquoted addresses)", "12 Main St, Apt 3\n"},
    {"the same with the shortest such lines (1 MiB of \"a,b\")", "a,b\n"},
};
constexpr double kMiB = 1024.0 * 1024.0;
constexpr int kTimingRounds = 5;

std::string Quoted(const std::string& path) {
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Redirected(const std::string& program, const std::string& input) {
  return program + " < " + input + " > out.txt";
}

Command ScriptedRun(const BenchSetup& setup, std::vector<std::string> argv, const std::string& input) {
  Command command;
  command.argv = std::move(argv);
  command.workingDirectory = setup.scratch;
  command.stdinFile = setup.scratch + "/" + input;
  command.stdoutFile = setup.scratch + "/out.txt";
  return command;
}

struct RunOutputs {
  std::string transcript;
  std::string application;
};

RunOutputs RunOnce(const BenchSetup& setup, std::vector<std::string> argv) {
  const int status = RunCommand(ScriptedRun(setup, argv, "answers.txt"));
  if (status != 0) throw std::runtime_error(argv.front() + " ended with status " + std::to_string(status));
  return {ReadWhole(setup.scratch + "/out.txt"), ReadWhole(setup.scratch + "/BBSAPP.TXT")};
}

// The bash script must do the same work for the comparison to mean anything.
void CompareWithPeer(const BenchSetup& setup, Report& report) {
  const RunOutputs ours = RunOnce(setup, {setup.ostrivane});
  const RunOutputs peer = RunOnce(setup, {"bash", setup.peerScript});
  const auto same = [](const std::string& a, const std::string& b) { return a == b ? "the same" : "DIFFERENT"; };
  report.Note(std::string("Scripted run: the bash script's BBSAPP.TXT is ") + same(ours.application, peer.application) +
              " as ostrivane's (" + std::to_string(ours.application.size()) + " B), its transcript " +
              same(ours.transcript, peer.transcript) + " (" + std::to_string(ours.transcript.size()) + " B).");
}

// The number of Redo lines it holds.
std::size_t WriteStream(const std::string& path, std::string_view redoLine) {
  std::ofstream out(path, std::ios::binary);
  out << "xy\n";
  std::size_t lines = 0;
  for (std::size_t written = 0; written + redoLine.size() <= kStreamBytes; written += redoLine.size(), ++lines) {
    out << redoLine;
  }
  for (const char* answer : kAnswers) out << answer << '\n';
  return lines;
}

std::size_t Occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

}  // namespace

void MeasureScriptedRun(const BenchSetup& setup, Report& report) {
  CompareWithPeer(setup, report);
  const std::vector<TimedCommand> commands = {
      {"ostrivane", Redirected(Quoted(setup.ostrivane), "answers.txt")},
      {"/bin/true", Redirected("/bin/true", "answers.txt")},
      {"bash script", Redirected("bash " + Quoted(setup.peerScript), "answers.txt")}};
  const struct {
    const char* figure;
    const char* prepare;
  } cases[] = {
      {"a whole scripted run, ostrivane < answers.txt > out.txt", "rm -f BBSAPP.TXT out.txt"},
      {"the same, replacing the files of the run just before", ""},
  };
  for (const auto& scripted : cases) {
    const std::vector<Samples> times =
        TimeWithHyperfine(commands, setup.scratch, TimingPlan{kTimingRounds, 2, 6, scripted.prepare});
    const Samples& ours = times[0];
    const std::vector<Peer> peers = {{"/bin/true", times[1]}, {"bash script", times[2]}};
    const double ratio = ours.median() / times[1].median();
    report.Add({scripted.figure, MedianAndSpread(ours, 2, " ms"), "≤ 2 × /bin/true",
                ratio <= 2 ? Verdict::Met : Verdict::Missed, PeerMedians(peers, 2, " ms"), RatiosTo(ours, peers)});
  }
  report.Note("Scripted run: hyperfine, through sh (its start-up subtracted by hyperfine), in " +
              std::to_string(kTimingRounds) + " rounds of 6 runs of each command after 2 warm-ups, without a "
              "controlling terminal, so nothing is drawn; answers.txt is \"x\", \"y\" and 13 answer lines. "
              "The first row removes BBSAPP.TXT and out.txt before each run (untimed), as a board's first run "
              "finds no file; in the second each run truncates the files the run before wrote a moment ago, "
              "which on ext4 waits for the write-back that run's close started.");
}

void MeasureScriptedMemory(const BenchSetup& setup, Report& report) {
  const std::string reportFile = setup.scratch + "/peak.txt";
  const auto peak = [&](std::vector<std::string> argv) {
    Samples mib;
    for (int run = 0; run < setup.runs; ++run) {
      mib.Add(PeakMemoryKiB(ScriptedRun(setup, argv, "answers.txt"), reportFile) / 1024.0);
    }
    return mib;
  };
  const Samples ours = peak({setup.ostrivane});
  const std::vector<Peer> peers = {MeasurePeer(report, "bash script", [&] { return peak({"bash", setup.peerScript}); })};
  report.Add({"peak memory of a whole scripted run", MedianAndSpread(ours, 2, " MiB"), "≤ 2.5 MiB",
              ours.median() <= 2.5 ? Verdict::Met : Verdict::Missed, PeerMedians(peers, 2, " MiB"),
              RatiosTo(ours, peers)});
  report.Note("Peak memory: /usr/bin/time -f %M (the kernel's ru_maxrss, the process's VmHWM) for the whole run; on "
              "a terminal the peers are an input box of dialog and whiptail fed \"abc\" and Enter.");
}

void MeasureLongStream(const BenchSetup& setup, Report& report) {
  const std::string stream = setup.scratch + "/stream.txt";
  for (const RedoStream& kind : kRedoStreams) {
    const std::size_t expected = WriteStream(stream, kind.line);
    const double size = static_cast<double>(std::filesystem::file_size(stream));
    const int status = RunCommand(ScriptedRun(setup, {setup.ostrivane}, "stream.txt"));
    const std::size_t redos = Occurrences(ReadWhole(setup.scratch + "/out.txt"), "Redo from start");
    if (status != 0 || redos != expected) {
      throw std::runtime_error("the stream run ended with status " + std::to_string(status) + " after " +
                               std::to_string(redos) + " of " + std::to_string(expected) + " Redo from start");
    }
    const std::vector<Samples> times =
        TimeWithHyperfine({{"ostrivane stream", Redirected(Quoted(setup.ostrivane), "stream.txt")}}, setup.scratch,
                          TimingPlan{1, 1, setup.runs * 2, "rm -f BBSAPP.TXT out.txt"});
    Samples rates;
    for (double ms : times[0].values()) rates.Add(size / kMiB / (ms / 1000.0));
    report.Add({kind.figure, MedianAndSpread(rates, 1, " MiB/s"), "≥ 20 MiB/s",
                rates.median() >= 20 ? Verdict::Met : Verdict::Missed, "—", "—"});
  }
  report.Note("Long stream: \"x\", \"y\", 1 MiB of lines that each bring a Redo from start at the first question "
              "(\"12 Main St, Apt 3\", an address typed without its quotes; then the shortest such line, \"a,b\"), "
              "then the 13 answers; MiB/s = the input's size / the wall time, hyperfine --runs " +
              std::to_string(setup.runs * 2) + " with out.txt and BBSAPP.TXT removed before each run (untimed); "
              "one run of each was checked for every Redo from start.");
}

}  // namespace ostrivane::bench
