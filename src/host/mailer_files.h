#pragma once
// MailerFiles on POSIX: the run's directory and the outbound each held by a
// directory descriptor taken when the program starts, every name opened
// relative to one of them without following a link or waiting on a FIFO;
// each file written to a temporary name beside it, synced, given its owner,
// group and mode, and given its name by link(2) (new files) or rename(2).

#include <sys/stat.h>

#include <optional>
#include <string>

#include "mailer/mailer_files.h"

namespace ostrivane {

class PosixMailerFiles final : public MailerFiles {
 public:
  // The current directory and the outbound folder; a missing outbound is
  // made like modelFolder (its mode, owner and group) when one is named.
  // Throws HandOverError when either cannot be taken.
  PosixMailerFiles(const std::string& outbound, const std::string& modelFolder);
  PosixMailerFiles(const PosixMailerFiles&) = delete;
  PosixMailerFiles& operator=(const PosixMailerFiles&) = delete;
  ~PosixMailerFiles() override;

  std::string PathOf(Place place) override;
  Access AccessOf(Place place) override;
  bool CanWrite(Place place) override;
  std::vector<Access> FoldersDownTo(Place place) override;
  std::vector<std::string> Names(Place place) override;
  std::optional<Access> FileAccess(Place place, const std::string& name) override;
  std::optional<ByteString> Read(Place place, const std::string& name, std::size_t limit) override;
  void CreateWhole(Place place, const NewFile& file) override;
  void ReplaceWhole(Place place, std::span<const NewFile> files) override;
  bool ReplaceIfStill(Place place, const ByteString& expected, const NewFile& file) override;
  void Remove(Place place, const std::string& name) override;
  long ProcessId() override;
  std::string HostName() override;
  unsigned UserId() override;
  bool ProcessRuns(long processId) override;
  std::vector<unsigned> GroupsOf(unsigned user) override;

 private:
  int Descriptor(Place place) const;
  std::optional<struct stat> OrdinaryFile(Place place, const std::string& name);
  std::string Shown(Place place, const std::string& name);

  int runDirectory_ = -1;
  int outbound_ = -1;
  std::string outboundPath_;
};

}  // namespace ostrivane
