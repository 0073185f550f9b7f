#pragma once
// The step after a normal ending with --outbound: the renamed copy of the
// application beside it, and in the outbound folder the netmail packet and
// the flow file for the coordinator's node, under the node's busy flag.

#include <string>

#include "files/mailer_files.h"
#include "questionnaire/hand_over.h"

namespace ostrivane {

struct HandOverRequest {
  std::string outbound;          // the folder as the command line gave it
  std::string currentDirectory;  // absolute; the renamed copy goes here
  std::string applicationPath;   // the file the run wrote
  NodeAddress from;              // the temporary AKA
  NodeAddress to;                // the coordinator
  std::string programVersion;
  PacketTime time;
  std::uint32_t serial = 0;
  long processId = 0;  // written into the busy flag
};

// Writes everything or, on a failure, leaves the outbound as it was and
// throws HandOverError. Gives the line for standard output.
std::string HandOverApplication(MailerFiles& files, const HandOverRequest& request);

}  // namespace ostrivane
