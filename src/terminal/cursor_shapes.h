#pragma once
// How the terminal's cursor takes the PC's two shapes, and how it gets back
// the shape it had before the run: chosen from the terminal's facts alone.

#include <optional>
#include <string>
#include <string_view>

#include "terminal/terminal_facts.h"

namespace ostrivane {

struct CursorShapeBytes {
  // Empty: the terminal cannot be told, and its cursor keeps the shape it has.
  std::string underline;  // overwrite mode
  std::string halfBlock;  // insert mode
  // The shape the terminal had before; empty: left alone.
  std::string restore;
  // The shapes go out as DECSCUSR, or none are known: the terminal's
  // answer to DECRQSS (its style before the run) is the restore, and a
  // terminal that answers takes DECSCUSR shapes.
  bool styleAskable = false;
};

// The steady DECSCUSR forms, for a terminal whose facts are not known.
inline const CursorShapeBytes kDecscusrCursorShapes = {"\x1b[4 q", "\x1b[2 q", "", true};

// Through terminfo Ss where the entry has it, given back by CSI 0 SP q (the
// terminal's own default) where Ss is DECSCUSR, else by Se; through the
// Linux console's own CSI ? n c on TERM linux; else none.
CursorShapeBytes ChooseCursorShapes(const TerminalFacts& facts);
// A terminal that told its cursor style before the run (DECRQSS) speaks
// DECSCUSR: its steady shapes, and that style at the end.
CursorShapeBytes ReportedCursorShapes(std::string restore);

// The DECSCUSR that sets a style as DECRQSS reports it (CSI Ps SP q);
// nothing for a style no terminal sets.
std::optional<std::string> CursorStyleSequence(int style);

}  // namespace ostrivane
