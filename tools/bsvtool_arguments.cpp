#include "bsvtool_arguments.h"

#include <algorithm>
#include <iterator>

namespace ostrivane::bsvtool {

const std::string_view kUsage =
    "usage: bsvtool from-ans IN.ans OUT.bsv   turn ANSI art into a full-screen image\n"
    "       bsvtool to-ans [--cp437] IN.bsv   write the image as ANSI to standard output\n"
    "                                         (the glyphs ostrivane sends in this locale;\n"
    "                                         --cp437: raw CP437 for art editors and from-ans)\n"
    "       bsvtool info IN.bsv               print the header and what the image covers\n"
    "       bsvtool --help | --version\n";

namespace {

struct CommandForm {
  std::string_view name;
  Command command;
  std::size_t files;
  bool takesCp437Option;
};

constexpr CommandForm kCommandForms[] = {
    {"from-ans", Command::FromAnsi, 2, false},
    {"to-ans", Command::ToAnsi, 1, true},
    {"info", Command::Info, 1, false},
};

}  // namespace

ToolCall ReadArguments(std::span<const std::string_view> arguments) {
  if (arguments.empty()) throw UsageError{};
  const std::string_view name = arguments.front();
  ToolCall call;
  if (arguments.size() == 1 && (name == "--help" || name == "-h")) call.kind = ToolCall::Kind::Help;
  if (arguments.size() == 1 && (name == "--version" || name == "-V")) call.kind = ToolCall::Kind::Version;
  if (call.kind != ToolCall::Kind::Run) return call;
  const auto form = std::find_if(std::begin(kCommandForms), std::end(kCommandForms),
                                 [&](const CommandForm& f) { return f.name == name; });
  if (form == std::end(kCommandForms)) throw UsageError{};
  call.command = form->command;
  for (const std::string_view argument : arguments.subspan(1)) {
    if (argument == "--cp437" && form->takesCp437Option) {
      call.cp437 = true;
    } else if (argument.starts_with('-')) {
      throw UsageError{};
    } else {
      call.files.emplace_back(argument);
    }
  }
  if (call.files.size() != form->files) throw UsageError{};
  return call;
}

}  // namespace ostrivane::bsvtool
