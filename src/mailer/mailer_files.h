#pragma once
// The file system as the hand-over sees it: two folders, each held by a
// descriptor taken once when the program starts (the run's own directory,
// where the application was written, and the mailer's outbound), names in
// them, and whole files only, so that a mailer scanning its outbound never
// meets one half written. Only ordinary files are read or replaced: a link,
// a FIFO, a device or a folder under a name is refused, never followed or
// waited on. Every call either succeeds or throws HandOverError with the
// reason.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/byte_string.h"

namespace ostrivane {

enum class Place : unsigned char { RunDirectory, Outbound };

// Who may do what with a file or folder: its owner, its group, and its
// permission bits (the set-group-ID bit included for a folder).
struct Access {
  unsigned owner = 0;
  unsigned group = 0;
  unsigned mode = 0;
  bool operator==(const Access&) const = default;
};

struct NewFile {
  std::string name;
  ByteString bytes;
  Access access;  // given to the file before it takes its name
};

class MailerFiles {
 public:
  virtual ~MailerFiles() = default;

  // The place's path as a flow file and standard output name it (the run's
  // directory by its absolute path, checked to lead to the directory held),
  // and its own access.
  virtual std::string PathOf(Place place) = 0;
  virtual Access AccessOf(Place place) = 0;
  virtual bool CanWrite(Place place) = 0;
  // Each folder from the root down to the place, the place itself last.
  virtual std::vector<Access> FoldersDownTo(Place place) = 0;

  virtual std::vector<std::string> Names(Place place) = 0;
  // Nothing when there is no such name; a file with a second name (a hard
  // link) is refused.
  virtual std::optional<Access> FileAccess(Place place, const std::string& name) = 0;
  // Nothing when there is no such name; a file larger than the limit is
  // refused.
  virtual std::optional<ByteString> Read(Place place, const std::string& name, std::size_t limit) = 0;

  // A new file, whole or not at all; a name already taken fails with
  // Cause::NameTaken and the file under it stays as it was.
  virtual void CreateWhole(Place place, const NewFile& file) = 0;
  // Every file gets its bytes and access in place of any it had: all are
  // written out before the first takes its name, and they take their names
  // in the order given.
  virtual void ReplaceWhole(Place place, std::span<const NewFile> files) = 0;
  // The file under the name is replaced by this one only while it still
  // holds `expected`, with no moment between without a file there; false
  // when it holds anything else. Two runs of this program never both do it.
  virtual bool ReplaceIfStill(Place place, const ByteString& expected, const NewFile& file) = 0;
  virtual void Remove(Place place, const std::string& name) = 0;  // a missing file is no failure

  // The process and its host, for the busy flag and the temporary names.
  virtual long ProcessId() = 0;
  virtual std::string HostName() = 0;
  virtual unsigned UserId() = 0;
  // Whether a process with this id runs on this host now; one of another
  // user counts as running.
  virtual bool ProcessRuns(long processId) = 0;
  // The groups the user is in, its own group first.
  virtual std::vector<unsigned> GroupsOf(unsigned user) = 0;
};

}  // namespace ostrivane
