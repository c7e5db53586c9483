// The head of a "get log data" reply and its datalog packet, as every family with a packet log
// reads them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/log_lines.h"
#include "model/product/detector_log_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Head = DetectorLogReader::LogDataHead;

// The narrowing cast suits the short replies built here; a vector beyond 65535 bytes would wrap to
// a smaller length.
std::uint16_t Length(const Bytes& b) { return static_cast<std::uint16_t>(b.size()); }

// The count sits in the fourth byte, after FF F4 01. Zero there means an empty log, while two
// records or a missing count are refused. A count of one needs at least a seventh byte, the first
// of the record itself.
TEST(DetectorLogReaderTest, LogDataHeadNeedsOneRecordWithBytes) {
  struct Case {
    const char* name;
    Bytes reply;
    Head head;
  };
  const Case cases[] = {
      {"no count byte", {0xFF, 0xF4, 0x01}, Head::kRefused},
      {"no record", {0xFF, 0xF4, 0x01, 0x00}, Head::kEmpty},
      {"two records", {0xFF, 0xF4, 0x01, 0x02, 0x01, 0x00, 0xAA}, Head::kRefused},
      {"one record without bytes", {0xFF, 0xF4, 0x01, 0x01, 0x01, 0x00}, Head::kRefused},
      {"one record", {0xFF, 0xF4, 0x01, 0x01, 0x01, 0x00, 0xAA}, Head::kRecord},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectorLogReader::ReadLogDataHead(c.reply.data(), Length(c.reply)), c.head) << c.name;
  }
}

// Byte 4 holds the packet total, byte 5 the packet's index, and data starts at byte 6. Indexes
// count from zero, so index 1 of a total of 1 is already out of range.
TEST(DetectorLogReaderTest, DatalogPacketMustBeTheOneAskedForAndFitTheBuffer) {
  LogLines log;
  DetectorLogReader reader;
  // This sets the requested index to 1, which the refusals and the accepted packet below are
  // measured against.
  reader.SetLogReadOption(1);
  const Bytes beyondTotal = {0xFF, 0xF4, 0x01, 0x01, 0x01, 0x01, 0xAA};
  EXPECT_EQ(reader.ParseDatalogPacket(beyondTotal.data(), Length(beyondTotal)), 7);
  EXPECT_TRUE(log.Contains("the total packets 1 are less than packet index 1"));
  const Bytes notAsked = {0xFF, 0xF4, 0x01, 0x01, 0x03, 0x02, 0xAA};
  EXPECT_EQ(reader.ParseDatalogPacket(notAsked.data(), Length(notAsked)), 7);
  EXPECT_TRUE(log.Contains("the packets index is 2 but requested packet index is 1"));
  // Total and index are right here, so only the size can refuse it: one data byte more than
  // kPacketSize after the six-byte head.
  Bytes tooLong = {0xFF, 0xF4, 0x01, 0x01, 0x03, 0x01};
  tooLong.resize(6 + DetectorLogReader::kPacketSize + 1, 0x55);
  EXPECT_EQ(reader.ParseDatalogPacket(tooLong.data(), Length(tooLong)), 7);
  EXPECT_EQ(reader.GetPacketLength(), 0u) << "nothing stored from a refused packet";

  // The same reader takes a good packet after three refusals, so a refusal leaves the requested
  // index as it was.
  const Bytes good = {0xFF, 0xF4, 0x01, 0x01, 0x03, 0x01, 0xAA, 0xBB};
  ASSERT_EQ(reader.ParseDatalogPacket(good.data(), Length(good)), 0);
  EXPECT_EQ(reader.GetTotalPackets(), 3);
  EXPECT_EQ(Bytes(reader.GetPacket().begin(), reader.GetPacket().end()), (Bytes{0xAA, 0xBB}));
}

}  // namespace
