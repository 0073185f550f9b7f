#pragma once
// Running a program as another user (nobody, for what permissions do to an
// unprivileged user): the program must lie where that user can reach it. A
// checkout in a folder others may not enter (root's home, a mktemp -d)
// keeps its build out of reach, so the program is copied next to the test's
// own scratch files first.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

namespace ostrivane::testing {

// Why another user could not reach the folder, or nothing when every
// folder on the way lets others through.
inline std::optional<std::string> UnreachableByOthers(const std::filesystem::path& folder) {
  std::filesystem::path at = std::filesystem::absolute(folder);
  for (;;) {
    struct stat status {};
    if (::stat(at.c_str(), &status) != 0) return at.string() + " cannot be looked at";
    if ((status.st_mode & S_IXOTH) == 0) return at.string() + " may not be entered by other users";
    if (at == at.root_path()) return std::nullopt;
    at = at.parent_path();
  }
}

// The program copied into the folder, executable by everyone.
inline std::filesystem::path CopyForAnotherUser(const std::filesystem::path& program,
                                                const std::filesystem::path& folder) {
  const std::filesystem::path copy = folder / program.filename();
  std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(copy, std::filesystem::perms(0755));
  return copy;
}

}  // namespace ostrivane::testing
