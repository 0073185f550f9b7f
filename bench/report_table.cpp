#include "report_table.h"

#include <algorithm>
#include <array>

namespace ostrivane::bench {
namespace {

constexpr std::size_t kColumns = 7;
using Line = std::array<std::string, kColumns>;

// Columns are padded by characters on the screen, not bytes: – × ≤ are
// three bytes each in UTF-8.
std::size_t ShownWidth(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::Met: return "met";
    case Verdict::Missed: return "MISSED";
    case Verdict::NotMeasured: return "not measured";
    case Verdict::Shown: return "—";
  }
  return "";
}

void PrintLine(std::ostream& out, const Line& line, const std::array<std::size_t, kColumns>& widths, std::size_t columns) {
  out << '|';
  for (std::size_t i = 0; i < columns; ++i) {
    out << ' ' << line[i] << std::string(widths[i] - ShownWidth(line[i]), ' ') << " |";
  }
  out << '\n';
}

}  // namespace

void Report::Print(std::ostream& out) const {
  std::vector<Line> lines;
  // The build beside gets a column only where it was measured.
  const std::size_t columns = beside_.empty() ? kColumns - 1 : kColumns;
  lines.push_back({"figure", "ostrivane median (spread)", "goal", "met?", "peers median", "ratio",
                   "beside: median, ours ÷ beside"});
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    lines.push_back({row.figure, row.ours, row.goal, VerdictText(row.verdict), row.peers, row.ratio,
                     i < beside_.size() && !beside_[i].empty() ? beside_[i] : "—"});
  }
  std::array<std::size_t, kColumns> widths{};
  for (const Line& line : lines) {
    for (std::size_t i = 0; i < kColumns; ++i) widths[i] = std::max(widths[i], std::max<std::size_t>(3, ShownWidth(line[i])));
  }
  PrintLine(out, lines.front(), widths, columns);
  out << '|';
  for (std::size_t i = 0; i < columns; ++i) out << std::string(widths[i] + 2, '-') << '|';
  out << '\n';
  for (std::size_t i = 1; i < lines.size(); ++i) PrintLine(out, lines[i], widths, columns);
  out << '\n';
  const int misses = missed();
  const auto met = std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.verdict == Verdict::Met; });
  out << met << " goals met, " << misses << " missed";
  const auto unmeasured = std::count_if(rows_.begin(), rows_.end(),
                                        [](const Row& r) { return r.verdict == Verdict::NotMeasured; });
  if (unmeasured > 0) out << ", " << unmeasured << " not measured";
  out << ".";
  if (misses > 0) {
    out << " Missed:";
    for (const Row& row : rows_) {
      if (row.verdict == Verdict::Missed) out << "\n  - " << row.figure << ": " << row.ours << ", goal " << row.goal;
    }
  }
  out << "\n";
  for (const std::string& note : notes_) out << "\n" << note;
  if (!notes_.empty()) out << "\n";
}

int Report::missed() const {
  return static_cast<int>(
      std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.verdict == Verdict::Missed; }));
}

}  // namespace ostrivane::bench
