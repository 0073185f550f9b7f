// The figures of a redirected run: its time against starting a process and
// against a shell script, its memory, and how fast it eats a long stream.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "command_runner.h"
#include "alternately.h"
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
constexpr int kScriptedRuns = 33;
constexpr int kScriptedWarmUps = 3;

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
  struct Subject {
    std::string name;
    std::vector<std::string> argv;
  };
  std::vector<Subject> subjects = {
      {"ostrivane", {setup.ostrivane}}, {"/bin/true", {"/bin/true"}}, {"bash script", {"bash", setup.peerScript}}};
  if (setup.hasBeside()) subjects.push_back({"beside", {setup.beside}});
  const struct {
    const char* figure;
    bool removeFiles;
  } cases[] = {
      {"a whole scripted run, ostrivane < answers.txt > out.txt: its own CPU time", true},
      {"the same, replacing the files of the run just before", false},
  };
  for (const auto& scripted : cases) {
    std::vector<Samples> cpu(subjects.size());
    for (int run = 0; run < kScriptedRuns; ++run) {
      // One run of each in turn, so that a change in the machine's load
      // falls on all of them.
      for (std::size_t i = 0; i < subjects.size(); ++i) {
        if (scripted.removeFiles) {
          std::filesystem::remove(setup.scratch + "/BBSAPP.TXT");
          std::filesystem::remove(setup.scratch + "/out.txt");
        }
        const Finished finished = RunCommandMeasured(ScriptedRun(setup, subjects[i].argv, "answers.txt"));
        if (finished.status != 0) {
          throw std::runtime_error(subjects[i].name + " ended with status " + std::to_string(finished.status));
        }
        if (run >= kScriptedWarmUps) cpu[i].Add(finished.cpuMilliseconds);
      }
    }
    const Samples& ours = cpu[0];
    const std::vector<Peer> peers = {{"/bin/true", cpu[1]}, {"bash script", cpu[2]}};
    // A clock that showed no time at all measured nothing.
    const bool measured = ours.min() > 0 && cpu[1].min() > 0;
    const double ratio = measured ? ours.median() / cpu[1].median() : 0;
    report.Add({scripted.figure, MedianAndSpread(ours, 3, " ms"), "≤ 2 × /bin/true",
                !measured ? Verdict::NotMeasured : ratio <= 2 ? Verdict::Met : Verdict::Missed,
                PeerMedians(peers, 3, " ms"), RatiosTo(ours, peers)});
    if (setup.hasBeside()) report.AddBeside(BesideColumn(ours, cpu[3], 3, " ms"));
  }
  report.Note("Scripted run: the child's own CPU time (user + system, from wait4), " + std::to_string(kScriptedRuns - kScriptedWarmUps) +
              " runs of each command after " + std::to_string(kScriptedWarmUps) +
              " warm-ups, one of each in turn, without a controlling terminal, so nothing is drawn; answers.txt is "
              "\"x\", \"y\" and 13 answer lines. A run whose clock showed no time is not measured, never met. The "
              "first row removes BBSAPP.TXT and out.txt before each run (untimed), as a board's first run finds no "
              "file; in the second each run truncates the files the run before wrote a moment ago.");
}

void MeasureScriptedMemory(const BenchSetup& setup, Report& report) {
  const std::string reportFile = setup.scratch + "/peak.txt";
  const auto peak = [&](const std::vector<std::string>& argv) {
    return PeakMemoryKiB(ScriptedRun(setup, argv, "answers.txt"), reportFile) / 1024.0;
  };
  const Alternated peaks = MeasureAlternately(setup, report, "peak memory of a scripted run", setup.runs,
                                              [&](const BenchSetup& which) { return peak({which.ostrivane}); });
  const Samples& ours = peaks.ours;
  const std::vector<Peer> peers = {MeasurePeer(report, "bash script", [&] {
    Samples mib;
    for (int run = 0; run < setup.runs; ++run) mib.Add(peak({"bash", setup.peerScript}));
    return mib;
  })};
  report.Add({"peak memory of a whole scripted run", MedianAndSpread(ours, 2, " MiB"), "≤ 2.5 MiB",
              ours.median() <= 2.5 ? Verdict::Met : Verdict::Missed, PeerMedians(peers, 2, " MiB"),
              RatiosTo(ours, peers)});
  AddBesideColumn(report, setup, peaks, 2, " MiB");
  report.Note("Peak memory: /usr/bin/time -f %M (the kernel's ru_maxrss, the process's VmHWM) for the whole run; on "
              "a terminal the peers are an input box of dialog and whiptail fed \"abc\" and Enter.");
}

void MeasureLongStream(const BenchSetup& setup, Report& report) {
  const std::string stream = setup.scratch + "/stream.txt";
  const int runs = setup.runs * 2;
  for (const RedoStream& kind : kRedoStreams) {
    const std::size_t expected = WriteStream(stream, kind.line);
    const double size = static_cast<double>(std::filesystem::file_size(stream));
    const int status = RunCommand(ScriptedRun(setup, {setup.ostrivane}, "stream.txt"));
    const std::size_t redos = Occurrences(ReadWhole(setup.scratch + "/out.txt"), "Redo from start");
    if (status != 0 || redos != expected) {
      throw std::runtime_error("the stream run ended with status " + std::to_string(status) + " after " +
                               std::to_string(redos) + " of " + std::to_string(expected) + " Redo from start");
    }
    const auto rate = [&](const std::string& program) {
      std::filesystem::remove(setup.scratch + "/BBSAPP.TXT");
      std::filesystem::remove(setup.scratch + "/out.txt");
      const Finished finished = RunCommandMeasured(ScriptedRun(setup, {program}, "stream.txt"));
      if (finished.status != 0) throw std::runtime_error(program + " ended with status " + std::to_string(finished.status));
      return size / kMiB / (finished.wallMilliseconds / 1000.0);
    };
    rate(setup.ostrivane);  // a warm-up: the input into the page cache
    const Alternated rates = MeasureAlternately(setup, report, kind.figure, runs,
                                                [&](const BenchSetup& which) { return rate(which.ostrivane); });
    report.Add({kind.figure, MedianAndSpread(rates.ours, 1, " MiB/s"), "≥ 20 MiB/s",
                rates.ours.median() >= 20 ? Verdict::Met : Verdict::Missed, "—", "—"});
    AddBesideColumn(report, setup, rates, 1, " MiB/s");
  }
  report.Note("Long stream: \"x\", \"y\", 1 MiB of lines that each bring a Redo from start at the first question "
              "(\"12 Main St, Apt 3\", an address typed without its quotes; then the shortest such line, \"a,b\"), "
              "then the 13 answers; MiB/s = the input's size / the wall time from fork to wait4, " +
              std::to_string(runs) + " runs after one warm-up, with out.txt and BBSAPP.TXT removed before each run "
              "(untimed); one run of each was checked for every Redo from start. A build beside runs in turn with "
              "ours; for MiB/s a ratio above 1 is ours faster.");
}

}  // namespace ostrivane::bench
