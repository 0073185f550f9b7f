#pragma once
// The command line. The questionnaire itself takes no arguments; the two
// that a Unix user reaches for first are answered without starting it.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ostrivane {

enum class Invocation : std::uint8_t { Questionnaire, Help, Version };

// Any other command line. The message, usage included, is for standard error.
class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kCommandLineErrorStatus = 2;

// The arguments after the program's name: none, --help or -h, --version or
// -V. Throws CommandLineError for anything else.
Invocation ReadCommandLine(std::span<const std::string_view> arguments);

// What the help and version texts tell about this build.
struct ProgramFacts {
  std::string_view version;
  std::string_view coordinatorAddress;
  std::string_view temporaryAkaAddress;
  std::string_view picturesDirectory;
};

std::string HelpText(const ProgramFacts& facts);
std::string VersionText(const ProgramFacts& facts);

}  // namespace ostrivane
