// Number texts: scaled integers with half-up rounding and 64-bit room for a negative
// exponent, floats truncated with their sign, parameter checks, and independence from the
// process locale.
#include "protocol/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

#include "support/glog_capture.h"

namespace {

struct ScaledCase {
  std::uint32_t value;
  std::uint8_t dp;
  std::int8_t exp;
  const char* text;
};

// Rows: rounding of the last decimal (with its carry), dp 0, negative and zero exponents,
// and the largest values at both ends of the exponent range.
const ScaledCase kScaledCases[] = {
    {12345, 2, 3, "12.35"},
    {12999, 2, 3, "13.00"},  // the rounding carries into the integer part
    {12345, 0, 3, "12"},
    {12500, 0, 3, "13"},     // half up
    {12499, 0, 3, "12"},
    {5, 3, 3, "0.005"},      // leading zeros of the fraction
    {125, 2, 4, "0.01"},
    {12345, 5, 3, "12.34500"},
    {12, 1, -2, "1200.0"},
    {7, 0, 0, "7"},
    {0, 2, 0, "0.00"},
    {4294967295u, 7, -7, "42949672950000000.0000000"},  // beyond 32 bits
    {4294967295u, 7, 7, "429.4967295"},
    {4294967295u, 0, 7, "429"},
};

TEST(NumberText, FromScaledInt) {
  NumberText text;
  for (const auto& c : kScaledCases) {
    EXPECT_EQ(text.FromScaledInt(c.value, c.dp, c.exp), c.text)
        << c.value << " dp " << int{c.dp} << " exp " << int{c.exp};
    EXPECT_EQ(text.Text(), c.text);
  }
}

TEST(NumberText, FromFloatTruncatesAndKeepsTheSign) {
  struct Case {
    float value;
    std::uint8_t dp;
    const char* text;
  };
  const Case cases[] = {
      {2.5f, 1, "2.5"},   {2.5f, 0, "2"},      {2.99f, 1, "2.9"},   {-1.0f, 1, "-1.0"},
      {-1.0f, 0, "-1"},   {-2.75f, 1, "-2.7"}, {-0.04f, 1, "0.0"},  {0.7f, 1, "0.7"},
      {20.9f, 3, "20.900"}, {0.001f, 3, "0.001"}, {1e9f, 2, "1000000000.00"},
      {12500.0f, 0, "12500"}, {0.0f, 2, "0.00"},
  };
  NumberText text;
  for (const auto& c : cases) {
    EXPECT_EQ(text.FromFloat(c.value, c.dp, 0), c.text) << c.value << " dp " << int{c.dp};
  }
}

TEST(NumberText, ParametersOutOfRangeGiveEmptyTextAndLog) {
  GlogCapture log;
  NumberText text;
  EXPECT_EQ(text.FromScaledInt(5, 8, 0), "");
  EXPECT_EQ(text.FromScaledInt(5, 2, 8), "");
  EXPECT_EQ(text.FromScaledInt(5, 2, -8), "");
  EXPECT_EQ(text.FromFloat(5.0f, 8, 0), "");
  text.FromScaledInt(12, 1, 0);
  EXPECT_EQ(text.FromFloat(5.0f, 1, -8), "");  // the earlier text is cleared, not kept
  EXPECT_EQ(text.FromFloat(std::numeric_limits<float>::infinity(), 1, 0), "");
  const auto messages = log.Messages();
  ASSERT_GE(messages.size(), 5u);
  EXPECT_EQ(messages[0], "the conversion parameter dp 8 or exp 0 out of range");
  EXPECT_EQ(messages[2], "the conversion parameter dp 2 or exp -8 out of range");
}

// A numeric punctuation that a German desktop would bring.
class CommaDecimal : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(NumberText, IgnoresTheProcessLocale) {
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(),
                                                               new CommaDecimal));
  const std::string previousC = std::setlocale(LC_NUMERIC, nullptr);
  // Installed only on some machines; the global C++ locale above applies everywhere.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  NumberText text;
  const std::string scaled = text.FromScaledInt(1500, 1, 3);
  const std::string fromFloat = text.FromFloat(1234.5f, 1, 0);
  std::setlocale(LC_NUMERIC, previousC.c_str());
  std::locale::global(previous);
  EXPECT_EQ(scaled, "1.5");
  EXPECT_EQ(fromFloat, "1234.5");
}

}  // namespace
