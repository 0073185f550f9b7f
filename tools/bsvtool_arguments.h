#pragma once
// bsvtool's command line: a command and its files, or --help, or --version.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrivane::bsvtool {

extern const std::string_view kUsage;

// A command line that fits no form of the usage.
struct UsageError {};

enum class Command : std::uint8_t { FromAnsi, ToAnsi, Info };

struct ToolCall {
  enum class Kind : std::uint8_t { Help, Version, Run };
  Kind kind = Kind::Run;
  Command command = Command::Info;  // for Run
  std::vector<std::string> files;
  bool cp437 = false;  // to-ans --cp437
};

// The arguments after the tool's name. Throws UsageError.
ToolCall ReadArguments(std::span<const std::string_view> arguments);

}  // namespace ostrivane::bsvtool
