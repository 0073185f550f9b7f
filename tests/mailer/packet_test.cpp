// The netmail packet field by field: its header, its one message, an
// existing packet extended, and whether a packet holds an application.

#include "mailer/packet.h"

#include <gtest/gtest.h>

#include <string>

#include "mailer/hand_over_error.h"

namespace ostrivane::testing {
namespace {

// Words are stored low byte first: the bytes 1e 0e give 0x0e1e, which is 3614. The casts keep a
// byte above 0x7f from being widened as a negative number, and at() throws if the packet is too
// short.
std::uint16_t WordAt(const ByteString& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                                    static_cast<unsigned char>(bytes.at(at + 1)) << 8);
}

// The NUL-ended string at `at`; `at` moves past its NUL.
std::string StringAt(const ByteString& bytes, std::size_t& at) {
  // A NUL must follow somewhere after `at`; the position for the next read is worked out from it.
  const std::size_t end = bytes.find('\0', at);
  std::string text = bytes.substr(at, end - at);
  at = end + 1;
  return text;
}

// Fixed values throughout, so the tests can name exact bytes. The city holds a byte above 0x7f,
// which must reach the packet unchanged, and the serial has a letter in its hex form to show the
// case used in the MSGID.
Netmail KnownNetmail() {
  Netmail mail;
  mail.from = {1, 3614, 999};
  mail.to = {1, 3614, 100};
  mail.fromName = "Glimt's Funhouse";
  mail.subject = "GLIMT.TXT";
  mail.application = "Header\r\nYour BBS's Name: Glimt's Funhouse\r\nCity: K\x94ln\r\n";
  mail.programName = "Ostrivane";
  mail.programVersion = "9.8.7";
  mail.time = {2026, 12, 25, 6, 5, 9};
  mail.serial = 0x6B2E0D07;
  return mail;
}

TEST(NetmailPacket, HeaderIsType2PlusWithBothAddressesAndZones) {
  const ByteString packet = NetmailPacket(KnownNetmail());
  // The reads below go by fixed offsets, some of them without a bounds check, so a short packet
  // has to stop the test here.
  ASSERT_GE(packet.size(), kPacketHeaderSize);
  EXPECT_EQ(WordAt(packet, 0), 999);    // origin node
  EXPECT_EQ(WordAt(packet, 2), 100);    // destination node
  EXPECT_EQ(WordAt(packet, 4), 2026);   // year
  EXPECT_EQ(WordAt(packet, 6), 11);     // month, from 0
  EXPECT_EQ(WordAt(packet, 8), 25);     // day
  EXPECT_EQ(WordAt(packet, 10), 6);     // hour
  EXPECT_EQ(WordAt(packet, 12), 5);     // minute
  EXPECT_EQ(WordAt(packet, 14), 9);     // second
  EXPECT_EQ(WordAt(packet, 16), 0);     // baud
  EXPECT_EQ(WordAt(packet, 18), 2);     // packet type
  EXPECT_EQ(WordAt(packet, 20), 3614);  // origin net
  EXPECT_EQ(WordAt(packet, 22), 3614);  // destination net
  // Where char is signed this byte would compare as -2, hence the cast.
  EXPECT_EQ(static_cast<unsigned char>(packet[24]), 0xFE);  // no product code of its own
  EXPECT_EQ(packet.substr(26, 8), std::string(8, '\0'));   // no password
  EXPECT_EQ(WordAt(packet, 34), 1);     // origin zone, where type 2 readers look
  EXPECT_EQ(WordAt(packet, 36), 1);     // destination zone, likewise
  EXPECT_EQ(WordAt(packet, 38), 0);     // auxiliary net
  EXPECT_EQ(WordAt(packet, 40), 0x0100);  // the capability word, byte-swapped
  EXPECT_EQ(WordAt(packet, 44), 0x0001);  // the capability word: type 2+
  EXPECT_EQ(WordAt(packet, 46), 1);     // origin zone
  EXPECT_EQ(WordAt(packet, 48), 1);     // destination zone
  EXPECT_EQ(WordAt(packet, 50), 0);     // origin point
  EXPECT_EQ(WordAt(packet, 52), 0);     // destination point
  EXPECT_EQ(packet.substr(54, 4), std::string(4, '\0'));
}

TEST(NetmailPacket, HoldsOneMessageWithItsKludgesAndTheApplicationThenTheEnd) {
  const ByteString packet = NetmailPacket(KnownNetmail());
  std::size_t at = kPacketHeaderSize;
  EXPECT_EQ(WordAt(packet, at), 2);         // message type
  EXPECT_EQ(WordAt(packet, at + 2), 999);   // origin node
  EXPECT_EQ(WordAt(packet, at + 4), 100);   // destination node
  EXPECT_EQ(WordAt(packet, at + 6), 3614);  // origin net
  EXPECT_EQ(WordAt(packet, at + 8), 3614);  // destination net
  EXPECT_EQ(WordAt(packet, at + 10), kAttributePrivate | kAttributeFileAttached);
  // The line above would still hold if the constants changed together with the code; this one pins
  // the number that is sent.
  EXPECT_EQ(WordAt(packet, at + 10), 0x0011);
  EXPECT_EQ(WordAt(packet, at + 12), 0);  // cost
  // Seven words of two bytes have been read.
  at += 14;
  // The date takes a fixed 20 bytes: 19 characters, with two blanks before the hour, and a NUL.
  EXPECT_EQ(packet.substr(at, 20), std::string("25 Dec 26  06:05:09") + '\0');
  at += 20;
  EXPECT_EQ(StringAt(packet, at), "Coordinator");
  EXPECT_EQ(StringAt(packet, at), "Glimt's Funhouse");
  EXPECT_EQ(StringAt(packet, at), "GLIMT.TXT");
  // The control lines come first and each begins with byte 01. CHRS stands in a literal of its own
  // because its C is a hex digit and would be read as part of the escape. The application follows
  // with CR alone as its line end.
  EXPECT_EQ(StringAt(packet, at),
            "\x01INTL 1:3614/100 1:3614/999\r"
            "\x01MSGID: 1:3614/999 6b2e0d07\r"
            "\x01PID: Ostrivane 9.8.7\r"
            "\x01" "CHRS: CP437 2\r"
            "Header\rYour BBS's Name: Glimt's Funhouse\rCity: K\x94ln\r");
  // The NUL of the text was already passed by StringAt, so these two are the packet's own end.
  EXPECT_EQ(packet.substr(at), std::string(2, '\0')) << "the packet's end follows the message";
}

TEST(NetmailPacket, NamesOutgrowingTheirFieldsAreCutAndANamelessBoardSignsAsSysop) {
  Netmail mail = KnownNetmail();
  // Both texts are longer than their fields: 50 characters are cut to 35 and 90 to 71, each still
  // followed by its NUL.
  mail.fromName = std::string(50, 'n');
  mail.subject = std::string(90, 's');
  ByteString message = PackedMessage(mail);
  // PackedMessage gives no packet header, so the names start after 14 bytes of words and 20 of
  // date.
  std::size_t at = 34;
  EXPECT_EQ(StringAt(message, at), "Coordinator");
  EXPECT_EQ(StringAt(message, at), std::string(35, 'n'));
  EXPECT_EQ(StringAt(message, at), std::string(71, 's'));
  mail.fromName.clear();
  message = PackedMessage(mail);
  at = 34;
  // Read only to move `at` past the addressee's name.
  StringAt(message, at);
  EXPECT_EQ(StringAt(message, at), "Sysop");
}

TEST(NetmailPacket, LfAndLoneCrLineEndsBecomeCrAndANulCannotEndTheTextEarly) {
  Netmail mail = KnownNetmail();
  // The NUL is added as a char, because inside the literal it would end the string. Of the line
  // ends, LF, CR and CR LF each become one CR, the NUL becomes a blank, and the unended last line
  // gets a CR.
  mail.application = std::string("a\nb\rc\r\nd") + '\0' + "e";
  const ByteString message = PackedMessage(mail);
  EXPECT_TRUE(message.ends_with(std::string("\x01" "CHRS: CP437 2\ra\rb\rc\rd e\r") + '\0')) << message;
}

TEST(ExtendPacket, KeepsTheHeaderAndEveryMessageAndAddsOursBeforeTheEnd) {
  Netmail older = KnownNetmail();
  older.application = "an older message\r\n";
  older.time = {2025, 1, 2, 3, 4, 5};
  const ByteString existing = NetmailPacket(older);
  const ByteString ours = PackedMessage(KnownNetmail());
  const ByteString extended = ExtendPacket(existing, ours);
  // The old end of two bytes is taken off, our message put in its place and a new end added.
  // Without the cut, a reader would stop before our message.
  EXPECT_EQ(extended, existing.substr(0, existing.size() - 2) + ours + std::string(2, '\0'));
  EXPECT_EQ(extended.substr(0, kPacketHeaderSize), existing.substr(0, kPacketHeaderSize));
  // and once more: a packet of two messages takes a third
  EXPECT_EQ(ExtendPacket(extended, ours), extended.substr(0, extended.size() - 2) + ours + std::string(2, '\0'));
  // an empty packet, header and end alone, takes the first
  const ByteString empty = existing.substr(0, kPacketHeaderSize) + std::string(2, '\0');
  EXPECT_EQ(ExtendPacket(empty, ours), existing.substr(0, kPacketHeaderSize) + ours + std::string(2, '\0'));
}

TEST(ExtendPacket, RefusesBytesThatDoNotEndAsAPacket) {
  const ByteString good = NetmailPacket(KnownNetmail());
  ByteString otherType = good;
  // Byte 18 is the low byte of the packet type, which is 2 in a good packet.
  otherType[18] = 3;
  ByteString otherMessageType = good;
  // The first byte after the header is the low byte of the message type, also 2 in a good packet.
  otherMessageType[kPacketHeaderSize] = 1;
  // Besides wrong types, the list has no bytes at all, 60 bytes of no packet, an end cut by one
  // and by three bytes, something after the end, and a header broken off at 40 bytes.
  for (const ByteString& bad : {ByteString(), ByteString(60, 'x'), good.substr(0, good.size() - 1),
                                good.substr(0, good.size() - 3), good + "x", good + std::string(2, '\0'), otherType,
                                otherMessageType, good.substr(0, 40)}) {
    EXPECT_THROW(ExtendPacket(bad, PackedMessage(KnownNetmail())), HandOverError) << bad.size();
  }
}

TEST(PacketHolds, FindsTheSameApplicationWhateverItsDateAndMsgidAndNothingElse) {
  const Netmail mail = KnownNetmail();
  Netmail later = mail;
  // The date and the serial are all that differ from the queued message, as they would in a
  // re-run.
  later.time = {2027, 1, 3, 18, 0, 0};
  later.serial = 0x01020304;
  const ByteString packet = NetmailPacket(mail);
  EXPECT_TRUE(PacketHolds(packet, later)) << "a re-run's message is the same message";
  // The first message has another text, so the search has to step over it to reach ours.
  const ByteString beside = ExtendPacket(NetmailPacket([&] {
                                           Netmail other = mail;
                                           other.application = "someone else's\r\n";
                                           return other;
                                         }()),
                                         PackedMessage(mail));
  EXPECT_TRUE(PacketHolds(beside, later)) << "found behind another message";
  const struct {
    const char* what;
    void (*change)(Netmail&);
  } differences[] = {
      {"another application", [](Netmail& m) { m.application += "More: x\r\n"; }},
      {"another subject", [](Netmail& m) { m.subject = "OTHER.TXT"; }},
      {"another coordinator", [](Netmail& m) { m.to.node = 101; }},
      {"another sender", [](Netmail& m) { m.from.net = 3615; }},
  };
  for (const auto& d : differences) {
    SCOPED_TRACE(d.what);
    // Starts from the later message, whose date and serial were shown above not to matter, so the
    // one field changed next decides the result.
    Netmail other = later;
    d.change(other);
    EXPECT_FALSE(PacketHolds(packet, other));
  }
  // Bytes that are no packet throw instead of giving false, so a caller cannot take them for a
  // packet that merely lacks the message.
  EXPECT_THROW(PacketHolds("junk", mail), HandOverError);
}

}  // namespace
}  // namespace ostrivane::testing
