#include "questionnaire/hand_over_step.h"

#include <array>
#include <cerrno>
#include <system_error>

#include "run/printable_text.h"

namespace ostrivane {
namespace {

constexpr std::string_view kProgramName = "Ostrivane";

std::string Shown(const std::string& path) { return PrintableText(path); }

std::string Joined(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

std::string Reason(const std::system_error& failure) { return failure.code().message(); }

void CheckOutbound(MailerFiles& files, const std::string& outbound) {
  MailerFiles::Kind kind;
  try {
    kind = files.KindOf(outbound);
  } catch (const std::system_error& failure) {
    throw HandOverError("cannot reach the outbound " + Shown(outbound) + ": " + Reason(failure));
  }
  if (kind == MailerFiles::Kind::Missing) throw HandOverError("the outbound " + Shown(outbound) + " does not exist");
  if (kind != MailerFiles::Kind::Folder) throw HandOverError("the outbound " + Shown(outbound) + " is not a folder");
}

// The node's busy flag, held for the whole step: a binkley-style mailer
// leaves the node's files alone while it is there, and one that is there
// already means another mailer is at work on them.
class BusyFlag {
 public:
  BusyFlag(MailerFiles& files, std::string path, long processId, NodeAddress node) : files_(files), path_(std::move(path)) {
    try {
      files_.CreateWhole({path_, std::to_string(processId) + "\n"});
    } catch (const std::system_error& failure) {
      if (failure.code() == std::errc::file_exists) {
        throw HandOverError(Shown(path_) + " is there: another mailer is busy with " + AddressText(node) +
                            "; run again when it is done");
      }
      throw HandOverError("cannot write in the outbound: " + Shown(failure.what()));
    }
  }
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;
  ~BusyFlag() {
    try {
      files_.Remove(path_);
    } catch (const std::system_error&) {
      // A flag that stays only holds the mailer back until it is old.
    }
  }

 private:
  MailerFiles& files_;
  std::string path_;
};

ByteString ReadApplication(MailerFiles& files, const std::string& path) {
  std::optional<ByteString> bytes;
  try {
    bytes = files.ReadIfPresent(path);
  } catch (const std::system_error& failure) {
    throw HandOverError("cannot read the application: " + Shown(failure.what()));
  }
  if (!bytes) throw HandOverError("the application " + Shown(path) + " is not there");
  return *bytes;
}

// The renamed copy; true when this step made it. A file already under the
// name stays: it is used when it holds the same bytes, else the step stops.
bool PlaceRenamedCopy(MailerFiles& files, const std::string& path, const ByteString& application) {
  try {
    if (const std::optional<ByteString> present = files.ReadIfPresent(path)) {
      if (*present == application) return false;
      throw HandOverError(Shown(path) + " is there and differs from the application; it was not replaced (move it away and run again)");
    }
    files.CreateWhole({path, application});
    return true;
  } catch (const std::system_error& failure) {
    if (failure.code() == std::errc::file_exists) {
      throw HandOverError(Shown(path) + " appeared meanwhile; it was not replaced");
    }
    throw HandOverError("cannot write the renamed copy: " + Shown(failure.what()));
  }
}

std::optional<ByteString> ReadOutboundFile(MailerFiles& files, const std::string& path) {
  try {
    return files.ReadIfPresent(path);
  } catch (const std::system_error& failure) {
    throw HandOverError("cannot read " + Shown(failure.what()));
  }
}

// The node's packet and flow file with this message and this line added.
std::array<WholeFile, 2> OutboundFiles(MailerFiles& files, const std::string& base, const Netmail& mail,
                                       const std::string& renamedPath) {
  const std::string packetPath = base + ".out";
  const std::string flowPath = base + ".flo";
  const std::optional<ByteString> oldPacket = ReadOutboundFile(files, packetPath);
  const std::optional<ByteString> oldFlow = ReadOutboundFile(files, flowPath);
  ByteString packet;
  try {
    packet = oldPacket ? ExtendPacket(*oldPacket, PackedMessage(mail)) : NetmailPacket(mail);
  } catch (const HandOverError& refused) {
    throw HandOverError(Shown(packetPath) + " was left as it is: " + refused.what());
  }
  return {{{packetPath, packet}, {flowPath, ExtendFlowFile(oldFlow.value_or(ByteString()), renamedPath)}}};
}

// The outbound's files get their names together or not at all; a copy made
// for them goes again when they cannot.
void WriteOutbound(MailerFiles& files, const std::array<WholeFile, 2>& outbound, const std::string& renamedPath,
                   bool madeCopy) {
  try {
    files.ReplaceWhole(outbound);
  } catch (const std::system_error& failure) {
    if (madeCopy) {
      try {
        files.Remove(renamedPath);
      } catch (const std::system_error&) {
        // The copy is the file the closing screen asks for anyway.
      }
    }
    throw HandOverError("cannot write in the outbound: " + Shown(failure.what()));
  }
}

std::string RenamedCopyPath(const HandOverRequest& request, const std::string& renamed) {
  const std::string path = Joined(request.currentDirectory, renamed);
  // A line end in the path would give the flow file another line.
  if (path.find_first_of("\r\n") != std::string::npos || !path.starts_with('/')) {
    throw HandOverError("the current directory " + Shown(request.currentDirectory) + " cannot be named in a flow file");
  }
  return path;
}

}  // namespace

std::string HandOverApplication(MailerFiles& files, const HandOverRequest& request) {
  CheckOutbound(files, request.outbound);
  const std::string base = Joined(request.outbound, OutboundBaseName(request.to));
  const ByteString application = ReadApplication(files, request.applicationPath);
  const ByteString boardName = BoardNameOf(application);
  const std::string renamed = RenamedFileName(boardName);
  const std::string renamedPath = RenamedCopyPath(request, renamed);

  const BusyFlag busy(files, base + ".bsy", request.processId, request.to);
  const Netmail mail{request.from,        request.to,          boardName,
                     ByteString(renamed), application,         std::string(kProgramName),
                     request.programVersion, request.time,     request.serial};
  const std::array<WholeFile, 2> outbound = OutboundFiles(files, base, mail, renamedPath);
  const bool madeCopy = PlaceRenamedCopy(files, renamedPath, application);
  WriteOutbound(files, outbound, renamedPath, madeCopy);
  return "ostrivane: " + Shown(renamedPath) + " written; netmail to " + AddressText(request.to) + " in " +
         Shown(outbound[0].path) + ", file attach in " + Shown(outbound[1].path) + "; send it now with: binkd -p -P " +
         AddressText(request.to) + " <config>\n";
}

}  // namespace ostrivane
