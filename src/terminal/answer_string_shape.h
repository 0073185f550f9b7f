#pragma once
// Where no answer string is awaited, a control string is still taken whole
// when it begins as an answer to one of the display's questions: a terminal
// on a slow link may answer after the round was given up. Only those
// beginnings count, so that ESC P and any other byte stay an Alt key and a
// key.

#include <cstdint>
#include <span>

namespace ostrivane {

enum class AnswerStringStart : std::uint8_t {
  Other,       // no answer begins so: the introducer was an Alt key
  Unfinished,  // an answer's beginning as far as it came
  Answer,      // an answer's whole beginning: the string is one
};

// The bytes after a DCS introducer against the answers' beginnings: 0 or 1
// (whether the question was understood), then $ r (DECRQSS) or + r
// (XTGETTCAP). After an OSC introducer: the cursor colour told, 12;rgb:.
AnswerStringStart MatchAnswerStringStart(std::span<const std::uint8_t> afterIntroducer, bool osc);

}  // namespace ostrivane
