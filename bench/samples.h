#pragma once
// The repeated measurements of one figure for one program.

#include <string>
#include <vector>

namespace ostrivane::bench {

class Samples {
 public:
  Samples() = default;
  explicit Samples(std::vector<double> values);

  void Add(double value) { values_.push_back(value); }
  bool empty() const { return values_.empty(); }
  std::size_t size() const { return values_.size(); }
  double median() const;
  double min() const;
  double max() const;
  const std::vector<double>& values() const { return values_; }

 private:
  std::vector<double> values_;
};

// "12.3 (11.9–13.0)", with the given number of decimals.
std::string MedianAndSpread(const Samples& samples, int decimals, const std::string& unit = "");
std::string Fixed(double value, int decimals);

}  // namespace ostrivane::bench
