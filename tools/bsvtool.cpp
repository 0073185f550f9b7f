// bsvtool: the sysop's picture tool. Turns ANSI art into the program's
// screen image files, shows a screen image as ANSI, and describes one.

#include <langinfo.h>

#include <algorithm>
#include <cctype>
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

namespace ostrivane::bsvtool {
namespace {

constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "usage: bsvtool from-ans IN.ans OUT.bsv   turn ANSI art into a full-screen image\n"
    "       bsvtool to-ans [--cp437] IN.bsv   write the image as ANSI to standard output\n"
    "                                         (UTF-8 where the locale is UTF-8, else CP437;\n"
    "                                         --cp437 for art editors and from-ans)\n"
    "       bsvtool info IN.bsv               print the header and what the image covers\n";

struct UsageError {};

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
  std::string codeset = nl_langinfo(CODESET);
  std::transform(codeset.begin(), codeset.end(), codeset.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return codeset == "utf-8" || codeset == "utf8";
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

struct Command {
  std::string_view name;
  std::size_t files;
  bool takesCp437Option;
  int (*run)(const std::vector<std::string>& files, bool cp437);
};

constexpr Command kCommands[] = {
    {"from-ans", 2, false, FromAnsi},
    {"to-ans", 1, true, ToAnsi},
    {"info", 1, false, Info},
};

int Run(int argc, char** argv) {
  if (argc < 2) throw UsageError{};
  const std::string_view name = argv[1];
  const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const Command& c) { return c.name == name; });
  if (command == std::end(kCommands)) throw UsageError{};
  std::vector<std::string> files;
  bool cp437 = false;
  for (int index = 2; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument == "--cp437" && command->takesCp437Option) {
      cp437 = true;
    } else if (argument.starts_with('-')) {
      throw UsageError{};
    } else {
      files.emplace_back(argument);
    }
  }
  if (files.size() != command->files) throw UsageError{};
  try {
    return command->run(files, cp437);
  } catch (const BadInput& failure) {  // always about the file read
    std::fprintf(stderr, "bsvtool: %s: %s\n", files.front().c_str(), failure.what());
  } catch (const FileFailure& failure) {
    std::fprintf(stderr, "bsvtool: %s\n", failure.what());
  }
  return kExitBadInput;
}

}  // namespace
}  // namespace ostrivane::bsvtool

int main(int argc, char** argv) {
  using namespace ostrivane::bsvtool;
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return 0;
  }
  try {
    return Run(argc, argv);
  } catch (const UsageError&) {
    std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
    return kExitUsage;
  }
}
