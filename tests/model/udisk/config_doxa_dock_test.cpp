// The dock's configuration image: defaults against an independent reference, lengths by channel
// and gas counts, texts at and beyond their widths, the big-endian expiry year, dates that do
// not convert, and refusals of images that break the format.
#include "model/udisk/config_doxa_dock.h"

#include <gtest/gtest.h>

#include "model/log_lines.h"
#include "model/udisk/doxa_test_support.h"

namespace {

using namespace doxa_test;

// Setters return false when they accept a value and true when they refuse it, hence the
// ASSERT_FALSE around successful calls throughout these tests.
TEST(CCfgDoxaDockImage, defaults_equalIndependentReference) {
  const auto reference = ReferenceImages();
  ASSERT_EQ(reference.count("dock"), 1u);
  CCfgDoxaDock dock;
  dock.SetDefaults();
  ASSERT_EQ(dock.BuildConfig(), 131u);
  const Bytes image = Image(dock, 131);
  EXPECT_EQ(image, reference.at("dock"));
  // The length comes low byte first and leaves out the first two bytes of the image: 131 - 2 = 129
  // = 0x0081.
  EXPECT_EQ(Hex(Bytes(image.begin() + 2, image.begin() + 5)), "81 00 01");
  EXPECT_EQ(std::string(image.begin() + 5, image.begin() + 20), "Kivrel Shanghai");
  // The location field is 32 bytes wide: 15 characters and 17 zeros, from offset 5 to 36.
  EXPECT_EQ(Bytes(image.begin() + 20, image.begin() + 37), Bytes(17, 0));
  // Channel 0 starts at offset 45 and has its expiry date 18 bytes in. Unlike the length, the year
  // is high byte first: 0x07E6 is 2022.
  EXPECT_EQ(Hex(Bytes(image.begin() + 45 + 18, image.begin() + 45 + 22)), "07 E6 0A 01");

  // Without channels only the 45-byte header is left.
  ASSERT_FALSE(dock.SetChannelNumber(0));
  ASSERT_EQ(dock.BuildConfig(), 45u);
  EXPECT_EQ(Image(dock, 45), reference.at("dock0"));
}

TEST(CCfgDoxaDockImage, length_followsChannelAndGasCounts) {
  struct Case {
    std::uint8_t channels, gases0, gases1;
    std::uint32_t imageLength;
  };
  // A channel takes 23 bytes and each of its gases 8. The defaults give 45 + 2 * 23 + (4 + 1) * 8
  // = 131. Gas counts of channels that are not in use add no length, as the first two rows show.
  const Case cases[] = {
      {0, 5, 5, 45},                     // no channel
      {1, 0, 5, 45 + 23},                // a channel with no gas: its record only
      {1, 5, 0, 45 + 23 + 40},
      {2, 4, 1, 131},                    // the defaults
      {2, 5, 5, 45 + 2 * (23 + 40)},     // the largest image
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.channels} << " " << int{c.gases0} << " "
                                    << int{c.gases1});
    CCfgDoxaDock dock;
    dock.SetDefaults();
    ASSERT_FALSE(dock.SetChannelNumber(c.channels));
    ASSERT_FALSE(dock.SetGasNumber(0, c.gases0));
    ASSERT_FALSE(dock.SetGasNumber(1, c.gases1));
    EXPECT_EQ(dock.ComputeConfigLength() + 2u, c.imageLength);
    ASSERT_EQ(dock.BuildConfig(), c.imageLength);
    EXPECT_EQ(dock.GetBlockCount(0), 1u);
    EXPECT_FALSE(dock.CheckCrc().has_value());
    const Bytes image = Image(dock, c.imageLength);

    // Parsing the image and building it again must give the same bytes.
    CCfgDoxaDock back;
    LoadImage(back, image);
    ASSERT_TRUE(back.ParseConfig());
    EXPECT_EQ(Image(back, back.BuildConfig()), image);
  }
}

// Texts fill their fields whole; longer ones are cut instead of running into the next field.
TEST(CCfgDoxaDockImage, textsAtAndBeyondTheirWidths) {
  struct Case {
    std::string location, lot, locationBack, lotBack;
  };
  const std::string loc32(32, 'L'), lot16(16, 'B');
  const Case cases[] = {
      {loc32, lot16, loc32, lot16},
      {loc32 + "XYZ", lot16 + "Q", loc32, lot16},
      {"K\xC3\xB6ln", "Lot \xC3\xA9", "K\xC3\xB6ln", "Lot \xC3\xA9"},  // one byte each in the image
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    CCfgDoxaDock dock;
    dock.SetDefaults();
    ASSERT_FALSE(dock.SetLocation(c.location));
    ASSERT_FALSE(dock.SetBottleLot(1, c.lot));
    const Bytes image = Image(dock, dock.BuildConfig());
    // Offset 37 is 5 + 32, right behind the location; 300 is the default stored there, so an
    // overlong text would show as a changed number.
    EXPECT_EQ(ReadU16Le(image.data() + 37), 300);  // the field after the location
    // Channel 0 with four gases takes 23 + 4 * 8 = 55 bytes, so channel 1 starts at 100 and its
    // 16-byte lot ends at 116.
    EXPECT_EQ(ReadU16Le(image.data() + 45 + 55 + 16), 0);  // soak time after channel 1's lot

    CCfgDoxaDock back;
    LoadImage(back, image);
    ASSERT_TRUE(back.ParseConfig());
    EXPECT_EQ(back.GetLocation(), c.locationBack);
    EXPECT_EQ(back.GetBottleLot(1), c.lotBack);
    // Setting the lot of channel 1 must leave that of channel 0 at its default.
    EXPECT_EQ(back.GetBottleLot(0), "000000000000000");
  }
  CCfgDoxaDock dock;
  dock.SetDefaults();
  ASSERT_FALSE(dock.SetLocation("K\xC3\xB6ln"));
  const Bytes image = Image(dock, dock.BuildConfig());
  // The two UTF-8 bytes C3 B6 become the single byte F6, so the text takes four bytes of the field
  // instead of five.
  EXPECT_EQ(Hex(Bytes(image.begin() + 5, image.begin() + 10)), "4B F6 6C 6E 00");
}

TEST(CCfgDoxaDockImage, expiryDates) {
  struct Case {
    const char* text;
    const char* bytes;      // year high byte first, month, day
    const char* parsedBack;
    bool isDate;
  };
  // Text that is no real date is stored as four FF bytes, which read back as year 65535, month 255
  // and day 255. The last row feeds that text in again and gets the same bytes, so the value
  // survives repeated saving.
  const Case cases[] = {
      {"2022-10-01", "07 E6 0A 01", "2022-10-01", true},
      {"2024-02-29", "07 E8 02 1D", "2024-02-29", true},
      {"2023-02-29", "FF FF FF FF", "65535-255-255", false},  // no such day
      {"not a date", "FF FF FF FF", "65535-255-255", false},
      {"2022-10-01x", "FF FF FF FF", "65535-255-255", false},
      {"65535-255-255", "FF FF FF FF", "65535-255-255", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CCfgDoxaDock dock;
    dock.SetDefaults();
    // The setter accepts text that is no date; only GetExpirationDate, by coming back empty, tells
    // the difference.
    ASSERT_FALSE(dock.SetExpirationDate(0, c.text));
    EXPECT_EQ(dock.GetExpirationDate(0).has_value(), c.isDate);
    const Bytes image = Image(dock, dock.BuildConfig());
    EXPECT_EQ(Hex(Bytes(image.begin() + 45 + 18, image.begin() + 45 + 22)), c.bytes);

    CCfgDoxaDock back;
    LoadImage(back, image);
    ASSERT_TRUE(back.ParseConfig());
    EXPECT_EQ(back.GetExpirationDateText(0), c.parsedBack);
    EXPECT_EQ(back.GetExpirationDate(0).has_value(), c.isDate);
  }
  CCfgDoxaDock dock;
  dock.SetDefaults();
  EXPECT_EQ(dock.GetExpirationDate(1), MakeLocalTime(2022, 10, 1));
}

TEST(CCfgDoxaDockImage, initialRows_beforeDefaultsOrParse) {
  // A new object has its own starting values, which differ from those of SetDefaults: the date is
  // 2017-01-01 and not 2022-10-01, and the lot is empty.
  CCfgDoxaDock dock;
  EXPECT_EQ(dock.GetExpirationDateText(1), "2017-01-01");
  EXPECT_EQ(dock.GetBottleLot(1), "");
  EXPECT_EQ(dock.GetGasNumber(0), 0);
  EXPECT_EQ(dock.GetGasId(1, 4), 0);
}

// Images from a hostile disk, each with a correct CRC: refused, rows unchanged.
TEST(CCfgDoxaDockImage, imagesBreakingTheFormat_areRefused) {
  CCfgDoxaDock good;
  good.SetDefaults();
  ASSERT_FALSE(good.SetGasNumber(1, 5));
  const Bytes valid = Image(good, good.BuildConfig());  // 45 + 55 + 63 = 163 bytes
  ASSERT_EQ(valid.size(), 163u);

  // Works on a copy of the valid image and seals it after the change, using the new size, so the
  // CRC matches and only the format checks can refuse it.
  auto sealed = [&](auto change) {
    Bytes image = valid;
    change(image);
    Seal(image, static_cast<std::uint16_t>(image.size() - 2));
    return image;
  };
  struct Case {
    const char* name;
    Bytes image;
  };
  // Byte 44 is the channel count, and byte 45 + 22, the last of channel 0's record, is its gas
  // count. Cut to 150 bytes, the image has 27 left after channel 1's record, enough for three
  // gases of the five. Cut to 120, it ends inside that record, which runs from 100 to 122.
  const Case cases[] = {
      {"3 channels", sealed([](Bytes& i) { i[44] = 3; })},
      {"255 channels", sealed([](Bytes& i) { i[44] = 255; })},
      {"6 gases", sealed([](Bytes& i) { i[45 + 22] = 6; })},
      {"gas records past the image",
       sealed([](Bytes& i) { i.resize(150); })},  // channel 1's five gases need 163 bytes
      {"channel past the image", sealed([](Bytes& i) { i.resize(120); })},
      {"shorter than the header", sealed([](Bytes& i) { i.resize(30); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCfgDoxaDock dock;
    dock.SetDefaults();
    ASSERT_FALSE(dock.SetLocation("Kept"));
    LogLines log;
    LoadImage(dock, c.image);
    EXPECT_FALSE(dock.CheckCrc().has_value());
    EXPECT_FALSE(dock.ParseConfig());
    // A refused image must not change even the fields that come before the broken one.
    EXPECT_EQ(dock.GetLocation(), "Kept");
    EXPECT_EQ(dock.GetChannelNumber(), 2);
    EXPECT_GT(log.Size(), 0u);
  }
}

TEST(CCfgDoxaDockAccessors, channelsGasesAndCountsBeyondTheDock_areRefused) {
  CCfgDoxaDock dock;
  dock.SetDefaults();
  // Opened after SetDefaults, so it holds only the lines of the refusals below, one for each of
  // the six calls.
  LogLines log;
  EXPECT_TRUE(dock.SetBottleLot(2, "x"));
  EXPECT_TRUE(dock.SetGasId(0, 5, 1));
  EXPECT_TRUE(dock.SetGasConcentration(2, 0, 1));
  EXPECT_TRUE(dock.SetChannelNumber(3));
  EXPECT_TRUE(dock.SetGasNumber(0, 6));
  EXPECT_TRUE(dock.SetExpirationDate(7, "2022-01-01"));
  EXPECT_EQ(log.Size(), 6u);
  EXPECT_EQ(dock.GetChannelNumber(), 2);
  EXPECT_EQ(dock.GetGasNumber(0), 4);
  // Reading outside channels 0 to 1 or gas slots 0 to 4 gives zero, an empty text, no date or a
  // null pointer.
  EXPECT_EQ(dock.GetGasId(0, 5), 0);
  EXPECT_EQ(dock.GetGasId(9, 0), 0);
  EXPECT_EQ(dock.GetBottleLot(2), "");
  EXPECT_FALSE(dock.GetExpirationDate(2).has_value());
  // Each gas slot answers only for its own four rows.
  EXPECT_EQ(dock.GetGasId(0, 3), 0x0990);
  EXPECT_EQ(dock.GetGasMeasurementUnit(0, 3), 4);
  EXPECT_EQ(dock.GetGasDecimalPoint(0, 2), 1);
  EXPECT_EQ(dock.GetGasConcentration(1, 0), 5000);
  EXPECT_EQ(dock.FindGasField(0, 5, 0), nullptr);
}

}  // namespace
