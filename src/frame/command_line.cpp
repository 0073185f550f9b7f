#include "frame/command_line.h"

#include <algorithm>
#include <optional>

#include "frame/printable_text.h"

namespace ostrivane {
namespace {

constexpr std::string_view kUsage = "usage: ostrivane [--help | --version]\n";

std::optional<Invocation> OptionNamed(std::string_view argument) {
  if (argument == "--help" || argument == "-h") return Invocation::Help;
  if (argument == "--version" || argument == "-V") return Invocation::Version;
  return std::nullopt;
}

}  // namespace

Invocation ReadCommandLine(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return Invocation::Questionnaire;
  if (arguments.size() == 1) {
    if (const std::optional<Invocation> option = OptionNamed(arguments.front())) return *option;
  }
  // The first argument that is no option, else the one too many.
  const auto unknown = std::find_if(arguments.begin(), arguments.end(),
                                    [](std::string_view argument) { return !OptionNamed(argument); });
  const std::string_view refused = unknown != arguments.end() ? *unknown : arguments[1];
  throw CommandLineError("ostrivane: unexpected argument '" + PrintableText(refused) +
                         "': the questionnaire takes no arguments\n" + std::string(kUsage));
}

std::string HelpText(const ProgramFacts& facts) {
  std::string text(kUsage);
  text +=
      "\n"
      "Applies for a node number of the message network: shows a title picture,\n"
      "asks whether the board is outside the United States and thirteen questions\n"
      "about it, and writes the answers to BBSAPP.TXT in the current directory.\n"
      "The closing screen says to rename that file and send it to the network\n"
      "coordinator at ";
  text += facts.coordinatorAddress;
  text +=
      ".\n"
      "\n"
      "Run it in the board's directory: it reads introjvq.bsv and page2.bsv there\n"
      "(copies are installed in ";
  text += facts.picturesDirectory;
  text +=
      ").\n"
      "With standard input redirected from an answers file: one byte for the title\n"
      "picture, Y or N, then one answer a line.\n"
      "\n"
      "  -h, --help     show this help and exit\n"
      "  -V, --version  show the version and the built-in addresses, and exit\n"
      "\n"
      "See ostrivane(1).\n";
  return text;
}

std::string VersionText(const ProgramFacts& facts) {
  return "ostrivane " + std::string(facts.version) + "\n" + "coordinator " + std::string(facts.coordinatorAddress) +
         ", temporary AKA " + std::string(facts.temporaryAkaAddress) + "\n";
}

}  // namespace ostrivane
