// Event-file images from a USB disk: the header's fields, the serial up to its first NUL, and
// only whole records inside the image, whatever the count claims.
#include <gtest/gtest.h>

#include <vector>

#include "datalog/event_file_image.h"
#include "support/glog_capture.h"

namespace {

// Builds event-file images byte by byte and checks what the reader takes from them. An image is an
// 18-byte header (a 4-byte id, 12 serial characters and a 2-byte count, low byte first) followed
// by 32-byte records. Byte i of the record area holds i / 32 + 1, so the first record is all 1,
// the second all 2, and a record read from a wrong offset shows.
std::vector<std::uint8_t> Image(std::uint16_t count, std::size_t recordBytes, const char (&serial)[13]) {
  std::vector<std::uint8_t> image = {0x01, 0x00, 0x13, 0x00};
  image.insert(image.end(), serial, serial + 12);
  image.push_back(static_cast<std::uint8_t>(count));
  image.push_back(static_cast<std::uint8_t>(count >> 8));
  for (std::size_t i = 0; i < recordBytes; ++i) image.push_back(static_cast<std::uint8_t>(i / 32 + 1));
  return image;
}

TEST(EventFileImage, HeaderAndWholeRecordsOnly) {
  struct Case {
    const char* what;
    std::uint16_t count;
    std::size_t recordBytes;
    std::size_t records;
    bool cutLogged;
  };
  // The number of records is the smaller of the count and the whole records held: 95 bytes hold 95
  // / 32 = 2, so a count of 3 is cut to 2. Only a count above what is held is logged; surplus
  // bytes after the counted records are not.
  const Case cases[] = {
      {"count as held", 3, 96, 3, false},
      {"fewer than held", 2, 96, 2, false},
      {"a count past the image", 65535, 96, 3, true},
      {"a record cut short", 3, 95, 2, true},
      {"no records", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    // One capture per case, so a message from an earlier case can't satisfy this one.
    GlogCapture log;
    // The literal is four characters, eight NULs and its own terminator, which makes the 13 that
    // the parameter type demands.
    const std::vector<std::uint8_t> bytes = Image(c.count, c.recordBytes, "SN12\0\0\0\0\0\0\0\0");
    const auto file = ReadEventFileImage(bytes);
    ASSERT_TRUE(file.has_value()) << c.what;
    EXPECT_EQ(file->instrumentId, 0x00130001u) << c.what;
    EXPECT_EQ(file->serial, "SN12") << c.what;
    EXPECT_EQ(file->Count(), c.records) << c.what;
    // Without records the index below would wrap round to the largest size_t.
    if (c.records > 0) {
      EXPECT_EQ(file->Record(c.records - 1)[0], c.records) << c.what;
    }
    EXPECT_EQ(log.Contains("records but holds"), c.cutLogged) << c.what;
  }
  EXPECT_EQ(ReadEventFileImage(Image(0, 0, "ABCDEFGHIJKL"))->serial, "ABCDEFGHIJKL") << "twelve characters, no NUL";
  GlogCapture log;
  // 17 is one byte short of a header. The image above, with no records, is exactly 18 bytes and is
  // accepted.
  for (std::size_t size : {0u, 1u, 17u}) {
    EXPECT_FALSE(ReadEventFileImage(std::vector<std::uint8_t>(size, 0xFF)).has_value()) << size;
  }
  // One message for each of the three refused images, the empty one included.
  EXPECT_EQ(log.Count("shorter than its 18-byte header"), 3u);
}

}  // namespace
