// The sensor page's pure rules: the unit and layout variant a record is shown in, its values
// as texts and back (no value wraps past 32 bits), the layout tables with their packing, and
// the user gas list. Texts keep '.' under a German process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "model/multi_gas/multi_gas_record.h"
#include "utils/kivrel/sensor_page_layout.h"
#include "utils/kivrel/sensor_user_gases.h"
#include "utils/kivrel/sensor_value_display.h"

namespace {

namespace svd = sensor_value_display;
using R = SensorRow;

constexpr std::uint32_t kCh43B = 0xFFFE003B;
constexpr std::uint32_t kLel41 = 0xFFFE0041;
constexpr std::uint32_t kLel19 = 0xFFFE0019;
constexpr std::uint32_t kO2 = 0xFFFE0003;
constexpr std::uint32_t kCo = 0xFFFE0001;
constexpr std::uint32_t kPid = 0xFFFE0006;
constexpr std::uint32_t kCo2 = 0xFFFE001F;

// Builds an enabled record from raw values. The expectations below fix the raw scales: 1000 per
// ppm, 10 000 000 per % or %VOL, 500 000 per %LEL and 1 per ppb. High and range arrive as 64-bit
// numbers and are cast to signed 32 bits, so a literal must not exceed 2 147 483 647; the largest
// used here is 1 000 000 000.
MultiGasSensorRecord Record(std::uint32_t id, std::int64_t high, std::int64_t range, std::uint16_t unit = 2,
                            std::uint16_t decimals = 0, std::uint16_t mask = 0) {
  MultiGasSensorRecord r;
  r.enabled = 1;
  r.sensorId = id;
  r.highAlarm = static_cast<std::int32_t>(high);
  r.range = static_cast<std::int32_t>(range);
  r.unit = unit;
  r.decimals = decimals;
  r.parameterMask = mask;
  return r;
}

// Switches the whole process to a locale whose decimal separator is a comma, and back to "C" in
// the destructor, so that later tests are not affected even when an ASSERT leaves a test early. A
// value printed through the C library under it would read "20,9" where the tests want "20.9".
class GermanLocale {
 public:
  GermanLocale() { std::setlocale(LC_ALL, "de_DE.UTF-8"); }
  ~GermanLocale() { std::setlocale(LC_ALL, "C"); }
};

// One record per case goes through ChooseSensorUnit. For 0x3B and 0x41 the record's own unit, left
// at 2, does not decide the result: High and range do.
TEST(SensorUnitChoice, FollowsTheSensorKind) {
  struct Case {
    const char* name;
    MultiGasSensorRecord record;
    const char* version;
    // Unit codes as the tables of this file use them: 2 ppm, 3 %, 4 %LEL, 5 mg/m3, 7 ppb, 9 %VOL.
    std::uint32_t unit;
    int variant;
    int position;
  };
  const Case cases[] = {
      {"CH4 0x3B just below 5 %VOL", Record(kCh43B, 2499999, 1000000000), "", 4, 6, 0},
      {"CH4 0x3B at 5 %VOL", Record(kCh43B, 2500000, 1000000000), "", 9, 7, 1},
      {"LEL 0x41 with the ppm-only range", Record(kLel41, 9000000, 10000000), "", 2, 5, 0},
      {"LEL 0x41 from High 7 500 000 in %LEL", Record(kLel41, 7500000, 50000000), "", 4, 5, 1},
      {"LEL 0x41 below it in ppm", Record(kLel41, 7499999, 50000000), "", 2, 5, 0},
      {"O2", Record(kO2, 0, 300000000, 3), "", 3, 1, -2},
      {"PID", Record(kPid, 0, 1000000, 2), "", 2, 4, -2},
      {"LEL 0x19", Record(kLel19, 0, 50000000, 4), "", 4, 5, -2},
      {"CO2 at the firmware threshold", Record(kCo2, 0, 50000000, 2), "0.0.7.8", 2, 1, -2},
      {"CO2 above it", Record(kCo2, 0, 50000000, 2), "0.0.7.9", 2, 2, -2},
      {"CO", Record(kCo, 0, 500000, 2), "", 2, 0, -2},
      {"unknown sensor", Record(0xFFFE0FFE, 0, 1000, 2), "", 2, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SensorUnitChoice choice = ChooseSensorUnit(c.record, 11, c.version, false);
    EXPECT_EQ(choice.unit, c.unit);
    EXPECT_EQ(choice.variant, c.variant);
    // -2: the unit's place in the row, whatever it is.
    EXPECT_EQ(choice.unitPosition, c.position == -2 ? FindUnitIndex(choice.unitRow, c.unit) : c.position);
  }
  // The ppm-only LEL 0x41 offers ppm alone.
  const SensorUnitChoice ppmOnly = ChooseSensorUnit(Record(kLel41, 0, 10000000), 11, "", false);
  EXPECT_EQ(GetUnitCodeAt(ppmOnly.unitRow, 0), 2u);
  EXPECT_EQ(GetUnitCodeAt(ppmOnly.unitRow, 1), 0u);
  // An unknown sensor's empty row is never read outside itself.
  const SensorUnitChoice unknown = ChooseSensorUnit(Record(0xFFFE0FFE, 0, 1000), 11, "", false);
  // Position -1 is what an unknown sensor gets as its unit position above, so it can be handed
  // straight back and must read as 0, the code for no unit.
  for (int position : {-1, 0, 15, 16, 255}) EXPECT_EQ(GetUnitCodeAt(unknown.unitRow, position), 0u) << position;
  EXPECT_EQ(ChooseSensorUnit(Record(kCh43B, 0, 1000000000), 11, "", false).lelBase, 50000000u);
}

TEST(SensorValueDisplay, ValuesShowInTheirUnitWithAPoint) {
  GermanLocale german;
  struct Case {
    const char* name;
    MultiGasSensorRecord record;
    svd::LimitContext context;
    std::string range, high;
  };
  // High 12 345 is 12.345 ppm and shows as "12.3" with one decimal and "12" with none. In %LEL 2
  // 000 000 / 50 000 000 gives "4.0", while the range of 0x3B shows "100.0" although the same
  // division would give 2000. In %VOL 2 000 000 / 10 000 000 gives "0.20": two decimals, even
  // though the record asks for one.
  const Case cases[] = {
      {"ppm, 1 decimal", Record(kCo, 12345, 500000, 2, 1), {2}, "500.0", "12.3"},
      {"ppm, 0 decimals", Record(kCo, 12345, 500000, 2, 0), {2}, "500", "12"},
      {"O2 in %", Record(kO2, 209000000, 300000000, 3, 1), {3}, "30.0", "20.9"},
      {"%LEL", Record(kCo, 5000000, 50000000, 4, 0), {4}, "100", "10"},
      {"CH4 0x3B in %LEL", Record(kCh43B, 2000000, 1000000000, 4, 1), {4, 0, 50000000}, "100.0", "4.0"},
      {"CH4 0x3B in %VOL", Record(kCh43B, 2000000, 1000000000, 9, 1), {9}, "100.00", "0.20"},
      {"LEL 0x19 in %VOL", Record(kLel19, 5000000, 50000000, 9, 1), {9}, "5.00", "0.50"},
      {"LEL 0x41 in ppm", Record(kLel41, 9000000, 10000000, 2, 0), {2}, "10000", "9000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const svd::LimitTexts texts = svd::FormatLimits(c.record, c.context);
    EXPECT_EQ(texts.range, c.range);
    EXPECT_EQ(texts.high, c.high);
  }
}

// The parameter mask decides which limits have a text; a masked field is off and empty even when
// the record holds a number for it. For O2 the STEL and TWA fields hold a second High and Low
// pair, and the fourth context member picks the pair shown.
TEST(SensorValueDisplay, MaskedFieldsAreEmptyAndO2ModesKeepBothPairs) {
  MultiGasSensorRecord r = Record(kCo, 100000, 500000, 2, 0, 0x4 | 0x10);
  r.stelAlarm = 50000;
  r.twaAlarm = 25000;
  r.span = 100000;
  r.param9 = 200000;
  svd::LimitTexts texts = svd::FormatLimits(r, {2});
  EXPECT_TRUE(texts.stelOn);
  EXPECT_EQ(texts.stel, "50");
  EXPECT_FALSE(texts.twaOn);
  EXPECT_EQ(texts.twa, "");
  EXPECT_EQ(texts.span, "100");
  EXPECT_FALSE(texts.span2On);
  EXPECT_EQ(texts.span2, "");
  // Only the mask changes, and the shown text moves from Span to Span2, which is read from param9:
  // 200 000 gives "200".
  r.parameterMask = 0x200;
  texts = svd::FormatLimits(r, {2});
  EXPECT_FALSE(texts.spanOn);
  EXPECT_EQ(texts.span, "");
  EXPECT_EQ(texts.span2, "200");

  MultiGasSensorRecord o2 = Record(kO2, 235000000, 300000000, 3, 1, 0xC);
  o2.lowAlarm = 195000000;
  o2.stelAlarm = 60000000;
  o2.twaAlarm = 10000000;
  texts = svd::FormatLimits(o2, {3, 0, 0, 1});
  EXPECT_EQ(texts.high, "6.0");  // the inert pair in inert mode
  EXPECT_EQ(texts.low, "1.0");
  // ASSERT stops the test here, because reading an empty optional on the next line would be
  // undefined. The four texts are normal High, normal Low, inert High and inert Low.
  ASSERT_TRUE(texts.o2ModeTexts.has_value());
  EXPECT_EQ(*texts.o2ModeTexts, (std::array<std::string, 4>{"23.5", "19.5", "6.0", "1.0"}));
  EXPECT_TRUE(texts.stelTwaKept);
  texts = svd::FormatLimits(o2, {3, 0, 0, -1});
  EXPECT_EQ(texts.high, "23.5");
  EXPECT_FALSE(texts.o2ModeTexts.has_value());
}

// EncodeLimit turns a number back into a raw value and answers with an empty optional when 32
// unsigned bits cannot hold it; a silent wrap would turn a huge entry into a small limit.
TEST(SensorValueDisplay, EncodingBackNeverWraps) {
  struct Case {
    const char* name;
    double value;
    MultiGasSensorRecord record;
    svd::LimitContext context;
    std::optional<std::uint32_t> raw;
  };
  // 4294967.296 ppm times 1000 is 4 294 967 296, one more than the largest 32-bit value, and would
  // wrap to 0. 999999 %VOL times 10 000 000 is about 10^13. 7.9 ppb becomes 8, so the result is
  // rounded, not cut. A molecular weight of 0 leaves mg/m3 without a conversion.
  const Case cases[] = {
      {"High 10 in %LEL", 10.0, Record(kCo, 0, 50000000, 4), {4}, 5000000u},
      {"ppm", 12.5, Record(kCo, 0, 500000, 2, 1), {2}, 12500u},
      {"%VOL", 0.2, Record(kCh43B, 0, 1000000000, 9, 2), {9}, 2000000u},
      {"ppb to the nearest", 7.9, Record(kPid, 0, 100000, 7), {7}, 8u},
      {"Span2 999999 in %VOL", 999999.0, Record(kCh43B, 0, 1000000000, 9, 2), {9}, std::nullopt},
      {"just beyond 32 bits in ppm", 4294967.296, Record(kCo, 0, 500000, 2, 3), {2}, std::nullopt},
      {"negative", -1.0, Record(kCo, 0, 500000, 2), {2}, std::nullopt},
      {"not a number", std::nan(""), Record(kCo, 0, 500000, 2), {2}, std::nullopt},
      {"mg/m3 without a molecular weight", 1.0, Record(kCo, 0, 500000, 5), {5, 0.0f}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(svd::EncodeLimit(c.value, c.record, c.context), c.raw);
  }
  // The conversion from mg/m3 goes through ppm: 1 x 24.45 / 44 is about 0.5557 ppm, or 556 raw.
  // The tolerance of 1 leaves room for the exact molar volume and the rounding.
  EXPECT_NEAR(static_cast<double>(*svd::EncodeLimit(1.0, Record(kCo, 0, 500000, 5), {5, 44.0f})), 556.0, 1.0);
  // The expected 24 999 900 is 50 less than the plain product 49.9999 x 500 000 = 24 999 950, so
  // the LEL span cannot be replaced by simple scaling.
  EXPECT_EQ(svd::EncodeLelSpan(49.9999, 50000000), 24999900u);
  EXPECT_EQ(svd::EncodeLelSpan(1e9, 50000000), std::nullopt);
}

// Keeps only the row kinds, in order, so that a layout can be compared with a literal list. The
// enabled marks are lost here and are checked on their own further down.
std::vector<R> RowsOf(std::span<const SensorRowShown> rows) {
  std::vector<R> list;
  for (const auto& r : rows) list.push_back(r.row);
  return list;
}

TEST(SensorPageLayout, TablesShowTheirRowsInOrderAndPackThem) {
  struct Case {
    int variant;
    std::uint32_t family;
    // Given for family 14 only, where 0x00140001 lacks the two interval rows that the other
    // products in the table show.
    std::uint32_t productId;
    std::vector<R> rows;
  };
  const std::vector<R> shortRows = {R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kLastCal};
  const Case cases[] = {
      {0, 11, 0, {R::kSn, R::kVersion, R::kRange, R::kUnit, R::kHigh, R::kLow, R::kStel, R::kTwa, R::kSpan,
                  R::kCalInt, R::kBumpInt, R::kLastCal, R::kLastBump}},
      {2, 11, 0, {R::kSn, R::kVersion, R::kRange, R::kUnit, R::kHigh, R::kLow, R::kStel, R::kTwa, R::kSpan,
                  R::kCalInt, R::kBumpInt, R::kLastCal, R::kLastBump}},
      {0, 14, 0x00140002, {R::kRange, R::kUnit, R::kHigh, R::kLow, R::kStel, R::kTwa, R::kSpan, R::kCalInt,
                           R::kBumpInt, R::kLastCal, R::kLastBump}},
      {0, 14, 0x00140001, {R::kRange, R::kUnit, R::kHigh, R::kLow, R::kStel, R::kTwa, R::kSpan, R::kLastCal,
                           R::kLastBump}},
      {1, 8, 0, shortRows},
      {2, 8, 0, shortRows},
      {3, 8, 0, shortRows},
      {6, 8, 0, shortRows},
      {1, 22, 0, shortRows},
      {4, 22, 0, {R::kSn, R::kVersion, R::kRange, R::kUnit, R::kHigh, R::kLow, R::kStel, R::kTwa, R::kSpan,
                  R::kThreePoint, R::kSpan2, R::kCalInt, R::kBumpInt, R::kCalGas, R::kCalCf, R::kMeasGas,
                  R::kMeasCf, R::kLastCal, R::kLastBump}},
      {4, 8, 0, {R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kCalGas, R::kCalCf, R::kMeasGas, R::kMeasCf,
                 R::kLastCal}},
      {5, 22, 0, {R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kCalGas, R::kCalCf, R::kMeasGas, R::kMeasCf,
                  R::kLastCal}},
      {7, 8, 0, {R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kThreePoint, R::kSpan2, R::kCalInt,
                 R::kBumpInt, R::kLastCal}},
      {0, 8, 0, {R::kRange, R::kUnit, R::kHigh, R::kLow, R::kStel, R::kTwa, R::kSpan, R::kLastCal}},
      {1, 11, 0, {R::kSn, R::kVersion, R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kCalInt, R::kBumpInt,
                  R::kLastCal, R::kLastBump}},
      {1, 14, 0x00140001, {R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kLastCal, R::kLastBump}},
      {2, 14, 0x00140EFC, {R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kCalInt, R::kBumpInt, R::kLastCal,
                           R::kLastBump}},
      {4, 11, 0, {R::kSn, R::kVersion, R::kRange, R::kUnit, R::kHigh, R::kLow, R::kStel, R::kTwa, R::kSpan,
                  R::kThreePoint, R::kSpan2, R::kCalInt, R::kBumpInt, R::kCalGas, R::kCalCf, R::kMeasGas,
                  R::kMeasCf, R::kLastCal, R::kLastBump}},
      {5, 11, 0, {R::kSn, R::kVersion, R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kCalInt, R::kBumpInt,
                  R::kCalGas, R::kCalCf, R::kMeasGas, R::kMeasCf, R::kLastCal, R::kLastBump}},
      {5, 8, 0, {R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kCalGas, R::kCalCf, R::kMeasGas, R::kMeasCf,
                 R::kLastCal}},
      {5, 14, 0x00140004, {R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kCalInt, R::kBumpInt, R::kCalGas,
                           R::kCalCf, R::kMeasGas, R::kMeasCf, R::kLastCal, R::kLastBump}},
      {6, 11, 0, {R::kSn, R::kVersion, R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kCalInt, R::kBumpInt,
                  R::kLastCal, R::kLastBump}},
      {6, 14, 0x00140001, {R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kLastCal, R::kLastBump}},
      {6, 14, 0x00140005, {R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kCalInt, R::kBumpInt, R::kLastCal,
                           R::kLastBump}},
      {7, 11, 0, {R::kSn, R::kVersion, R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kThreePoint, R::kSpan2,
                  R::kCalInt, R::kBumpInt, R::kLastCal, R::kLastBump}},
      {7, 14, 0x00140001, {R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kThreePoint, R::kSpan2, R::kLastCal,
                           R::kLastBump}},
      {7, 14, 0x00140008, {R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kThreePoint, R::kSpan2, R::kCalInt,
                           R::kBumpInt, R::kLastCal, R::kLastBump}},
      // Pairs without a table of their own.
      {7, 22, 0, {R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kThreePoint, R::kSpan2, R::kLastCal,
                  R::kLastBump}},
      {4, 3, 0, {R::kSn, R::kVersion, R::kRange, R::kUnit, R::kHigh, R::kLow, R::kStel, R::kTwa, R::kSpan,
                 R::kThreePoint, R::kSpan2, R::kCalInt, R::kBumpInt, R::kCalGas, R::kCalCf, R::kMeasGas,
                 R::kMeasCf, R::kLastCal, R::kLastBump}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "variant " << c.variant << " family " << c.family);
    const auto rows = SensorLayoutRows(c.variant, c.family, c.productId);
    EXPECT_EQ(RowsOf(rows), c.rows);
    // The k-th shown row takes the k-th row's place; dates are left to the date rules.
    const auto entries = BuildLayoutEntries(rows);
    const auto controls = SensorLayoutControls();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto at = std::find(c.rows.begin(), c.rows.end(), controls[i].row);
      const bool date = controls[i].id == 1187 || controls[i].id == 1110 || controls[i].id == 1201 || controls[i].id == 1111;
      EXPECT_EQ(entries[i].showCommand, at != c.rows.end() && !date ? 5u : 0u) << controls[i].id;
      // A hidden control needs no place. Date controls are still checked below, since only their
      // show command is left at 0.
      if (at == c.rows.end()) continue;
      const auto place = static_cast<std::size_t>(at - c.rows.begin());
      // The entry names the control whose position it takes over, and the number of that control's
      // row is the place. In family 8, variant 1, kRange comes first, so its slot must be a
      // control of the row numbered 0. The numeric order of SensorRow therefore matters.
      const auto slot = std::find_if(controls.begin(), controls.end(),
                                     [&](const SensorLayoutControl& s) { return s.id == entries[i].slotControlId; });
      ASSERT_NE(slot, controls.end());
      EXPECT_EQ(static_cast<std::size_t>(slot->row), place) << controls[i].id;
    }
  }
  // SensorLayoutRows still gave rows for this pair above, so a non-empty result from it does not
  // prove that the pair has a layout.
  EXPECT_FALSE(HasSensorLayout(7, 22, 0));
  EXPECT_TRUE(HasSensorLayout(4, 22, 0));
  // Enabled marks: the unit of variant 7 on family 11, not on family 8; family 22's measurement gas.
  EXPECT_TRUE(SensorLayoutRows(7, 11, 0)[3].enabled);
  // Index 1 is kUnit here, because family 8 shows no serial number and version rows; on family 11
  // the unit is at index 3.
  EXPECT_FALSE(SensorLayoutRows(7, 8, 0)[1].enabled);
  EXPECT_FALSE(SensorLayoutRows(5, 22, 0)[7].enabled);
  EXPECT_TRUE(SensorLayoutRows(5, 22, 0)[5].enabled);

  EXPECT_EQ(RowsOf(SensorSpan2Rows(true, false)), (std::vector<R>{R::kCalInt, R::kBumpInt, R::kLastCal, R::kLastBump}));
  EXPECT_EQ(RowsOf(SensorSpan2Rows(false, true)).front(), R::kSpan2);
  EXPECT_EQ(RowsOf(SensorSpan2Rows(false, false)).size(), 8u);
}

// AddUserGas keeps the list sorted by id. Its result is true only when the gas went in before an
// existing one: 5 between 3 and 7 gives true, while 9 at the end and a second 5 give false. A
// false result therefore does not mean that the gas is missing.
TEST(SensorUserGases, KeptInIdOrder) {
  struct Step {
    std::uint16_t id;
    bool inserted;
    std::vector<std::uint16_t> after;
  };
  const Step steps[] = {
      {3, false, {3}},        {7, false, {3, 7}}, {5, true, {3, 5, 7}},
      {9, false, {3, 5, 7, 9}}, {5, false, {3, 5, 7, 9}},
  };
  std::vector<GasRecord> gases;
  for (const Step& s : steps) {
    GasRecord gas{};
    gas.gasId = s.id;
    gas.molecularWeight = s.id * 10.0f;
    EXPECT_EQ(sensor_user_gases::AddUserGas(gases, gas), s.inserted) << s.id;
    std::vector<std::uint16_t> ids;
    for (const auto& g : gases) ids.push_back(g.gasId);
    EXPECT_EQ(ids, s.after) << s.id;
  }
}

}  // namespace
