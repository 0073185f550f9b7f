// bsvtool: the sysop's picture tool. Turns ANSI art into the program's
// screen image files, shows a screen image as ANSI, and describes one.

#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "ansi_art.h"
#include "ansi_export.h"
#include "bsv_format.h"
#include "bsvtool_arguments.h"
#include "build_facts.h"
#include "terminal/terminal_profile.h"

namespace ostrivane::bsvtool {
namespace {

constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

// Failures of the tool's own reading and writing; like bad input, status 1.
// The message names the file.
class FileFailure : public std::runtime_error {
 public:
  FileFailure(const std::string& path, const std::string& what)
      : std::runtime_error(path + ": " + what + ": " + std::strerror(errno)) {}
};

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileFailure(path, "cannot open");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw FileFailure(path, "cannot read");
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (out) out.close();
  if (!out) {
    const FileFailure failure(path, "cannot write");
    std::remove(path.c_str());  // no half-written image for the program to load
    throw failure;
  }
}

void WriteStandardOutput(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    throw FileFailure("standard output", "cannot write");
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
  const std::vector<std::uint8_t> bytes = ReadFileBytes(in);
  const ConvertedArt art = ConvertAnsiArt(bytes);
  NoteWhatWasLeftOut(in, art);
  WriteFileBytes(arguments[1], EncodeFullScreenImage(art.cells));
  return 0;
}

bool LocaleIsUtf8() {
  std::setlocale(LC_CTYPE, "");
  return IsUtf8Codeset(nl_langinfo(CODESET));
}

int ToAnsi(const std::vector<std::string>& arguments, bool cp437) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(arguments[0]);
  const ScreenImage image = ParseScreenImage(bytes);
  const AnsiEncoding encoding = (cp437 || !LocaleIsUtf8()) ? AnsiEncoding::Cp437 : AnsiEncoding::Utf8;
  WriteStandardOutput(WriteAnsiArt(ShownCells(image), encoding));
  return 0;
}

int Info(const std::vector<std::string>& arguments, bool /*cp437*/) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(arguments[0]);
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
  }
  return kExitBadInput;
}

}  // namespace
}  // namespace ostrivane::bsvtool

int main(int argc, char** argv) {
  using namespace ostrivane::bsvtool;
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    return Run(ReadArguments(arguments));
  } catch (const UsageError&) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
    return kExitUsage;
  }
}
