#include "questionnaire/after_run_hand_over.h"

#include "run/printable_text.h"
#include "questionnaire/hand_over_step.h"
#include "questionnaire/script.h"
#include "questionnaire/settings.h"

namespace ostrivane {
namespace {

// The application as the run found or made it, by its absolute path.
std::string ApplicationPath(HostFiles& files, const std::string& currentDirectory) {
  const std::string found = files.FindExisting(std::string(kApplicationFileName));
  return found.starts_with('/') ? found : currentDirectory + "/" + found;
}

}  // namespace

HandOverOutcome HandOverAfterRun(const RunState& state, HostFiles& files, MailerFiles& mailerFiles,
                                 const HandOverSetting& setting) {
  if (!state.endedNormally) {
    return {0, {}, "ostrivane: nothing was handed to the mailer in " + PrintableText(setting.outbound) +
                       ": the questionnaire did not come to its end\n"};
  }
  try {
    HandOverRequest request;
    request.outbound = setting.outbound;
    request.currentDirectory = files.CurrentDirectory();
    request.applicationPath = ApplicationPath(files, request.currentDirectory);
    request.from = ReadNodeAddress(TemporaryAkaAddress);
    request.to = ReadNodeAddress(CoordinatorAddress);
    request.programVersion = setting.programVersion;
    request.time = setting.time;
    request.serial = setting.serial;
    request.processId = setting.processId;
    return {0, HandOverApplication(mailerFiles, request), {}};
  } catch (const HandOverError& failure) {
    return {1, {}, "ostrivane: " + std::string(failure.what()) + "\n"};
  } catch (const HostFailureError& failure) {
    return {1, {}, "ostrivane: the application was not handed to the mailer: " + std::string(failure.what()) + "\n"};
  }
}

}  // namespace ostrivane
