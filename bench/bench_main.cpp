// Measures what a run of ostrivane costs on this machine, beside its peers,
// and prints one table of medians, spreads, goals and ratios.
//
//   ostrivane_bench --ostrivane PATH --pictures DIR --peer SCRIPT [--runs N] [--only a,b] [--keep] [--beside BINARY]

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "figures.h"

namespace {

using namespace ostrivane::bench;
namespace fs = std::filesystem;

struct Arguments {
  std::string ostrivane, pictures, peer, beside;
  int runs = 5;
  std::string only;  // empty: every figure
  bool keep = false;
};

struct Figure {
  const char* name;
  const char* title;
  void (*measure)(const BenchSetup&, Report&);
};

constexpr Figure kFigures[] = {
    {"idle", "CPU and wake-ups while waiting", MeasureIdleCost},
    {"typing", "bytes per typed character", MeasureTypingBytes},
    {"echo", "the key echo", MeasureKeyEcho},
    {"screens", "bytes of each screen change beside ncurses", MeasureScreenChanges},
    {"esc", "a lone Esc", MeasureLoneEsc},
    {"slowlink", "keys in pieces on a slow link", MeasureSlowLinkKeys},
    {"scripted", "a whole scripted run", MeasureScriptedRun},
    {"memory", "peak memory of a scripted run", MeasureScriptedMemory},
    {"memory", "peak memory of a run on a terminal", MeasureInteractiveMemory},
    {"stream", "a long redirected answer stream", MeasureLongStream},
};

[[noreturn]] void Usage(const std::string& problem) {
  std::cerr << "ostrivane_bench: " << problem
            << "\nusage: ostrivane_bench --ostrivane PATH --pictures DIR --peer SCRIPT [--runs N] [--only "
               "idle,typing,echo,screens,esc,slowlink,scripted,memory,stream] [--keep] [--beside BINARY]\n";
  std::exit(2);
}

Arguments ParseArguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--keep") {
      arguments.keep = true;
      continue;
    }
    if (i + 1 >= argc) Usage(flag + " needs a value");
    const std::string value = argv[++i];
    if (flag == "--ostrivane") arguments.ostrivane = fs::absolute(value);
    else if (flag == "--pictures") arguments.pictures = fs::absolute(value);
    else if (flag == "--peer") arguments.peer = fs::absolute(value);
    else if (flag == "--beside") arguments.beside = fs::absolute(value);
    else if (flag == "--runs") arguments.runs = std::max(1, std::atoi(value.c_str()));
    else if (flag == "--only") arguments.only = "," + value + ",";
    else Usage("unknown option " + flag);
  }
  if (arguments.ostrivane.empty() || arguments.pictures.empty() || arguments.peer.empty()) Usage("missing a path");
  return arguments;
}

std::string MakeScratch() {
  std::string pattern = (fs::temp_directory_path() / "ostrivane-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
  return pattern;
}

void WriteAnswers(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "xy\n";
  for (const char* answer : kAnswers) out << answer << '\n';
}

BenchSetup Prepare(const Arguments& arguments) {
  BenchSetup setup;
  setup.ostrivane = arguments.ostrivane;
  setup.peerScript = arguments.peer;
  setup.cursesCells = OSTRIVANE_CURSES_CELLS;
  setup.runs = arguments.runs;
  setup.beside = arguments.beside;
  setup.scratch = MakeScratch();
  for (const char* picture : {"introjvq.bsv", "page2.bsv"}) {
    fs::copy_file(fs::path(arguments.pictures) / picture, fs::path(setup.scratch) / picture);
  }
  setup.answers = setup.scratch + "/answers.txt";
  WriteAnswers(setup.answers);
  setup.firstPicture = LoadPicture(setup.scratch + "/introjvq.bsv");
  setup.secondPicture = LoadPicture(setup.scratch + "/page2.bsv");
  Overlay(setup.secondPicture, kYesNoRow, 1, kYesNoQuestion, kQuestionAttribute);
  return setup;
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments arguments = ParseArguments(argc, argv);
  BenchSetup setup;
  try {
    setup = Prepare(arguments);
  } catch (const std::exception& problem) {
    std::cerr << "ostrivane_bench: " << problem.what() << "\n";
    return 1;
  }
  Report report;
  for (const Figure& figure : kFigures) {
    if (!arguments.only.empty() && arguments.only.find(std::string(",") + figure.name + ",") == std::string::npos) {
      continue;
    }
    std::cerr << "measuring " << figure.title << " ...\n";
    try {
      figure.measure(setup, report);
    } catch (const std::exception& problem) {
      report.Add({figure.title, "not measured", "", Verdict::NotMeasured, "", ""});
      report.Note(std::string("Not measured, ") + figure.title + ": " + problem.what());
    }
  }
  report.Note("Each figure " + std::to_string(setup.runs) + " runs unless said otherwise; spread = min–max.");
  if (setup.hasBeside()) {
    report.Note("Beside: " + setup.beside + ", measured in the same run, its runs alternating with ours; ours ÷ beside "
                "is the ratio of the medians.");
  }
  report.Print(std::cout);
  if (arguments.keep) std::cerr << "scratch directory kept: " << setup.scratch << "\n";
  else fs::remove_all(setup.scratch);
  return 0;
}
