#pragma once
// The hand-over to the board's mailer: the application's renamed copy in
// the run's directory, and in the coordinator's zone's outbound the netmail
// packet that carries it and the flow-file line that attaches the copy,
// under the node's busy flag. Checked before the first question and again
// at the end; whole or nothing the mailer sees after a kill at any instant,
// completed by the next run, and never queued twice.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/byte_string.h"
#include "mailer/mailer_files.h"
#include "mailer/node_address.h"
#include "mailer/packet.h"

namespace ostrivane {

struct HandOverSettings {
  NodeAddress from;  // the temporary AKA
  NodeAddress to;    // the coordinator
  std::string programVersion;
  PacketTime time;
  std::uint32_t serial = 0;     // the message's MSGID number
  std::string outbound;         // the folder as the sysop's command line or configuration names it
  std::string binkdConfig;      // the configuration to send with, or empty
  bool configHasAka = true;     // whether that configuration has the temporary AKA as an address
};

struct HandOverOutcome {
  int status = 0;  // 1 when the application could not be handed over
  std::string standardOutput;
  std::string standardError;
};

// The board's name from an application file of the program's own form;
// throws HandOverError for a file of any other form.
using BoardNameReader = std::function<ByteString(const ByteString& application)>;

class HandOver {
 public:
  HandOver(MailerFiles& files, HandOverSettings settings);

  // The packet's time and the message's number, taken when the run ends.
  void Stamp(const PacketTime& time, std::uint32_t serial);

  // Everything that can be known before the questions: the outbound can be
  // written, the node is not busy, its files can be kept as they are, the
  // run's directory can be named in a flow file. Throws HandOverError.
  void CheckBeforeQuestions();

  // After the run: only one that came to its normal end hands over, the
  // application file it wrote with the board's name it was given.
  HandOverOutcome AfterRun(bool endedNormally, std::string_view applicationName, const ByteString& boardName);
  // An application already there, of the program's own form and the user's
  // own file, with nothing asked.
  HandOverOutcome Existing(std::string_view applicationName, const BoardNameReader& boardNameOf);

 private:
  std::string Complete(const ByteString& application, const ByteString& boardName);
  HandOverOutcome Outcome(const std::function<std::string()>& step);
  ByteString ReadApplication(std::string_view name, bool mustBeOwn);

  MailerFiles& files_;
  HandOverSettings settings_;
};

}  // namespace ostrivane
