#pragma once
// What the program hands to the board's mailer after a normal ending, as
// bytes: the renamed copy's name, the netmail packet that carries the
// application to the coordinator, and the lines of the flow file that
// attaches the copy. No I/O here; hand_over_step.h writes them.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/byte_string.h"

namespace ostrivane {

// Why the application could not be handed over; the text is for standard
// error, after "ostrivane: ".
class HandOverError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct NodeAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
};

// "zone:net/node", each a decimal number that fits 16 bits.
NodeAddress ReadNodeAddress(std::string_view text);
std::string AddressText(NodeAddress address);

// The name the closing instructions ask for: the first five letters of the
// board's name, upper case, with .TXT. Letters a-z and digits count as they
// are; code page 437's Latin letters count as their plain letter (ß and æ
// as two); every other byte (blanks, punctuation, symbols) is left out. A
// name with none of them gives BBS; a DOS device name gets a _ after it.
std::string RenamedFileName(const ByteString& boardName);

// The answer filed under the board's name in the application, or empty.
ByteString BoardNameOf(const ByteString& application);

// The outbound's files for a node: net and node in four lower-case hex
// digits each ("0e1e0064" for 1:3614/100), the extension to add.
std::string OutboundBaseName(NodeAddress address);

// The local time the packet and its message are stamped with.
struct PacketTime {
  int year = 1980;  // four digits
  int month = 1;    // 1-12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

struct Netmail {
  NodeAddress from;        // the temporary AKA
  NodeAddress to;          // the coordinator
  ByteString fromName;     // the board's name
  ByteString subject;      // the renamed copy's name
  ByteString application;  // BBSAPP.TXT as written
  std::string programName;
  std::string programVersion;
  PacketTime time;
  std::uint32_t serial = 0;  // the MSGID's number, unique to this message
};

inline constexpr std::string_view kCoordinatorName = "Coordinator";
inline constexpr std::uint16_t kAttributePrivate = 0x0001;
inline constexpr std::uint16_t kAttributeFileAttached = 0x0010;
inline constexpr std::size_t kPacketHeaderSize = 58;

// The 58 bytes of a type 2+ packet header from one node to another.
ByteString PacketHeader(NodeAddress from, NodeAddress to, const PacketTime& time);
// The message as a packet carries it, from its type word to its text's NUL.
ByteString PackedMessage(const Netmail& mail);
// A whole packet holding the one message.
ByteString NetmailPacket(const Netmail& mail);
// An existing packet with the message added before its end. Throws
// HandOverError when the bytes do not end like a packet.
ByteString ExtendPacket(const ByteString& packet, const ByteString& packedMessage);

// A flow file with one more line naming a file to send as it is; the
// existing lines stay, in the line ends they use.
ByteString ExtendFlowFile(const ByteString& flowFile, const std::string& path);

}  // namespace ostrivane
