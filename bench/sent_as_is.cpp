#include "sent_as_is.h"

#include <cstdlib>
#include <string>

namespace ostrivane::bench {
namespace {

constexpr char kEsc = '\x1b';

enum class Kind { Other, Query, KeyboardMode, ScreenErase };

struct Sequence {
  std::size_t end = 0;  // one past its last byte
  Kind kind = Kind::Other;
};

bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

// CSI: a private marker, parameters, intermediates, the final byte.
Sequence ReadCsi(std::string_view bytes, std::size_t at) {
  std::size_t i = at + 2;
  const char marker = i < bytes.size() && bytes[i] >= '<' && bytes[i] <= '?' ? bytes[i++] : '\0';
  const std::size_t parametersStart = i;
  while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';' || bytes[i] == ':')) ++i;
  const std::string parameters(bytes.substr(parametersStart, i - parametersStart));
  std::string intermediates;
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) intermediates += bytes[i++];
  if (i >= bytes.size() || !IsFinalByte(bytes[i])) return {i, Kind::Other};
  const char final = bytes[i];
  const int first = std::atoi(parameters.c_str());
  const bool query =
      (final == 'c' && marker != '?' && intermediates.empty()) ||     // device attributes (?: the console's cursor)
      (final == 'n' && intermediates.empty()) ||                      // status and cursor reports
      (final == 'p' && intermediates == "$") ||                       // a mode's setting
      (final == 'u' && marker == '?') ||                              // the keyboard protocol's flags
      (final == 'q' && marker == '>') ||                              // the terminal's name and version
      (final == 't' && marker == '\0' && (first == 11 || first == 13 || (first >= 14 && first <= 21)));  // window reports
  const bool erase = final == 'J' && marker == '\0' && intermediates.empty();
  const bool keyboard =
      (marker == '?' && (final == 'h' || final == 'l') &&
       (parameters == "1" || parameters == "1004" || parameters == "2004")) ||  // cursor keys, focus, paste
      (final == 'u' && (marker == '>' || marker == '<' || marker == '='));        // the keyboard protocol's flags
  if (query) return {i + 1, Kind::Query};
  if (keyboard) return {i + 1, Kind::KeyboardMode};
  return {i + 1, erase ? Kind::ScreenErase : Kind::Other};
}

// A string to its terminator, ST (ESC \) or, for OSC, BEL.
std::size_t StringEnd(std::string_view bytes, std::size_t from, bool bellEnds) {
  for (std::size_t i = from; i < bytes.size(); ++i) {
    if (bellEnds && bytes[i] == '\a') return i + 1;
    if (bytes[i] == kEsc && i + 1 < bytes.size() && bytes[i + 1] == '\\') return i + 2;
  }
  return bytes.size();
}

Sequence ReadSequence(std::string_view bytes, std::size_t at) {
  if (at + 1 >= bytes.size()) return {bytes.size(), Kind::Other};
  const char introducer = bytes[at + 1];
  if (introducer == '[') return ReadCsi(bytes, at);
  if (introducer == 'P') {
    // DECRQSS ($q) and XTGETTCAP (+q) ask; other device control strings set.
    const std::string_view body = bytes.substr(at + 2);
    const bool query = body.starts_with("$q") || body.starts_with("+q");
    return {StringEnd(bytes, at + 2, false), query ? Kind::Query : Kind::Other};
  }
  if (introducer == ']') {
    // A colour or setting asked for with "?" in place of its value.
    const std::size_t end = StringEnd(bytes, at + 2, true);
    const std::string_view body = bytes.substr(at + 2, end - at - 2);
    return {end, body.find(";?") != std::string_view::npos ? Kind::Query : Kind::Other};
  }
  if (introducer == '=' || introducer == '>') return {at + 2, Kind::KeyboardMode};  // the keypad's keys
  std::size_t i = at + 1;
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;  // intermediates, as ESC ( B
  return {std::min(i + 1, bytes.size()), Kind::Other};
}

// Calls `each` with every escape sequence of `bytes` up to the first erase
// of the screen (to the end where `toErase` is false).
template <typename Each>
void ForEachSequence(std::string_view bytes, bool toErase, Each each) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes[at] != kEsc) {
      ++at;
      continue;
    }
    const Sequence sequence = ReadSequence(bytes, at);
    if (toErase && sequence.kind == Kind::ScreenErase) return;
    each(at, sequence);
    at = sequence.end;
  }
}

}  // namespace

std::size_t StartUpQuestionBytes(std::string_view flush) {
  std::size_t questionsEnd = 0;
  ForEachSequence(flush, true, [&](std::size_t, const Sequence& sequence) {
    if (sequence.kind == Kind::Query) questionsEnd = sequence.end;
  });
  return questionsEnd;
}

std::size_t KeyboardModeBytes(std::string_view flush) {
  std::size_t bytes = 0;
  ForEachSequence(flush, false, [&](std::size_t at, const Sequence& sequence) {
    if (sequence.kind == Kind::KeyboardMode) bytes += sequence.end - at;
  });
  return bytes;
}

std::size_t StartUpBytes(std::string_view firstFlush) {
  const std::size_t questions = StartUpQuestionBytes(firstFlush);
  std::size_t modes = 0;
  ForEachSequence(firstFlush.substr(questions), true, [&](std::size_t at, const Sequence& sequence) {
    if (sequence.kind == Kind::KeyboardMode) modes += sequence.end - at;
  });
  return questions + modes;
}

}  // namespace ostrivane::bench
