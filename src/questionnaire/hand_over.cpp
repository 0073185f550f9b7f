#include "questionnaire/hand_over.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "questionnaire/script.h"

namespace ostrivane {
namespace {

constexpr std::size_t kRenamedLetters = 5;
constexpr std::string_view kRenamedExtension = ".TXT";
constexpr std::string_view kNamelessBoard = "BBS";
constexpr std::string_view kNamelessSender = "Sysop";
constexpr std::uint16_t kPacketType = 2;
constexpr std::uint16_t kMessageType = 2;
constexpr std::uint16_t kCapabilityType2Plus = 0x0001;
// No product code of its own: the code for "not registered".
constexpr std::uint8_t kProductCode = 0xFE;
constexpr std::size_t kNameField = 36;     // NUL included
constexpr std::size_t kSubjectField = 72;  // NUL included
constexpr char kKludge = '\x01';
constexpr char kCr = '\r';
constexpr char kLf = '\n';

// Code page 437's letters from 0x80 on, as plain upper-case letters; empty
// where the byte is no Latin letter.
constexpr std::array<std::string_view, 128> kHighLetters = [] {
  std::array<std::string_view, 128> letters{};
  const std::pair<unsigned char, std::string_view> table[] = {
      {0x80, "C"}, {0x81, "U"}, {0x82, "E"},  {0x83, "A"},  {0x84, "A"}, {0x85, "A"}, {0x86, "A"}, {0x87, "C"},
      {0x88, "E"}, {0x89, "E"}, {0x8A, "E"},  {0x8B, "I"},  {0x8C, "I"}, {0x8D, "I"}, {0x8E, "A"}, {0x8F, "A"},
      {0x90, "E"}, {0x91, "AE"}, {0x92, "AE"}, {0x93, "O"}, {0x94, "O"}, {0x95, "O"}, {0x96, "U"}, {0x97, "U"},
      {0x98, "Y"}, {0x99, "O"}, {0x9A, "U"},  {0x9F, "F"},  {0xA0, "A"}, {0xA1, "I"}, {0xA2, "O"}, {0xA3, "U"},
      {0xA4, "N"}, {0xA5, "N"}, {0xE1, "SS"},
  };
  for (const auto& [byte, letter] : table) letters[byte - 0x80] = letter;
  return letters;
}();

std::string_view NameLetters(unsigned char byte) {
  static constexpr std::string_view kPlain = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  if (byte >= 'a' && byte <= 'z') return kPlain.substr(byte - 'a', 1);
  if (byte >= 'A' && byte <= 'Z') return kPlain.substr(byte - 'A', 1);
  if (byte >= '0' && byte <= '9') return kPlain.substr(26 + byte - '0', 1);
  if (byte >= 0x80) return kHighLetters[byte - 0x80];
  return {};
}

// DOS opens these names as devices, whatever the extension.
bool IsDeviceName(std::string_view name) {
  constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL"};
  for (std::string_view device : kDevices) {
    if (name == device) return true;
  }
  return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) && name[3] >= '1' && name[3] <= '9';
}

std::uint16_t ReadNumber(std::string_view text, std::string_view whole) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 0xFFFF) {
    throw HandOverError("'" + std::string(whole) + "' is no node address zone:net/node");
  }
  return static_cast<std::uint16_t>(value);
}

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

std::string Hex(std::uint32_t value, int digits) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int place = digits - 1; place >= 0; --place, value >>= 4) text[static_cast<std::size_t>(place)] = kDigits[value & 0xF];
  return text;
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

// Where a packet's end (its zero word) sits, found by walking its messages:
// one cut short or followed by more bytes is no packet to add to.
std::size_t PacketEnd(const ByteString& packet) {
  const auto refuse = [] { throw HandOverError("it holds no packet that ends as a packet does"); };
  if (packet.size() < kPacketHeaderSize || WordAt(packet, 18) != kPacketType) refuse();
  std::size_t at = kPacketHeaderSize;
  for (;;) {
    if (at + 2 > packet.size()) refuse();
    const std::uint16_t type = WordAt(packet, at);
    if (type == 0) break;
    if (type != kMessageType) refuse();
    at += 14;  // type, the four address words, attributes, cost
    for (int field = 0; field < 5; ++field) {  // date, to, from, subject, text
      const std::size_t nul = at < packet.size() ? packet.find('\0', at) : ByteString::npos;
      if (nul == ByteString::npos) refuse();
      at = nul + 1;
    }
  }
  if (at + 2 != packet.size()) refuse();
  return at;
}

ByteString Kludge(std::string_view text) { return kKludge + std::string(text) + kCr; }

}  // namespace

NodeAddress ReadNodeAddress(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::size_t slash = text.find('/', colon == std::string_view::npos ? 0 : colon);
  if (colon == std::string_view::npos || slash == std::string_view::npos) {
    throw HandOverError("'" + std::string(text) + "' is no node address zone:net/node");
  }
  return {ReadNumber(text.substr(0, colon), text), ReadNumber(text.substr(colon + 1, slash - colon - 1), text),
          ReadNumber(text.substr(slash + 1), text)};
}

std::string AddressText(NodeAddress address) {
  return std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" + std::to_string(address.node);
}

std::string RenamedFileName(const ByteString& boardName) {
  std::string name;
  for (const char byte : boardName) {
    name += NameLetters(static_cast<unsigned char>(byte));
    if (name.size() >= kRenamedLetters) break;
  }
  name.resize(std::min(name.size(), kRenamedLetters));
  if (name.empty()) name = kNamelessBoard;
  if (IsDeviceName(name)) name += '_';
  return name + std::string(kRenamedExtension);
}

ByteString BoardNameOf(const ByteString& application) {
  const std::string_view label = QuestionTable[kBoardNameRow - 1].label;
  const std::string line = std::string(1, kLf) + std::string(label);
  const std::size_t at = application.find(line);
  if (at == ByteString::npos) return {};
  const std::size_t start = at + line.size();
  const std::size_t end = application.find_first_of("\r\n", start);
  return application.substr(start, end == ByteString::npos ? ByteString::npos : end - start);
}

std::string OutboundBaseName(NodeAddress address) { return Hex(address.net, 4) + Hex(address.node, 4); }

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
  message += Kludge("MSGID: " + AddressText(mail.from) + " " + Hex(mail.serial, 8));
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
  const std::size_t end = PacketEnd(packet);
  return packet.substr(0, end) + packedMessage + ByteString(2, '\0');
}

ByteString ExtendFlowFile(const ByteString& flowFile, const std::string& path) {
  const std::string lineEnd = flowFile.find("\r\n") != ByteString::npos ? "\r\n" : "\n";
  ByteString extended = flowFile;
  if (!extended.empty() && extended.back() != kLf) extended += lineEnd;
  return extended + path + lineEnd;
}

}  // namespace ostrivane
