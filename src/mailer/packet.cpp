#include "mailer/packet.h"

#include <array>
#include <utility>
#include <vector>

#include "mailer/hand_over_error.h"
#include "mailer/outbound.h"

namespace ostrivane {
namespace {

constexpr std::uint16_t kPacketType = 2;
constexpr std::uint16_t kMessageType = 2;
constexpr std::uint16_t kCapabilityType2Plus = 0x0001;
// No product code of its own: the code for "not registered".
constexpr std::uint8_t kProductCode = 0xFE;
constexpr std::string_view kNamelessSender = "Sysop";
constexpr std::size_t kNameField = 36;     // NUL included
constexpr std::size_t kSubjectField = 72;  // NUL included
constexpr char kKludge = '\x01';
constexpr char kCr = '\r';
constexpr char kLf = '\n';

void PutWord(ByteString& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void PutField(ByteString& out, const ByteString& text, std::size_t field) {
  ByteString kept = text.substr(0, field - 1);
  for (char& byte : kept) {
    if (byte == '\0') byte = ' ';
  }
  out += kept;
  out += '\0';
}

void PutTwoDigits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

// "DD Mon YY  HH:MM:SS", the message's date as a packet spells it.
std::string MessageDate(const PacketTime& time) {
  constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string date;
  PutTwoDigits(date, time.day);
  date += ' ';
  date += kMonths[static_cast<std::size_t>(time.month - 1) % 12];
  date += ' ';
  PutTwoDigits(date, time.year % 100);
  date += "  ";
  PutTwoDigits(date, time.hour);
  date += ':';
  PutTwoDigits(date, time.minute);
  date += ':';
  PutTwoDigits(date, time.second);
  return date;
}

// The application's lines with CR alone at their ends, the way a message's
// text ends its lines; a NUL would end the text early and becomes a blank.
ByteString MessageBody(const ByteString& application) {
  ByteString body;
  for (std::size_t at = 0; at < application.size(); ++at) {
    const char byte = application[at];
    if (byte == kCr && at + 1 < application.size() && application[at + 1] == kLf) continue;
    body += byte == kLf ? kCr : byte == '\0' ? ' ' : byte;
  }
  if (!body.empty() && body.back() != kCr) body += kCr;
  return body;
}

std::uint16_t WordAt(const ByteString& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The fields of one packed message that tell whose it is and what it says.
struct PackedFields {
  std::uint16_t fromNode = 0, toNode = 0, fromNet = 0, toNet = 0;
  ByteString subject;
  ByteString text;
};

struct PacketContents {
  std::vector<PackedFields> messages;
  std::size_t end = 0;  // where the zero word sits
};

ByteString StringAt(const ByteString& packet, std::size_t& at) {
  const std::size_t nul = at < packet.size() ? packet.find('\0', at) : ByteString::npos;
  if (nul == ByteString::npos) throw HandOverError("it holds no packet that ends as a packet does");
  ByteString text = packet.substr(at, nul - at);
  at = nul + 1;
  return text;
}

// The packet's messages, found by walking them: one cut short or followed
// by more bytes is no packet to add to.
PacketContents ReadPacket(const ByteString& packet) {
  const auto refuse = [] { throw HandOverError("it holds no packet that ends as a packet does"); };
  if (packet.size() < kPacketHeaderSize || WordAt(packet, 18) != kPacketType) refuse();
  PacketContents contents;
  std::size_t at = kPacketHeaderSize;
  for (;;) {
    if (at + 2 > packet.size()) refuse();
    const std::uint16_t type = WordAt(packet, at);
    if (type == 0) break;
    if (type != kMessageType || at + 14 > packet.size()) refuse();
    PackedFields fields{WordAt(packet, at + 2), WordAt(packet, at + 4), WordAt(packet, at + 6), WordAt(packet, at + 8),
                        {}, {}};
    at += 14;  // type, the four address words, attributes, cost
    StringAt(packet, at);  // date
    StringAt(packet, at);  // to
    StringAt(packet, at);  // from
    fields.subject = StringAt(packet, at);
    fields.text = StringAt(packet, at);
    contents.messages.push_back(std::move(fields));
  }
  if (at + 2 != packet.size()) refuse();
  contents.end = at;
  return contents;
}

// A message's text without its kludge lines, which differ from run to run.
ByteString WithoutKludges(const ByteString& text) {
  ByteString kept;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(kCr, at);
    end = end == ByteString::npos ? text.size() : end + 1;
    if (text[at] != kKludge) kept += text.substr(at, end - at);
    at = end;
  }
  return kept;
}

ByteString Kludge(std::string_view text) { return kKludge + std::string(text) + kCr; }

}  // namespace

ByteString PacketHeader(NodeAddress from, NodeAddress to, const PacketTime& time) {
  ByteString header;
  PutWord(header, from.node);
  PutWord(header, to.node);
  PutWord(header, static_cast<std::uint16_t>(time.year));
  PutWord(header, static_cast<std::uint16_t>(time.month - 1));  // 0-11 in a packet
  PutWord(header, static_cast<std::uint16_t>(time.day));
  PutWord(header, static_cast<std::uint16_t>(time.hour));
  PutWord(header, static_cast<std::uint16_t>(time.minute));
  PutWord(header, static_cast<std::uint16_t>(time.second));
  PutWord(header, 0);  // baud
  PutWord(header, kPacketType);
  PutWord(header, from.net);
  PutWord(header, to.net);
  header += static_cast<char>(kProductCode);
  header += '\0';                   // revision, major
  header += ByteString(8, '\0');    // no packet password
  PutWord(header, from.zone);       // the zones where type 2 readers look
  PutWord(header, to.zone);
  PutWord(header, 0);               // auxiliary net: the origin is no point
  PutWord(header, static_cast<std::uint16_t>((kCapabilityType2Plus << 8) | (kCapabilityType2Plus >> 8)));
  header += '\0';                   // product code, high byte
  header += '\0';                   // revision, minor
  PutWord(header, kCapabilityType2Plus);
  PutWord(header, from.zone);
  PutWord(header, to.zone);
  PutWord(header, 0);               // origin point
  PutWord(header, 0);               // destination point
  header += ByteString(4, '\0');    // product data
  return header;
}

ByteString PackedMessage(const Netmail& mail) {
  ByteString message;
  PutWord(message, kMessageType);
  PutWord(message, mail.from.node);
  PutWord(message, mail.to.node);
  PutWord(message, mail.from.net);
  PutWord(message, mail.to.net);
  PutWord(message, kAttributePrivate | kAttributeFileAttached);
  PutWord(message, 0);  // cost
  PutField(message, MessageDate(mail.time), 20);
  PutField(message, ByteString(kCoordinatorName), kNameField);
  PutField(message, mail.fromName.empty() ? ByteString(kNamelessSender) : mail.fromName, kNameField);
  PutField(message, mail.subject, kSubjectField);
  message += Kludge("INTL " + AddressText(mail.to) + " " + AddressText(mail.from));
  message += Kludge("MSGID: " + AddressText(mail.from) + " " + LowerHex(mail.serial, 8));
  message += Kludge("PID: " + mail.programName + " " + mail.programVersion);
  message += Kludge("CHRS: CP437 2");
  message += MessageBody(mail.application);
  message += '\0';
  return message;
}

ByteString NetmailPacket(const Netmail& mail) {
  return PacketHeader(mail.from, mail.to, mail.time) + PackedMessage(mail) + ByteString(2, '\0');
}

ByteString ExtendPacket(const ByteString& packet, const ByteString& packedMessage) {
  const std::size_t end = ReadPacket(packet).end;
  return packet.substr(0, end) + packedMessage + ByteString(2, '\0');
}

bool PacketHolds(const ByteString& packet, const Netmail& mail) {
  const ByteString text = WithoutKludges(MessageBody(mail.application));
  for (const PackedFields& message : ReadPacket(packet).messages) {
    if (message.fromNode == mail.from.node && message.fromNet == mail.from.net && message.toNode == mail.to.node &&
        message.toNet == mail.to.net && message.subject == mail.subject.substr(0, kSubjectField - 1) &&
        WithoutKludges(message.text) == text) {
      return true;
    }
  }
  return false;
}

}  // namespace ostrivane
