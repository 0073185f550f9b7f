#pragma once
// The netmail packet that carries the application to the coordinator: a
// type 2+ packet holding one message, or an existing packet with the
// message added before its end. Bytes only, no I/O.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/byte_string.h"
#include "mailer/node_address.h"

namespace ostrivane {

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
// Whether a packet already holds a message to this node from this node with
// this subject and the application as its text, whatever its date and
// kludges. Throws HandOverError when the bytes do not end like a packet.
bool PacketHolds(const ByteString& packet, const Netmail& mail);

}  // namespace ostrivane
