// The instrument unit's configuration image (defaults against an independent reference, sizes,
// parsing, refusals of images that break the format) and the block facility shared with the
// dock: slicing, compression failures and appends beyond the image.
#include "model/udisk/config_doxa.h"

#include <gtest/gtest.h>

#include <random>

#include "model/log_lines.h"
#include "model/udisk/doxa_test_support.h"

namespace {

using namespace doxa_test;

TEST(CCfgDoxaImage, defaults_equalIndependentReference) {
  const auto reference = ReferenceImages();
  ASSERT_EQ(reference.count("unit"), 1u);
  CCfgDoxa doxa;
  doxa.SetDefaults();
  // The result is the length of the whole image: 7 leading bytes plus 8 records of 23 bytes, 7 +
  // 184 = 191.
  ASSERT_EQ(doxa.BuildConfig(), 191u);
  EXPECT_EQ(Image(doxa, 191), reference.at("unit"));
  // Bytes 2 and 3 hold the length without the two CRC bytes, low byte first: 0x00BD = 189 = 191 -
  // 2. Byte 6 is the sensor count.
  EXPECT_EQ(Hex(Bytes(reference.at("unit").begin() + 2, reference.at("unit").begin() + 7)),
            "BD 00 01 3F 08");

  // Setters return true when they refuse a value, so success is asserted as false. Without sensors
  // only the 7 leading bytes remain, and they still carry a valid CRC.
  ASSERT_FALSE(doxa.SetSensorNumber(0));
  ASSERT_EQ(doxa.BuildConfig(), 7u);
  EXPECT_EQ(Image(doxa, 7), reference.at("unit0"));
  EXPECT_FALSE(doxa.CheckCrc().has_value());
}

TEST(CCfgDoxaImage, defaults_encodeInSinglePrecisionAndKeepExposureLimitsOfLelAndO2) {
  CCfgDoxa doxa;
  doxa.SetDefaults();
  // HCN 4.7 ppm: 4700 in single precision (double would give 4699).
  EXPECT_EQ(doxa.GetLowAlarm(4), 4700);
  EXPECT_EQ(doxa.GetStelAlarm(4), 4700);
  EXPECT_EQ(doxa.GetMeasurementUnit(2), 3);  // O2 in %
  EXPECT_EQ(doxa.GetMeasurementUnit(5), 4);  // LEL in %LEL
  // This slot is scaled by 10000000: 23.5 becomes 235000000, and the -1 checked below becomes
  // -10000000.
  EXPECT_EQ(doxa.GetHighAlarm(2), 235000000);
  // Set before the defaults, kept by them: -1 encoded in the sensor's unit.
  EXPECT_EQ(doxa.GetStelAlarm(2), -10000000);
  EXPECT_EQ(doxa.GetTwaAlarm(6), -500000);
  // A STEL limit set by the caller in a LEL slot survives SetDefaults too, so that call does not
  // bring back the slot's initial limit.
  ASSERT_FALSE(doxa.SetStelAlarm(5, 123));
  doxa.SetDefaults();
  EXPECT_EQ(doxa.GetStelAlarm(5), 123);
}

TEST(CCfgDoxaImage, imageLength_followsSensorNumber_andTakesOneBlock) {
  for (std::uint8_t sensors = 0; sensors <= 8; ++sensors) {
    SCOPED_TRACE(int{sensors});
    CCfgDoxa doxa;
    doxa.SetDefaults();
    ASSERT_FALSE(doxa.SetSensorNumber(sensors));
    // ComputeConfigLength leaves out the two CRC bytes and BuildConfig counts them. With 3 sensors
    // they give 74 and 76.
    EXPECT_EQ(doxa.ComputeConfigLength(), 5u + 23u * sensors);
    EXPECT_EQ(doxa.BuildConfig(), 7u + 23u * sensors);
    // Even the longest image, 191 bytes, is far below the 2048 bytes of a block, and the 7-byte
    // one still needs a block.
    EXPECT_EQ(doxa.GetBlockCount(0), 1u);
    EXPECT_FALSE(doxa.CheckCrc().has_value());
  }
}

TEST(CCfgDoxaImage, multiByteFields_areLowByteFirst) {
  CCfgDoxa doxa;
  doxa.SetDefaults();
  ASSERT_FALSE(doxa.SetSensorId(0, 0x1234));
  ASSERT_FALSE(doxa.SetCalibrationInterval(0, 0x0102));
  ASSERT_FALSE(doxa.SetHighAlarm(0, 0x0A0B0C0D));
  doxa.BuildConfig();
  const Bytes image = Image(doxa, 191);
  // The first record starts at byte 7: the sensor id in two bytes, one byte left at its default,
  // then the calibration interval 0x0102 as 02 01.
  EXPECT_EQ(Hex(Bytes(image.begin() + 7, image.begin() + 12)), "34 12 02 02 01");
  EXPECT_EQ(Hex(Bytes(image.begin() + 18, image.begin() + 22)), "0D 0C 0B 0A");
  // The CRC stands in bytes 0 and 1 and covers the 189 bytes from the length field to the end, so
  // the length itself is protected.
  EXPECT_EQ(ReadU16Le(image.data()), Crc16Ccitt(image.data() + 2, 189));
}

TEST(CCfgDoxaImage, parseOfThreeSensors_leavesSlotsThreeToSevenAndReadsTheRest) {
  CCfgDoxa source;
  source.SetDefaults();
  ASSERT_FALSE(source.SetSensorNumber(3));
  ASSERT_FALSE(source.SetEnableFunction(0x05));
  for (std::size_t slot = 0; slot < 3; ++slot) {
    ASSERT_FALSE(source.SetSensorId(slot, static_cast<std::uint16_t>(0x40 + slot)));
    ASSERT_FALSE(source.SetBumpInterval(slot, static_cast<std::uint16_t>(7 + slot)));
    // The values -1, -2 and -3 show that the sign survives the trip through the four image bytes.
    ASSERT_FALSE(source.SetTwaAlarm(slot, -static_cast<std::int32_t>(slot) - 1));
  }
  const Bytes image = Image(source, source.BuildConfig());

  CCfgDoxa target;
  target.SetDefaults();
  // Slots 3 to 7 get ids that differ from the defaults, so a parser that cleared or reset the
  // slots without a record would be noticed.
  for (std::size_t slot = 3; slot < 8; ++slot) {
    ASSERT_FALSE(target.SetSensorId(slot, static_cast<std::uint16_t>(0x70 + slot)));
  }
  // Loading only fills the image buffer. CheckCrc comes before ParseConfig, because the parser
  // takes the fields as they stand.
  LoadImage(target, image);
  ASSERT_FALSE(target.CheckCrc().has_value());
  ASSERT_TRUE(target.ParseConfig());
  EXPECT_EQ(target.GetSensorNumber(), 3);
  EXPECT_EQ(target.GetEnableFunction(), 0x05);
  for (std::size_t slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(target.GetSensorId(slot), 0x40 + slot);
    EXPECT_EQ(target.GetBumpInterval(slot), 7 + slot);
    EXPECT_EQ(target.GetTwaAlarm(slot), -static_cast<std::int32_t>(slot) - 1);
  }
  for (std::size_t slot = 3; slot < 8; ++slot) EXPECT_EQ(target.GetSensorId(slot), 0x70 + slot);
  EXPECT_EQ(Image(target, target.BuildConfig()), image);
}

// Images from a hostile disk: each is refused with a log line and leaves the rows as they were.
TEST(CCfgDoxaImage, imagesBreakingTheFormat_areRefused) {
  CCfgDoxa good;
  good.SetDefaults();
  const Bytes valid = Image(good, good.BuildConfig());

  struct Case {
    const char* name;
    Bytes image;
    bool crcError;  // refused by the CRC check, else by the parser
  };
  // Not sealed again: CheckCrc must refuse the length before it can compute a CRC over bytes that
  // were not loaded.
  Bytes longLength = valid;
  WriteU16Le(longLength.data() + 2, 2000);  // beyond the 191 bytes read
  Bytes many = valid;
  // Byte 6 is the sensor count. Sealing afterwards makes the CRC valid again, so that the parser's
  // own check is the one that refuses.
  many[6] = 255;
  Seal(many, 189);
  Bytes nine = valid;
  nine[6] = 9;
  Seal(nine, 189);
  Bytes pastLength = valid;
  // Eight is a permitted count, but its records need 191 bytes and the sealed length gives only
  // 102, so the count has to be checked against the length as well.
  pastLength[6] = 8;
  Seal(pastLength, 100);  // eight records in a 102-byte image
  // The length field takes bytes 2 and 3, so an image of three bytes ends in the middle of it.
  Bytes shortImage(3, 0);
  Bytes damaged = valid;
  damaged[100] ^= 0x01;
  const Case cases[] = {
      {"length beyond the image", longLength, true},
      {"255 sensors", many, false},
      {"9 sensors", nine, false},
      {"records past the length", pastLength, false},
      {"no length field", shortImage, true},
      {"damaged byte", damaged, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCfgDoxa doxa;
    doxa.SetDefaults();
    // A marker that differs from the default id 0x01; it shows below whether a refused image wrote
    // anything to the rows.
    ASSERT_FALSE(doxa.SetSensorId(0, 0x77));
    LogLines log;
    LoadImage(doxa, c.image);
    const auto crc = doxa.CheckCrc();
    if (c.crcError) {
      ASSERT_TRUE(crc.has_value());
      EXPECT_EQ(*crc, "crc error");
    } else {
      ASSERT_FALSE(crc.has_value());
      EXPECT_FALSE(doxa.ParseConfig());
      EXPECT_EQ(doxa.GetSensorId(0), 0x77);
      EXPECT_EQ(doxa.GetSensorNumber(), 8);
    }
    EXPECT_GT(log.Size(), 0u);
  }
}

TEST(CCfgDoxaAccessors, slotsAndCountsBeyondTheUnit_areRefused) {
  CCfgDoxa doxa;
  doxa.SetDefaults();
  LogLines log;
  EXPECT_TRUE(doxa.SetSensorId(8, 1));
  // The largest index would slip through a bounds check that first adds to it and wraps round to a
  // small number.
  EXPECT_TRUE(doxa.SetLowAlarm(SIZE_MAX, 1));
  EXPECT_EQ(doxa.GetSensorId(8), 0);
  EXPECT_EQ(doxa.GetTwaAlarm(100), 0);
  EXPECT_TRUE(doxa.SetSensorNumber(9));
  EXPECT_EQ(doxa.GetSensorNumber(), 8);
  // One line for each of the three refused setters; the two getters beyond the range return 0
  // without logging.
  EXPECT_EQ(log.Size(), 3u);
  doxa.Clear();  // no rows left: setters store nothing and say so
  EXPECT_TRUE(doxa.SetVersion(1));
  EXPECT_EQ(doxa.GetVersion(), 0);
}

// The bytes repeat every 1280 positions, since 1280 * 7 / 5 = 1792 = 7 * 256. A full slice
// therefore compresses, while neighbouring slices differ, so swapped slices would show.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7) / 5);
  return bytes;
}

// Parts are cut into 2048-byte slices; the last holds the rest.
TEST(DoxaBlockImage, partsAreCutIntoSlices) {
  struct Case {
    std::uint32_t size;
    std::uint32_t blocks;
    std::uint32_t lastPlain;
  };
  // The sizes sit on the edges of the rounding up: 4096 fills two slices exactly, and one byte
  // more needs a third slice that holds 1 byte. Size 0 is accepted and has no blocks.
  for (const Case c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{2048, 1, 2048}, Case{4096, 2, 2048},
                       Case{4097, 3, 1}}) {
    SCOPED_TRACE(c.size);
    CCfgDoxa doxa;
    doxa.SetImageMode(DoxaBlockImage::kFirmwareImage);
    doxa.ResetPartSizes();
    // The part size must be known before PrepareImage, as the image has to hold the pattern copied
    // into it below.
    ASSERT_TRUE(doxa.SetPartSize(0, c.size));
    ASSERT_TRUE(doxa.PrepareImage());
    const Bytes plain = Pattern(c.size);
    std::copy(plain.begin(), plain.end(), doxa.GetData().begin());
    ASSERT_EQ(doxa.GetBlockCount(0), c.blocks);
    Bytes joined;
    for (std::uint32_t k = 0; k < c.blocks; ++k) {
      std::uint16_t length = 0;
      const std::uint8_t* block = doxa.CompressBlock(0, k, length);
      ASSERT_NE(block, nullptr);
      // After a block is compressed, the image length is the offset at which its slice starts, not
      // the end of the slice.
      EXPECT_EQ(doxa.GetImageLength(), k * 2048);
      Bytes copy(2048);
      ASSERT_TRUE(doxa.CopyCompressedBlock(copy.data(), length));
      const Bytes slice = Decompress(Bytes(copy.begin(), copy.begin() + length));
      if (k + 1 == c.blocks) {
        EXPECT_EQ(slice.size(), c.lastPlain);
      }
      // MeasureBlock takes the compressed length in this variable and replaces it with the
      // inflated length.
      std::uint16_t measured = length;
      EXPECT_TRUE(CCfgDoxa::MeasureBlock(block, measured));
      EXPECT_EQ(measured, slice.size());
      joined.insert(joined.end(), slice.begin(), slice.end());
    }
    EXPECT_EQ(joined, plain);
    std::uint16_t length = 0;
    // One index past the last block gives null instead of an empty block; for size 0 that is
    // already index 0.
    EXPECT_EQ(doxa.CompressBlock(0, c.blocks, length), nullptr);
  }
}

TEST(DoxaBlockImage, secondPart_startsAtTheFirstPartsSize) {
  CCfgDoxa doxa;
  doxa.SetImageMode(DoxaBlockImage::kFirmwareImage);
  doxa.SetPartCount(2);
  ASSERT_TRUE(doxa.SetPartSize(0, 3000));
  ASSERT_TRUE(doxa.SetPartSize(1, 100));
  ASSERT_TRUE(doxa.PrepareImage());
  const Bytes plain = Pattern(3100);
  std::copy(plain.begin(), plain.end(), doxa.GetData().begin());
  // Blocks are counted for each part on its own: 3000 bytes need two, and the 100 bytes of the
  // second part do not fill up the first part's last slice.
  EXPECT_EQ(doxa.GetBlockCount(0), 2u);
  EXPECT_EQ(doxa.GetBlockCount(1), 1u);
  std::uint16_t length = 0;
  const std::uint8_t* block = doxa.CompressBlock(1, 0, length);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(doxa.GetImageLength(), 3000u);
  EXPECT_EQ(Decompress(Bytes(block, block + length)), Bytes(plain.begin() + 3000, plain.end()));
}

TEST(DoxaBlockImage, incompressibleSlice_givesNoBlock) {
  CCfgDoxa doxa;
  doxa.SetImageMode(DoxaBlockImage::kFirmwareImage);
  ASSERT_TRUE(doxa.SetPartSize(0, 2048));
  ASSERT_TRUE(doxa.PrepareImage());
  std::mt19937 random(28);
  for (auto& b : doxa.GetData()) b = static_cast<std::uint8_t>(random());
  LogLines log;
  // A value other than 0 shows that a failed compression resets the length itself.
  std::uint16_t length = 99;
  EXPECT_EQ(doxa.CompressBlock(0, 0, length), nullptr);
  EXPECT_EQ(length, 0);
  Bytes copy(2048);
  // The failure leaves no block behind, so copying even one byte is refused.
  EXPECT_FALSE(doxa.CopyCompressedBlock(copy.data(), 1));
  EXPECT_TRUE(log.Contains("does not compress"));
}

TEST(DoxaBlockImage, appendBeyondTheImage_isRefused) {
  CCfgDoxa doxa;
  doxa.SetImageMode(DoxaBlockImage::kConfigImage);
  // In this mode the image has a fixed size, and no part size has to be set first.
  ASSERT_TRUE(doxa.PrepareImage());  // 2048 bytes
  doxa.ResetImageLength();
  const Bytes full = Compress(Pattern(2048).data(), 2048);
  const Bytes one = Compress(Pattern(1).data(), 1);
  // This block inflates to exactly the 2048 bytes of the image. The next one would add a single
  // byte, and its refusal leaves the length at 2048.
  ASSERT_TRUE(doxa.AppendBlock(full.data(), static_cast<std::uint16_t>(full.size())));
  LogLines log;
  EXPECT_FALSE(doxa.AppendBlock(one.data(), static_cast<std::uint16_t>(one.size())));
  EXPECT_EQ(doxa.GetImageLength(), 2048u);
  EXPECT_TRUE(log.Contains("reaches past"));
  EXPECT_FALSE(doxa.SetPartSize(0, DoxaBlockImage::kMaxPartSize + 1));
  // Parts are numbered 0 and 1, so index 2 is refused whatever its size.
  EXPECT_FALSE(doxa.SetPartSize(2, 1));
}

}  // namespace
