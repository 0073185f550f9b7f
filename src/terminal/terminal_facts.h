#pragma once
// What the environment and the display terminal's terminfo entry say about
// that terminal, read once at start-up. The renderer's choices (character
// set, colours, cursor shapes, line mode) are made from these facts alone,
// so that they can be tested without a terminal or a terminfo database.

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace ostrivane {

struct TerminalFacts {
  // The environment.
  std::string term;       // TERM
  std::string colorterm;  // COLORTERM
  std::string noColor;    // NO_COLOR: set to anything but empty turns colour off
  bool sty = false;       // STY is set: inside GNU screen
  bool tmux = false;      // TMUX is set: inside tmux
  std::string codeset;    // the locale's character set, nl_langinfo(CODESET)
  // Each cell byte's glyph in that charset, empty where it has none; read
  // only for a charset other than UTF-8 and CP437.
  std::array<std::string, 256> codesetGlyphs;

  // The terminfo entry for TERM; the rest keeps its defaults without one.
  bool terminfoFound = false;
  int colours = -1;               // colors; -1: not given
  bool rgb = false;               // the RGB or Tc flag: 24-bit SGR understood
  bool cursorAddressing = false;  // cup, spelt as ANSI's (IsAnsiCursorAddress)
  // Ss with the DECSCUSR numbers of a steady underline (4) and a steady
  // block (2) filled in; empty without Ss.
  std::string underlineCursorStyle;
  std::string blockCursorStyle;
  std::string resetCursorStyle;  // Se
  std::string cursorColourSet;    // Cs filled in with kSampleCursorColour
  std::string cursorColourReset;  // Cr
  std::string acsChars;           // acsc: pairs of VT100 name and the terminal's byte
  std::string enterAcs;           // smacs
  std::string exitAcs;            // rmacs
  std::string enableAcs;          // enacs
  // Erases, repeats and moves, each true only where the entry spells it as
  // the ANSI sequence the renderer sends.
  bool backColourErase = false;  // bce
  bool repeat = false;           // rep: the glyph, then CSI n-1 b
  bool eraseCharacters = false;  // ech: CSI n X
  bool columnAddress = false;    // hpa: CSI n G
  bool rowAddress = false;       // vpa: CSI n d
  std::string backspaceKey;  // kbs
  std::string keypadTransmit;  // smkx: the mode the entry's key strings hold in
  std::string keypadLocal;     // rmkx
  // The entry's key strings that name a PC key: (capability, bytes).
  std::vector<std::pair<std::string, std::string>> keyStrings;
};

}  // namespace ostrivane
