// bsvtool: the sysop's picture tool. Turns ANSI art into the program's
// screen image files, shows a screen image as ANSI, and describes one.

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "ansi_art.h"
#include "ansi_export.h"
#include "bsv_format.h"
#include "bsvtool_arguments.h"
#include "build_facts.h"
#include "host/terminal_facts_reader.h"
#include "terminal/terminal_profile.h"
#include "tool_files.h"

namespace ostrivane::bsvtool {
namespace {

constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

void WriteStandardOutput(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    throw FileFailure("standard output", "cannot write", errno);
  }
}

void Note(const std::string& path, const std::string& text) {
  std::fprintf(stderr, "bsvtool: %s: note: %s\n", path.c_str(), text.c_str());
}

std::size_t CountBlinkBitCells(const ScreenCells& cells) {
  std::size_t count = 0;
  for (std::size_t at = 1; at < cells.size(); at += 2) count += (cells[at] & 0x80) ? 1 : 0;
  return count;
}

void NoteWhatWasLeftOut(const std::string& path, const ConvertedArt& art) {
  if (art.height > kScreenRows) {
    Note(path, "the art is " + std::to_string(art.height) + " rows tall; the image keeps rows 1 to 25");
  }
  const std::size_t bright = CountBlinkBitCells(art.cells);
  if (art.sauce && art.sauce->iceColours() && bright > 0) {
    Note(path, "iCE colours: " + std::to_string(bright) +
                   " cells have a bright background, which the program's screen shows as blinking");
  }
}

int FromAnsi(const std::vector<std::string>& arguments, bool /*cp437*/) {
  const std::string& in = arguments[0];
  const std::vector<std::uint8_t> bytes = ReadInputFile(in);
  const ConvertedArt art = ConvertAnsiArt(bytes);
  NoteWhatWasLeftOut(in, art);
  ReplaceFile(arguments[1], EncodeFullScreenImage(art.cells));
  return 0;
}

int ToAnsi(const std::vector<std::string>& arguments, bool cp437) {
  const std::vector<std::uint8_t> bytes = ReadInputFile(arguments[0]);
  const ScreenImage image = ParseScreenImage(bytes);
  if (cp437) {
    WriteStandardOutput(WriteAnsiArt(ShownCells(image), AnsiEncoding::Cp437));
  } else {
    // For a terminal: the glyphs as the program's renderer sends them in
    // this locale, so no cell byte reaches the terminal as a control.
    WriteStandardOutput(WriteAnsiPreview(ShownCells(image), GlyphsFromFacts(ReadTerminalFacts(-1))));
  }
  return 0;
}

int Info(const std::vector<std::string>& arguments, bool /*cp437*/) {
  const std::vector<std::uint8_t> bytes = ReadInputFile(arguments[0]);
  const ScreenImage image = ParseScreenImage(bytes);
  const ImageCoverage coverage = CoverageOf(image.header);
  std::string text;
  text += "signature:    " + Hex(image.header.signature, 2) + "\n";
  text += "segment:      " + Hex(image.header.segment, 4) + "\n";
  text += "offset:       " + Hex(image.header.offset, 4) + "\n";
  text += "length:       " + std::to_string(image.header.length) + " bytes\n";
  text += "covers:       " + std::to_string(coverage.visibleCells) + " of the screen's " +
          std::to_string(kScreenColumns * kScreenRows) + " cells\n";
  text += "off screen:   " + std::to_string(coverage.hiddenBytes) + " bytes of text memory behind the screen\n";
  text += "after data:   " + std::to_string(image.trailingBytes) + " bytes, never read\n";
  WriteStandardOutput(text);
  return 0;
}

using CommandRunner = int (*)(const std::vector<std::string>& files, bool cp437);

CommandRunner RunnerOf(Command command) {
  switch (command) {
    case Command::FromAnsi: return FromAnsi;
    case Command::ToAnsi: return ToAnsi;
    case Command::Info: return Info;
  }
  return Info;
}

int WriteAnswer(std::string_view text) {
  try {
    WriteStandardOutput(text);
    return 0;
  } catch (const FileFailure& failure) {
    std::fprintf(stderr, "bsvtool: %s\n", failure.what());
    return kExitBadInput;
  }
}

int Run(const ToolCall& call) {
  switch (call.kind) {
    case ToolCall::Kind::Help: return WriteAnswer(kUsage);
    case ToolCall::Kind::Version: return WriteAnswer("bsvtool " + std::string(kProgramVersion) + "\n");
    case ToolCall::Kind::Run: break;
  }
  try {
    return RunnerOf(call.command)(call.files, call.cp437);
  } catch (const BadInput& failure) {  // always about the file read
    std::fprintf(stderr, "bsvtool: %s: %s\n", call.files.front().c_str(), failure.what());
  } catch (const FileFailure& failure) {
    std::fprintf(stderr, "bsvtool: %s\n", failure.what());
  } catch (const std::exception& failure) {  // no memory, say: still an error, not an abort
    std::fprintf(stderr, "bsvtool: %s\n", failure.what());
  }
  return kExitBadInput;
}

}  // namespace
}  // namespace ostrivane::bsvtool

int main(int argc, char** argv) {
  using namespace ostrivane::bsvtool;
  // A file size limit then fails the write, and the old picture stays.
  ::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    return Run(ReadArguments(arguments));
  } catch (const UsageError&) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
    return kExitUsage;
  }
}
