#include "terminal/start_up_queries.h"

#include <algorithm>
#include <array>

#include "terminal/line_mode.h"

namespace ostrivane {
namespace {

constexpr int kSynchronizedOutputMode = 2026;
constexpr int kModeSet = 1;
constexpr int kModeReset = 2;

struct Attributes {
  int type;
  int version;
  int third;
};
// PuTTY (pterm) draws 24-bit SGR exactly.
constexpr std::array<Attributes, 1> kTrueColourAttributes = {{{0, 136, 0}}};
// qterminal's widget: its user's cursor shape lives in its settings only.
constexpr std::array<Attributes, 1> kNoWayBackToCursorShape = {{{0, 115, 0}}};

template <std::size_t N>
bool AttributesAmong(const TerminalReply& attributes, const std::array<Attributes, N>& known) {
  return std::any_of(known.begin(), known.end(), [&](const Attributes& one) {
    return attributes.value == one.type && attributes.setting == one.version && attributes.third == one.third;
  });
}

}  // namespace

std::string StartUpQueries(StartUpAsks asks) {
  std::string queries(kFirstQueries);
  if (asks.cursorColour) queries += kCursorColourQuery;
  if (asks.trueColour) queries += kTrueColourQueries;
  queries += kSecondaryAttributesQuery;
  queries += kRepeatProbe;
  queries += kDeviceAttributesQuery;
  return queries;
}

bool AsksTerminal(const TerminalFacts& facts) {
  const bool linuxConsole = facts.term == "linux" || facts.term.rfind("linux-", 0) == 0;
  return !linuxConsole && !UsesLineMode(facts);
}

TerminalAnswers::News TerminalAnswers::Take(const TerminalReply& reply) {
  if (!roundOpen_) return News::Nothing;
  switch (reply.kind) {
    case TerminalReply::Kind::DeviceAttributes:
      roundOpen_ = false;
      return News::RoundEnded;
    case TerminalReply::Kind::KeyboardFlags:
      if (kittyKeyboard_) return News::Nothing;
      kittyKeyboard_ = true;
      return News::KittyKeyboard;
    case TerminalReply::Kind::ModeReport:
      if (reply.value != kSynchronizedOutputMode || synchronizedOutput_) return News::Nothing;
      if (reply.setting != kModeSet && reply.setting != kModeReset) return News::Nothing;
      synchronizedOutput_ = true;
      return News::SynchronizedOutput;
    case TerminalReply::Kind::CursorPosition:
      // Only the first report answers the probe.
      if (positionReported_) return News::Nothing;
      positionReported_ = true;
      if (reply.value != kRepeatProbeRow || reply.setting != kColumnAfterRepeat) return News::Nothing;
      repeatCarriedOut_ = true;
      return News::RepeatCarriedOut;
    case TerminalReply::Kind::TrueColour: return TakeTrueColour();
    case TerminalReply::Kind::SecondaryDeviceAttributes:
      if (ShowsTrueColourByAttributes(reply)) return TakeTrueColour();
      if (KeepsNoWayBackToItsCursorShape(reply) && !cursorStyle_) return News::CursorShapeNotGivenBack;
      return News::Nothing;
    case TerminalReply::Kind::CursorStyle:
      if (cursorStyle_) return News::Nothing;
      cursorStyle_ = reply.value;
      return News::CursorStyle;
    case TerminalReply::Kind::CursorColour:
      if (cursorColour_) return News::Nothing;
      cursorColour_ = reply.colour;
      return News::CursorColour;
  }
  return News::Nothing;
}

TerminalAnswers::News TerminalAnswers::TakeTrueColour() {
  if (trueColour_) return News::Nothing;
  trueColour_ = true;
  return News::TrueColour;
}

bool ShowsTrueColourByAttributes(const TerminalReply& attributes) {
  return AttributesAmong(attributes, kTrueColourAttributes);
}

bool KeepsNoWayBackToItsCursorShape(const TerminalReply& attributes) {
  return AttributesAmong(attributes, kNoWayBackToCursorShape);
}

}  // namespace ostrivane
