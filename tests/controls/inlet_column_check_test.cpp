// The checks of a gas-inlet grid column on its texts: the read into a record, the lot and
// expiry checks, the concentration rule, and the gas menu's rules.
#include "controls/inlet_column_check.h"

#include <gtest/gtest.h>

#include <random>

#include "controls/gas_menu_rules.h"
#include "controls/inlet_gas_table.h"
#include "protocol/measurement_unit.h"

namespace {

// Ids the records are expected to hold for the names "CO" and "H2S".
constexpr std::uint16_t kCo = 0x0250;
constexpr std::uint16_t kH2s = 0x0840;

// A fixed present, so the expiry limits do not move with the day of the run. Against it, 6 March
// 2024 is the first day that passes and 5 March 2026 is already too late; kGoodExpiry lies well
// between them.
const LocalTime kNow = MakeLocalTime(2024, 3, 5, 14, 30, 0);
const OleDateTime kGoodExpiry = OleDateTime::FromFields(2025, 1, 10);

// Leaves the member shown at its default; the last test of the file sets it afterwards.
InletColumnTexts Column(std::string lot, OleDateTime expiry, std::vector<GasRowTexts> gases = {}) {
  return {std::move(lot), expiry, std::move(gases)};
}

TEST(InletColumnRead, StopsAtTheFirstCellAtFault) {
  struct Case {
    const char* name;
    LocalTime now;
    InletColumnTexts column;
    // Rows count from the lot at 1 and the expiry at 2. Gas groups start at row 4 and take four
    // rows each, the name first and the concentration next, so the second gas's concentration is
    // in row 4 + 4 + 1 = 9.
    int row;     // 0: the read passes
    int textId;
  };
  // Day 45000 is in March 2023 and the null date has day 0, both before kNow, yet they must give
  // 322 and not the 321 of a date too early: the status decides before the day does.
  const OleDateTime invalid(45000.0, OleDateTime::Status::kInvalid);
  // Two years after 29 February 2028 there is no such day, so the limit falls on 28 February 2030,
  // which is itself refused.
  const LocalTime leapDay = MakeLocalTime(2028, 2, 29, 11, 0, 0);
  const Case cases[] = {
      {"lot of 15 with blanks around", kNow, Column("  ABCDEFGHIJKLMNO \t", kGoodExpiry), 0, 0},
      {"lot of 16", kNow, Column("ABCDEFGHIJKLMNOP", kGoodExpiry), 1, 664},
      {"expiry today 00:00", kNow, Column("", OleDateTime::FromFields(2024, 3, 5)), 2, 321},
      {"expiry tomorrow 00:00", kNow, Column("", OleDateTime::FromFields(2024, 3, 6)), 0, 0},
      {"expiry two years on", kNow, Column("", OleDateTime::FromFields(2026, 3, 5)), 2, 322},
      {"expiry not a valid date", kNow, Column("", invalid), 2, 322},
      {"expiry null", kNow, Column("", OleDateTime(0.0, OleDateTime::Status::kNull)), 2, 322},
      {"leap day: 27 February two years on", leapDay, Column("", OleDateTime::FromFields(2030, 2, 27)), 0, 0},
      {"leap day: 28 February two years on", leapDay, Column("", OleDateTime::FromFields(2030, 2, 28)), 2, 322},
      {"CO 50 ppm", kNow, Column("", kGoodExpiry, {{"CO", "50", "ppm"}}), 0, 0},
      {"two points", kNow, Column("", kGoodExpiry, {{"CO", "1..2", "ppm"}}), 5, 324},
      {"letters", kNow, Column("", kGoodExpiry, {{"CO", "12a", "ppm"}}), 5, 324},
      {"empty", kNow, Column("", kGoodExpiry, {{"CO", "  ", "ppm"}}), 5, 324},
      {"negative", kNow, Column("", kGoodExpiry, {{"CO", "-5", "ppm"}}), 5, 324},
      {"0 for CO", kNow, Column("", kGoodExpiry, {{"CO", "0", "ppm"}}), 5, 324},
      {"0 for O2", kNow, Column("", kGoodExpiry, {{"O2", "0", "%"}}), 0, 0},
      {"O2 30 %, the maximum", kNow, Column("", kGoodExpiry, {{"O2", "30", "%"}}), 0, 0},
      {"O2 30.1 %", kNow, Column("", kGoodExpiry, {{"O2", "30.1", "%"}}), 5, 324},
      {"CH4 500 %VOL", kNow, Column("", kGoodExpiry, {{"CH4", "500", "%VOL"}}), 5, 324},
      // 10^13 raw: beyond 32 bits, held at the top rather than wrapped.
      {"CH4 1000000 %VOL", kNow, Column("", kGoodExpiry, {{"CH4", "1000000", "%VOL"}}), 5, 324},
      {"CH4 2000 %LEL, the maximum", kNow, Column("", kGoodExpiry, {{"CH4", "2000", "%LEL"}}), 0, 0},
      {"above 1 000 000", kNow, Column("", kGoodExpiry, {{"CO2", "1000001", "ppm"}}), 5, 324},
      {"name in other case", kNow, Column("", kGoodExpiry, {{"co", "50", "ppm"}}), 4, 323},
      {"name with a blank", kNow, Column("", kGoodExpiry, {{"CO ", "50", "ppm"}}), 4, 323},
      {"second gas at fault", kNow, Column("", kGoodExpiry, {{"CO", "50", "ppm"}, {"H2S", "0", "ppm"}}), 9, 324},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new list for each case: the duplicate check is on, and an id left from an earlier case
    // would make the same gas fail here.
    std::vector<std::uint16_t> seen;
    const InletColumnRead read = ReadInletColumn(c.column, true, seen, c.now);
    if (c.row == 0) {
      EXPECT_FALSE(read.fault.has_value());
      EXPECT_EQ(read.record.gasCount, static_cast<int>(c.column.gases.size()));
    } else {
      ASSERT_TRUE(read.fault.has_value());
      EXPECT_EQ(read.fault->row, c.row);
      EXPECT_EQ(read.fault->textId, c.textId);
      // A failed read is marked by a count of -1, so it cannot be taken for a column without
      // gases, whose count is 0.
      EXPECT_EQ(read.record.gasCount, -1);
      EXPECT_TRUE(std::find(read.passedRows.begin(), read.passedRows.end(), c.row) == read.passedRows.end());
    }
  }
}

TEST(InletColumnRead, FillsTheRecord) {
  std::vector<std::uint16_t> seen;
  InletColumnRead read = ReadInletColumn(
      Column("  ABCDEFGHIJKLMNO ", kGoodExpiry, {{"CO", "50", "ppm"}, {"H2S", " 12.50 ", "ppm"}, {"CH4", "2.5", "%VOL"}}),
      false, seen, kNow);
  ASSERT_FALSE(read.fault.has_value());
  EXPECT_EQ(LotText(read.record), u"ABCDEFGHIJKLMNO");
  EXPECT_EQ(read.record.expiry.Days(), kGoodExpiry.Days());
  EXPECT_EQ(read.record.soakTime, 0);
  EXPECT_EQ(read.record.gasCount, 3);
  // Concentrations are held as whole numbers in a fine step: 1 ppb is 1, 1 ppm is 1000 and 1 %VOL
  // is 10 000 000. So 50 ppm gives 50 000 and 2.5 %VOL gives 25 000 000.
  const InletGasEntry& co = read.record.gases[0];
  EXPECT_EQ((std::tuple{co.gasId, co.concentration, co.decimals, co.unitId}), (std::tuple{kCo, 50'000u, std::uint8_t{0}, 2}));
  // The blanks around the number are dropped, and the decimals are those typed: "12.50" keeps 2,
  // though one would be enough for the value.
  const InletGasEntry& h2s = read.record.gases[1];
  EXPECT_EQ((std::tuple{h2s.gasId, h2s.concentration, h2s.decimals, h2s.unitId}),
            (std::tuple{kH2s, 12'500u, std::uint8_t{2}, 2}));
  EXPECT_EQ(read.record.gases[2].concentration, 25'000'000u);
  EXPECT_EQ(read.record.gases[2].unitId, 9);
  EXPECT_EQ(read.record.gases[3].unitId, 2);  // free entries keep the reset's unit
  EXPECT_TRUE(seen.empty());                  // no duplicate check asked
  // The name and concentration rows of the three gases follow the lot and the expiry: 4 and 5, 8
  // and 9, 12 and 13.
  EXPECT_EQ(read.passedRows, (std::vector<int>{1, 2, 4, 5, 8, 9, 12, 13}));

  // A unit text that names no unit reads as 7 ("ppb").
  read = ReadInletColumn(Column("", kGoodExpiry, {{"CO", "50", "parts"}}), false, seen, kNow);
  EXPECT_FALSE(read.fault.has_value());
  EXPECT_EQ(read.record.gases[0].unitId, 7);
  EXPECT_EQ(read.record.gases[0].concentration, 50u);
}

TEST(InletColumnRead, DuplicateGasAcrossInletsFailsAtTheSecond) {
  // One list goes through both reads, which is how a gas of the first inlet becomes a duplicate in
  // the second. A new list for the second read would hide it.
  std::vector<std::uint16_t> seen;
  const InletColumnRead first =
      ReadInletColumn(Column("", kGoodExpiry, {{"H2S", "25", "ppm"}, {"CO", "0", "ppm"}}), true, seen, kNow);
  ASSERT_TRUE(first.fault.has_value());
  // The ids read stay listed when a later cell of the column fails.
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{kH2s, kCo}));
  const InletColumnRead second = ReadInletColumn(Column("", kGoodExpiry, {{"H2S", "10", "ppm"}}), true, seen, kNow);
  ASSERT_TRUE(second.fault.has_value());
  // The duplicate is reported on the gas's name, row 4, not on its concentration.
  EXPECT_EQ(second.fault->row, 4);
  EXPECT_EQ(second.fault->textId, 330);
  // Without the check the same column reads.
  EXPECT_FALSE(ReadInletColumn(Column("", kGoodExpiry, {{"H2S", "10", "ppm"}}), false, seen, kNow).fault);
}

TEST(InletColumnChecks, LotsAndConcentrations) {
  EXPECT_EQ(LotFault("  ABCDEFGHIJKLMNO  "), 0);
  // The same over-long lot has another text id here than in the column read above, 320 against
  // 664. A result of 0 means no fault.
  EXPECT_EQ(LotFault("ABCDEFGHIJKLMNOP"), 320);
  // The literal is split because a hex escape takes in as many hex digits as follow: written
  // together, the C would become part of the escape.
  EXPECT_EQ(LotFault("AB\x01" "C"), 790);
  EXPECT_EQ(LotFault("Lot\xc3\xa9"), 790);  // not printable in the legacy check either
  EXPECT_TRUE(LotFits(" ABCDEFGHIJKLMNO "));
  EXPECT_FALSE(LotFits("ABCDEFGHIJKLMNOP"));

  struct Case {
    const char* name;
    const char* value;
    const char* unit;
    ConcentrationState want;
  };
  // The number is judged before the name: the unknown gas with "50" gives kUnknownGas, the same
  // gas with "abc" gives kInvalid.
  const Case cases[] = {
      {"CO", "50", "ppm", ConcentrationState::kValid},
      {"CO", "-1", "ppm", ConcentrationState::kInvalid},
      {"CO", "", "ppm", ConcentrationState::kInvalid},
      {"CO", "2000.01", "ppm", ConcentrationState::kInvalid},
      {"O2", "0", "%", ConcentrationState::kValid},
      {"Xe", "50", "ppm", ConcentrationState::kUnknownGas},
      {"Xe", "abc", "ppm", ConcentrationState::kInvalid},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckConcentration(c.name, c.value, c.unit), c.want) << c.name << " " << c.value;
  }
}

TEST(GasMenu, Rules) {
  struct Case {
    const char* name;
    GasMenuCell cell;
    bool freeGas;
    std::optional<GasMenuChoice> want;
  };
  const GasMenuChoice both{true, true};
  const GasMenuChoice addOnly{true, false};
  const GasMenuChoice deleteOnly{false, true};
  // The cell's values are, in order: read-only, two inlets, row, column, gas count and greatest
  // gas count. Column 1 is inlet 0; column 2 is inlet 1 where there are two, otherwise Remarks.
  // Inlet 0 must keep one gas, so its last cannot be deleted, while inlet 1 may become empty.
  const Case cases[] = {
      {"four gases in dock type 0", {false, false, 4, 1, 4, 4}, true, deleteOnly},
      {"five gases in dock type 2", {false, true, 8, 2, 5, 5}, true, deleteOnly},
      {"one gas in inlet 0", {false, false, 4, 1, 1, 4}, true, addOnly},
      {"no gas in inlet 1", {false, true, 5, 2, 0, 5}, true, addOnly},
      {"two gases, a gas left", {false, false, 9, 1, 2, 4}, true, both},
      {"two gases, none left", {false, false, 9, 1, 2, 4}, false, deleteOnly},
      {"one gas in inlet 0, none left", {false, false, 4, 1, 1, 4}, false, std::nullopt},
      {"inlet 1 with one gas on its third group", {false, true, 12, 2, 1, 5}, true, both},
      {"lot row", {false, false, 1, 1, 2, 4}, true, std::nullopt},
      {"expiry row", {false, true, 2, 1, 2, 5}, true, std::nullopt},
      {"first group row of a two-inlet grid", {false, true, 3, 1, 2, 5}, true, std::nullopt},
      {"label column", {false, false, 4, 0, 2, 4}, true, std::nullopt},
      {"Remarks of a one-inlet grid", {false, false, 4, 2, 2, 4}, true, std::nullopt},
      {"Remarks of a two-inlet grid", {false, true, 4, 3, 2, 5}, true, std::nullopt},
      {"read-only grid", {true, false, 4, 1, 2, 5}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool asked = false;
    // Whether a free gas exists is passed in as a callback, so the test can see if the rules asked
    // for it.
    const std::optional<GasMenuChoice> got = GasMenuRules(c.cell, [&] {
      asked = true;
      return c.freeGas;
    });
    EXPECT_EQ(got, c.want);
    // The column is read for a free gas only when the inlet is not full.
    if (c.cell.gasCount >= c.cell.maxGasCount) {
      EXPECT_FALSE(asked);
    }
  }
}

}  // namespace

namespace {

// Every gas of the inlet table in each of its units: a column left as shown gives back the raw
// concentrations and decimals read, on and off the display grid, and a concentration typed as
// the column shows some raw value reads back as typed.
TEST(InletColumnRead, ConcentrationsGoBackAsShown) {
  // A fixed seed, so a failing concentration turns up again in the next run.
  std::mt19937 random(91);
  int failed = 0;
  for (const InletGasInfo& gas : InletGasTable()) {
    for (const std::uint8_t unit : GasUnits(gas)) {
      for (std::uint8_t decimals = 0; decimals <= 2; ++decimals) {
        // Starts at 1, since 0 is refused for gases such as CO.
        std::uniform_int_distribution<std::uint32_t> raws(1, gas.maxConcentration);
        GasInletRecord shown{};
        shown.gasCount = 1;
        shown.gases[0] = InletGasEntry{gas.gasId, raws(random), decimals, unit};
        const std::string unitName(MeasurementUnit::GetName(unit));
        const auto read = [&](const std::string& text) {
          InletColumnTexts column = Column("", kGoodExpiry, {{std::string(gas.name), text, unitName}});
          // The record the texts were made from. A text may carry fewer digits than the raw value,
          // so an unchanged text can give back the exact value only with the help of this record.
          column.shown = shown;
          std::vector<std::uint16_t> seen;
          return ReadInletColumn(column, false, seen, kNow);
        };
        const InletColumnRead unchanged = read(InletConcentrationText(shown.gases[0]));
        const InletGasEntry& back = unchanged.record.gases[0];
        // The count goes up on a mismatch alone, as the last operand of the condition. Mismatches
        // after the tenth are still counted but no longer printed.
        if ((unchanged.fault || back.concentration != shown.gases[0].concentration || back.decimals != decimals) &&
            ++failed <= 10) {
          ADD_FAILURE() << gas.name << " unit " << int{unit} << " raw " << shown.gases[0].concentration;
        }
        // Same gas, unit and decimals with another raw value, while shown keeps the first one:
        // this stands for a cell the user has edited.
        InletGasEntry other = shown.gases[0];
        other.concentration = raws(random);
        const std::string typed = InletConcentrationText(other);
        const InletColumnRead edited = read(typed);
        if (edited.fault) continue;  // a text the column refuses (beyond the gas's maximum once cut)
        // Compared as text, because digits that the text leaves out cannot come back: the raw
        // value read may differ from the one in other.
        if (InletConcentrationText(edited.record.gases[0]) != typed && ++failed <= 10) {
          ADD_FAILURE() << gas.name << " unit " << int{unit} << " typed " << typed << " reads back "
                        << InletConcentrationText(edited.record.gases[0]);
        }
      }
    }
  }
  EXPECT_EQ(failed, 0);
}

}  // namespace
