#include "terminal/esc_wait.h"

#include <algorithm>

namespace ostrivane {

namespace {

constexpr int kSlowLine = 9600;
constexpr int kBitsPerCharacter = 10;  // start, eight data bits, stop
// A sequence of a few bytes, each taking its time on the line.
constexpr int kCharactersAllowed = 4;

}  // namespace

void EscWait::SetLineSpeed(int bitsPerSecond) {
  if (bitsPerSecond <= 0 || bitsPerSecond >= kSlowLine) {
    floor_ = kShortest;
    return;
  }
  const std::chrono::milliseconds characters{kCharactersAllowed * kBitsPerCharacter * 1000 / bitsPerSecond};
  floor_ = std::min(kShortest + characters, kLongest);
}

void EscWait::NoteGapInsideSequence(std::chrono::milliseconds gap) { largestGap_ = std::max(largestGap_, gap); }

// Twice the largest gap and the shortest wait on top: a link's gaps vary,
// and a wait just over the last one would split the next sequence that
// comes a little slower.
std::chrono::milliseconds EscWait::Current() const {
  const std::chrono::milliseconds shown = largestGap_.count() > 0 ? 2 * largestGap_ + kShortest : kShortest;
  return std::clamp(std::max(floor_, shown), kShortest, kLongest);
}

}  // namespace ostrivane
