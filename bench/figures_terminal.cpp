// The figures a user feels at a terminal: what a wait costs, what a key and
// a picture send, how soon a lone Esc answers (also on a terminal that
// speaks the kitty keyboard protocol), and the memory of a run.

#include <array>
#include <thread>

#include "command_runner.h"
#include "alternately.h"
#include "figures.h"
#include "peer_columns.h"
#include "process_usage.h"
#include "terminal_subjects.h"

namespace ostrivane::bench {
namespace {

using Clock = std::chrono::steady_clock;
using SessionPointer = std::unique_ptr<TerminalSession>;

constexpr auto kIdleWindow = 3s;
constexpr std::string_view kAnswerStart = "abc";
constexpr std::string_view kTypedCharacters = "defghijklmnopqrstuvw";  // twenty
constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kKittyEsc = "\x1b[27u";

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// ---- CPU and wake-ups while waiting

struct IdleSubject {
  std::string name;
  std::function<SessionPointer()> start;
};

struct IdleCost {
  Samples cpuMicroseconds;  // schedstat run time
  Samples wakeUps;          // schedstat timeslices
  Samples cpuTicks;         // utime + stime
  Samples contextSwitches;
};

// All subjects wait side by side in each run, so they share its machine.
// The first is ours and must be measured; a peer that fails is left out.
std::vector<IdleCost> MeasureIdle(const std::vector<IdleSubject>& subjects, int runs, Report& report) {
  std::vector<IdleCost> costs(subjects.size());
  std::vector<bool> failed(subjects.size(), false);
  const auto peerFails = [&](std::size_t i, const std::exception& problem) {
    if (i == 0) throw;
    if (!failed[i]) report.Note("Not measured while waiting, " + subjects[i].name + ": " + problem.what());
    failed[i] = true;
  };
  for (int run = 0; run < runs; ++run) {
    std::vector<SessionPointer> sessions(subjects.size());
    for (std::size_t i = 0; i < subjects.size(); ++i) {
      if (failed[i]) continue;
      try {
        sessions[i] = subjects[i].start();
        Settle(*sessions[i], 300ms);
      } catch (const std::exception& problem) {
        peerFails(i, problem);
      }
    }
    std::vector<ProcessUsage> before(subjects.size());
    for (std::size_t i = 0; i < subjects.size(); ++i) {
      if (sessions[i] && !failed[i]) before[i] = ReadProcessUsage(sessions[i]->pid());
    }
    std::this_thread::sleep_for(kIdleWindow);
    for (std::size_t i = 0; i < sessions.size(); ++i) {
      if (!sessions[i] || failed[i]) continue;
      try {
        const ProcessUsage used = ReadProcessUsage(sessions[i]->pid()) - before[i];
        costs[i].cpuMicroseconds.Add(static_cast<double>(used.runNanoseconds) / 1000.0);
        costs[i].wakeUps.Add(static_cast<double>(used.timeslices));
        costs[i].cpuTicks.Add(static_cast<double>(used.cpuTicks));
        costs[i].contextSwitches.Add(static_cast<double>(used.contextSwitches));
      } catch (const std::exception& problem) {
        peerFails(i, problem);
      }
    }
  }
  for (std::size_t i = 0; i < subjects.size(); ++i) {
    if (failed[i]) costs[i] = IdleCost{};
  }
  return costs;
}

void AddIdleRows(Report& report, const std::string& state, const std::vector<IdleSubject>& subjects,
                 const std::vector<IdleCost>& costs) {
  std::vector<Peer> cpuPeers, wakePeers;
  for (std::size_t i = 1; i < subjects.size(); ++i) {
    cpuPeers.push_back({subjects[i].name, costs[i].cpuMicroseconds});
    wakePeers.push_back({subjects[i].name, costs[i].wakeUps});
  }
  const IdleCost& ours = costs.front();
  const bool quiet = ours.cpuMicroseconds.max() == 0 && ours.cpuTicks.max() == 0;
  const bool asleep = ours.wakeUps.max() == 0 && ours.contextSwitches.max() == 0;
  report.Add({"CPU time over 3 s, " + state, MedianAndSpread(ours.cpuMicroseconds, 0, " µs"), "0 in every run",
              quiet ? Verdict::Met : Verdict::Missed, PeerMedians(cpuPeers, 0, " µs"), RatiosTo(ours.cpuMicroseconds, cpuPeers)});
  report.Add({"wake-ups over 3 s, " + state, MedianAndSpread(ours.wakeUps, 0), "0 in every run",
              asleep ? Verdict::Met : Verdict::Missed, PeerMedians(wakePeers, 0), RatiosTo(ours.wakeUps, wakePeers)});
}

// ---- bytes a typed character sends

std::string WithTyped(std::string_view before, std::string_view typed) {
  return std::string(before) + std::string(typed);
}

// Types the twenty characters one by one, each once the one before shows;
// the bytes written meanwhile, over twenty.
double BytesPerCharacter(TerminalSession& session, const std::function<bool(const TerminalSession&, const std::string&)>& shows,
                         const std::string& before) {
  Settle(session);
  session.ClearReceived();
  std::string line = before;
  for (char c : kTypedCharacters) {
    line += c;
    session.Type(std::string(1, c));
    Expect(session, [&](const TerminalSession& s) { return shows(s, line); }, "a typed character");
  }
  Settle(session);
  return static_cast<double>(session.received().size()) / static_cast<double>(kTypedCharacters.size());
}

// A terminal that answers the query for mode 2026 (synchronized output)
// with "set", beside the emulator's own answers.
std::string AnswerMode2026(std::string_view written) {
  return written.find("\x1b[?2026$p") != std::string_view::npos ? "\x1b[?2026;2$y" : "";
}

double OstrivaneBytesPerCharacter(const BenchSetup& setup, TerminalAnswer answer = {}) {
  SessionPointer session = StartOstrivane(setup, {}, std::move(answer));
  const int row = OstrivaneAtLineInput(*session, setup, kAnswerStart);
  return BytesPerCharacter(
      *session, [row](const TerminalSession& s, const std::string& line) { return s.RowText(row).starts_with(line); },
      WithTyped(kFirstPrompt, kAnswerStart));
}

double InputBoxBytesPerCharacter(const BenchSetup& setup, const std::string& program) {
  SessionPointer session = StartInputBox(setup, program, kAnswerStart);
  return BytesPerCharacter(
      *session, [](const TerminalSession& s, const std::string& line) { return RowContaining(s, line) != 0; },
      std::string(kAnswerStart));
}

// ---- the key echo

constexpr int kEchoedKeys = 100;
constexpr std::string_view kBackspace = "\x7f";

// The program at its first line input: a character typed, timed from its
// write to the terminal until the first byte of its echo is read back,
// then erased again with Backspace (untimed); the median of the keys.
double EchoMicroseconds(const BenchSetup& setup) {
  SessionPointer session = StartOstrivane(setup);
  const int row = OstrivaneAtLineInput(*session, setup, kAnswerStart);
  const std::string typedLine = WithTyped(kFirstPrompt, kAnswerStart);
  Settle(*session, 100ms);
  Samples echo;
  for (int key = 0; key < kEchoedKeys; ++key) {
    const std::size_t before = session->received().size();
    const auto start = Clock::now();
    session->Type("x");
    Expect(*session, [before](const TerminalSession& s) { return s.received().size() > before; }, "a key's echo", 3s);
    echo.Add(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    Expect(*session, [&](const TerminalSession& s) { return s.RowText(row).starts_with(typedLine + "x"); }, "the echo");
    session->Type(kBackspace);
    Expect(*session, [&](const TerminalSession& s) { return !s.RowText(row).starts_with(typedLine + "x"); },
           "the erased character");
    Settle(*session, 20ms);
  }
  return echo.median();
}

// ---- a lone Esc

bool LineErased(const TerminalSession& session, int row) {
  const std::string text = session.RowText(row);
  return text.starts_with(kFirstPrompt) && text.find(kAnswerStart) == std::string::npos;
}

// The program at its first line input: Esc (as `esc` spells it) typed
// again and again, each time after the answer was typed anew.
Samples EscLatency(TerminalSession& session, const BenchSetup& setup, std::string_view esc) {
  const int row = OstrivaneAtLineInput(session, setup, kAnswerStart);
  const std::string typedLine = WithTyped(kFirstPrompt, kAnswerStart);
  Samples latency;
  for (int run = 0; run < setup.runs; ++run) {
    if (run > 0) {
      session.Type(kAnswerStart);
      Expect(session, [&](const TerminalSession& s) { return s.RowText(row).starts_with(typedLine); }, "the typed text");
    }
    Settle(session, 100ms);
    const auto start = Clock::now();
    session.Type(esc);
    Expect(session, [row](const TerminalSession& s) { return LineErased(s, row); }, "the erased line", 3s);
    latency.Add(Milliseconds(Clock::now() - start));
  }
  return latency;
}

Samples OstrivaneEscLatency(const BenchSetup& setup) {
  SessionPointer session = StartOstrivane(setup);
  return EscLatency(*session, setup, kEsc);
}

// A terminal that speaks the kitty keyboard protocol: it answers CSI ? u
// with its flags (none pushed yet) and CSI c with its attributes, ahead of
// the emulator's own answer to CSI c, and notes whether the program pushed
// the disambiguate flag (CSI > 1 u).
struct Exchange {
  std::string_view query;
  std::string_view answer;
  bool pushes = false;
};

constexpr std::array<Exchange, 3> kKittyExchanges{{
    {"\x1b[?u", "\x1b[?0u"},
    {"\x1b[c", "\x1b[?62;22c"},
    {"\x1b[>1u", "", true},
}};

class KittyTerminal {
 public:
  std::string Answer(std::string_view written) {
    seen_ += written;
    std::string answer;
    std::size_t at = 0;
    std::size_t keep = seen_.size();
    for (; (at = seen_.find('\x1b', at)) != std::string::npos; ++at) {
      const std::string_view rest = std::string_view(seen_).substr(at);
      bool cut = false;
      for (const Exchange& exchange : kKittyExchanges) {
        if (rest.starts_with(exchange.query)) {
          answer += exchange.answer;
          if (exchange.pushes) pushed_ = true;
        } else if (exchange.query.starts_with(rest)) {
          cut = true;  // the read ended inside it
        }
      }
      if (cut) {
        keep = at;
        break;
      }
    }
    seen_.erase(0, keep);
    return answer;
  }
  bool pushed() const { return pushed_; }

 private:
  std::string seen_;
  bool pushed_ = false;
};

struct KittyEscLatency {
  Samples latency;
  bool pushed = false;
};

// Esc as such a terminal sends it once the flag is pushed.
KittyEscLatency OstrivaneKittyEscLatency(const BenchSetup& setup) {
  auto terminal = std::make_shared<KittyTerminal>();
  SessionPointer session =
      StartOstrivane(setup, {}, [terminal](std::string_view written) { return terminal->Answer(written); });
  KittyEscLatency result;
  result.latency = EscLatency(*session, setup, kKittyEsc);
  result.pushed = terminal->pushed();
  return result;
}

// A peer's box ends at Esc; the time until it answers on the terminal.
Samples InputBoxEscLatency(const BenchSetup& setup, const std::string& program, const std::vector<std::string>& environment) {
  Samples latency;
  for (int run = 0; run < setup.runs; ++run) {
    SessionPointer session = StartInputBox(setup, program, kAnswerStart, environment);
    Settle(*session, 300ms);
    const std::vector<std::string> before = AllRows(*session);
    session->ClearReceived();
    const auto start = Clock::now();
    session->Type(kEsc);
    // dialog leaves its box on the screen as it ends: its first byte after
    // the Esc is its answer.
    Expect(*session, [&](const TerminalSession& s) { return !s.received().empty() || AllRows(s) != before; },
           program + "'s answer to Esc", 5s);
    latency.Add(Milliseconds(Clock::now() - start));
  }
  return latency;
}

// ---- peak memory of a run on the terminal

std::vector<std::string> TimePrefix(const std::string& reportFile) {
  return {"/usr/bin/time", "-f", "%M", "-o", reportFile};
}

bool AtPrompt(const TerminalSession& session, std::string_view prompt) {
  const int row = RowContaining(session, prompt);
  return row != 0 && session.cursorRow() == row &&
         session.cursorColumn() == static_cast<int>(session.RowText(row).find(prompt) + prompt.size()) + 1;
}

void ExpectCleanExit(TerminalSession& session, const std::string& program) {
  const std::optional<int> status = session.WaitForExit(10s);
  if (!status) throw std::runtime_error(program + " did not end");
  if (*status != 0) throw std::runtime_error(program + " ended with status " + std::to_string(*status));
}

double OstrivaneInteractivePeak(const BenchSetup& setup, const std::string& reportFile) {
  SessionPointer session = StartOstrivane(setup, TimePrefix(reportFile));
  WaitForFirstPicture(*session, setup);
  PressKeyForSecondPicture(*session, setup);
  AnswerYesNo(*session);
  for (std::size_t i = 0; i < kPrompts.size(); ++i) {
    Expect(*session, [&](const TerminalSession& s) { return AtPrompt(s, kPrompts[i]); }, kPrompts[i]);
    session->Type(std::string(kAnswers[i]) + "\r");
  }
  ExpectCleanExit(*session, "ostrivane");
  return ReadTimeReport(reportFile);
}

double InputBoxPeak(const BenchSetup& setup, const std::string& program, const std::string& reportFile) {
  SessionPointer session = StartInputBox(setup, program, kAnswerStart, {}, TimePrefix(reportFile));
  session->Type("\r");
  ExpectCleanExit(*session, program);
  return ReadTimeReport(reportFile);
}

Samples Repeat(int runs, const std::function<double()>& measure) {
  Samples samples;
  for (int run = 0; run < runs; ++run) samples.Add(measure());
  return samples;
}

}  // namespace

void MeasureIdleCost(const BenchSetup& setup, Report& report) {
  // Every run of ours or of the build beside waits in a directory of its own.
  const BenchSetup oursAtKeyWait = setup.InOwnDirectory("idle-key-wait");
  const BenchSetup oursAtLineInput = setup.InOwnDirectory("idle-line-input");
  const BenchSetup besideAtKeyWait = setup.Beside().InOwnDirectory("idle-beside-key-wait");
  const BenchSetup besideAtLineInput = setup.Beside().InOwnDirectory("idle-beside-line-input");
  const auto atFirstPicture = [](const BenchSetup& own) {
    SessionPointer s = StartOstrivane(own);
    WaitForFirstPicture(*s, own);
    return s;
  };
  const auto atFirstLineInput = [](const BenchSetup& own) {
    SessionPointer s = StartOstrivane(own);
    OstrivaneAtLineInput(*s, own, kAnswerStart);
    return s;
  };
  std::vector<IdleSubject> atKeyWait = {
      {"ostrivane", [&] { return atFirstPicture(oursAtKeyWait); }},
      {"dialog", [&] { return StartMessageBox(setup, "dialog"); }},
      {"whiptail", [&] { return StartMessageBox(setup, "whiptail"); }},
      {"bash", [&] { return StartBashRead(setup, true, ""); }},
  };
  std::vector<IdleSubject> atLineInput = {
      {"ostrivane", [&] { return atFirstLineInput(oursAtLineInput); }},
      {"dialog", [&] { return StartInputBox(setup, "dialog", kAnswerStart); }},
      {"whiptail", [&] { return StartInputBox(setup, "whiptail", kAnswerStart); }},
      {"bash", [&] { return StartBashRead(setup, false, kAnswerStart); }},
  };
  // The build beside waits among the peers.
  if (setup.hasBeside()) {
    atKeyWait.insert(atKeyWait.begin() + 1, {"beside", [&] { return atFirstPicture(besideAtKeyWait); }});
    atLineInput.insert(atLineInput.begin() + 1, {"beside", [&] { return atFirstLineInput(besideAtLineInput); }});
  }
  std::vector<IdleSubject> all = atKeyWait;
  all.insert(all.end(), atLineInput.begin(), atLineInput.end());
  const std::vector<IdleCost> costs = MeasureIdle(all, setup.runs, report);
  const std::vector<IdleCost> keyWaitCosts(costs.begin(), costs.begin() + static_cast<long>(atKeyWait.size()));
  const std::vector<IdleCost> lineInputCosts(costs.begin() + static_cast<long>(atKeyWait.size()), costs.end());
  AddIdleRows(report, "first key wait", atKeyWait, keyWaitCosts);
  AddIdleRows(report, "line input", atLineInput, lineInputCosts);
  report.Note("CPU while waiting: /proc/PID/task/*/schedstat run time and timeslices (wake-ups), also utime+stime and "
              "context switches, read after the output settled and again 3 s later; peers: dialog and whiptail "
              "--msgbox / --inputbox text 8 40, bash read -r -n 1 / read -r, all waiting side by side in each run.");
}

void MeasureTypingBytes(const BenchSetup& setup, Report& report) {
  const Alternated typed = MeasureAlternately(setup, report, "bytes per typed character", setup.runs,
                                              [](const BenchSetup& which) { return OstrivaneBytesPerCharacter(which); });
  const Alternated typed2026 =
      MeasureAlternately(setup, report, "bytes per typed character with mode 2026", setup.runs,
                         [](const BenchSetup& which) { return OstrivaneBytesPerCharacter(which, AnswerMode2026); });
  const Samples& ours = typed.ours;
  const Samples& ours2026 = typed2026.ours;
  const std::vector<Peer> peers = {
      MeasurePeer(report, "dialog", [&] { return Repeat(setup.runs, [&] { return InputBoxBytesPerCharacter(setup, "dialog"); }); }),
      MeasurePeer(report, "whiptail",
                  [&] { return Repeat(setup.runs, [&] { return InputBoxBytesPerCharacter(setup, "whiptail"); }); }),
  };
  report.Add({"bytes to the terminal per typed character", MedianAndSpread(ours, 2, " B"), "≤ 1.5 B (least 1)",
              ours.median() <= 1.5 ? Verdict::Met : Verdict::Missed, PeerMedians(peers, 2, " B"), RatiosTo(ours, peers)});
  AddBesideColumn(report, setup, typed, 2, " B");
  report.Add({"the same on a terminal that answers mode 2026 (synchronized output)", MedianAndSpread(ours2026, 2, " B"),
              "≤ 1.5 B (least 1)", ours2026.median() <= 1.5 ? Verdict::Met : Verdict::Missed, "—", "—"});
  AddBesideColumn(report, setup, typed2026, 2, " B");
}

void MeasureKeyEcho(const BenchSetup& setup, Report& report) {
  const Alternated echo = MeasureAlternately(setup, report, "the key echo", setup.runs, EchoMicroseconds);
  const Samples& ours = echo.ours;
  const Samples& beside = echo.beside.samples;
  // As fast as the build beside: a median no higher, or within the spread of its runs.
  const bool judged = setup.hasBeside() && !beside.empty();
  const bool met = judged && (ours.median() <= beside.median() || ours.median() <= beside.max());
  report.Add({"the key echo at a line input, from the typed character's write until its echo is read back",
              MedianAndSpread(ours, 0, " µs"), judged ? "≤ 1.0 × beside (within its spread)" : "—",
              judged ? (met ? Verdict::Met : Verdict::Missed) : Verdict::Shown, "—", "—"});
  // The goal reads the build beside's spread, so the column shows it.
  if (setup.hasBeside()) {
    report.AddBeside(judged ? MedianAndSpread(beside, 0, " µs") + ", " + Fixed(ours.median() / beside.median(), 2) + "×"
                            : "not measured");
  }
  report.Note("Key echo: at the first line input, " + std::to_string(kEchoedKeys) +
              " characters typed one at a time, each timed from its write to the pseudo-terminal's master until the "
              "first byte of its echo is read back there, then erased with Backspace (untimed); a run's figure is "
              "the median of its keys, the spread that of the runs, ours and the build beside in turn.");
}

void MeasureLoneEsc(const BenchSetup& setup, Report& report) {
  BenchSetup once = setup;
  once.runs = 1;
  const Alternated esc = MeasureAlternately(once, report, "a lone Esc", setup.runs,
                                            [](const BenchSetup& which) { return OstrivaneEscLatency(which).median(); });
  bool pushed = false;  // by ours
  const Alternated kittyEsc =
      MeasureAlternately(once, report, "a lone Esc on a kitty-protocol terminal", setup.runs, [&](const BenchSetup& which) {
        const KittyEscLatency run = OstrivaneKittyEscLatency(which);
        if (which.ostrivane == once.ostrivane) pushed = pushed || run.pushed;
        return run.latency.median();
      });
  const Samples& ours = esc.ours;
  const Samples& kitty = kittyEsc.ours;
  const std::vector<Peer> peers = {
      MeasurePeer(report, "dialog", [&] { return InputBoxEscLatency(setup, "dialog", {}); }),
      MeasurePeer(report, "dialog ESCDELAY=25", [&] { return InputBoxEscLatency(setup, "dialog", {"ESCDELAY=25"}); }),
      MeasurePeer(report, "whiptail", [&] { return InputBoxEscLatency(setup, "whiptail", {}); }),
  };
  report.Add({"a lone Esc at a line input, until the line shows erased", MedianAndSpread(ours, 1, " ms"), "≤ 30 ms",
              ours.median() <= 30 ? Verdict::Met : Verdict::Missed, PeerMedians(peers, 1, " ms"), RatiosTo(ours, peers)});
  AddBesideColumn(report, setup, esc, 1, " ms");

  report.Add({"a lone Esc at a line input on a kitty-protocol terminal, until the line shows erased",
              MedianAndSpread(kitty, 1, " ms"), "at once (< 5 ms)", kitty.median() < 5 ? Verdict::Met : Verdict::Missed,
              "—", "—"});
  AddBesideColumn(report, setup, kittyEsc, 1, " ms");
  report.Note(std::string("Esc on a kitty-protocol terminal: the pseudo-terminal answers CSI ? u with CSI ? 0 u and "
                          "CSI c with CSI ? 62;22 c (the emulator's own answer to CSI c follows) and sends Esc as "
                          "CSI 27 u. ") +
              (pushed ? "The program pushed the disambiguate flag (CSI > 1 u) before the line input."
                            : "The program pushed no flag (CSI > 1 u) in these runs; CSI 27 u was sent all the same, "
                              "so the figure is the key decoder's time to the Esc key."));
}

void MeasureInteractiveMemory(const BenchSetup& setup, Report& report) {
  const std::string reportFile = setup.scratch + "/peak.txt";
  const auto inMiB = [](double kib) { return kib / 1024.0; };
  const Alternated peaks = MeasureAlternately(setup, report, "peak memory on a terminal", setup.runs, [&](const BenchSetup& which) {
    return inMiB(OstrivaneInteractivePeak(which, reportFile));
  });
  const Samples& ours = peaks.ours;
  const std::vector<Peer> peers = {
      MeasurePeer(report, "dialog",
                  [&] { return Repeat(setup.runs, [&] { return inMiB(InputBoxPeak(setup, "dialog", reportFile)); }); }),
      MeasurePeer(report, "whiptail",
                  [&] { return Repeat(setup.runs, [&] { return inMiB(InputBoxPeak(setup, "whiptail", reportFile)); }); }),
  };
  // The goal holds in every run, not only in the middle one.
  report.Add({"peak memory of a whole run on a terminal", MedianAndSpread(ours, 2, " MiB"), "≤ 2.5 MiB in every run",
              ours.max() <= 2.5 ? Verdict::Met : Verdict::Missed, PeerMedians(peers, 2, " MiB"), RatiosTo(ours, peers)});
  AddBesideColumn(report, setup, peaks, 2, " MiB");
}

}  // namespace ostrivane::bench
