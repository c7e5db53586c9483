// ConvertHelper: BCD digit fields, integer texts, instrument dates and floats, including fields
// out of range and texts in the process's non-C locale.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <string>
#include <cmath>
#include <limits>
#include <vector>

#include "protocol/convert_helper.h"
#include "protocol/text_append.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ConvertHelper, BcdToDigits) {
  const struct {
    Bytes bcd;
    const char* want;
  } cases[] = {
      {{0x12, 0x34, 0x5F}, "12345"},
      {{0x12, 0xF0, 0x34}, "12"},
      {{0x12, 0x34, 0x56, 0x78, 0x90}, "1234567890"},
      {{0x12, 0x34, 0x56, 0x78, 0x90, 0x12}, "1234567890"},  // never more than 5 bytes
      {{0x1A, 0xBF}, "1:;"},                                 // nibbles A-E as they come
      {{0xFF}, ""},
      {{0x12}, "12"},  // the span's end stops it too
      {{}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetConvertHelper().BcdToDigits(c.bcd), c.want);
  }
}

TEST(ConvertHelper, DigitsToBcd) {
  using Field = ConvertHelper::BcdField;
  const struct {
    const char* digits;
    Field want;
  } cases[] = {
      {"1234567890", {0x12, 0x34, 0x56, 0x78, 0x90, 0x00}},
      {"", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
      {"1234567", {0x12, 0x34, 0x56, 0x7F, 0xFF, 0x00}},
      {"1", {0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
      {"123456789012", {0x12, 0x34, 0x56, 0x78, 0x90, 0x00}},  // cut to the field
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetConvertHelper().DigitsToBcd(c.digits), c.want) << c.digits;
  }
  // What one writes the other reads back.
  const ConvertHelper::BcdField field = GetConvertHelper().DigitsToBcd("98765");
  EXPECT_EQ(GetConvertHelper().BcdToDigits(field), "98765");
}

TEST(ConvertHelper, ItoAAndFormatInteger) {
  const ConvertHelper& h = GetConvertHelper();
  EXPECT_EQ(h.ItoA(255, 16), "ff");
  EXPECT_EQ(h.ItoA(-5, 10), "-5");
  EXPECT_EQ(h.ItoA(std::numeric_limits<int>::min(), 10), "-2147483648");
  EXPECT_EQ(h.ItoA(-1, 2), std::string(32, '1'));
  EXPECT_EQ(h.ItoA(-1, 8), "37777777777");
  EXPECT_EQ(h.ItoA(0, 2), "0");
  EXPECT_EQ(h.ItoA(35, 36), "z");
  EXPECT_EQ(h.ItoA(5, 1), "");
  EXPECT_EQ(h.ItoA(5, 37), "");

  const struct {
    int value, widthCode, mode;
    const char* want;
  } cases[] = {
      {5, 0, 0, "101"},         {8, 9, 1, "10"},          {-42, 0, 2, "-42"},
      {0x1234, 3, 3, "0x1234"}, {0xFF, 0, 3, "0xFFFFFFFF"}, {0x7F, 0, 3, "0x7F"},
      {0xFF, 1, 3, "0xFF"},     {0x1FF, 1, 3, "0xFF"},     {0x8000, 2, 3, "0xFFFF8000"},
      {0x7FFF, 2, 3, "0x7FFF"}, {0x12345, 3, 3, "0x2345"}, {0x5, 3, 3, "0x0005"},
      {0x12345, 4, 3, "0x00002345"}, {-1, 5, 3, "0xFFFFFFFF"}, {0xAB, 5, 3, "0x000000AB"},
      {1, 6, 3, ""},            {1, 0, 4, ""},            {1, 0, -1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.FormatInteger(c.value, c.widthCode, c.mode), c.want)
        << c.value << " width " << c.widthCode << " mode " << c.mode;
  }
}

TEST(ConvertHelper, FormatDeviceDateKeepsFieldsOutOfRange) {
  const struct {
    std::array<std::uint8_t, 7> date;
    const char* want;
  } cases[] = {
      {{0x07, 0xE8, 0x03, 0x05, 0x08, 0x09, 0x0A}, "03/05/2024 08:09:10"},
      {{0x00, 0x05, 0x0C, 0x1F, 0x17, 0x3B, 0x3B}, "12/31/   5 23:59:59"},
      // Every field at its largest: must come out whole, not cut or overflowing.
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "255/255/65535 255:255:255"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetConvertHelper().FormatDeviceDate(c.date), c.want);
  }
}

// Switches the process to a decimal-comma locale where one is installed (the UI toolkit does
// this on a German desktop); the texts must not change.
class GermanNumericLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
      if (std::setlocale(LC_NUMERIC, name)) break;
    }
  }
  void TearDown() override { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  std::string saved_;
};

TEST_F(GermanNumericLocale, FormatFloatWritesCDecimals) {
  const struct {
    float value;
    int decimals;
    const char* want;
  } cases[] = {
      {2.5f, 2, "2.50"}, {2.7f, 0, "3"},    {-0.125f, 2, "-0.12"}, {1.005f, 2, "1.00"},
      {0.1f, 9, "0.100000001"}, {3.0f, -1, "3"}, {1e10f, 1, "10000000000.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetConvertHelper().FormatFloat(c.value, c.decimals), c.want)
        << c.value << " with " << c.decimals;
  }
  EXPECT_EQ(GetConvertHelper().FormatFloat(std::numeric_limits<float>::max(), 1000).size(),
            39u + 1u + 160u);
}

// The short path for the usual sizes writes what the general conversion writes: every float
// pattern of a wide sample, exact ties, signed zeros and the edges of the short path.
TEST(FormatFloat, SameTextAsTheGeneralConversion) {
  const auto general = [](float value, int decimals) {
    char text[240];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
  };
  std::vector<float> values = {0.0f, -0.0f, 0.5f, 1.5f, 2.5f, -2.5f, 0.125f, 0.375f, -0.045f, 0.05f,
                               9007199.0f, 9.0071993e15f, 1e16f, 123456.789f, 1e-30f, -1e-45f,
                               std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  std::uint32_t bits = 12345;
  for (int i = 0; i < 50000; ++i) {
    bits = bits * 1664525u + 1013904223u;  // every exponent, every sign
    values.push_back(std::bit_cast<float>(bits));
    values.push_back(static_cast<float>(bits % 100000000) / 1000.0f);
  }
  for (const float value : values) {
    for (int decimals = 0; decimals <= 10; ++decimals) {
      ASSERT_EQ(GetConvertHelper().FormatFloat(value, decimals), general(value, decimals))
          << std::bit_cast<std::uint32_t>(value) << " with " << decimals;
    }
  }
  std::string out = "x";
  AppendFixed(out, 2.25f, 1);
  EXPECT_EQ(out, "x2.2");
}

TEST_F(GermanNumericLocale, ToFloatReadsCDecimalPrefix) {
  const struct {
    const char* text;
    float want;
  } cases[] = {
      {"1.5", 1.5f}, {"  \t-2.25xyz", -2.25f}, {"1,5", 1.0f}, {"abc", 0.0f},
      {"", 0.0f},    {"+3e2", 300.0f},         {".5", 0.5f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetConvertHelper().ToFloat(c.text), c.want) << c.text;
  }
  // Beyond the float range: infinity, not undefined narrowing.
  EXPECT_EQ(GetConvertHelper().ToFloat("1e300"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(GetConvertHelper().ToFloat("-1e300"), -std::numeric_limits<float>::infinity());
  // The text need not end after the number: a view into a longer buffer reads only its part.
  const std::string buffer = "12345";
  EXPECT_EQ(GetConvertHelper().ToFloat(std::string_view(buffer).substr(0, 2)), 12.0f);
}

}  // namespace
