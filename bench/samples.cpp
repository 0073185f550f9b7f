#include "samples.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace ostrivane::bench {

Samples::Samples(std::vector<double> values) : values_(std::move(values)) {}

double Samples::median() const {
  if (values_.empty()) throw std::logic_error("median of no samples");
  std::vector<double> sorted = values_;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t middle = sorted.size() / 2;
  return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

double Samples::min() const {
  if (values_.empty()) throw std::logic_error("minimum of no samples");
  return *std::min_element(values_.begin(), values_.end());
}

double Samples::max() const {
  if (values_.empty()) throw std::logic_error("maximum of no samples");
  return *std::max_element(values_.begin(), values_.end());
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string MedianAndSpread(const Samples& samples, int decimals, const std::string& unit) {
  if (samples.empty()) return "not measured";
  std::string text = Fixed(samples.median(), decimals) + unit;
  if (samples.size() > 1) {
    text += " (" + Fixed(samples.min(), decimals) + "–" + Fixed(samples.max(), decimals) + ")";
  }
  return text;
}

}  // namespace ostrivane::bench
