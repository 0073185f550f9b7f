#pragma once
// A node's busy flag (NNNNnnnn.bsy): while it is there a binkley-style
// mailer leaves the node's files alone, and one that is there already means
// another mailer is at work on them, unless its process is gone.

#include <string>

#include "base/byte_string.h"
#include "mailer/mailer_files.h"
#include "mailer/node_address.h"

namespace ostrivane {

// What the flag says: the process that holds it and the host it runs on.
ByteString BusyFlagText(long processId, const std::string& hostName);
// Throws HandOverError when the node is busy: a flag of a live process, or
// one that cannot be read.
void CheckNodeNotBusy(MailerFiles& files, NodeAddress node, const std::string& shownFolder);

// The flag held for a scope; a stale flag is taken over.
class BusyFlag {
 public:
  BusyFlag(MailerFiles& files, NodeAddress node, const std::string& shownFolder);
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;
  ~BusyFlag();

 private:
  bool TakeOver(const ByteString& stale, const NewFile& ours);

  MailerFiles& files_;
  std::string name_;
};

}  // namespace ostrivane
