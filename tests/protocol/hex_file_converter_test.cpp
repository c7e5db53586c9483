// HexFileConverter: measured span, flat output against objcopy's, records in any order, and
// texts it must reject without writing beyond the measured size.
#include "protocol/hex_file_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "hex_test_text.h"
#include "support/temp_dir.h"

namespace {

using namespace hex_test;

// Measures and converts into a heap buffer of exactly the measured size (ASan sees overruns).
bool Convert(const std::string& text, HexFileConverter& converter, Bytes& out) {
  // Cleared first, so a text that fails to measure leaves no bytes of an earlier conversion
  // behind.
  out.clear();
  if (!converter.MeasureImage(text.data(), text.size())) return false;
  // Filled with 0 and not 0xFF, so gap bytes that come out as 0xFF must have been written by
  // ToBinary.
  out.assign(converter.Size(), 0);
  // ToBinary works with the span that MeasureImage stored, so measuring has to come first and on
  // the same text.
  return converter.ToBinary(text.data(), text.size(), out.data(), out.size());
}

TEST(HexFileConverter, GapBetweenRecordsIsFilled) {
  HexFileConverter converter;
  Bytes out;
  ASSERT_TRUE(Convert(Data(0x0000, Counting(16, 0)) + Data(0x0020, Counting(16, 0x20)) + kEnd, converter,
                      out));
  EXPECT_EQ(converter.StartAddress(), 0U);
  // The span runs from 0x00 to 0x2F: two records of 16 bytes and the 16 missing bytes at 0x10 to
  // 0x1F between them.
  EXPECT_EQ(converter.Size(), 0x30U);
  Bytes expected = Counting(16, 0);
  expected.resize(0x20, 0xFF);
  const Bytes tail = Counting(16, 0x20);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(out, expected);
}

TEST(HexFileConverter, MeasuresSpanOfDataRecords) {
  struct Case {
    const char* name;
    std::string text;
    std::uint32_t start;
    std::uint32_t size;
  };
  // The size runs from the lowest to the highest data byte, gaps included. With the linear base
  // the data lies at 0x08000010 and at 0x08000020 to 0x08000023, so the size is 0x24 - 0x10 =
  // 0x14.
  const Case cases[] = {
      {"single record", Data(0x0100, Counting(16, 0)) + kEnd, 0x0100, 16},
      {"linear base", Linear(0x0800) + Data(0x0010, Counting(4, 0)) + Data(0x0020, Counting(4, 0)) + kEnd,
       0x08000010, 0x14},
      {"records after the end are ignored", Data(0, {1}) + kEnd + Data(0x1000, {2}) + kEnd, 0, 1},
      {"LF line ends, no final line end", WithoutCr(Data(0x10, {1, 2}) + ":00000001FF"), 0x10, 2},
      {"lines without colon are skipped", "junk\r\n" + Data(0x10, {1}) + kEnd, 0x10, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HexFileConverter converter;
    ASSERT_TRUE(converter.MeasureImage(c.text.data(), c.text.size()));
    EXPECT_EQ(converter.StartAddress(), c.start);
    EXPECT_EQ(converter.Size(), c.size);
  }
}

TEST(HexFileConverter, LongRecordsAreReadWhole) {
  // 75 and 521 characters: longer than the 63 a fixed line buffer of 64 would keep.
  HexFileConverter converter;
  Bytes out;
  // A record has a colon and two digits for each byte of count (1), address (2), type (1), data
  // and checksum (1): 1 + 2 * (5 + 32) = 75 and 1 + 2 * (5 + 255) = 521. 255 is the largest count
  // one byte can hold. The second record continues the first one's values, so the result is a
  // single run of 287.
  ASSERT_TRUE(Convert(Data(0, Counting(32, 0)) + Data(32, Counting(255, 32)) + kEnd, converter, out));
  EXPECT_EQ(out, Counting(287, 0));
}

TEST(HexFileConverter, RecordsOutOfOrderLandAtTheirAddresses) {
  HexFileConverter converter;
  Bytes out;
  // The lowest address comes second, so the start must be the minimum over all records and not the
  // address of the first.
  const std::string text = Data(0x0030, Counting(16, 0x30)) + Data(0x0000, Counting(16, 0)) +
                           Data(0x0010, Counting(8, 0x10)) + kEnd;
  ASSERT_TRUE(Convert(text, converter, out));
  Bytes expected = Counting(0x18, 0);
  expected.resize(0x30, 0xFF);
  const Bytes tail = Counting(16, 0x30);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(out, expected);
}

TEST(HexFileConverter, RejectsBadTexts) {
  std::string countTooBig = Data(0, Counting(4, 1));
  // Characters 1 and 2 hold the count, so "04" becomes "08" while only 4 data bytes follow.
  countTooBig[2] = '8';
  std::string badChecksum = Data(0x10, Counting(4, 1));
  badChecksum[10] = badChecksum[10] == '0' ? '1' : '0';  // a data digit; the checksum is left
  std::string badAddressChecksum = Linear(0x0001);
  // Characters 9 to 12 are the upper address half; "0001" becomes "0002" and the checksum no
  // longer fits. Accepting it would move all following data by 64 KB.
  badAddressChecksum[12] = '2';
  struct Case {
    const char* name;
    std::string text;
  };
  // In the span case one byte lies at 0 and one at 0x08000000, which would need a buffer of
  // 0x08000001 bytes for two bytes of data.
  const Case cases[] = {
      {"no end record", Data(0, Counting(16, 0))},
      {"count beyond the line", countTooBig + kEnd},
      // Digits beyond what the count calls for.
      {"over-long line", ":10000000" + std::string(32, '1') + std::string(80, '2') + "\r\n" + kEnd},
      {"non-hex digit", ":0100000G01FF\r\n" + kEnd},
      {"span beyond the limit", Data(0, {1}) + Linear(0x0800) + Data(0, {2}) + kEnd},
      {"end record alone (no data)", kEnd},
      {"only an address record", Linear(0x0800) + kEnd},
      {"data record with a wrong checksum", badChecksum + kEnd},
      {"address record with a wrong checksum", badAddressChecksum + Data(0, {1}) + kEnd},
      {"end record with a wrong checksum", Data(0, {1}) + ":00000001FE\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HexFileConverter converter;
    EXPECT_FALSE(converter.MeasureImage(c.text.data(), c.text.size()));
    // A failed measurement must leave the size at 0, so that no caller allocates from a half-read
    // text.
    EXPECT_EQ(converter.Size(), 0U);
  }
}

TEST(HexFileConverter, NeverWritesBeyondSize) {
  HexFileConverter converter;
  const std::string measured = Data(0x10, Counting(16, 0)) + kEnd;
  ASSERT_TRUE(converter.MeasureImage(measured.data(), measured.size()));
  // Exactly 16 bytes, for addresses 0x10 to 0x1F.
  Bytes out(converter.Size());
  // Too small an output, and a text with records outside the measured span.
  EXPECT_FALSE(converter.ToBinary(measured.data(), measured.size(), out.data(), out.size() - 1));
  // Both texts are well formed and fail only against the stored span: the first lies wholly below
  // its start, the second covers 0x18 to 0x27 and runs 8 bytes past its end.
  for (const std::string& other :
       {Data(0x00, Counting(16, 0)) + kEnd, Data(0x18, Counting(16, 0)) + kEnd}) {
    EXPECT_FALSE(converter.ToBinary(other.data(), other.size(), out.data(), out.size()));
  }
}

TEST(HexFileConverter, EqualsObjcopyGapFilledBinary) {
  TempDir dir;
  std::mt19937 rng(23);
  for (int round = 0; round < 4; ++round) {
    // Records of random length at random gaps, some past 64 KB and in shuffled order.
    std::vector<std::string> records;
    // Starting within the last 256 bytes below 0x10000 makes the records cross into the next 64 KB
    // early on.
    std::uint32_t address = 0x00FF00 + static_cast<std::uint32_t>(rng() % 0x100);
    for (int i = 0; i < 300; ++i) {
      Bytes data(1 + rng() % 32);
      for (auto& b : data) b = static_cast<std::uint8_t>(rng());
      const auto upper = static_cast<std::uint16_t>(address >> 16);
      const auto lower = static_cast<std::uint16_t>(address);
      // The address field has 16 bits, so a record may not cross a 64 KB boundary. With lower at
      // 0xFFF8 and 16 bytes, 8 are kept and the next record starts at 0x10000.
      if (lower + data.size() > 0x10000) data.resize(0x10000 - lower);
      // Each entry carries its own address record, so shuffling cannot separate data from its
      // base.
      records.push_back(Linear(upper) + Data(lower, data));
      // The address grows by at least the data size, so records never overlap and their order
      // cannot change the result. About a third get a gap of 0 to 39 bytes.
      address += static_cast<std::uint32_t>(data.size() + (rng() % 3 == 0 ? rng() % 40 : 0));
    }
    if (round % 2 == 1) std::shuffle(records.begin(), records.end(), rng);
    std::string text;
    for (const auto& r : records) text += r;
    text += kEnd;
    SCOPED_TRACE(round);
    WriteFile(dir.path() / "in.hex", text);
    ASSERT_TRUE(Objcopy("-I ihex -O binary --gap-fill 0xFF", dir.path() / "in.hex",
                        dir.path() / "out.bin"));
    const std::string reference = ReadFile(dir.path() / "out.bin");
    HexFileConverter converter;
    Bytes out;
    ASSERT_TRUE(Convert(text, converter, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), reference);
  }
}

}  // namespace
