#pragma once
// The file system as the hand-over to the board's mailer sees it: whole
// files only, so that a mailer scanning its outbound never meets one half
// written. Every call either succeeds or throws std::system_error with the
// errno value and the path in its text.

#include <optional>
#include <span>
#include <string>

#include "base/byte_string.h"

namespace ostrivane {

struct WholeFile {
  std::string path;
  ByteString bytes;
};

class MailerFiles {
 public:
  enum class Kind { Missing, Folder, Other };
  virtual ~MailerFiles() = default;

  virtual Kind KindOf(const std::string& path) = 0;
  virtual std::optional<ByteString> ReadIfPresent(const std::string& path) = 0;
  // A new file with these bytes, mode 0600, whole or not at all; a name
  // already taken fails with EEXIST and the file under it stays as it was.
  virtual void CreateWhole(const WholeFile& file) = 0;
  // Every file gets its bytes (mode 0600), in place of any it had: all are
  // written out before the first takes its name, so a full disk leaves each
  // as it was.
  virtual void ReplaceWhole(std::span<const WholeFile> files) = 0;
  virtual void Remove(const std::string& path) = 0;  // a missing file is no failure
};

}  // namespace ostrivane
