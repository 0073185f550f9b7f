#pragma once
// MailerFiles on POSIX: each file is written to a temporary name beside it,
// synced, and given its name by link(2) (new files) or rename(2).

#include "files/mailer_files.h"

namespace ostrivane {

class PosixMailerFiles final : public MailerFiles {
 public:
  Kind KindOf(const std::string& path) override;
  std::optional<ByteString> ReadIfPresent(const std::string& path) override;
  void CreateWhole(const WholeFile& file) override;
  void ReplaceWhole(std::span<const WholeFile> files) override;
  void Remove(const std::string& path) override;
};

}  // namespace ostrivane
