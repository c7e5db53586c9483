// HexImage: parse results, segment building and merging, address bases, line ends, and images
// made by objcopy read back byte for byte.
#include "protocol/hex_image.h"

#include <gtest/gtest.h>

#include <random>

#include "hex_test_text.h"
#include "support/temp_dir.h"

namespace {

using namespace hex_test;

int Parse(HexImage& image, const std::string& text) {
  return image.ParseText(text.data(), text.size());
}

Bytes Read(const HexImage& image, std::uint32_t address, std::size_t length) {
  // The buffer starts as zeros, so any 0xFF in a gap must come from ReadRange.
  Bytes out(length);
  image.ReadRange(address, out.data(), length);
  return out;
}

std::size_t SegmentCount(const HexImage& image) {
  return static_cast<std::size_t>(std::distance(image.SegmentsBegin(), image.SegmentsEnd()));
}

TEST(HexImage, ParseResults) {
  std::string damaged = Data(0, Counting(16, 1));
  // Index 12 is the low digit of the second data byte: 02 becomes 07, which leaves the line well
  // formed but breaks its checksum.
  damaged[12] = damaged[12] == '7' ? '8' : '7';  // one data digit changed
  std::string countTooBig = Data(0, Counting(4, 1));
  countTooBig[2] = '8';  // claims 8 bytes where 4 are present
  const std::string longLine = ":" + std::string(600, '0') + "\r\n";

  struct Case {
    const char* name;
    std::string text;
    int result;
  };
  // A line is judged by more than its checksum. The short record has digits that add up to 0, as
  // they should, yet gets its own code because it carries no data. The over-long line also sums to
  // 0, but its count of 0 does not fit its length. A line without a colon is skipped, so the end
  // record in that case is never seen. The last case starts at 0xFFFFFFF8, and 16 bytes from there
  // would pass the end of the 32-bit address space.
  const Case cases[] = {
      {"end record alone", kEnd, HexImage::kEndRecord},
      {"end record without line end", ":00000001FF", HexImage::kEndRecord},
      {"lower-case digits", WithoutCr(Data(0, {0xAB})) + kEnd, HexImage::kEndRecord},
      {"empty text", "", HexImage::kNoEndRecord},
      {"no end record", Data(0, Counting(16, 0)), HexImage::kNoEndRecord},
      {"line without colon", Data(0, {1}) + "00000001FF\r\n", HexImage::kNoEndRecord},
      {"short record", ":0000000000\r\n" + kEnd, HexImage::kShortRecord},
      {"changed data digit", damaged + kEnd, HexImage::kBadRecord},
      {"count beyond the line", countTooBig + kEnd, HexImage::kBadRecord},
      {"count short of the line", ":0100000001020380\r\n" + kEnd, HexImage::kBadRecord},
      {"over-long line", longLine + kEnd, HexImage::kBadRecord},
      {"bad character", ":02000000$1020380\r\n" + kEnd, HexImage::kBadRecord},
      {"odd digit count", ":010000000102F\r\n" + kEnd, HexImage::kBadRecord},
      {"data past 0xFFFFFFFF", Linear(0xFFFF) + Data(0xFFF8, Counting(16, 0)) + kEnd,
       HexImage::kBadRecord},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HexImage image;
    EXPECT_EQ(Parse(image, c.text), c.result);
  }
}

TEST(HexImage, EndRecordAloneGivesEmptyImage) {
  HexImage image;
  ASSERT_EQ(Parse(image, kEnd), HexImage::kEndRecord);
  EXPECT_EQ(SegmentCount(image), 0U);
  // An empty span: Highest − Lowest + 1 is 0.
  EXPECT_EQ(image.HighestAddress() - image.LowestAddress() + 1, 0U);
}

TEST(HexImage, RecordsBeforeFailingLineStay) {
  HexImage image;
  // Parsing stops at the failing line: the four bytes at 0x10 to 0x13 stay and the record at 0x20
  // is never read. A caller must therefore look at the result, since an image with data in it may
  // be incomplete.
  EXPECT_EQ(Parse(image, Data(0x10, Counting(4, 1)) + ":0000000000\r\n" + Data(0x20, {9}) + kEnd),
            HexImage::kShortRecord);
  EXPECT_EQ(image.LowestAddress(), 0x10U);
  EXPECT_EQ(image.HighestAddress(), 0x13U);
}

TEST(HexImage, TouchingSegmentsMergeAndGapsReadAsFill) {
  HexImage image;
  const std::string text = Data(0x20, Counting(16, 0x20)) + Data(0x00, Counting(16, 0x00)) +
                           Data(0x10, Counting(16, 0x10)) + Data(0x40, Counting(16, 0x40)) + kEnd;
  ASSERT_EQ(Parse(image, text), HexImage::kEndRecord);
  // The record at 0x10 is appended to the segment that ends at 0x0F, but the result is not joined
  // to the one that already starts at 0x20. That is left to MergeSegments.
  EXPECT_EQ(SegmentCount(image), 3U);  // 0x00-0x1F, 0x20-0x2F, 0x40-0x4F
  image.MergeSegments();
  ASSERT_EQ(SegmentCount(image), 2U);
  EXPECT_EQ(image.SegmentsBegin()->second, Counting(0x30, 0));
  EXPECT_EQ(image.LowestAddress(), 0U);
  EXPECT_EQ(image.HighestAddress(), 0x4FU);
  Bytes expected = Counting(0x30, 0);
  expected.resize(0x40, 0xFF);
  const Bytes tail = Counting(16, 0x40);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(Read(image, 0, 0x50), expected);
  // Ranges beginning inside a segment or in a gap, and one past everything.
  EXPECT_EQ(Read(image, 0x2E, 4), (Bytes{0x2E, 0x2F, 0xFF, 0xFF}));
  EXPECT_EQ(Read(image, 0x3E, 4), (Bytes{0xFF, 0xFF, 0x40, 0x41}));
  // The last byte of this range is 0xFFFFFFFF, so an end address computed in 32 bits would wrap to
  // 0.
  EXPECT_EQ(Read(image, 0xFFFFFFFE, 2), (Bytes{0xFF, 0xFF}));
}

TEST(HexImage, LaterRecordWinsWhereRecordsOverlap) {
  HexImage image;
  // The third record covers the end of the first, the gap and the start of the second.
  const std::string text =
      Data(0x00, Counting(8, 0x00)) + Data(0x0A, Counting(4, 0xA0)) + Data(0x06, Counting(6, 0x60)) + kEnd;
  ASSERT_EQ(Parse(image, text), HexImage::kEndRecord);
  // The third record covers 0x06 to 0x0B: it replaces bytes 6 and 7, fills the gap at 8 and 9, and
  // replaces 0xA0 and 0xA1. Only 0xA2 and 0xA3 of the second record remain. This is read before
  // merging, so the overlap must already be settled by parsing.
  EXPECT_EQ(Read(image, 0, 14), (Bytes{0, 1, 2, 3, 4, 5, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65,
                                       0xA2, 0xA3}));
  image.MergeSegments();
  // Addresses 0x00 to 0x0D are now covered without a hole, so one segment is left.
  EXPECT_EQ(SegmentCount(image), 1U);
}

TEST(HexImage, AddressBases) {
  struct Case {
    const char* name;
    std::string text;
    std::uint32_t address;
  };
  // A linear base is shifted by 16 bits and a segment base by 4: 0x1234 gives 0x12340, plus 0x10
  // is 0x12350. When both are given they add up: 0x10000 + 0x100 + 0x10 = 0x10110. A base record
  // with three data bytes has a valid checksum but leaves the base at 0.
  const Case cases[] = {
      {"linear", ":020000040800F2\r\n" + Data(0, {7}), 0x08000000},
      {"segment", Record(0x02, 0, {0x12, 0x34}) + Data(0x10, {7}), 0x12350},
      {"both", Linear(0x0001) + Record(0x02, 0, {0x00, 0x10}) + Data(0x10, {7}), 0x10110},
      {"base record with other count is skipped", Record(0x04, 0, {8, 0, 0}) + Data(0x10, {7}),
       0x10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HexImage image;
    ASSERT_EQ(Parse(image, c.text + kEnd), HexImage::kEndRecord);
    // One data byte is stored, so the lowest and the highest address are both its address.
    EXPECT_EQ(image.LowestAddress(), c.address);
    EXPECT_EQ(image.HighestAddress(), c.address);
  }
}

TEST(HexImage, LineEndsCrLfLfOrCr) {
  const std::string crlf = Data(0x100, Counting(16, 3)) + Linear(1) + Data(0, Counting(5, 9)) + kEnd;
  std::string cr = WithoutCr(crlf);
  // The CRs are already gone, so turning each LF into CR leaves exactly one line end after each
  // record.
  std::replace(cr.begin(), cr.end(), '\n', '\r');
  for (const std::string& text : {crlf, WithoutCr(crlf), cr}) {
    HexImage image;
    ASSERT_EQ(Parse(image, text), HexImage::kEndRecord);
    EXPECT_EQ(Read(image, 0x100, 16), Counting(16, 3));
    EXPECT_EQ(Read(image, 0x10000, 5), Counting(5, 9));
  }
}

TEST(HexImage, ReadsBackObjcopyImages) {
  TempDir dir;
  std::mt19937 rng(17);
  // Sizes that cross 64 KB boundaries, so that objcopy writes extended linear address records.
  const std::pair<std::size_t, std::uint32_t> images[] = {
      {1, 0}, {1000, 0}, {70000, 0}, {200003, 0x08000000}, {65536, 0x0800FFF0}};
  for (const auto& [size, base] : images) {
    SCOPED_TRACE(testing::Message() << size << " bytes at 0x" << std::hex << base);
    std::string binary(size, '\0');
    for (auto& c : binary) c = static_cast<char>(rng());
    WriteFile(dir.path() / "in.bin", binary);
    ASSERT_TRUE(Objcopy("-I binary -O ihex --change-addresses " + std::to_string(base),
                        dir.path() / "in.bin", dir.path() / "out.hex"));
    const std::string text = ReadFile(dir.path() / "out.hex");
    // The same image is read with the line ends objcopy wrote and with any CR removed.
    for (const std::string& variant : {text, WithoutCr(text)}) {
      HexImage image;
      ASSERT_EQ(Parse(image, variant), HexImage::kEndRecord);
      image.MergeSegments();
      // The source has no gaps, so a second segment would mean lost or misplaced bytes.
      ASSERT_EQ(SegmentCount(image), 1U);
      EXPECT_EQ(image.LowestAddress(), base);
      EXPECT_EQ(image.HighestAddress(), base + size - 1);
      const Bytes& bytes = image.SegmentsBegin()->second;
      // The form with four iterators also compares the lengths. The cast in the comparison is
      // needed because char may be signed, and then a byte such as 0x80 would never equal its
      // std::uint8_t value.
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), binary.begin(), binary.end(),
                             [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
    }
  }
}

}  // namespace
