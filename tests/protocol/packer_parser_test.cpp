// Packet framing: Packer limits and layout, Parser results, reply walking and hex texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "protocol/byte_reader.h"
#include "protocol/crc.h"
#include "protocol/packer.h"
#include "protocol/packet_hex.h"
#include "protocol/parser.h"
#include "support/glog_capture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Frames a payload by hand, independent of Packer; lengthField overrides the length bytes.
Bytes Frame(const Bytes& payload, int lengthField = -1) {
  // An overridden length changes the two length bytes alone; the payload and its CRC stay right,
  // so a test can spoil the length without spoiling the checksum.
  const auto length = static_cast<std::uint16_t>(lengthField < 0 ? payload.size() : lengthField);
  Bytes packet{0xAC, 0x35, static_cast<std::uint8_t>(length >> 8),
               static_cast<std::uint8_t>(length)};
  packet.insert(packet.end(), payload.begin(), payload.end());
  // The CRC covers the payload, not the header or the length bytes, and goes out high byte first
  // like the length.
  const std::uint16_t crc = Crc16Ccitt(payload.data(), static_cast<std::uint16_t>(payload.size()));
  packet.push_back(static_cast<std::uint8_t>(crc >> 8));
  packet.push_back(static_cast<std::uint8_t>(crc));
  return packet;
}

// Appends two bytes so that a packet shorter than 8 bytes still passes the minimum-length check.
Bytes WithTail(Bytes packet) {
  // An empty payload frames to 6 bytes and a single byte to 7; with the tail they have 8 and 9, so
  // the parser gets as far as the length field.
  packet.push_back(0x00);
  packet.push_back(0x00);
  return packet;
}

TEST(Packer, BusyStatusPacketIsByteExact) {
  Packer packer;
  const std::uint8_t payload[] = {0x00, 0x00};
  ASSERT_EQ(packer.Pack(payload, 2), Packer::kOk);
  // The CRC stands here as a literal. Frame computes its CRC with the same function the code under
  // test can use, so a change of that function would go unnoticed in tests that rely on Frame.
  const Bytes expected{0xAC, 0x35, 0x00, 0x02, 0x00, 0x00, 0x1D, 0x0F};
  EXPECT_EQ(Bytes(packer.GetPacket(), packer.GetPacket() + packer.GetPacketLength()), expected);
}

TEST(Packer, PayloadLengthLimits) {
  struct Case {
    std::uint32_t length;
    int result;
  };
  // Below the minimum, the minimum, the buffer's largest, one beyond it, beyond the format.
  const Case cases[] = {{0, 3}, {1, 3}, {2, 0}, {4, 0}, {4096, 0}, {4097, 1}, {65535, 1}, {65536, 2}};
  // The buffer is longer than the largest length asked for, 65536, so even a Pack that read
  // everything would stay inside it.
  std::vector<std::uint8_t> payload(70000, 0x5A);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    Packer packer;
    EXPECT_EQ(packer.Pack(payload.data(), c.length), c.result);
    if (c.result == 0) {
      // Six bytes surround the payload: two header bytes, two length bytes and two CRC bytes. The
      // largest packet is thus 4096 + 6 = 4102 bytes.
      EXPECT_EQ(packer.GetPacketLength(), c.length + 6);
    }
  }
}

TEST(Packer, ResultTexts) {
  EXPECT_EQ(Packer::ResultText(1), "The packet buffer is not enough");
  EXPECT_EQ(Packer::ResultText(4), "Unknown code");
  EXPECT_EQ(Parser::ResultText(6), "The packet has no payload");
  EXPECT_EQ(Parser::ResultText(-1), "Unknown code");
}

TEST(Parser, ResultsForMalformedInput) {
  const Bytes good = Frame({0x00, 0x01, 0x42});
  Bytes damagedPayload = good;
  // Index 5 is the second payload byte, behind the four bytes of header and length.
  damagedPayload[5] ^= 0x01;
  Bytes damagedCrc = good;
  damagedCrc.back() ^= 0x80;
  // The header fills bytes 6 and 7 of 8, so the input passes the minimum length but has no room
  // for a length field.
  Bytes headerAtEnd(6, 0x11);
  headerAtEnd.push_back(0xAC);
  headerAtEnd.push_back(0x35);
  Bytes headerThenOneLengthByte(5, 0x11);
  for (auto b : {0xAC, 0x35, 0x00}) headerThenOneLengthByte.push_back(static_cast<std::uint8_t>(b));
  // A payload length of 10 needs a packet of 16 bytes, but just 9 are there.
  Bytes claimsMore = Frame({0x00, 0x01, 0x42}, 10);
  struct Case {
    const char* name;
    Bytes input;
    int result;
  };
  // The input size is judged before the content: seven bytes with a header give 2, and 4103 bytes,
  // one more than the largest packet, give 1 although they hold no header. A payload needs at
  // least the two bytes of its code, so lengths 0 and 1 both count as no payload.
  const Case cases[] = {
      {"valid", good, 0},
      {"nothing (no buffer at all)", Bytes{}, 2},
      {"seven bytes with a header", Bytes{0xAC, 0x35, 0x00, 0x01, 0x00, 0x00, 0x00}, 2},
      {"4103 bytes", Bytes(4103, 0), 1},
      {"no header", Bytes(20, 0x11), 3},
      {"header in the last two bytes", headerAtEnd, 4},
      {"length field cut off", headerThenOneLengthByte, 4},
      {"length claims more than received", claimsMore, 4},
      {"changed payload byte", damagedPayload, 5},
      {"changed crc byte", damagedCrc, 5},
      {"length field 0", WithTail(Frame({})), 6},
      {"length field 1", WithTail(Frame({0x07})), 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Parser parser;
    EXPECT_EQ(parser.Parse(c.input.data(), static_cast<std::uint32_t>(c.input.size())), c.result);
  }
}

TEST(Parser, EmptyInputToAReply) {
  Parser parser;
  // With a length of 0 the null pointer must not be read; the result is the one for input that is
  // too short.
  EXPECT_EQ(parser.ParseResponseTo(0x0035, nullptr, 0), 2);
}

// The lines logged for a damaged or payload-less reply show the packet, but never the data of a
// reply that carries a secret (the reply of get password); other replies stay readable.
TEST(Parser, LoggedPacketsOfDamagedRepliesHideSecrets) {
  Bytes passwordReply = Frame({0x00, 0x36, 0x31, 0x32, 0x33, 0x34});
  // Flipping a bit of the last CRC byte leaves code and data intact, so the parser fails with 5
  // and logs a packet whose data is still the real one.
  passwordReply.back() ^= 0x01;
  // With noise in front the code no longer stands at offset 4 of the input. The masking has to
  // work from the found header, or the data would show up in the log.
  Bytes noisyPasswordReply{0x11, 0x22};
  noisyPasswordReply.insert(noisyPasswordReply.end(), passwordReply.begin(), passwordReply.end());
  Bytes productReply = Frame({0x00, 0x02, 0x31, 0x32, 0x33, 0x34});
  productReply.back() ^= 0x01;
  struct Case {
    const char* name;
    Bytes input;
    const char* shown;
    int result;
  };
  // Six pairs of stars hide the four data bytes and also the two CRC bytes, which are computed
  // from them. The code 00 36 stays readable; it is the reply code of request 0x0035.
  const Case cases[] = {
      {"password reply, bad crc", passwordReply, "AC 35 00 06 00 36 ** ** ** ** ** **", 5},
      {"password reply after noise", noisyPasswordReply, "AC 35 00 06 00 36 ** ** ** ** ** **", 5},
      {"other reply, bad crc", productReply, "AC 35 00 06 00 02 31 32 33 34", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GlogCapture log;
    Parser parser;
    EXPECT_EQ(parser.Parse(c.input.data(), static_cast<std::uint32_t>(c.input.size())), c.result);
    EXPECT_TRUE(log.Contains(c.shown)) << log.All();
    const bool secret = std::string(c.shown).find('*') != std::string::npos;
    // The expectation turns around with the kind of reply: the data bytes must be absent for the
    // masked reply and present for the other one.
    EXPECT_EQ(log.Contains("31 32 33 34"), !secret) << log.All();
  }
}

TEST(Parser, SkipsNoiseAndTrailingBytes) {
  // Both header bytes occur in the noise, but not next to each other, so neither may be taken for
  // a packet start. The bytes after the packet look like a new header and must not disturb the
  // result.
  Bytes input{0x01, 0xAC, 0x02, 0x35};
  const Bytes packet = Frame({0x00, 0x10, 0xDE, 0xAD});
  input.insert(input.end(), packet.begin(), packet.end());
  input.insert(input.end(), {0xAC, 0x35, 0xFF});
  Parser parser;
  ASSERT_EQ(parser.Parse(input.data(), static_cast<std::uint32_t>(input.size())), 0);
  ASSERT_EQ(parser.GetPayloadLength(), 4);
  EXPECT_EQ(Bytes(parser.GetPayload(), parser.GetPayload() + 4), (Bytes{0x00, 0x10, 0xDE, 0xAD}));
}

TEST(Parser, LargestPacketParses) {
  Bytes payload(4096, 0x33);
  payload[0] = 0x00;
  const Bytes packet = Frame(payload);
  Parser parser;
  EXPECT_EQ(parser.Parse(packet.data(), static_cast<std::uint32_t>(packet.size())), 0);
  EXPECT_EQ(parser.GetPayloadLength(), 4096);
}

TEST(Parser, ResponseToWalksToTheReply) {
  Bytes input = Frame({0x00, 0x16, 0x01});  // unrelated packet first
  const Bytes reply = Frame({0x00, 0x18, 0x02});
  input.insert(input.end(), reply.begin(), reply.end());
  Parser parser;
  // A reply carries the request code plus one: 0x0017 is answered by 0x0018, so the packet with
  // 0x0016 in front is stepped over.
  ASSERT_EQ(parser.ParseResponseTo(0x0017, input.data(), static_cast<std::uint32_t>(input.size())), 0);
  // The third payload byte differs between the two packets and shows which one the parser stopped
  // at.
  EXPECT_EQ(parser.GetPayload()[2], 0x02);
  // No packet answers 0x0030: nothing matched.
  EXPECT_EQ(parser.ParseResponseTo(0x0030, input.data(), static_cast<std::uint32_t>(input.size())), 2);
}

TEST(Parser, ResponseToCarriesIntoTheHighByte) {
  const Bytes reply = Frame({0x01, 0x00});
  Parser parser;
  EXPECT_EQ(parser.ParseResponseTo(0x00FF, reply.data(), static_cast<std::uint32_t>(reply.size())), 0);
  const Bytes wrong = Frame({0x00, 0x00});  // the low byte wrapped without carry
  EXPECT_EQ(parser.ParseResponseTo(0x00FF, wrong.data(), static_cast<std::uint32_t>(wrong.size())), 2);
}

TEST(Parser, ResponseToLimits) {
  Parser parser;
  const Bytes big(4103, 0);
  EXPECT_EQ(parser.ParseResponseTo(0, big.data(), 4103), 1);
  Bytes damaged = Frame({0x00, 0x01});
  // This changes the code as well, from 0x0001 to 0x0101. The result is still the CRC error and
  // not "no match", so a damaged packet is reported instead of being passed over.
  damaged[4] ^= 1;
  EXPECT_EQ(parser.ParseResponseTo(0, damaged.data(), static_cast<std::uint32_t>(damaged.size())), 5);
}

TEST(Parser, ExpectedPacketLength) {
  const Bytes packet = Frame({0x00, 0x01, 0x02});
  struct Case {
    const char* name;
    Bytes input;
    std::uint16_t length;
  };
  // The length is 4 + payload + 2, counted from the header: noise in front is left out, so a
  // length field of 5 gives 11. 0xFFFF means that the length cannot be told yet. Four bytes are
  // enough for an answer, before payload and CRC have arrived.
  const Case cases[] = {
      {"three bytes", Bytes{0xAC, 0x35, 0x00}, 0xFFFF},
      {"no header", Bytes(10, 0x00), 0xFFFF},
      {"ends inside the length field", Bytes{0x00, 0xAC, 0x35, 0x00}, 0xFFFF},
      {"whole packet", packet, 9},
      {"first bytes only", Bytes(packet.begin(), packet.begin() + 4), 9},
      {"after noise", Bytes{0x01, 0x02, 0xAC, 0x35, 0x00, 0x05}, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Parser::ExpectedPacketLength(c.input.data(), static_cast<std::uint32_t>(c.input.size())),
              c.length);
  }
}

TEST(Parser, HexTextIsCappedAt4101Bytes) {
  Parser parser;
  const Bytes bytes(4102, 0xAB);
  // Each byte takes three characters, two digits and a blank, and the blank also follows the last
  // byte.
  EXPECT_EQ(parser.HexText(bytes.data(), 4102).size(), 4101u * 3);
  EXPECT_EQ(parser.HexText(bytes.data(), 4101).size(), 4101u * 3);
  EXPECT_EQ(parser.HexText(bytes.data(), 2), "AB AB ");
}

TEST(FormatPacketHex, DirectionAndSixteenByteLimit) {
  Bytes bytes(17);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(FormatPacketHex(true, bytes.data(), 2), "-> 00 01");
  EXPECT_EQ(FormatPacketHex(false, bytes.data(), 0), "<-");
  const std::string sixteen = FormatPacketHex(true, bytes.data(), 16);
  EXPECT_EQ(sixteen, "-> 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
  // The seventeenth byte is not shown; the dots stand for whatever lies beyond the limit.
  EXPECT_EQ(FormatPacketHex(true, bytes.data(), 17), sixteen + " ...");
}

TEST(ByteReader, BigEndian) {
  const std::uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(ReadU8(bytes), 0x12);
  EXPECT_EQ(ReadU16Be(bytes), 0x1234);
  EXPECT_EQ(ReadU32Be(bytes), 0x12345678u);
}

}  // namespace
