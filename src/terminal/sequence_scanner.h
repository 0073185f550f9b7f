#pragma once
// The framing of ECMA-48 control sequences (CSI and SS3): parameters,
// intermediates and the final byte, read without knowing what they mean,
// and whether the bytes so far are a whole sequence, its start or none.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ostrivane {

inline constexpr std::size_t kMaxSequenceLength = 64;
inline constexpr std::size_t kMaxParameters = 4;

// A control sequence's parameters, read without knowing what it means.
struct Sequence {
  std::uint8_t marker = 0;  // '<' '=' '>' '?' before the parameters
  std::array<int, kMaxParameters> parameters{};  // 0 where one is left out
  std::size_t parameterCount = 0;
  bool extraParameters = false;  // more than kMaxParameters; the first ones are kept
  std::uint8_t intermediate = 0;  // the one byte 20h-2Fh before the final, if any
  bool irregular = false;  // two intermediates, parameters after one, a marker inside
  std::uint8_t finalByte = 0;

  int Parameter(std::size_t index) const { return index < parameterCount ? parameters[index] : 0; }
  // The form a key takes: parameters and a final byte, nothing else.
  bool KeyShaped() const { return marker == 0 && intermediate == 0 && !extraParameters && !irregular; }
};

struct SequenceScan {
  enum class State : std::uint8_t { Complete, Partial, Broken, Overlong };
  State state;
  std::size_t length;  // Complete: with the final byte; Broken: up to the byte that broke it
  Sequence sequence;
};

bool IsParameterByte(std::uint8_t b);
bool IsIntermediateByte(std::uint8_t b);
bool IsFinalByte(std::uint8_t b);

// The sequence whose parameters begin at start (after ESC [ or ESC O).
SequenceScan ScanSequence(std::span<const std::uint8_t> bytes, std::size_t start);

}  // namespace ostrivane
