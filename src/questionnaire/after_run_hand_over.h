#pragma once
// The hand-over as the program's last step with --outbound: what it says on
// standard output and standard error, and the exit status it gives.

#include <string>

#include "files/host_files.h"
#include "files/mailer_files.h"
#include "run/run.h"
#include "questionnaire/hand_over.h"

namespace ostrivane {

// What the host tells the step: the folder, the program's version, the
// local time, a number unique to this message, the process's id.
struct HandOverSetting {
  std::string outbound;
  std::string programVersion;
  PacketTime time;
  std::uint32_t serial = 0;
  long processId = 0;
};

struct HandOverOutcome {
  int status = 0;  // 1 when a questionnaire that came to its end could not hand over
  std::string standardOutput;
  std::string standardError;
};

// Only a run that came to its normal end hands anything over.
HandOverOutcome HandOverAfterRun(const RunState& state, HostFiles& files, MailerFiles& mailerFiles,
                                 const HandOverSetting& setting);

}  // namespace ostrivane
