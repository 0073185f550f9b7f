#include "terminal/sequence_scanner.h"

#include <algorithm>

namespace ostrivane {

namespace {

constexpr int kMaxParameterValue = 0x10FFFF;

// rxvt ends its Shift forms with '$', an intermediate byte elsewhere: it is
// final only right after a lone number.
bool IsRxvtShiftFinal(std::uint8_t b, const Sequence& sequence, std::uint8_t previous) {
  return b == '$' && sequence.KeyShaped() && sequence.parameterCount == 1 && previous >= '0' && previous <= '9';
}

void AddParameterByte(Sequence& sequence, std::uint8_t b, bool& inSubParameter) {
  if (sequence.parameterCount == 0) sequence.parameterCount = 1;
  if (b == ';') {
    inSubParameter = false;
    if (sequence.parameterCount == kMaxParameters) {
      sequence.extraParameters = true;
    } else {
      ++sequence.parameterCount;
    }
  } else if (b == ':') {
    inSubParameter = true;  // kitty's sub-parameters: only the first part counts
  } else if (!inSubParameter && !sequence.extraParameters) {
    int& value = sequence.parameters[sequence.parameterCount - 1];
    value = std::min(value * 10 + (b - '0'), kMaxParameterValue);
  }
}

}  // namespace

bool IsParameterByte(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediateByte(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinalByte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

SequenceScan ScanSequence(std::span<const std::uint8_t> bytes, std::size_t start) {
  Sequence sequence;
  bool inSubParameter = false;
  for (std::size_t i = start; i < bytes.size(); ++i) {
    if (i >= kMaxSequenceLength) return {SequenceScan::State::Overlong, i, sequence};
    const std::uint8_t b = bytes[i];
    if (b >= '<' && b <= '?') {
      if (i == start) {
        sequence.marker = b;
      } else {
        sequence.irregular = true;
      }
    } else if (IsParameterByte(b)) {
      if (sequence.intermediate != 0) sequence.irregular = true;
      AddParameterByte(sequence, b, inSubParameter);
    } else if (IsFinalByte(b) || IsRxvtShiftFinal(b, sequence, bytes[i - 1])) {
      sequence.finalByte = b;
      return {SequenceScan::State::Complete, i + 1, sequence};
    } else if (IsIntermediateByte(b)) {
      if (sequence.intermediate != 0) sequence.irregular = true;
      sequence.intermediate = b;
    } else {
      return {SequenceScan::State::Broken, i, sequence};
    }
  }
  return {SequenceScan::State::Partial, bytes.size(), sequence};
}

}  // namespace ostrivane
