#include "mailer/busy_flag.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "mailer/hand_over_error.h"
#include "mailer/access_rules.h"
#include "mailer/outbound.h"

namespace ostrivane {
namespace {

constexpr std::size_t kFlagLimit = 4096;

std::string FlagName(NodeAddress node) { return OutboundBaseName(node) + ".bsy"; }

std::string Shown(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

[[noreturn]] void RefuseBusy(const std::string& shown, NodeAddress node, const std::string& why) {
  throw HandOverError(shown + " is there: " + why + " with " + AddressText(node) + "; run again when it is done");
}

// The flag under the name, if any; one that cannot be read is respected.
std::optional<ByteString> FlagThere(MailerFiles& files, const std::string& name, const std::string& shown,
                                    NodeAddress node) {
  try {
    return files.Read(Place::Outbound, name, kFlagLimit);
  } catch (const HandOverError& failure) {
    RefuseBusy(shown, node, std::string("it cannot be read (") + failure.what() + "), so another mailer may be busy");
  }
}

// A flag is stale when it names a process of this host that no longer
// runs (or this very process, which has not taken it yet); one that names
// no process or another host is respected.
bool BusyFlagIsStale(const ByteString& text, MailerFiles& files) {
  std::string_view rest(text);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  long process = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), process);
  if (error != std::errc() || end == rest.data() || process <= 0) return false;
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r' || rest.back() == ' ')) rest.remove_suffix(1);
  if (!rest.empty() && rest != files.HostName()) return false;
  return process == files.ProcessId() || !files.ProcessRuns(process);
}

}  // namespace

ByteString BusyFlagText(long processId, const std::string& hostName) {
  return std::to_string(processId) + " " + hostName + "\n";
}


void CheckNodeNotBusy(MailerFiles& files, NodeAddress node, const std::string& shownFolder) {
  const std::string name = FlagName(node);
  const std::string shown = Shown(shownFolder, name);
  const std::optional<ByteString> flag = FlagThere(files, name, shown, node);
  if (flag && !BusyFlagIsStale(*flag, files)) RefuseBusy(shown, node, "another mailer is busy");
}

BusyFlag::BusyFlag(MailerFiles& files, NodeAddress node, const std::string& shownFolder)
    : files_(files), name_(FlagName(node)) {
  const std::string shown = Shown(shownFolder, name_);
  const Access access = NewOutboundAccess(files.AccessOf(Place::Outbound), files.UserId());
  const NewFile ours{name_, BusyFlagText(files.ProcessId(), files.HostName()), access};
  try {
    files_.CreateWhole(Place::Outbound, ours);
    return;
  } catch (const HandOverError& failure) {
    if (failure.cause() != HandOverError::Cause::NameTaken) throw;
  }
  const std::optional<ByteString> flag = FlagThere(files, name_, shown, node);
  if (!flag || !BusyFlagIsStale(*flag, files) || !TakeOver(*flag, ours)) RefuseBusy(shown, node, "another mailer is busy");
}

// A flag that changed since it was judged is another mailer's now.
bool BusyFlag::TakeOver(const ByteString& stale, const NewFile& ours) {
  try {
    return files_.ReplaceIfStill(Place::Outbound, stale, ours);
  } catch (const HandOverError&) {
    return false;
  }
}

BusyFlag::~BusyFlag() {
  try {
    files_.Remove(Place::Outbound, name_);
  } catch (const HandOverError&) {
    // A flag left behind is stale once this process is gone.
  }
}

}  // namespace ostrivane
