#include "files/file_names.h"

#include <array>
#include <climits>
#include <string_view>

#include "base/failure_mapping.h"
#include "base/run_error.h"
#include "base/strings.h"

namespace ostrivane {
namespace {

constexpr std::array<std::string_view, 9> kDeviceNames{"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                      "LPT1", "LPT2", "LPT3", "PIPE"};
constexpr std::string_view kForbiddenCharacters = "\"+,:;<=>[]|*?";

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool NamesDevice(const ByteString& name) {
  if (name.size() < 5 || name[4] != ':') return false;
  const ByteString prefix = UpperCase(name.substr(0, 4));
  for (std::string_view device : kDeviceNames) {
    if (prefix == device) return true;
  }
  return false;
}

bool NamesDrive(const ByteString& name) { return name.size() >= 2 && IsLetter(name[0]) && name[1] == ':'; }

bool IsForbidden(char c) {
  return static_cast<unsigned char>(c) < 32 || kForbiddenCharacters.find(c) != std::string_view::npos;
}

bool HasForbiddenByte(const ByteString& name) {
  for (char c : name) {
    if (IsForbidden(c)) return true;
  }
  return false;
}

std::string WithHostSeparators(const ByteString& name) {
  std::string path = name;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string CurrentDirectoryOrRaise(HostFiles& files) {
  try {
    return files.CurrentDirectory();
  } catch (const HostFailureError&) {
    RaiseError(error_number::kDeviceUnavailable);
  }
}

std::string Joined(const std::string& directory, const std::string& relative) {
  if (!directory.empty() && directory.back() == '/') return directory + relative;
  return directory + "/" + relative;
}

// "a//b" and "a/./b" name the same file as "a/b"; ".." is left alone, since
// across a symbolic link it does not undo the step before it.
ByteString WithoutEmptySteps(const std::string& path) {
  ByteString result;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view step(path.data() + start, end - start);
    if (!step.empty() && step != ".") {
      result += '/';
      result += step;
    }
    start = end + 1;
  }
  return result.empty() ? ByteString("/") : result;
}

}  // namespace

FileName ResolveFileName(const ByteString& name, HostFiles& files) {
  if (name.empty()) RaiseError(error_number::kBadFileNameOrNumber);
  FileName result;
  if (NamesDevice(name)) {
    result.isDevice = true;
    result.fullPath = UpperCase(name);
    return result;
  }
  if (NamesDrive(name)) RaiseError(error_number::kDeviceUnavailable);  // this host has no drives
  const std::string given = WithHostSeparators(name);
  const std::string path = IsSeparator(name.front()) ? given : Joined(CurrentDirectoryOrRaise(files), given);
  // The host's own directory names may hold any byte; the rules are for the name the program gave.
  if (HasForbiddenByte(name)) RaiseError(error_number::kBadFileName);
  if (path.size() >= PATH_MAX) RaiseError(error_number::kBadFileName);
  result.fullPath = UpperCase(WithoutEmptySteps(path));
  // Opened as given, from the current directory itself: a directory swapped
  // in above it after the look-up above cannot take the file elsewhere.
  result.hostPath = files.FindExisting(given);
  return result;
}

}  // namespace ostrivane
