#pragma once
// The bytes of a run that draw nothing and that the least takes as the
// program sent them: the start-up questions (device attributes, cursor and
// status reports, mode and setting requests, the terminal's own capability
// names, colour queries, with whatever goes between them) and the
// keyboard's modes, set at the start and given back at the end. Told
// apart by their form, not by a list of the program's own, so that a
// question more or less changes nothing here.

#include <cstddef>
#include <string_view>

namespace ostrivane::bench {

// How many bytes at the head of `flush` are the start-up questions: up to
// the end of the last query before the first erase of the screen, which
// begins the drawing. 0 where no query comes first.
std::size_t StartUpQuestionBytes(std::string_view flush);

// The bytes of the keyboard's modes in `flush`: cursor and keypad keys
// (CSI ? 1 h/l, ESC =, ESC >), bracketed paste and focus reports, and the
// keyboard protocol's flags pushed, set or popped (CSI > n u, CSI = n u, CSI < u).
std::size_t KeyboardModeBytes(std::string_view flush);

// The first flush's bytes taken as sent: its questions, and the keyboard's
// modes it sets before it draws.
std::size_t StartUpBytes(std::string_view firstFlush);

}  // namespace ostrivane::bench
