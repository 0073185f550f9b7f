#pragma once
// The command line. The questionnaire takes one option, where to hand the
// application to the board's mailer; the two that a Unix user reaches for
// first are answered without starting it.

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
  std::optional<std::string> outbound;  // --outbound DIR: the mailer's outbound folder
};

// Any other command line. The message, usage included, is for standard error.
class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kCommandLineErrorStatus = 2;

inline constexpr std::string_view kUsage = "usage: ostrivane [--outbound DIR | --help | --version]\n";

// The arguments after the program's name: none, --outbound DIR (or
// --outbound=DIR), --help or -h, --version or -V. Throws CommandLineError
// for anything else.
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
