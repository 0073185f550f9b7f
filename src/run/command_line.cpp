#include "run/command_line.h"

#include <algorithm>
#include <optional>

#include "run/printable_text.h"

namespace ostrivane {
namespace {

constexpr std::string_view kOutbound = "--outbound";

std::optional<Invocation> OptionNamed(std::string_view argument) {
  if (argument == "--help" || argument == "-h") return Invocation::Help;
  if (argument == "--version" || argument == "-V") return Invocation::Version;
  return std::nullopt;
}

[[noreturn]] void Refuse(const std::string& why) {
  throw CommandLineError("ostrivane: " + why + "\n" + std::string(kUsage));
}

[[noreturn]] void RefuseArgument(std::string_view argument) {
  Refuse("unexpected argument '" + PrintableText(argument) + "'");
}

std::string OutboundFolder(std::string_view folder) {
  if (folder.empty()) Refuse("--outbound needs a folder");
  return std::string(folder);
}

// --outbound DIR or --outbound=DIR, and nothing else.
CommandLine ReadOutbound(std::span<const std::string_view> arguments) {
  const std::string_view first = arguments.front();
  CommandLine line;
  std::size_t used = 1;
  if (first == kOutbound) {
    if (arguments.size() < 2) Refuse("--outbound needs a folder");
    line.outbound = OutboundFolder(arguments[1]);
    used = 2;
  } else {
    line.outbound = OutboundFolder(first.substr(kOutbound.size() + 1));
  }
  if (arguments.size() > used) RefuseArgument(arguments[used]);
  return line;
}

bool NamesOutbound(std::string_view argument) {
  return argument == kOutbound || argument.starts_with(std::string(kOutbound) + "=");
}

}  // namespace

CommandLine ReadCommandLine(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return {};
  if (NamesOutbound(arguments.front())) return ReadOutbound(arguments);
  if (arguments.size() == 1) {
    if (const std::optional<Invocation> option = OptionNamed(arguments.front())) return {*option, std::nullopt};
  }
  // The first argument that is no option, else the one too many.
  const auto unknown = std::find_if(arguments.begin(), arguments.end(),
                                    [](std::string_view argument) { return !OptionNamed(argument); });
  RefuseArgument(unknown != arguments.end() ? *unknown : arguments[1]);
}

std::string VersionText(const ProgramFacts& facts) {
  return "ostrivane " + std::string(facts.version) + "\n" + "coordinator " + std::string(facts.coordinatorAddress) +
         ", temporary AKA " + std::string(facts.temporaryAkaAddress) + "\n";
}

}  // namespace ostrivane
