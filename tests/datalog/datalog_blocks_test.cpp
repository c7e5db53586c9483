// Sample blocks and text blocks: channel fields, readings by unit and instrument, the channel
// count bounded by the block, and text blocks whose header or body is cut short.
#include <gtest/gtest.h>

#include <cstring>

#include "datalog/datalog_parser.h"
#include "fake_tables.h"
#include "record_builder.h"

namespace {

// Builds raw sample and text payloads, frames them as records and runs them through one parser,
// then reads the result back from its sample store or text record. A good sample block returns 252
// and a good text block 0. The parser lives for the whole test, so each block replaces the
// previous one, and a refused text block can be checked for leaving the earlier text in place.
std::vector<std::uint8_t> SamplePayload(std::uint8_t n, std::uint8_t format, std::uint16_t rows,
                                        std::uint16_t gasId) {
  // The fixed fields take 35 bytes and each channel 32 (id 2, gas id 2, name 24, weight 4); sample
  // values fill the rest.
  std::vector<std::uint8_t> p(1022, 0);
  const std::uint8_t number[] = {0x00, 0x00, 0x01, 0x23, 0x45};
  std::memcpy(&p[0], number, 5);
  std::memcpy(&p[5], "HEADER1", 7);
  std::memcpy(&p[13], "ABCDEFGH", 8);  // all 8 characters used
  p[21] = n;
  std::size_t at = 22;
  for (int c = 0; c < n; ++c, at += 2) WriteU16Be(&p[at], static_cast<std::uint16_t>(0x0101 + c));
  at += 2;
  PutTime(&p[at], 2024, 3, 5, 8, 9, 10);
  at += 7;
  p[at++] = format;
  WriteU16Be(&p[at], rows);
  at += 3;
  for (int c = 0; c < n; ++c, at += 2) WriteU16Be(&p[at], gasId);
  for (int c = 0; c < n; ++c, at += 24) std::memcpy(&p[at], "Own gas", 7);
  for (int c = 0; c < n; ++c, at += 4) WriteU32Be(&p[at], 0x41E0147B);  // 28.01f
  // Each value tells its own position: with n channels, row r of channel c holds 12500 + r * n +
  // c. Channel 1, row 2 of a two-channel block is 12500 + 4 + 1 = 12505.
  for (int v = 0; at + 2 <= p.size(); ++v, at += 2) WriteU16Be(&p[at], static_cast<std::uint16_t>(12500 + v));
  return p;
}

class DatalogBlocksTest : public ::testing::Test {
 protected:
  std::uint16_t Parse(std::uint8_t kind, const std::vector<std::uint8_t>& payload) {
    const auto record = Frame(kind, payload);
    return parser.ParseRecord(record.data(), record.size(), 5);
  }
  // Declared before the parser, which is built on it.
  FakeTables tables;
  DatalogParser parser{tables};
};

TEST_F(DatalogBlocksTest, SampleBlockFieldsAndRows) {
  ASSERT_EQ(Parse(252, SamplePayload(2, 2, 3, 3)), 252);
  auto& store = parser.GetSampleStore();
  EXPECT_EQ(store.GetNumberText(), "0000012345");
  EXPECT_EQ(store.GetHeaderText1(), "HEADER1");
  EXPECT_EQ(store.GetHeaderText2(), "ABCDEFGH");
  EXPECT_EQ(store.GetSensorCount(), 2);
  EXPECT_EQ(store.GetSensorId(1), 0x0102);
  EXPECT_EQ(store.GetSensorTypeName(store.GetSensorId(1)), "H2S") << "low 8 bits of the id";
  EXPECT_FLOAT_EQ(store.GetMolecularWeight(0), 28.01f);
  EXPECT_EQ(store.GetStartTimeText(), "03/05/2024 08:09:10");
  ASSERT_EQ(store.GetRowCount(), 3);
  // Format 2: 16-bit values, channels in order, rows one after the other (12 bytes).
  EXPECT_EQ(store.GetValue(0, 0), 12500.0);
  EXPECT_EQ(store.GetValue(1, 0), 12501.0);
  EXPECT_EQ(store.GetValue(1, 2), 12505.0);
  // Rows run from 0 to 2 and channels from 0 to 1; beyond either the value is 0.0.
  EXPECT_EQ(store.GetValue(1, 3), 0.0);
  EXPECT_EQ(store.GetValue(2, 0), 0.0);
  EXPECT_EQ(store.GetGasName(0), "Own gas") << "user gas: the block's own name";
  EXPECT_EQ(store.GetGasName(5), "");
  ASSERT_EQ(Parse(252, SamplePayload(1, 2, 1, 40)), 252);
  EXPECT_EQ(store.GetGasName(0), "Methane") << "library gas";
}

TEST_F(DatalogBlocksTest, ReadingsByUnitAndInstrument) {
  ASSERT_EQ(Parse(252, SamplePayload(1, 2, 1, 3)), 252);
  const auto& store = parser.GetSampleStore();
  struct Case {
    std::uint32_t unit, instrument;
    const char* text;
  };
  // 12500 ppb is 12.5 ppm; the instrument decides the number of decimals, and the number is
  // right-aligned in seven places before the unit.
  const Case kCases[] = {
      {7, 0, "  12500ppb"},                // ppb: the stored value, no decimals
      {2, 0x000A000A, "   12.5ppm"},       // one decimal for this family
      {2, 0x000A0004, " 12.500ppm"},
      {2, 0x00110001, " 12.500ppm"},
      {2, 0x12345678, "  12.50ppm"},
      {4, 0, "   0.03%LEL"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(store.FormatReading(0, c.unit, c.instrument), c.text) << c.unit << " " << c.instrument;
  }
  EXPECT_EQ(store.FormatReadingA(0, 2), "  12.50ppm");
  EXPECT_EQ(store.FormatReading(1, 2, 0), "") << "no such channel";
}

TEST_F(DatalogBlocksTest, ChannelCountIsBoundedByTheBlock) {
  // 30 channels of 32 header bytes each still fit; 31 would put fields past the block.
  EXPECT_EQ(Parse(252, SamplePayload(30, 0, 255, 3)), 252);
  EXPECT_EQ(parser.GetSampleStore().GetRowCount(), 0) << "no room left for a row of 30 values";
  auto payload = SamplePayload(30, 0, 1, 3);
  // The count is patched into a 30-channel payload because SamplePayload would itself write past
  // its 1022 bytes for 31: 35 + 31 * 32 = 1027.
  payload[21] = 31;
  EXPECT_EQ(Parse(252, payload), 2);
  payload[21] = 255;
  EXPECT_EQ(Parse(252, payload), 2);
  // Rows declared beyond the block are cut to those that fit whole.
  ASSERT_EQ(Parse(252, SamplePayload(1, 0, 300, 3)), 252);  // 300 keeps 44 in 8 bits
  EXPECT_EQ(parser.GetSampleStore().GetRowCount(), 44);
  ASSERT_EQ(Parse(252, SamplePayload(2, 0, 255, 3)), 252);
  // Format 0 takes 4 bytes a value, so two channels need 8 a row: 923 bytes remain after the
  // header, which is 115 whole rows.
  EXPECT_EQ(parser.GetSampleStore().GetRowCount(), (1022 - 35 - 64) / 8);
}

// Shorter text is padded with zero bytes, longer text is cut at size.
std::vector<std::uint8_t> TextPayload(const std::string& text, std::size_t size) {
  std::vector<std::uint8_t> p(size, 0);
  std::memcpy(p.data(), text.data(), std::min(text.size(), size));
  return p;
}

TEST_F(DatalogBlocksTest, TextBlocksSplitIntoHeaderAndBody) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t size;
    std::string header, body;
  };
  const std::string longHeader(300, 'H');
  const std::string longBody(3000, 'B');
  // The body starts two bytes after CR LF, even where the header itself is cut to 127 characters.
  // In the last case 2047 bytes are kept and "Head" with its separators uses 8, leaving 2039 for
  // the body. The first literal is split after \x02 because the C of "CO" would otherwise be read
  // as another hex digit.
  const Case kCases[] = {
      {"header and body", "Dock 1 bump\r\n\x01\x02" "CO passed", 200, "Dock 1 bump", "CO passed"},
      {"ends right after CR LF", "Dock 1\r\n", 200, "Dock 1", ""},
      {"ends inside the two skipped bytes", "Dock 1\r\n\x01", 200, "Dock 1", ""},
      {"no CR LF at all", longHeader, 300, longHeader.substr(0, 127), ""},
      {"CR LF beyond 127", longHeader + "\r\n--body", 320, longHeader.substr(0, 127), "body"},
      {"payload over 2047 bytes", "Head\r\n--" + longBody, 3010, "Head", longBody.substr(0, 2047 - 8)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Parse(253, TextPayload(c.text, c.size)), 0);
    std::vector<DatalogTextLine> lines;
    parser.GetTextRecord().ReadLine(lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].header, c.header);
    EXPECT_EQ(lines[0].body, c.body);
  }
  // 199 bytes is one short of the smallest size accepted above; the text checked next is still
  // that of the loop's last case.
  EXPECT_EQ(Parse(253, TextPayload("short", 199)), 1);
  EXPECT_EQ(parser.GetTextRecord().GetText().substr(0, 4), "Head") << "a short block keeps nothing";
}

}  // namespace
