#pragma once
// How long a lone Esc, or the start of a sequence, waits for its next byte
// before it counts as complete. It starts short, so that the Esc key acts at
// once, and grows with what the link has shown: a sequence whose bytes came
// apart tells that the next one may too. A slow serial line sets its floor.
// (Where the terminal speaks the kitty keyboard protocol the Esc key comes
// as CSI 27 u, complete at once, so a longer wait never delays it.)

#include <chrono>

namespace ostrivane {

class EscWait {
 public:
  static constexpr std::chrono::milliseconds kShortest{25};
  static constexpr std::chrono::milliseconds kLongest{1000};

  // The line's speed in bits a second (cfgetispeed); 0 when not known.
  // Below 9600 a sequence's bytes take time of their own to come.
  void SetLineSpeed(int bitsPerSecond);
  // A gap seen between two bytes of one sequence or answer.
  void NoteGapInsideSequence(std::chrono::milliseconds gap);
  std::chrono::milliseconds Current() const;

 private:
  std::chrono::milliseconds floor_ = kShortest;
  std::chrono::milliseconds largestGap_{0};
};

}  // namespace ostrivane
