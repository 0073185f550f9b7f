#pragma once
// The command line. The questionnaire takes the options of the hand-over
// to the board's mailer (where its outbound is, and whether to hand over an
// application already there without asking); the two that a Unix user
// reaches for first are answered without starting it.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ostrivane {

enum class Invocation : std::uint8_t { Questionnaire, Help, Version };

struct CommandLine {
  Invocation invocation = Invocation::Questionnaire;
  std::optional<std::string> outbound;     // --outbound DIR: the mailer's outbound folder
  std::optional<std::string> binkdConfig;  // --binkd-config FILE: the mailer's configuration
  bool handOverOnly = false;               // --hand-over-only: no questions

  bool HandsOver() const { return outbound.has_value() || binkdConfig.has_value(); }
};

// Any other command line. The message, usage included, is for standard error.
class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kCommandLineErrorStatus = 2;

inline constexpr std::string_view kUsage =
    "usage: ostrivane [--outbound DIR | --binkd-config FILE] [--hand-over-only] | --help | --version\n";

// The arguments after the program's name: none; --outbound DIR or
// --binkd-config FILE (or with =), either with --hand-over-only; --help or
// -h, --version or -V alone. Throws CommandLineError for anything else.
CommandLine ReadCommandLine(std::span<const std::string_view> arguments);

// What the help and version texts tell about this build.
struct ProgramFacts {
  std::string_view version;
  std::string_view coordinatorAddress;
  std::string_view temporaryAkaAddress;
  std::string_view picturesDirectory;
};

std::string VersionText(const ProgramFacts& facts);

}  // namespace ostrivane
