/*
 * Resets the screen model, then echoes the NO87 value on it; the reset blanks the cells, so it has
 * to come first.
 */
#include "run/startup.h"

#include "base/control_bytes.h"
#include "run/run.h"

namespace ostrivane {
namespace {

constexpr std::string_view kNo87Prefix = "NO87=";

}  // namespace

std::optional<ByteString> No87Echo(std::span<const std::string_view> environment) {
  for (std::string_view entry : environment) {
    if (!entry.starts_with(kNo87Prefix)) continue;
    std::string_view value = entry.substr(kNo87Prefix.size());
    // For a value that is empty or all blanks the search gives npos; the minimum cuts that to the
    // value's length.
    value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
    if (value.empty()) return std::nullopt;
    return ByteString(value).append(kLineEnd);
  }
  return std::nullopt;
}

void StartUp(Run& run, std::span<const std::string_view> environment) {
  run.screen.ScreenStartUp();
  if (auto echo = No87Echo(environment)) {
    run.writer.WriteConsoleText(*echo);
    run.host.ShowNow();
  }
}

}  // namespace ostrivane
