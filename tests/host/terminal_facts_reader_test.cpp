#include "host/terminal_facts_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace ostrivane {
namespace {

// Sets the variables for one test and puts the old values back.
class EnvironmentScope {
 public:
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvironmentScope() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->wasSet) {
        setenv(it->name.c_str(), it->value.c_str(), 1);
      } else {
        unsetenv(it->name.c_str());
      }
    }
  }

 private:
  struct Saved {
    std::string name;
    bool wasSet;
    std::string value;
  };
  std::vector<Saved> saved_;
};

TerminalFacts FactsFor(const char* term) {
  EnvironmentScope environment;
  environment.Set("TERM", term);
  int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  TerminalFacts facts = ReadTerminalFacts(fd);
  close(fd);
  return facts;
}

// The entries of Debian's base terminfo database.
TEST(ReadTerminalFacts, TakesTheCapabilitiesOfTheEntry) {
  struct Case {
    const char* term;
    int colours;
    bool cursorAddressing;
    // Ss filled in for a steady underline and a steady block, and Se.
    const char* underlineCursorStyle;
    const char* blockCursorStyle;
    const char* resetCursorStyle;
  };
  for (const Case& c : {Case{"xterm-256color", 256, true, "\x1b[4 q", "\x1b[2 q", "\x1b[2 q"},
                        Case{"linux", 8, true, "", "", ""}, Case{"screen-256color", 256, true, "", "", ""},
                        Case{"dumb", -1, false, "", "", ""},
                        // Addresses the cursor, but not as ANSI does.
                        Case{"vt52", -1, false, "", "", ""}}) {
    SCOPED_TRACE(c.term);
    TerminalFacts facts = FactsFor(c.term);
    ASSERT_TRUE(facts.terminfoFound);
    EXPECT_EQ(facts.colours, c.colours);
    EXPECT_EQ(facts.cursorAddressing, c.cursorAddressing);
    EXPECT_EQ(facts.underlineCursorStyle, c.underlineCursorStyle);
    EXPECT_EQ(facts.blockCursorStyle, c.blockCursorStyle);
    EXPECT_EQ(facts.resetCursorStyle, c.resetCursorStyle);
    EXPECT_FALSE(facts.rgb);
  }
}

TEST(ReadTerminalFacts, LineDrawingSetOfAVt100) {
  TerminalFacts facts = FactsFor("vt100");
  EXPECT_NE(facts.acsChars.find("qq"), std::string::npos);  // the horizontal line
  EXPECT_EQ(facts.enterAcs, "\x0e");  // shift out: the G1 set, made line drawing by the entry's enacs
  EXPECT_FALSE(facts.exitAcs.empty());
  EXPECT_EQ(facts.enableAcs, "\x1b(B\x1b)0");
}

TEST(ReadTerminalFacts, EachGlyphInTheLocalesCharsetWhereItHasOne) {
  EnvironmentScope environment;
  environment.Set("LC_ALL", "C");
  const TerminalFacts ascii = ReadTerminalFacts(-1);
  EXPECT_EQ(ascii.codesetGlyphs['A'], "A");
  EXPECT_EQ(ascii.codesetGlyphs[0x7E], "~");
  EXPECT_EQ(ascii.codesetGlyphs[0x82], "") << "no é in ASCII";
  EXPECT_EQ(ascii.codesetGlyphs[0xC9], "");
  EXPECT_EQ(ascii.codesetGlyphs[0x7F], "") << "no house";

  environment.Set("LC_ALL", "C.UTF-8");
  const TerminalFacts utf8 = ReadTerminalFacts(-1);
  EXPECT_EQ(utf8.codeset, "UTF-8");
  EXPECT_EQ(utf8.codesetGlyphs['A'], "") << "not read where the glyphs are known";
}

TEST(ReadTerminalFacts, AnUnknownTerminalHasNoEntry) {
  TerminalFacts facts = FactsFor("no-such-terminal-ostrivane");
  EXPECT_EQ(facts.term, "no-such-terminal-ostrivane");
  EXPECT_FALSE(facts.terminfoFound);
  EXPECT_FALSE(facts.cursorAddressing);
  EXPECT_EQ(facts.colours, -1);
}

TEST(ReadTerminalFacts, TakesTheEnvironment) {
  EnvironmentScope environment;
  environment.Set("TERM", "xterm");
  environment.Set("COLORTERM", "truecolor");
  environment.Set("NO_COLOR", "1");
  environment.Set("STY", "123.pts-0.host");
  environment.Set("TMUX", nullptr);
  environment.Set("LC_ALL", "C");
  TerminalFacts facts = ReadTerminalFacts(-1);
  EXPECT_EQ(facts.colorterm, "truecolor");
  EXPECT_EQ(facts.noColor, "1");
  EXPECT_TRUE(facts.sty);
  EXPECT_FALSE(facts.tmux);
  EXPECT_EQ(facts.codeset, "ANSI_X3.4-1968");
  EXPECT_FALSE(facts.terminfoFound);  // no display descriptor: no terminfo read
}

}  // namespace
}  // namespace ostrivane
