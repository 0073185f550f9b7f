#pragma once
// The one table the benchmark prints, as Markdown, so that it can be pasted
// into the README as it stands.

#include <ostream>
#include <string>
#include <vector>

namespace ostrivane::bench {

// Shown: a figure without a goal of its own, set beside the peers.
enum class Verdict { Met, Missed, NotMeasured, Shown };

struct Row {
  std::string figure;
  std::string ours;   // median (spread)
  std::string goal;
  Verdict verdict = Verdict::NotMeasured;
  std::string peers;  // each peer's median
  std::string ratio;  // ours against each peer, measured in the same run
};

class Report {
 public:
  void Add(Row row) { rows_.push_back(std::move(row)); }
  // The build beside's column of the row added last.
  void AddBeside(std::string text) { beside_.resize(rows_.size()); beside_.back() = std::move(text); }
  void Note(std::string line) { notes_.push_back(std::move(line)); }
  void Print(std::ostream& out) const;
  int missed() const;

 private:
  std::vector<Row> rows_;
  std::vector<std::string> beside_;  // by row; shorter where rows have none
  std::vector<std::string> notes_;
};

}  // namespace ostrivane::bench
