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

#include "figures.h"
#include "terminal/cp437.h"
#include "peer_columns.h"
#include "terminal_subjects.h"

namespace ostrivane::bench {
namespace {

using testing::Cell;

struct Snapshot {
  std::vector<Cell> cells;
  int cursorRow = 1;
  int cursorColumn = 1;
  bool cursorShown = false;
  testing::CursorLook cursorShape = testing::CursorLook::Block;
};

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
};

constexpr TerminalKind kKinds[] = {
    {"xterm-256color", "xterm-256color", "", true, true, true, true},
    {"tmux-256color", "tmux-256color", "", false, false, true, true},
    {"screen", "screen", "", false, false, true, true},
    {"linux", "linux", "", true, false, true, false},
    {"xterm-color", "xterm-color", "", false, false, true, true},
    {"xterm-256color at truecolor", "xterm-256color", "truecolor", true, true, false, true},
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

// One screen change: what it is, the screen before (nothing: the first) and after.
struct Change {
  std::string name;
  std::size_t bytes = 0;
  std::optional<Snapshot> before;
  Snapshot after;
};

std::size_t Quiet(TerminalSession& session) {
  Settle(session, 150ms);
  return session.received().size();
}

std::vector<Change> OstrivaneChanges(const BenchSetup& setup, const TerminalKind& kind) {
  TerminalSession session({setup.ostrivane}, KindOptions(setup, kind));
  std::vector<Change> changes;
  WaitForFirstPicture(session, setup);
  changes.push_back({"the first picture", Quiet(session), std::nullopt, Take(session)});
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
      changes.push_back({"the closing screen", session.received().size(), typed, Take(session)});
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

// ---- the honest least

std::string ColourPart(const Cell& cell, bool background) {
  const std::optional<int> index = background ? cell.backgroundIndex : cell.foregroundIndex;
  const char* base = background ? "4" : "3";
  if (index) {
    if (*index < 8) return base + std::to_string(*index);
    if (*index < 16 && !background) return "9" + std::to_string(*index - 8);
    return std::string(base) + "8;5;" + std::to_string(*index);
  }
  const testing::Rgb rgb = background ? cell.background : cell.foreground;
  return std::string(base) + "8;2;" + std::to_string(rgb.r) + ";" + std::to_string(rgb.g) + ";" + std::to_string(rgb.b);
}

// ESC [ the parts that change, joined by ';', m; from an unknown pen every part.
std::size_t SgrLength(const std::optional<Cell>& pen, const Cell& to) {
  std::vector<std::string> parts;
  if (!pen || ColourPart(*pen, false) != ColourPart(to, false)) parts.push_back(ColourPart(to, false));
  if (!pen || ColourPart(*pen, true) != ColourPart(to, true)) parts.push_back(ColourPart(to, true));
  if (pen ? pen->bold != to.bold : to.bold) parts.push_back(to.bold ? "1" : "22");
  if (pen ? pen->blink != to.blink : to.blink) parts.push_back(to.blink ? "5" : "25");
  if (parts.empty()) return 0;
  std::size_t length = 2 + parts.size();
  for (const std::string& part : parts) length += part.size();
  return length;
}

bool SamePen(const Cell& a, const Cell& b) {
  return ColourPart(a, false) == ColourPart(b, false) && ColourPart(a, true) == ColourPart(b, true) && a.bold == b.bold &&
         a.blink == b.blink;
}

bool SameBackground(const Cell& a, const Cell& b) { return ColourPart(a, true) == ColourPart(b, true); }

// What a blank needs of the pen: its background alone, since its
// foreground, bold and blink do not show.
std::size_t BlankSgrLength(const std::optional<Cell>& pen, const Cell& blank) {
  if (pen && SameBackground(*pen, blank)) return 0;
  return 3 + ColourPart(blank, true).size();  // CSI, the part, m
}

void TakeBackground(std::optional<Cell>& pen, const Cell& blank) {
  if (!pen) {
    pen = blank;
    return;
  }
  pen->background = blank.background;
  pen->backgroundIndex = blank.backgroundIndex;
}

std::size_t GlyphBytes(char32_t glyph) {
  std::string utf8;
  AppendUtf8(utf8, glyph == 0 ? U' ' : glyph);
  return utf8.size();
}

bool IsBlank(const Cell& cell) { return cell.glyph == U' ' || cell.glyph == 0; }

// Cells that look alike: two blanks by their background alone.
bool LookAlike(const Cell& a, const Cell& b) {
  if (IsBlank(a) && IsBlank(b)) return SameBackground(a, b);
  return a.glyph == b.glyph && SamePen(a, b);
}

// The pen set for a cell: a blank's background, anything else's whole look.
std::size_t PenFor(std::optional<Cell>& pen, const Cell& cell) {
  if (IsBlank(cell)) {
    const std::size_t bytes = BlankSgrLength(pen, cell);
    TakeBackground(pen, cell);
    return bytes;
  }
  const std::size_t bytes = SgrLength(pen, cell);
  pen = cell;
  return bytes;
}

// The fewest bytes any move from one cell to another takes: along the row
// a glyph rewritten a column or a step of at least three bytes (a carriage
// return to column 1, a backspace a column back); down a line feed a row;
// else a step or CUP of at least three.
std::size_t LeastMove(int fromRow, int fromColumn, int toRow, int toColumn) {
  if (fromRow == toRow && fromColumn == toColumn) return 0;
  const auto along = [](int from, int to) -> std::size_t {
    if (from == to) return 0;
    if (to == 1) return 1;
    return static_cast<std::size_t>(std::min(std::abs(to - from), 3));
  };
  if (fromRow == toRow) return along(fromColumn, toColumn);
  const std::size_t down = toRow > fromRow ? static_cast<std::size_t>(std::min(toRow - fromRow, 3)) : 3;
  const std::size_t across = fromColumn == toColumn ? 0 : toColumn == 1 ? 1 : 3;
  return std::min(down + across, std::size_t{toRow == 1 && toColumn == 1 ? 3U : 4U});
}

// The cells that change, each glyph once (a run of one glyph as the glyph
// and a repeat where the terminal has it and it pays), a row's blank tail
// as one erase where the terminal erases in the pen's colour, a colour
// change only where the pen must change, the fewest bytes of each move and
// the cursor's own changes. The first screen is a clear in its commonest
// blank where that erases so.
// The cells from `erasedFrom` on (reading order) go as one erase to the
// screen's end; none where it is the screen's size.
std::size_t LeastBytesErasing(const Change& change, const TerminalKind& kind, std::optional<Cell>& pen,
                              std::size_t erasedFrom) {
  std::vector<std::optional<Cell>> before(change.after.cells.size());
  std::size_t bytes = 0;
  int cursorRow = change.before ? change.before->cursorRow : 1;
  int cursorColumn = change.before ? change.before->cursorColumn : 1;
  const auto moveTo = [&](int row, int column) {
    bytes += LeastMove(cursorRow, cursorColumn, row, column);
    cursorRow = row;
    cursorColumn = column;
  };
  if (change.before) {
    for (std::size_t i = 0; i < before.size(); ++i) before[i] = change.before->cells[i];
  } else if (kind.bce) {
    std::vector<std::pair<Cell, int>> blanks;
    for (const Cell& cell : change.after.cells) {
      if (!IsBlank(cell)) continue;
      auto found = std::find_if(blanks.begin(), blanks.end(), [&](const auto& b) { return SameBackground(b.first, cell); });
      if (found == blanks.end()) blanks.push_back({cell, 1});
      else ++found->second;
    }
    if (!blanks.empty()) {
      const Cell common = std::max_element(blanks.begin(), blanks.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; })->first;
      bytes += PenFor(pen, common) + 4;  // CSI 2 J
      std::fill(before.begin(), before.end(), common);
    }
  }
  const auto shows = [&](std::size_t i) {
    const Cell& now = change.after.cells[i];
    if (!before[i]) return false;
    return LookAlike(now, *before[i]);
  };
  bool erased = false;
  for (int row = 0; row < kRows && !erased; ++row) {
    const std::size_t first = static_cast<std::size_t>(row * kColumns);
    const std::size_t end = first + kColumns;
    std::size_t tail = end;
    if (kind.bce && IsBlank(change.after.cells[end - 1])) {
      while (tail > first && LookAlike(change.after.cells[tail - 1], change.after.cells[end - 1])) {
        --tail;
      }
    }
    std::size_t i = first;
    while (i < end) {
      if (shows(i)) {
        ++i;
        continue;
      }
      const Cell& cell = change.after.cells[i];
      moveTo(row + 1, static_cast<int>(i - first) + 1);
      if (i >= erasedFrom) {
        bytes += PenFor(pen, cell) + 3;  // CSI J
        erased = true;
        break;
      }
      if (i >= tail) {
        bytes += PenFor(pen, cell) + 3;  // CSI K
        break;
      }
      std::size_t run = i + 1;
      while (run < tail && run < erasedFrom && !shows(run) && LookAlike(change.after.cells[run], cell)) ++run;
      const std::size_t count = run - i;
      bytes += PenFor(pen, cell);
      const std::size_t written = count * GlyphBytes(cell.glyph);
      const std::size_t repeated = GlyphBytes(cell.glyph) + (count == 2 ? 3 : 3 + std::to_string(count - 1).size());
      bytes += kind.rep && count > 1 ? std::min(written, repeated) : written;
      cursorColumn = std::min(static_cast<int>(run - first) + 1, kColumns);
      i = run;
    }
  }
  moveTo(change.after.cursorRow, change.after.cursorColumn);
  // The cursor shows or hides, and at a line input takes its shape.
  const bool shownBefore = change.before && change.before->cursorShown;
  if (change.after.cursorShown != shownBefore) bytes += 6;  // CSI ? 25 h or l
  if (change.after.cursorShown && (!change.before || change.before->cursorShape != change.after.cursorShape)) {
    bytes += 5;  // CSI n SP q
  }
  return bytes;
}

// The shorter of: every row on its own, and the screen's blank tail as one
// erase where the terminal erases in the pen's colour.
std::size_t LeastBytes(const Change& change, const TerminalKind& kind, std::optional<Cell>& pen) {
  const std::vector<Cell>& cells = change.after.cells;
  std::optional<Cell> rowsPen = pen;
  const std::size_t byRows = LeastBytesErasing(change, kind, rowsPen, cells.size());
  std::size_t from = cells.size();
  if (kind.bce && IsBlank(cells.back())) {
    while (from > 0 && LookAlike(cells[from - 1], cells.back())) --from;
  }
  if (from < cells.size()) {
    std::optional<Cell> erasingPen = pen;
    const std::size_t erasing = LeastBytesErasing(change, kind, erasingPen, from);
    if (erasing < byRows) {
      pen = erasingPen;
      return erasing;
    }
  }
  pen = rowsPen;
  return byRows;
}

// The shown cursor takes the foreground of its cell where the kind colours
// it: ESC ] 12 ; #rrggbb ESC \, 14 bytes, each time that colour changes.
std::size_t CursorColourBytes(const Change& change, const TerminalKind& kind, std::optional<testing::Rgb>& colour) {
  if (!kind.cursorColour || !change.after.cursorShown) return 0;
  const testing::Rgb under = change.after.cells[static_cast<std::size_t>((change.after.cursorRow - 1) * kColumns +
                                                                        change.after.cursorColumn - 1)]
                                 .foreground;
  if (colour == under) return 0;
  colour = under;
  return 14;
}

std::string Bytes(std::size_t bytes) { return std::to_string(bytes) + " B"; }
std::string Ratio(double a, double b) { return b > 0 ? Fixed(a / b, 2) + "×" : "—"; }

// The rows of one terminal: the pictures, the first question, the Enters
// (their sum and the worst of them), the closing screen and the whole run.
// `beside`: the build beside's changes on the same terminal; empty: none.
void AddKindRows(Report& report, const TerminalKind& kind, const std::vector<Change>& changes,
                 const std::vector<std::size_t>& curses, const std::vector<Change>& beside) {
  std::optional<Cell> pen;
  std::optional<testing::Rgb> cursorColour;
  std::vector<std::size_t> least;
  for (const Change& change : changes) {
    least.push_back(LeastBytes(change, kind, pen) + CursorColourBytes(change, kind, cursorColour));
    // Every ending turns autowrap on again (CSI ? 7 h) and resets the pen
    // (CSI m), which no cell shows; where the cursor took a colour, it is
    // given back (OSC 112, 7 bytes).
    if (&change == &changes.back()) least.back() += 5 + 3 + (cursorColour ? 7 : 0);
  }
  const auto meets = [&](std::size_t i) {
    return kind.ncurses ? changes[i].bytes <= curses[i]
                        : static_cast<double>(changes[i].bytes) <= 1.1 * static_cast<double>(least[i]);
  };
  const std::string goal = kind.ncurses ? "≤ ncurses" : "≤ 1.1 × least";
  const bool hasBeside = beside.size() == changes.size();
  const auto addRow = [&](const std::string& figure, std::size_t ours, std::size_t peer, std::size_t lower, bool met,
                          std::size_t besideBytes) {
    report.Add({figure + ", " + kind.name, Bytes(ours), goal, met ? Verdict::Met : Verdict::Missed,
                kind.ncurses ? "ncurses " + Bytes(peer) : "least " + Bytes(lower),
                (kind.ncurses ? Ratio(static_cast<double>(ours), static_cast<double>(peer)) + " ncurses, " : std::string()) +
                    Ratio(static_cast<double>(ours), static_cast<double>(lower)) + " least (" + Bytes(lower) + ")"});
    if (hasBeside) {
      report.AddBeside(Bytes(besideBytes) + ", " + Ratio(static_cast<double>(ours), static_cast<double>(besideBytes)));
    }
  };
  std::size_t enters = 0, enterCurses = 0, enterLeast = 0, total = 0, totalCurses = 0, totalLeast = 0;
  std::size_t enterBeside = 0, totalBeside = 0;
  bool entersMet = true;
  double worstEnter = 0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const std::size_t peer = kind.ncurses ? curses[i] : 0;
    const std::size_t besideBytes = hasBeside ? beside[i].bytes : 0;
    total += changes[i].bytes;
    totalBeside += besideBytes;
    totalCurses += peer;
    totalLeast += least[i];
    if (changes[i].name.starts_with("Enter")) {
      enters += changes[i].bytes;
      enterBeside += besideBytes;
      enterCurses += peer;
      enterLeast += least[i];
      entersMet = entersMet && meets(i);
      const double against = static_cast<double>(kind.ncurses ? peer : least[i]);
      if (against > 0) worstEnter = std::max(worstEnter, static_cast<double>(changes[i].bytes) / against);
    } else {
      addRow("bytes for " + changes[i].name, changes[i].bytes, peer, least[i], meets(i), besideBytes);
    }
  }
  addRow("bytes for the 12 Enters that bring the next question (sum; worst " + Fixed(worstEnter, 2) + "×)", enters,
         enterCurses, enterLeast, entersMet, enterBeside);
  addRow("bytes for the whole run's screens", total, totalCurses, totalLeast,
         kind.ncurses ? total <= totalCurses : static_cast<double>(total) <= 1.1 * static_cast<double>(totalLeast),
         totalBeside);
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
    const std::vector<Change> changes = OstrivaneChanges(setup, kind);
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
              "the first picture and its endwin with the closing screen. Least: the cells that change, each glyph in "
              "UTF-8 once (a run of one glyph as glyph + REP where the entry has rep and it pays), a row's changed "
              "blank tail as one EL where the entry has bce (a blank judged by its background alone: its foreground and blink do not show, and a pen before a blank or an erase sets only the background), the first picture as one clear in its commonest blank "
              "where it has bce, the screen's blank tail as one ED where that is shorter, and the shortest SGR of only what changed wherever the pen must change; cursor "
              "moves count the fewest bytes any move takes (a glyph rewritten or a step of three along the row, a "
              "line feed a row down, else three or four), and the cursor shown, hidden or shaped where it changes "
              "(6 and 5 bytes; a shape the emulator does not take, as the Linux console's CSI ? n c, is not seen "
              "and not counted), the shown cursor's colour where the terminal answered the start-up questions (OSC 12 with "
              "its cell's foreground, 14 bytes, where that changes), and with the closing screen the ending's autowrap on "
              "and pen reset (5 and 3 bytes) and the cursor's colour given back (7 bytes). Bytes do not vary from run to run: one run.");

  Samples closing;
  BesideSamples closingBeside;
  for (int run = 0; run < setup.runs; ++run) {
    closing.Add(ClosingScreenLatency(setup));
    if (setup.hasBeside()) closingBeside.Measure(report, "the closing screen", [&] { return ClosingScreenLatency(setup.Beside()); });
  }
  report.Add({"the closing screen after the last Enter, on a terminal that answers no start-up question",
              MedianAndSpread(closing, 1, " ms"), "≤ 20 ms", closing.median() <= 20 ? Verdict::Met : Verdict::Missed,
              "—", "—"});
  if (setup.hasBeside()) report.AddBeside(BesideColumn(closing, closingBeside.samples, 1, " ms"));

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
