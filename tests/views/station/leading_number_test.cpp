// Numbers of templates and number fields read in the C conventions, under the German locale the
// widget tests run in: the sign, the blanks, where a number stops, and what is no number.
#include <gtest/gtest.h>

#include <limits>

#include "support/widget_test_app.h"
#include "views/station/leading_number.h"
#include "views/station/station_dates.h"

namespace {

TEST(LeadingNumber, IntegersDecimalsAndExpiryTexts) {
  TestApp();
  struct Integer {
    const char* text;
    std::optional<std::int64_t> value;
  };
  for (const Integer& c : {Integer{"65535", 65535}, Integer{"  +7", 7}, Integer{"-3", -3}, Integer{"12abc", 12},
                           Integer{"abc", std::nullopt}, Integer{"", std::nullopt}, Integer{"-", std::nullopt},
                           Integer{"99999999999999999999", std::numeric_limits<std::int64_t>::max()},
                           Integer{"-99999999999999999999", std::numeric_limits<std::int64_t>::min()}}) {
    EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
  }
  struct Decimal {
    const char* text;
    float value;
  };
  for (const Decimal& c : {Decimal{"2.5", 2.5F}, Decimal{"1,5", 1.0F}, Decimal{" .5", 0.5F}, Decimal{"18.0%", 18.0F},
                           Decimal{"x", 0.0F}, Decimal{"", 0.0F}}) {
    EXPECT_FLOAT_EQ(LeadingDecimal(c.text), c.value) << c.text;
  }
  struct Expiry {
    const char* text;
    int year, month, day;
  };
  for (const Expiry& c : {Expiry{"2025-07-04", 2025, 7, 4}, Expiry{"2025- 7- 4", 2025, 7, 4},
                          Expiry{"2025-07", 2025, 7, 0}, Expiry{"2025", 2025, 0, 0}, Expiry{"", 0, 0, 0},
                          Expiry{"04.07.2025", 4, 0, 25}}) {
    const ExpiryTextParts parts = ParseExpiryText(c.text);
    EXPECT_EQ(parts.year, c.year) << c.text;
    EXPECT_EQ(parts.month, c.month) << c.text;
    EXPECT_EQ(parts.day, c.day) << c.text;
  }
}

}  // namespace
