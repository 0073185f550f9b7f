/*
 * Gathers what can be known of a terminal without asking it: environment variables, the locale's
 * charset and the terminfo entry, put together in one TerminalFacts. The codeset decides whether a
 * glyph table is made through iconv, and the table alone also serves to find the charset of
 * answers. A source that cannot be read leaves its facts unset or at a plain fallback and reports
 * no error. Terminfo keeps one current entry for the process, so the capability helpers are called
 * between setupterm and del_curterm, and copy what they get.
 */
#include "host/terminal_facts_reader.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <string_view>
#include <utility>

#include "terminal/cp437.h"
#include "terminal/cursor_colour.h"
#include "terminal/line_mode.h"
#include "terminal/pc_key_tables.h"
#include "terminal/terminal_profile.h"

namespace ostrivane {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string LocaleCodeset() {
  // A locale object of its own leaves the process's global locale as it was.
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  // A locale that cannot be loaded counts as plain ASCII, under the name glibc gives that charset.
  if (locale == static_cast<locale_t>(nullptr)) return "ANSI_X3.4-1968";
  // Copied into a string before freelocale, which may take the name with it.
  std::string codeset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  return codeset;
}

// Each cell glyph through iconv from UTF-8 into the charset; strict, so a
// glyph the charset lacks stays empty rather than becoming a look-alike.
void ReadCodesetGlyphs(const std::string& codeset, TerminalFacts& facts) {
  iconv_t convert = iconv_open(codeset.c_str(), "UTF-8");
  // A charset iconv does not know leaves every glyph empty.
  if (convert == reinterpret_cast<iconv_t>(-1)) return;
  for (int byte = 0; byte < 256; ++byte) {
    std::string utf8;
    AppendUtf8(utf8, Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    char out[16];
    char* in = utf8.data();
    std::size_t inLeft = utf8.size();
    char* at = out;
    std::size_t outLeft = sizeof out;
    iconv(convert, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for each glyph
    // The second call writes the way back to the initial shift state, so each glyph stands alone
    // in any order of output. In ISO-2022-JP a line glyph takes 3 bytes to shift in, 2 for itself
    // and 3 to shift back: 8 of the 16.
    const bool whole = iconv(convert, &in, &inLeft, &at, &outLeft) != static_cast<std::size_t>(-1) &&
                       iconv(convert, nullptr, nullptr, &at, &outLeft) != static_cast<std::size_t>(-1) &&
                       inLeft == 0;
    if (whole) facts.codesetGlyphs[byte].assign(out, at);
  }
  iconv_close(convert);
}

// terminfo's header defines macros that clash with ordinary names; its use
// lives at the end of this file.
void ReadTerminfo(int fd, TerminalFacts& facts);

}  // namespace

TerminalFacts ReadTerminalFacts(int displayFd) {
  TerminalFacts facts;
  facts.term = Environment("TERM");
  facts.colorterm = Environment("COLORTERM");
  facts.noColor = Environment("NO_COLOR");
  // Being set is enough here, even to nothing; for the variables above, empty and unset are the
  // same.
  facts.sty = std::getenv("STY") != nullptr;
  facts.tmux = std::getenv("TMUX") != nullptr;
  facts.codeset = LocaleCodeset();
  if (!IsUtf8Codeset(facts.codeset) && !IsCp437Codeset(facts.codeset)) ReadCodesetGlyphs(facts.codeset, facts);
  if (displayFd >= 0 && !facts.term.empty()) ReadTerminfo(displayFd, facts);
  return facts;
}

AnswersCharset AnswersCharsetOfLocale() {
  TerminalFacts locale;  // no TERM: a PC-ANSI terminal's charset is not the file's
  locale.codeset = LocaleCodeset();
  if (!IsUtf8Codeset(locale.codeset) && !IsCp437Codeset(locale.codeset)) ReadCodesetGlyphs(locale.codeset, locale);
  return AnswersCharset::Of(GlyphsFromFacts(locale));
}

}  // namespace ostrivane

#include <term.h>

namespace ostrivane {
namespace {

std::string StringCapability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  // (char*)-1: not a string capability; nullptr: absent.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  return value;
}

// Absent gives 0 and a name that is no flag gives -1, so only a positive answer counts.
bool FlagCapability(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

// A parameter string with its one number filled in by terminfo itself.
std::string WithNumber(const std::string& capability, int number) {
  if (capability.empty()) return "";
  const char* expanded = tiparm(capability.c_str(), number);
  return expanded != nullptr ? expanded : "";
}

std::string WithNumbers(const std::string& capability, int first, int second) {
  if (capability.empty()) return "";
  // tiparm reuses its buffer at the next call, so the result goes into a string at once.
  const char* expanded = tiparm(capability.c_str(), first, second);
  return expanded != nullptr ? expanded : "";
}

constexpr int kSteadyUnderline = 4;
constexpr int kSteadyBlock = 2;

void ReadTerminfo(int fd, TerminalFacts& facts) {
  int failure = 0;
  // With a null name setupterm takes TERM itself; without the failure pointer it would print a
  // message and end the process.
  if (setupterm(nullptr, fd, &failure) != 0) return;  // 0 is OK
  facts.terminfoFound = true;
  facts.colours = tigetnum(const_cast<char*>("colors"));
  // An absent number is -1 and a name that is no number -2; both become -1.
  if (facts.colours < 0) facts.colours = -1;
  // RGB is a flag in most entries, a number in a few.
  facts.rgb = FlagCapability("RGB") || FlagCapability("Tc") || tigetnum(const_cast<char*>("RGB")) > 0;
  // Judged by the bytes it yields for a sample position, since differently written strings can
  // expand alike.
  facts.cursorAddressing = IsAnsiCursorAddress(WithNumbers(StringCapability("cup"), kSampleAddressRow, kSampleAddressColumn));
  const std::string setCursorStyle = StringCapability("Ss");
  facts.underlineCursorStyle = WithNumber(setCursorStyle, kSteadyUnderline);
  facts.blockCursorStyle = WithNumber(setCursorStyle, kSteadyBlock);
  facts.resetCursorStyle = StringCapability("Se");
  const std::string setCursorColour = StringCapability("Cs");
  if (!setCursorColour.empty()) {
    const std::string sample(kSampleCursorColour);
    // This parameter is a string, not a number, so WithNumber does not fit.
    const char* filledIn = tiparm(setCursorColour.c_str(), sample.c_str());
    if (filledIn != nullptr) facts.cursorColourSet = filledIn;
  }
  facts.cursorColourReset = StringCapability("Cr");
  facts.acsChars = StringCapability("acsc");
  facts.enterAcs = StringCapability("smacs");
  facts.exitAcs = StringCapability("rmacs");
  facts.enableAcs = StringCapability("enacs");
  facts.backColourErase = FlagCapability("bce");
  // Compared as a whole, so an entry written otherwise counts as lacking it. This form prints the
  // character once and repeats it count - 1 times: 5 gives the character and then ESC [ 4 b.
  facts.repeat = StringCapability("rep") == "%p1%c\x1b[%p2%{1}%-%db";
  facts.eraseCharacters = StringCapability("ech") == "\x1b[%p1%dX";
  facts.columnAddress = StringCapability("hpa") == "\x1b[%i%p1%dG";
  facts.rowAddress = StringCapability("vpa") == "\x1b[%i%p1%dd";
  facts.backspaceKey = StringCapability("kbs");
  facts.keypadTransmit = StringCapability("smkx");
  facts.keypadLocal = StringCapability("rmkx");
  for (const std::string_view name : KeyCapabilityNames()) {
    // tigetstr needs a terminated name, which a string_view does not promise.
    std::string bytes = StringCapability(std::string(name).c_str());
    if (!bytes.empty()) facts.keyStrings.emplace_back(name, std::move(bytes));
  }
  del_curterm(cur_term);
}

}  // namespace
}  // namespace ostrivane
