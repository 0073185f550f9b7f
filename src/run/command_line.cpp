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

constexpr std::string_view kBinkdConfig = "--binkd-config";
constexpr std::string_view kHandOverOnly = "--hand-over-only";

// An option with its value as the next argument or after an equals sign;
// the number of arguments it took, or 0 when it is not this option.
std::size_t ReadValued(std::span<const std::string_view> arguments, std::size_t at, std::string_view option,
                       std::string_view what, std::optional<std::string>& value) {
  const std::string_view argument = arguments[at];
  std::size_t used = 0;
  std::string_view given;
  if (argument == option) {
    used = 2;
    if (at + 1 < arguments.size()) given = arguments[at + 1];
  } else if (argument.starts_with(std::string(option) + "=")) {
    used = 1;
    given = argument.substr(option.size() + 1);
  } else {
    return 0;
  }
  if (given.empty()) Refuse(std::string(option) + " needs " + std::string(what));
  if (value) Refuse(std::string(option) + " is given twice");
  value = std::string(given);
  return used;
}

// The hand-over's options, in any order, and nothing else.
CommandLine ReadHandOverOptions(std::span<const std::string_view> arguments) {
  CommandLine line;
  for (std::size_t at = 0; at < arguments.size();) {
    if (const std::size_t used = ReadValued(arguments, at, kOutbound, "a folder", line.outbound)) {
      at += used;
    } else if (const std::size_t taken = ReadValued(arguments, at, kBinkdConfig, "a file", line.binkdConfig)) {
      at += taken;
    } else if (arguments[at] == kHandOverOnly && !line.handOverOnly) {
      line.handOverOnly = true;
      ++at;
    } else {
      RefuseArgument(arguments[at]);
    }
  }
  if (line.outbound && line.binkdConfig) Refuse("--outbound and --binkd-config both name the outbound; give one of them");
  if (line.handOverOnly && !line.HandsOver()) Refuse("--hand-over-only needs --outbound DIR or --binkd-config FILE");
  return line;
}

bool NamesHandOverOption(std::string_view argument) {
  for (const std::string_view option : {kOutbound, kBinkdConfig}) {
    if (argument == option || argument.starts_with(std::string(option) + "=")) return true;
  }
  return argument == kHandOverOnly;
}

}  // namespace

CommandLine ReadCommandLine(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return {};
  if (NamesHandOverOption(arguments.front())) return ReadHandOverOptions(arguments);
  if (arguments.size() == 1) {
    if (const std::optional<Invocation> option = OptionNamed(arguments.front())) return {*option, std::nullopt, std::nullopt, false};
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
