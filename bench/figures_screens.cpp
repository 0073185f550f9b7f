// What each screen change of a whole run sends, on the terminals a sysop
// sits at: ours beside ncurses drawing the very same cells on the same
// terminal, and beside the honest least for the cells that change; and the
// time a screen takes to paint over a slow line.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "alternately.h"
#include "figures.h"
#include "peer_columns.h"
#include "screen_least.h"
#include "sent_as_is.h"
#include "terminal_subjects.h"

namespace ostrivane::bench {
namespace {

using testing::Cell;

Snapshot Take(const TerminalSession& session) {
  Snapshot snapshot;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) snapshot.cells.push_back(session.CellAt(row, column));
  }
  snapshot.cursorRow = session.cursorRow();
  snapshot.cursorColumn = session.cursorColumn();
  snapshot.cursorShown = session.cursorVisible();
  snapshot.cursorShape = session.cursorShape();
  return snapshot;
}

bool SameLook(const Cell& a, const Cell& b) {
  return a.glyph == b.glyph && a.foreground == b.foreground && a.background == b.background && a.bold == b.bold &&
         a.blink == b.blink;
}

bool SameCells(const Snapshot& a, const Snapshot& b) {
  for (std::size_t i = 0; i < a.cells.size(); ++i) {
    if (!SameLook(a.cells[i], b.cells[i])) return false;
  }
  return true;
}

// Each screen change costs at most this many times its least.
constexpr double kLeastGoal = 1.05;

struct TerminalKind {
  const char* name;
  const char* term;
  const char* colorterm;
  bool bce;  // what the terminfo entry says
  bool rep;
  bool ncurses;  // ncurses can draw it (not 24-bit colour)
  // The program asks it the start-up questions, and once they are answered
  // gives the cursor its cell's colour, as the PC drew it (OSC 12).
  bool cursorColour;
  CursorShapeSpelling cursorShapes;
  // The closing screen's goal against its least; every other change's is kLeastGoal.
  double closingGoal = kLeastGoal;

  LeastTerminal least() const { return {bce, rep, cursorColour, cursorShapes}; }
};

constexpr TerminalKind kKinds[] = {
    {"xterm-256color", "xterm-256color", "", true, true, true, true, CursorShapeSpelling::Decscusr},
    {"tmux-256color", "tmux-256color", "", false, false, true, true, CursorShapeSpelling::Decscusr},
    // Its closing screen moves most blanks of all, without bce.
    {"screen", "screen", "", false, false, true, true, CursorShapeSpelling::Decscusr, 1.1},
    {"linux", "linux", "", true, false, true, false, CursorShapeSpelling::LinuxConsole},
    {"xterm-color", "xterm-color", "", false, false, true, true, CursorShapeSpelling::Decscusr},
    {"xterm-256color at truecolor", "xterm-256color", "truecolor", true, true, false, true, CursorShapeSpelling::Decscusr},
};

testing::TerminalOptions KindOptions(const BenchSetup& setup, const TerminalKind& kind) {
  testing::TerminalOptions options = SubjectOptions(setup);
  options.term = kind.term;
  options.colorterm = kind.colorterm;
  options.erasesInTerminalColours = !kind.bce;
  // The depth TERM and COLORTERM name, which ncurses draws too, not the
  // 24-bit colour the emulator would say it shows.
  options.emulatorTellsTrueColour = false;
  return options;
}

std::size_t Quiet(TerminalSession& session) {
  Settle(session, 150ms);
  return session.received().size();
}

std::vector<Change> OstrivaneChanges(const BenchSetup& setup, const TerminalKind& kind) {
  TerminalSession session({setup.ostrivane}, KindOptions(setup, kind));
  std::vector<Change> changes;
  WaitForFirstPicture(session, setup);
  changes.push_back({"the first picture", Quiet(session), std::nullopt, Take(session),
                     StartUpBytes(session.received())});
  session.ClearReceived();
  PressKeyForSecondPicture(session, setup);
  changes.push_back({"the second picture and the Y/N question", Quiet(session), changes.back().after, Take(session)});
  session.ClearReceived();
  AnswerYesNo(session);
  changes.push_back({"Y and the first question", Quiet(session), changes.back().after, Take(session)});
  for (std::size_t i = 0; i < kPrompts.size(); ++i) {
    session.Type(kAnswers[i]);
    Quiet(session);
    const Snapshot typed = Take(session);
    session.ClearReceived();
    session.Type("\r");
    if (i + 1 < kPrompts.size()) {
      const std::string next = kPrompts[i + 1];
      Expect(session, [&](const TerminalSession& s) { return RowContaining(s, next) != 0; }, "the next question");
      changes.push_back({"Enter " + std::to_string(i + 1), Quiet(session), typed, Take(session)});
    } else {
      if (!session.WaitForExit(10s)) throw std::runtime_error("ostrivane did not end");
      changes.push_back({"the closing screen", session.received().size(), typed, Take(session),
                         KeyboardModeBytes(session.received())});
    }
  }
  return changes;
}

void WriteScreen(std::ostream& out, const Snapshot& screen) {
  out << "screen " << kRows << ' ' << kColumns << ' ' << screen.cursorRow << ' ' << screen.cursorColumn << ' '
      << (screen.cursorShown ? 1 : 0) << '\n';
  for (const Cell& cell : screen.cells) {
    out << cell.foregroundIndex.value_or(-1) << ' ' << cell.backgroundIndex.value_or(-1) << ' ' << (cell.bold ? 1 : 0)
        << ' ' << (cell.blink ? 1 : 0) << ' ' << static_cast<unsigned long>(cell.glyph) << '\n';
  }
}

// ncurses drawing each change's screens: the screen before it (not counted
// where it is the last change's screen) and then the screen after it.
std::vector<std::size_t> CursesBytes(const BenchSetup& setup, const TerminalKind& kind, const std::vector<Change>& changes,
                                     const std::string& cursesProgram) {
  struct Step {
    const Snapshot* screen;
    bool counted;
  };
  std::vector<Step> steps;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (i > 0 && !SameCells(*changes[i].before, changes[i - 1].after)) steps.push_back({&*changes[i].before, false});
    steps.push_back({&changes[i].after, true});
  }
  const std::string file = setup.scratch + "/curses-screens.txt";
  {
    std::ofstream out(file);
    for (const Step& step : steps) WriteScreen(out, *step.screen);
  }
  TerminalSession session({cursesProgram, file}, KindOptions(setup, kind));
  std::vector<std::size_t> bytes;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i > 0) {
      session.ClearReceived();
      session.Type("x");
    }
    Expect(session, [&](const TerminalSession& s) { return SameCells(Take(s), *steps[i].screen); },
           "ncurses's screen " + std::to_string(i));
    const std::size_t sent = Quiet(session);
    if (steps[i].counted) bytes.push_back(sent);
  }
  // Its ending belongs to the last screen, as ours does.
  session.ClearReceived();
  session.Type("x");
  if (!session.WaitForExit(10s)) throw std::runtime_error("curses_cells did not end");
  bytes.back() += session.received().size();
  return bytes;
}

std::string Bytes(std::size_t bytes) { return std::to_string(bytes) + " B"; }
std::string Ratio(double a, double b) { return b > 0 ? Fixed(a / b, 2) + "×" : "—"; }

// The goal of a change: within its factor of the least and, where
// ncurses drew the same cells, no more than ncurses.
struct Judged {
  std::size_t ours;
  std::size_t least;
  std::optional<std::size_t> curses;
  double factor;

  bool met() const {
    return static_cast<double>(ours) <= factor * static_cast<double>(least) && (!curses || ours <= *curses);
  }
};

std::string GoalText(double factor, bool curses) {
  return (factor < 1.1 ? "≤ " : "< ") + Fixed(factor, factor < 1.1 ? 2 : 1) + " × least" + (curses ? ", ≤ ncurses" : "");
}

// The judging of the sum of several changes: each one's goal, and the sum's.
Judged Sum(const std::vector<Judged>& parts, double factor, bool& eachMet) {
  Judged sum{0, 0, std::nullopt, factor};
  eachMet = true;
  for (const Judged& part : parts) {
    sum.ours += part.ours;
    sum.least += part.least;
    if (part.curses) sum.curses = sum.curses.value_or(0) + *part.curses;
    eachMet = eachMet && part.met();
  }
  return sum;
}

// The rows of one terminal: the pictures, the first question, the Enters
// (their sum and the worst of them), the closing screen and the whole run.
// `beside`: the build beside's changes on the same terminal; empty: none.
void AddKindRows(Report& report, const TerminalKind& kind, const std::vector<Change>& changes,
                 const std::vector<std::size_t>& curses, const std::vector<Change>& beside) {
  const std::vector<std::size_t> least = LeastOfRun(changes, kind.least());
  const bool hasBeside = beside.size() == changes.size();
  const bool hasCurses = kind.ncurses && curses.size() == changes.size();
  std::vector<Judged> judged;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const bool closing = i + 1 == changes.size();
    judged.push_back({changes[i].bytes, least[i], hasCurses ? std::optional(curses[i]) : std::nullopt,
                      closing ? kind.closingGoal : kLeastGoal});
  }
  const auto besideBytes = [&](std::size_t from, std::size_t to) {
    std::size_t bytes = 0;
    for (std::size_t i = from; i < to; ++i) bytes += beside[i].bytes;
    return bytes;
  };
  const auto addRow = [&](const std::string& figure, const Judged& row, bool met, std::size_t sentAsIs,
                          std::size_t besideSum) {
    const double ours = static_cast<double>(row.ours);
    std::string ratio = row.curses ? Ratio(ours, static_cast<double>(*row.curses)) + " ncurses, " : std::string();
    ratio += Ratio(ours, static_cast<double>(row.least)) + " least (" + Bytes(row.least);
    if (sentAsIs > 0) ratio += ", " + Bytes(sentAsIs) + " of it as sent";
    ratio += ")";
    report.Add({figure + ", " + kind.name, Bytes(row.ours), GoalText(row.factor, row.curses.has_value()),
                met ? Verdict::Met : Verdict::Missed,
                row.curses ? "ncurses " + Bytes(*row.curses) : "least " + Bytes(row.least), ratio});
    if (hasBeside) report.AddBeside(Bytes(besideSum) + ", " + Ratio(ours, static_cast<double>(besideSum)));
  };
  std::vector<Judged> enters;
  std::size_t firstEnter = changes.size(), lastEnter = 0;
  double worstEnter = 0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (!changes[i].name.starts_with("Enter")) continue;
    enters.push_back(judged[i]);
    firstEnter = std::min(firstEnter, i);
    lastEnter = i + 1;
    worstEnter = std::max(worstEnter, static_cast<double>(judged[i].ours) / static_cast<double>(judged[i].least));
  }
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (changes[i].name.starts_with("Enter")) continue;
    addRow("bytes for " + changes[i].name, judged[i], judged[i].met(), changes[i].sentAsIs,
           hasBeside ? besideBytes(i, i + 1) : 0);
  }
  if (!enters.empty()) {
    bool eachMet = true;
    const Judged sum = Sum(enters, kLeastGoal, eachMet);
    addRow("bytes for the " + std::to_string(enters.size()) + " Enters that bring the next question (sum; worst " +
               Fixed(worstEnter, 2) + "× least)",
           sum, eachMet && sum.met(), 0, hasBeside ? besideBytes(firstEnter, lastEnter) : 0);
  }
  bool eachMet = true;
  const Judged whole = Sum(judged, kLeastGoal, eachMet);
  addRow("bytes for the whole run's screens", whole, whole.met(), changes.front().sentAsIs + changes.back().sentAsIs,
         hasBeside ? besideBytes(0, changes.size()) : 0);
}

// A terminal whose cursor shapes the emulator does not take: the shapes
// each change left on one whose shapes it takes, the same run's screens.
void TakeCursorShapes(std::vector<Change>& changes, const std::vector<Change>& seen) {
  if (seen.size() != changes.size()) throw std::runtime_error("the cursor shapes of another run do not fit");
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (changes[i].name != seen[i].name) throw std::runtime_error("the cursor shapes of another run do not fit");
    changes[i].after.cursorShape = seen[i].after.cursorShape;
    if (changes[i].before && seen[i].before) changes[i].before->cursorShape = seen[i].before->cursorShape;
  }
}

// A peer's first screen: its message box, until it has been quiet.
Samples FirstScreenBytes(const BenchSetup& setup, const std::string& program) {
  Samples samples;
  auto session = StartMessageBox(setup, program);
  samples.Add(static_cast<double>(Quiet(*session)));
  return samples;
}

// On a terminal that answers none of the start-up questions: from the last
// Enter until the closing screen shows.
double ClosingScreenLatency(const BenchSetup& setup) {
  testing::TerminalOptions options = SubjectOptions(setup);
  options.emulatorAnswers = false;
  TerminalSession session({setup.ostrivane}, options);
  WaitForFirstPicture(session, setup);
  PressKeyForSecondPicture(session, setup);
  AnswerYesNo(session);
  for (std::size_t i = 0; i + 1 < kPrompts.size(); ++i) {
    session.Type(std::string(kAnswers[i]) + "\r");
    const std::string next = kPrompts[i + 1];
    Expect(session, [&](const TerminalSession& s) { return RowContaining(s, next) != 0; }, "the next question");
  }
  session.Type(kAnswers.back());
  Quiet(session);
  const auto enter = std::chrono::steady_clock::now();
  session.Type("\r");
  Expect(session, [](const TerminalSession& s) { return RowContaining(s, kFirstPrompt) == 0 && s.cursorVisible(); },
         "the closing screen");
  const double shown = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - enter).count();
  session.WaitForExit(10s);
  return shown;
}

std::string PaintTime(double bytes, int baud) { return Fixed(bytes * 10.0 / baud, 2) + " s"; }

}  // namespace

void MeasureScreenChanges(const BenchSetup& setup, Report& report) {
  std::vector<Change> xterm;
  for (const TerminalKind& kind : kKinds) {
    std::vector<Change> changes = OstrivaneChanges(setup, kind);
    // xterm-256color comes first; the emulator takes its cursor shapes.
    if (kind.cursorShapes != CursorShapeSpelling::Decscusr) TakeCursorShapes(changes, xterm);
    std::vector<Change> beside;
    if (setup.hasBeside()) {
      try {
        beside = OstrivaneChanges(setup.Beside(), kind);
      } catch (const std::exception& problem) {
        report.Note(std::string("Not measured beside, the screen changes on ") + kind.name + ": " + problem.what());
      }
    }
    if (std::string(kind.name) == "xterm-256color") xterm = changes;
    std::vector<std::size_t> curses;
    TerminalKind judged = kind;
    if (kind.ncurses) {
      try {
        curses = CursesBytes(setup, kind, changes, setup.cursesCells);
      } catch (const std::exception& problem) {
        // Ours is still set beside the least.
        report.Note(std::string("ncurses not measured on ") + kind.name + ": " + problem.what());
        judged.ncurses = false;
      }
    }
    AddKindRows(report, judged, changes, curses, beside);
  }
  report.Note("Screen changes: one whole run on each terminal at 80x25 (TERM as named, COLORTERM unset but for the "
              "truecolor run; an emulator that erases in its own colours where the entry lacks bce), each change's "
              "bytes counted from the key until the program has been quiet for 150 ms (the closing screen: until the "
              "program ended, its ending included). ncurses: bench/curses_cells.c, linked with ncursesw, given the "
              "cells the emulator showed after each of our changes (and the typed answer before each Enter, not "
              "counted), drawing them with one refresh a key; its start (initscr, the alternate screen) counts with "
              "the first picture and its endwin with the closing screen. Least (bench/screen_least.cpp, a lower bound): the "
              "cells that change, each glyph in UTF-8 once (a run of one glyph as glyph + REP where the entry has rep "
              "and it pays), a row's changed blank tail as one EL where the entry has bce (a blank judged by its "
              "background alone: its foreground and blink do not show, and a pen before a blank or an erase sets only "
              "the background), the first picture as one clear in its commonest blank where it has bce, the screen's "
              "blank tail as one ED where that is shorter, and the shortest SGR of only what changed wherever the pen "
              "must change (from the unknown pen of the start with a reset); cursor moves the fewest bytes any move "
              "takes, each sequence at its length (CR, LF, RI, backspaces, glyphs rewritten, CUU/CUD/CUF/CUB, VPA, "
              "CHA, CUP; from the unknown place of the start CUP alone); the cursor shown or hidden where it changes "
              "and on the first screen either way (6 bytes), shaped where it shows and its shape changes as the "
              "terminal spells it (CSI n SP q, the Linux console CSI ? n c, 5 bytes; the emulator does not take the "
              "console's, so there the shapes are those xterm-256color showed after the same change); the shown "
              "cursor's colour where the terminal answered the start-up questions (OSC 12 with its cell's foreground, "
              "14 bytes, where that changes); with the closing screen the ending's autowrap on and pen reset (5 and 3 "
              "bytes) and the cursor's colour given back (7 bytes); and as sent (bench/sent_as_is.cpp, by their form): "
              "the start-up questions, from the first byte to the end of the last query before the first erase of "
              "the screen, and the keyboard's modes set before it and given back at the end. Goal: within 1.05 of "
              "the least (the closing screen on screen under 1.1) and, where ncurses drew the same cells, no more "
              "than ncurses. Bytes do not vary from run to run: one run.");

  const Alternated closing = MeasureAlternately(setup, report, "the closing screen", setup.runs, ClosingScreenLatency);
  report.Add({"the closing screen after the last Enter, on a terminal that answers no start-up question",
              MedianAndSpread(closing.ours, 1, " ms"), "≤ 20 ms",
              closing.ours.median() <= 20 ? Verdict::Met : Verdict::Missed, "—", "—"});
  AddBesideColumn(report, setup, closing, 1, " ms");

  // Paint times over a slow line, 8N1: ten bits a byte.
  const std::vector<Peer> peers = {
      MeasurePeer(report, "dialog", [&] { return FirstScreenBytes(setup, "dialog"); }),
      MeasurePeer(report, "whiptail", [&] { return FirstScreenBytes(setup, "whiptail"); }),
  };
  for (const int baud : {2400, 9600}) {
    std::string peerTimes;
    for (const Peer& peer : peers) {
      if (peer.samples.empty()) continue;
      if (!peerTimes.empty()) peerTimes += ", ";
      peerTimes += peer.name + "'s first screen " + PaintTime(peer.samples.median(), baud);
    }
    for (const Change& change : xterm) {
      if (change.name.starts_with("Enter")) continue;
      report.Add({"time to paint " + change.name + " at " + std::to_string(baud) + " baud, xterm-256color",
                  PaintTime(static_cast<double>(change.bytes), baud), "—", Verdict::Shown, peerTimes, "—"});
    }
  }
}

}  // namespace ostrivane::bench
