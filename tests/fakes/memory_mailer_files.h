#pragma once
// MailerFiles over a map of paths to bytes, with the failures a test asks
// for: a name that cannot be written, or a disk that is full.

#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "files/mailer_files.h"

namespace ostrivane::testing {

class MemoryMailerFiles final : public MailerFiles {
 public:
  std::map<std::string, ByteString> files;
  std::set<std::string> folders;
  // Writing more than this many bytes in all fails with ENOSPC, before any
  // file gets its name.
  std::optional<std::size_t> spaceLeft;
  std::set<std::string> unwritable;  // CreateWhole or ReplaceWhole of these fails with EACCES

  Kind KindOf(const std::string& path) override {
    if (folders.contains(path)) return Kind::Folder;
    return files.contains(path) ? Kind::Other : Kind::Missing;
  }
  std::optional<ByteString> ReadIfPresent(const std::string& path) override {
    const auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return found->second;
  }
  void CreateWhole(const WholeFile& file) override {
    Take(file);
    if (files.contains(file.path)) throw std::system_error(EEXIST, std::generic_category(), file.path);
    files[file.path] = file.bytes;
  }
  void ReplaceWhole(std::span<const WholeFile> written) override {
    for (const WholeFile& file : written) Take(file);
    for (const WholeFile& file : written) files[file.path] = file.bytes;
  }
  void Remove(const std::string& path) override { files.erase(path); }

 private:
  void Take(const WholeFile& file) {
    if (unwritable.contains(file.path)) throw std::system_error(EACCES, std::generic_category(), file.path);
    if (spaceLeft) {
      if (file.bytes.size() > *spaceLeft) throw std::system_error(ENOSPC, std::generic_category(), file.path);
      *spaceLeft -= file.bytes.size();
    }
  }
};

}  // namespace ostrivane::testing
