/*
 * Queues an application for the mailer: a renamed copy in the run's directory, a message and a
 * file attach in the outbound. AfterRun and Existing read the application and go through Complete,
 * whose result or HandOverError Outcome turns into a status and texts. Complete takes the busy
 * flag, reads what is there, builds the new contents, checks that the mailer can read them, and
 * only then writes. What is already queued is left out, so another run can finish one cut short.
 * CheckBeforeQuestions makes the early checks; Stamp has to come before the final step for its
 * values to reach the message.
 */
#include "mailer/hand_over.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "base/strings.h"
#include "mailer/access_rules.h"
#include "mailer/busy_flag.h"
#include "mailer/copy_name.h"
#include "mailer/hand_over_error.h"
#include "mailer/outbound.h"
#include "run/ending.h"
#include "run/printable_text.h"

namespace ostrivane {
namespace {

constexpr std::string_view kProgramName = "Ostrivane";
// An application is a few kilobytes; an outbound's packet may hold a
// board's whole queue of mail, but no more than this.
constexpr std::size_t kApplicationLimit = 64 * 1024;
constexpr std::size_t kOutboundFileLimit = 64 * 1024 * 1024;

std::string Joined(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) { return UpperCase(ByteString(a)) == UpperCase(ByteString(b)); }

// The name as it is there: the exact name, else one that differs only in
// case, else the name as given.
std::string NameThere(MailerFiles& files, Place place, std::string_view name) {
  const std::vector<std::string> names = files.Names(place);
  if (std::find(names.begin(), names.end(), name) != names.end()) return std::string(name);
  const auto match = std::find_if(names.begin(), names.end(), [&](const std::string& there) { return SameIgnoringCase(there, name); });
  return match != names.end() ? *match : std::string(name);
}

// What this program left under its temporary names when it was killed.
void RemoveDeadTemporaries(MailerFiles& files, Place place) {
  for (const std::string& name : files.Names(place)) {
    const std::optional<long> maker = TemporaryMaker(name);
    // A temporary of a process that still runs may be in use, and this process's own id may be a
    // reused one, so both are left alone.
    if (maker && *maker != files.ProcessId() && !files.ProcessRuns(*maker)) files.Remove(place, name);
  }
}

bool IsInGroup(MailerFiles& files, unsigned group) {
  const std::vector<unsigned> groups = files.GroupsOf(files.UserId());
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// The mailer is taken to run as the owner of the outbound folder. The folder's group is added to
// that user's groups even if the user is not listed in it.
MailerUser MailerOf(MailerFiles& files) {
  const Access outbound = files.AccessOf(Place::Outbound);
  MailerUser user{outbound.owner, files.GroupsOf(outbound.owner)};
  user.groups.push_back(outbound.group);
  return user;
}

// The node's packet and flow file as they are, with who owns them.
struct NodeFile {
  std::string name;
  // For messages only; calls on the file take the raw name, since the printable form may differ
  // from it.
  std::string shown;
  std::optional<ByteString> bytes;
  std::optional<Access> access;
};

NodeFile ReadNodeFile(MailerFiles& files, const std::string& outbound, const std::string& name) {
  NodeFile file{name, PrintableText(Joined(outbound, name)), {}, {}};
  try {
    file.access = files.FileAccess(Place::Outbound, name);
    file.bytes = files.Read(Place::Outbound, name, kOutboundFileLimit);
  } catch (const HandOverError& refused) {
    throw HandOverError(file.shown + " was left as it is: " + refused.what());
  }
  // Going on with an access but no bytes would build a fresh file in place of one whose content
  // was never seen.
  if (file.access && !file.bytes) throw HandOverError(file.shown + " was left as it is: it went away meanwhile");
  return file;
}

// The replacement of a mailer's file keeps its owner, group and mode; only
// root may give a file another user, and only the group's member its group.
void CheckKeepable(MailerFiles& files, const NodeFile& file) {
  // No access means there is no file yet, so there is no owner or group to keep.
  if (!file.access || files.UserId() == 0) return;
  if (file.access->owner != files.UserId()) {
    throw HandOverError(file.shown + " belongs to user " + std::to_string(file.access->owner) +
                        ": its replacement could not keep its owner; run the program as that user");
  }
  if (!IsInGroup(files, file.access->group)) {
    throw HandOverError(file.shown + " has group " + std::to_string(file.access->group) +
                        ", which this user is not in: its replacement could not keep it");
  }
}

struct NodeFiles {
  NodeFile packet;
  NodeFile flow;
};

// Both files are read and checked before either is returned, so a flow file that cannot be kept
// stops the step while the packet is still untouched.
NodeFiles ReadNodeFiles(MailerFiles& files, const HandOverSettings& settings) {
  const std::string base = OutboundBaseName(settings.to);
  NodeFiles node{ReadNodeFile(files, settings.outbound, base + ".out"), ReadNodeFile(files, settings.outbound, base + ".flo")};
  CheckKeepable(files, node.packet);
  CheckKeepable(files, node.flow);
  return node;
}

// The run's directory as a flow file names it.
std::string RunDirectoryPath(MailerFiles& files) {
  const std::string path = files.PathOf(Place::RunDirectory);
  // A line end in the path would give the flow file another line.
  if (path.find_first_of("\r\n") != std::string::npos || !path.starts_with('/')) {
    throw HandOverError("the current directory " + PrintableText(path) + " cannot be named in a flow file");
  }
  return path;
}

// Run before the questions and again in Complete, because the folders' permissions may change
// while the questionnaire is being answered.
void CheckFolders(MailerFiles& files, const HandOverSettings& settings) {
  if (!files.CanWrite(Place::Outbound)) {
    throw HandOverError("cannot write in the outbound: " + PrintableText(settings.outbound) + ": Permission denied");
  }
  const std::string runPath = RunDirectoryPath(files);
  if (!files.CanWrite(Place::RunDirectory)) {
    throw HandOverError("cannot write the renamed copy in " + PrintableText(runPath) + ": Permission denied");
  }
}

// Whether the mailer may read a file it is given; the step stops before
// writing anything when it may not.
void CheckMailerReads(MailerFiles& files, Place place, const Access& access, const std::string& shown) {
  const MailerUser mailer = MailerOf(files);
  if (MayRead(mailer, files.FoldersDownTo(place), access)) return;
  throw HandOverError("the mailer's user (user " + std::to_string(mailer.id) + ", the outbound's owner) could not read " +
                      shown + "; nothing was written (run the program as that user, or let it into the folder)");
}

// The renamed copy already there, if any: used when it holds the same
// bytes, else the step stops.
std::optional<ByteString> CopyThere(MailerFiles& files, const std::string& name, const std::string& shown,
                                    const ByteString& application) {
  std::optional<ByteString> copy;
  try {
    copy = files.Read(Place::RunDirectory, name, kApplicationLimit);
  } catch (const HandOverError& refused) {
    throw HandOverError(shown + " is there and was not used: " + refused.what());
  }
  // Equal bytes mean an earlier run already placed this copy, so a repeated run can go on with it
  // instead of stopping at its own file.
  if (copy && *copy != application) {
    throw HandOverError(shown + " is there and differs from the application; it was not replaced (move it away and run again)");
  }
  return copy;
}

void PlaceCopy(MailerFiles& files, const NewFile& copy, const std::string& shown) {
  try {
    files.CreateWhole(Place::RunDirectory, copy);
  } catch (const HandOverError& failure) {
    // CopyThere found the name free, but another process can take it before this call; CreateWhole
    // then leaves that file as it was.
    if (failure.cause() == HandOverError::Cause::NameTaken) throw HandOverError(shown + " appeared meanwhile; it was not replaced");
    throw HandOverError(std::string("cannot write the renamed copy: ") + failure.what());
  }
}

NewFile Replacement(MailerFiles& files, const NodeFile& file, ByteString bytes) {
  // An existing file passes on its owner, group and mode; only a new one gets an access derived
  // from the outbound folder.
  return {file.name, std::move(bytes), file.access.value_or(NewOutboundAccess(files.AccessOf(Place::Outbound), files.UserId()))};
}

std::string SendCommand(const HandOverSettings& settings) {
  const std::string config = settings.binkdConfig.empty() ? "<config>" : PrintableText(settings.binkdConfig);
  return "send it now with: binkd -p -P " + AddressText(settings.to) + " " + config;
}

}  // namespace

// The files object is held by reference and has to outlive this one.
HandOver::HandOver(MailerFiles& files, HandOverSettings settings) : files_(files), settings_(std::move(settings)) {}

void HandOver::Stamp(const PacketTime& time, std::uint32_t serial) {
  settings_.time = time;
  settings_.serial = serial;
}

void HandOver::CheckBeforeQuestions() {
  CheckFolders(files_, settings_);
  // Only looks at the flag and does not hold it, so the mailer can go on serving the node during
  // the questions; Complete takes the flag itself.
  CheckNodeNotBusy(files_, settings_.to, settings_.outbound);
  const NodeFiles node = ReadNodeFiles(files_, settings_);
  if (node.packet.bytes) {
    try {
      // The result is dropped: adding an empty message is a trial that throws now, before any
      // question, if the packet cannot be extended.
      ExtendPacket(*node.packet.bytes, {});
    } catch (const HandOverError& refused) {
      throw HandOverError(node.packet.shown + " was left as it is: " + refused.what());
    }
  }
}

std::string HandOver::Complete(const ByteString& application, const ByteString& boardName) {
  CheckFolders(files_, settings_);
  // Held until Complete returns or throws. The node's files are read and replaced within this
  // scope, so a mailer that honours the flag does not change them in between.
  const BusyFlag busy(files_, settings_.to, settings_.outbound);
  RemoveDeadTemporaries(files_, Place::Outbound);
  RemoveDeadTemporaries(files_, Place::RunDirectory);

  // A copy already there under another case, such as gross.txt for GROSS.TXT, keeps its name, and
  // that name goes into both the message and the flow line.
  const std::string copyName = NameThere(files_, Place::RunDirectory, RenamedFileName(boardName));
  const std::string copyPath = Joined(RunDirectoryPath(files_), copyName);
  const std::string copyShown = PrintableText(copyPath);
  const std::optional<ByteString> copy = CopyThere(files_, copyName, copyShown, application);
  const NodeFiles node = ReadNodeFiles(files_, settings_);
  const Netmail mail{settings_.from,       settings_.to,           boardName,          ByteString(copyName),
                     application,          std::string(kProgramName), settings_.programVersion, settings_.time,
                     settings_.serial};
  ByteString packet;
  try {
    // Built even if the message turns out to be queued already, so a packet that cannot be
    // extended is refused before PacketHolds looks into it.
    packet = node.packet.bytes ? ExtendPacket(*node.packet.bytes, PackedMessage(mail)) : NetmailPacket(mail);
  } catch (const HandOverError& refused) {
    throw HandOverError(node.packet.shown + " was left as it is: " + refused.what());
  }
  // Message and line are judged separately. If an earlier run was killed once the flow file had
  // its name but the packet did not, lineQueued is true and messageQueued false, and this run
  // replaces the packet alone.
  const bool messageQueued = node.packet.bytes && PacketHolds(*node.packet.bytes, mail);
  const bool lineQueued = node.flow.bytes && FlowFileNames(*node.flow.bytes, copyPath);

  // The flow file first: a kill before the packet takes its name leaves a
  // copy the mailer may send alone, never a message whose file is missing.
  std::vector<NewFile> outbound;
  if (!lineQueued) outbound.push_back(Replacement(files_, node.flow, ExtendFlowFile(node.flow.bytes.value_or(ByteString()), copyPath)));
  if (!messageQueued) outbound.push_back(Replacement(files_, node.packet, packet));
  // A copy already there is judged by the access it has, since it will not be rewritten; a new one
  // by the access it is about to get.
  const Access copyAccess =
      copy ? files_.FileAccess(Place::RunDirectory, copyName).value_or(Access{}) : CopyAccess(files_.AccessOf(Place::Outbound), files_.UserId());
  // These checks come before the first write, so a refusal leaves neither a copy nor a changed
  // outbound file behind.
  CheckMailerReads(files_, Place::RunDirectory, copyAccess, copyShown);
  for (const NewFile& file : outbound) {
    CheckMailerReads(files_, Place::Outbound, file.access, PrintableText(Joined(settings_.outbound, file.name)));
  }

  // The copy goes before the outbound files, because the flow line names it: in the other order
  // the mailer could find a line whose file does not exist yet.
  if (!copy) PlaceCopy(files_, {copyName, application, copyAccess}, copyShown);
  try {
    files_.ReplaceWhole(Place::Outbound, outbound);
  } catch (const HandOverError& failure) {
    // Only a copy made by this call is taken back; one that was there before stays.
    if (!copy) {
      try {
        files_.Remove(Place::RunDirectory, copyName);
      } catch (const HandOverError&) {
        // The copy is the file the closing screen asks for anyway.
      }
    }
    throw HandOverError(std::string("cannot write in the outbound: ") + failure.what());
  }
  // Nothing to replace means that both the message and the flow line were found in place.
  if (outbound.empty()) {
    return "ostrivane: the application was already queued for " + AddressText(settings_.to) + " in " +
           node.packet.shown + " and " + node.flow.shown + "; " + SendCommand(settings_) + "\n";
  }
  return "ostrivane: " + copyShown + " written; netmail to " + AddressText(settings_.to) + " in " + node.packet.shown +
         ", file attach in " + node.flow.shown + "; " + SendCommand(settings_) + "\n";
}

// Only HandOverError becomes a failed outcome; any other exception passes through to the caller.
HandOverOutcome HandOver::Outcome(const std::function<std::string()>& step) {
  HandOverOutcome outcome;
  try {
    outcome.standardOutput = step();
  } catch (const HandOverError& failure) {
    return {kFailedRunStatus, {}, "ostrivane: " + std::string(failure.what()) + "\n"};
  }
  // The warning goes with a hand-over that succeeded, so the status stays 0; a failure has
  // returned above with its own text alone.
  if (!settings_.configHasAka) {
    outcome.standardError = "ostrivane: warning: " + PrintableText(settings_.binkdConfig) + " has no address " +
                            AddressText(settings_.from) + ": binkd sends as another node, and the coordinator may refuse it\n";
  }
  return outcome;
}

ByteString HandOver::ReadApplication(std::string_view name, bool mustBeOwn) {
  const std::string there = NameThere(files_, Place::RunDirectory, name);
  const std::string shown = PrintableText(Joined(RunDirectoryPath(files_), there));
  std::optional<ByteString> bytes;
  std::optional<Access> access;
  try {
    access = files_.FileAccess(Place::RunDirectory, there);
    bytes = files_.Read(Place::RunDirectory, there, kApplicationLimit);
  } catch (const HandOverError& refused) {
    throw HandOverError("the application " + shown + " was not handed over: " + refused.what());
  }
  if (!bytes || !access) throw HandOverError("the application " + shown + " is not there");
  // Existing asks for this, as its file was there before the run; AfterRun does not, as it names
  // the file the run has just written.
  if (mustBeOwn && access->owner != files_.UserId()) {
    throw HandOverError("the application " + shown + " belongs to another user; it was not handed over");
  }
  return *bytes;
}

HandOverOutcome HandOver::AfterRun(bool endedNormally, std::string_view applicationName, const ByteString& boardName) {
  if (!endedNormally) {
    // An unfinished questionnaire is not a failed hand-over: the status is 0, the reason goes to
    // standard error, and neither folder is touched.
    return {0, {}, "ostrivane: nothing was handed to the mailer in " + PrintableText(settings_.outbound) +
                       ": the questionnaire did not come to its end\n"};
  }
  return Outcome([&] { return Complete(ReadApplication(applicationName, false), boardName); });
}

HandOverOutcome HandOver::Existing(std::string_view applicationName, const BoardNameReader& boardNameOf) {
  return Outcome([&] {
    const ByteString application = ReadApplication(applicationName, true);
    // The name is read from the application before Complete starts, so a file of another form is
    // refused before the busy flag is taken or anything is written.
    return Complete(application, boardNameOf(application));
  });
}

}  // namespace ostrivane
