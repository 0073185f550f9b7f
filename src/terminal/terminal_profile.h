#pragma once
// What the display gets, chosen once from what the environment and the
// terminfo entry say about the terminal: one field for each choice.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/cursor_colour.h"
#include "terminal/cursor_shapes.h"
#include "terminal/glyph_encoding.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_facts.h"

namespace ostrivane {

// NoColour: SGR for blink only, never a colour (NO_COLOR).
enum class ColourDepth : std::uint8_t { TrueColour, Colours256, Colours16, Colours8, NoColour };

// The erases, repeats and moves the terminfo entry offers beyond the ANSI
// ones every terminal here has (CUP, the relative steps, EL, ED).
struct DrawingAbilities {
  bool backColourErase = false;  // bce: erased cells take the pen's background
  bool repeat = false;           // rep: REP repeats the last glyph
  bool eraseCharacters = false;  // ech
  bool columnAddress = false;    // hpa
  bool rowAddress = false;       // vpa
};

struct TerminalProfile {
  ColourDepth colours = ColourDepth::TrueColour;
  GlyphEncoding glyphs = GlyphEncoding::Utf8();  // the output charset
  CursorShapeBytes cursorShapes = kDecscusrCursorShapes;
  bool lineMode = false;      // plain lines, no escape sequence (UsesLineMode)
  bool asksTerminal = false;  // the start-up queries may go out (AsksTerminal)
  // Whether 24-bit colour is worth asking the terminal about: not where it
  // is known already or colour is off, nor inside GNU screen, which cannot
  // show it whatever the terminal outside answers.
  bool asksTrueColour = false;
  DrawingAbilities drawing{};
  // Offered by the entry but used only once the start-up round has seen
  // the terminal carry REP out (TakeRepeatCarriedOut): emulators that take
  // an entry with rep and ech have been seen to lack them.
  bool repeatOnceSeen = false;
  bool eraseCharactersOnceSeen = false;
  KeyDecoderOptions keys{};   // how its keys are read (KeyDecoderOptionsFor)
  // The cursor in the foreground colour of its cell (OSC 12), given back at
  // every ending (OSC 112): where the entry has Cs and Cr, or once the
  // terminal answered the start-up questions (AllowCursorColour).
  bool cursorColour = false;
  // Where the entry has no Cr, the start-up round asks the cursor's colour,
  // and the ending sets the colour told (TakeCursorColourBefore): some
  // terminals ignore OSC 112.
  bool asksCursorColour = false;
  std::string cursorColourBack{kCursorColourReset};  // what gives the colour back
  // The entry's keypad transmit mode, on from the start and off at every
  // ending, as a curses program's keypad mode: the key strings of the entry
  // hold only in it. Empty in line mode and where the entry has none.
  std::string keypadOn{};   // smkx
  std::string keypadOff{};  // rmkx
};

TerminalProfile ProfileFromFacts(const TerminalFacts& facts);
// The terminal answered the start-up questions: a terminal that modern
// takes OSC 12, where colours are drawn at all.
void AllowCursorColour(TerminalProfile& profile);
// The terminal told the cursor's colour before the run (red, green, blue
// in 16 bits each): the endings set it again, where it was asked.
void TakeCursorColourBefore(TerminalProfile& profile, const std::array<std::uint16_t, 3>& colour);
// The terminal said it shows 24-bit colour: the exact VGA palette, where
// it was asked.
void TakeTrueColour(TerminalProfile& profile);
// The terminal carried REP out: the repeat and the erase the entry offers
// are used from now on.
void TakeRepeatCarriedOut(TerminalProfile& profile);
// NO_COLOR first; then 24-bit where terminfo says RGB or COLORTERM says so
// (but not inside GNU screen, which passes the outer COLORTERM on and cannot
// show it) or TERM is one of st's own names; else terminfo's colour count:
// 256, 16, else 8.
ColourDepth ColoursFromFacts(const TerminalFacts& facts);
// A PC-ANSI terminal (TERM syncterm, ansi-bbs, pcansi*) gets CP437 whatever
// the locale; else the locale's charset decides.
GlyphEncoding GlyphsFromFacts(const TerminalFacts& facts);

// Names of nl_langinfo(CODESET), in any case and spelling.
bool IsUtf8Codeset(std::string_view codeset);
bool IsCp437Codeset(std::string_view codeset);

// Typed bytes read in the charset the glyphs go out in.
KeyDecoderOptions KeyDecoderOptionsFor(const GlyphEncoding& glyphs);
// And the terminal's ways: a multiplexer that joins Esc with the next key,
// plain lines ending at LF, the entry's key strings and a PC-ANSI client's.
KeyDecoderOptions KeyDecoderOptionsFor(const TerminalFacts& facts, const GlyphEncoding& glyphs, bool lineMode);
// The entry's key strings that can be told from everything else the
// terminal sends: sequences after ESC, not the start of an answer.
std::vector<KeySpelling> SpellingsFromFacts(const TerminalFacts& facts);

}  // namespace ostrivane
