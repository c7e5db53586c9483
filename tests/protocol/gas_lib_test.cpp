// Gas library: edition selection by type, record counts, the fixed first sixteen records and
// their expansion into the 1584-byte layout, first- versus last-match lookups, the ETO rule,
// and the factor-filtered lookups that skip the user-gas slots.
#include "protocol/gas_lib.h"

#include <gtest/gtest.h>

#include <string>

#include "support/glog_capture.h"

namespace {

// Shared by the tests that must hold in each edition. 7 selects 256 records, 9 to 12 select 814,
// and 14 selects 815; 0, 8, 13 and 255 give the same count as 14, so they stand for the fallback.
constexpr std::uint8_t kAllTypes[] = {7, 9, 10, 11, 12, 14, 0, 8, 13, 255};

GasLib LibOfType(std::uint8_t type) {
  GasLib lib;
  lib.SetType(type);
  return lib;
}

// The string constructor reads up to the first zero unit, so the field must hold its terminator
// within kTextLength units.
std::u16string TextOf(const char16_t (&field)[GasRecord::kTextLength]) {
  return std::u16string(field);
}

// The view's size is the position of the first zero; every unit from there to the end must be zero
// too. For "None" that means units 4 to kTextLength - 1, so leftovers of an earlier text would
// show.
bool PaddedWithZeros(const char16_t (&field)[GasRecord::kTextLength]) {
  std::size_t i = std::u16string_view(field).size();
  for (; i < GasRecord::kTextLength; ++i) {
    if (field[i] != 0) return false;
  }
  return true;
}

TEST(GasLib, EditionFollowsTheType) {
  const std::pair<std::uint8_t, std::size_t> counts[] = {
      {7, 256}, {9, 814}, {10, 814}, {11, 814}, {12, 814},
      {14, 815}, {8, 815}, {13, 815}, {255, 815}, {0, 815},
  };
  for (const auto& [type, count] : counts) {
    // int{type} makes a failure print the number; a std::uint8_t would be streamed as a character.
    EXPECT_EQ(LibOfType(type).GetGasCount(), count) << int{type};
  }
  // A new library already has type 14. Going to type 7 first (256 records) makes the final count
  // of 815 proof that SetDefaultType really switched back.
  GasLib lib;
  EXPECT_EQ(lib.GetType(), 14);
  lib.SetType(7);
  lib.SetDefaultType();
  EXPECT_EQ(lib.GetGasCount(), 815u);
}

TEST(GasLib, EveryEditionStartsWithNoGasAndFifteenUserSlots) {
  for (std::uint8_t type : kAllTypes) {
    SCOPED_TRACE(int{type});
    const GasLib lib = LibOfType(type);
    const GasRecord none = lib.GetRecord(0);
    EXPECT_EQ(none.gasId, 0);
    EXPECT_EQ(TextOf(none.name), u"None");
    EXPECT_TRUE(PaddedWithZeros(none.name));
    EXPECT_EQ(TextOf(none.formula), u"");
    EXPECT_EQ(none.molecularWeight, 0.0f);
    // The limits are unsigned, so one sum of 0 covers all five fields: barring wraparound, no
    // value can cancel another.
    EXPECT_EQ(none.high + none.low + none.twa + none.stel + none.span, 0u);

    // In these first records the index and the gas id are the same number, which is why
    // GetNameById(3) below finds "User Gas 3".
    for (std::uint16_t slot = 1; slot <= 15; ++slot) {
      const GasRecord user = lib.GetRecord(slot);
      EXPECT_EQ(user.gasId, slot);
      const std::string number = std::to_string(slot);
      // Widening character by character is enough here because std::to_string yields only ASCII
      // digits.
      EXPECT_EQ(TextOf(user.name), u"User Gas " + std::u16string(number.begin(), number.end()));
      EXPECT_EQ(TextOf(user.formula), u"------");
      EXPECT_EQ(TextOf(user.casNumber), u"------");
      EXPECT_TRUE(PaddedWithZeros(user.casNumber));
      // These non-zero factors are what makes the user slots a trap: a lookup that filtered on the
      // factor alone would count them, so the counting lookups checked below must leave out ids
      // below 16.
      for (float f : {user.molecularWeight, user.cf98, user.cf106, user.cf117, user.lelFactor,
                      user.sixthFactor}) {
        EXPECT_EQ(f, 1.0f);
      }
      EXPECT_EQ(user.high, 100000u);
      EXPECT_EQ(user.low, 50000u);
      EXPECT_EQ(user.twa, 50000u);
      EXPECT_EQ(user.stel, 100000u);
      EXPECT_EQ(user.span, 10000u);
    }
    EXPECT_EQ(lib.GetNameById(0), "None");
    EXPECT_EQ(lib.GetNameById(3), "User Gas 3");
    // The counting lookups never count the user slots, although they carry factors of 1.
    for (std::size_t n = 0; n < lib.CountPidGases(); ++n) EXPECT_GE(lib.GetPidGasId(n), 16);
    for (std::size_t n = 0; n < lib.CountCf98Gases(); ++n) EXPECT_GE(lib.GetCf98GasId(n), 16);
    EXPECT_EQ(lib.GetLelGasPosition(1), -1);
  }
}

TEST(GasLib, KnownGasesExpandWithTheirStoredValues) {
  struct Case {
    std::uint16_t id;
    std::u16string_view name, formula;
    float weight, cf98, cf106, cf117, lel;
    std::uint32_t high, low, twa, stel, span;
  };
  const Case cases[] = {
      {0x0250, u"Carbon monoxide", u"CO", 28, 0, 0, 0, 0, 200000, 35000, 35000, 100000, 100000},
      {0x0840, u"Hydrogen sulfide", u"H2S", 34.1f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0x0BB0, u"Oxygen", u"O2", 32, 0, 0, 0, 0, 235000000, 195000000, 0, 0, 180000000},
      {0x0990, u"Methane", u"CH4", 16, 0, 0, 0, 1, 10000000, 5000000, 0, 0, 25000000},
      {0x0680, u"Ethylene oxide", u"C2H4O", 44.1f, 12, 5.6f, 3.5f, 2.3f, 0, 0, 0, 0, 0},
      {0x0700, u"Formaldehyde", u"CH2O", 30, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0x08A0, u"Isobutylene", u"C4H8", 56.1f, 1, 1, 1, 0, 0, 0, 0, 0, 0},
      {0x0D8C, u"Tetrahydrothiophene", u"C4H8S", 88.2f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  const GasLib lib;
  // Each case goes from id to index to record, then asks the by-id getters for the same values, so
  // the two ways of reading a gas must agree.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id);
    const std::uint16_t index = lib.GetIndexById(c.id);
    // A miss returns 0xFFFF, which is above any edition's count, so this one check also catches an
    // undefined id. ASSERT ends the test before GetRecord is called with such an index.
    ASSERT_LT(index, lib.GetGasCount());
    const GasRecord r = lib.GetRecord(index);
    EXPECT_EQ(r.gasId, c.id);
    EXPECT_EQ(TextOf(r.name), c.name);
    EXPECT_EQ(TextOf(r.formula), c.formula);
    EXPECT_TRUE(PaddedWithZeros(r.formula));
    EXPECT_FLOAT_EQ(r.molecularWeight, c.weight);
    EXPECT_FLOAT_EQ(r.cf98, c.cf98);
    EXPECT_FLOAT_EQ(r.cf106, c.cf106);
    EXPECT_FLOAT_EQ(r.cf117, c.cf117);
    EXPECT_FLOAT_EQ(r.lelFactor, c.lel);
    EXPECT_EQ(r.high, c.high);
    EXPECT_EQ(r.low, c.low);
    EXPECT_EQ(r.twa, c.twa);
    EXPECT_EQ(r.stel, c.stel);
    EXPECT_EQ(r.span, c.span);
    EXPECT_FLOAT_EQ(lib.GetMolecularWeightById(c.id), c.weight);
    EXPECT_FLOAT_EQ(lib.GetLelById(c.id), c.lel);
  }
}

// Index 16 is the first record after the sixteen fixed ones. Edition 7 starts its real gases at
// 0x0020 and lacks both 0x0010 and 0x0F00; the larger editions start at 0x0010 and hold 0x0F00.
TEST(GasLib, EditionBoundariesOfTheRealGases) {
  EXPECT_EQ(LibOfType(7).GetRecord(16).gasId, 0x0020);  // acetic acid
  EXPECT_EQ(LibOfType(7).GetIndexById(0x0010), 0xFFFF);
  EXPECT_EQ(LibOfType(7).GetIndexById(0x0F00), 0xFFFF);
  for (std::uint8_t type : {9, 10, 11, 12, 14}) {
    EXPECT_EQ(LibOfType(type).GetRecord(16).gasId, 0x0010) << int{type};  // acetaldehyde
    EXPECT_NE(LibOfType(type).GetIndexById(0x0F00), 0xFFFF) << int{type};  // xylidine
  }
}

TEST(GasLib, FormulaLookupsFirstAndLastMatchAndTheEtoRule) {
  for (std::uint8_t type : kAllTypes) {
    SCOPED_TRACE(int{type});
    const GasLib lib = LibOfType(type);
    // Acetaldehyde (0x0010) and ethylene oxide (0x0680) share the formula C2H4O. Edition 7 has no
    // 0x0010, so there the first and the last match are the same record; elsewhere a forward
    // search stops at 0x0010 and the last match is 0x0680.
    const std::uint16_t firstC2H4O = type == 7 ? 0x0680 : 0x0010;
    EXPECT_EQ(lib.FindIdByFormula("C2H4O"), 0x0680);  // last match
    EXPECT_EQ(lib.GetIdByName("C2H4O"), firstC2H4O);   // first match
    // "ETO" is ethylene oxide in every edition, never acetaldehyde.
    EXPECT_EQ(lib.GetIdByName("ETO"), 0x0680);
    EXPECT_FLOAT_EQ(lib.GetLelByName("ETO"), 2.3f);
    EXPECT_FLOAT_EQ(lib.GetValueByName("ETO"), 44.1f);
    // GetIdByName is given a formula here, whereas FindIdByName below takes the spelled-out name.
    EXPECT_EQ(lib.GetIdByName("CH4"), 0x0990);
    EXPECT_FLOAT_EQ(lib.GetLelByName("CH4"), 1.0f);
    EXPECT_EQ(lib.FindIdByName("Methane"), 0x0990);
    EXPECT_EQ(lib.FindIdByFormula("------"), 15);  // the last user slot
  }
}

TEST(GasLib, MissesGiveNeutralValuesAndTheirLogLines) {
  const GasLib lib;
  GlogCapture log;
  EXPECT_EQ(lib.FindIdByName("methane"), 0xFFFF);  // case-sensitive, and no log line
  EXPECT_EQ(lib.FindIdByName(""), 0xFFFF);
  EXPECT_EQ(lib.FindIdByFormula("eto"), 0xFFFF);
  EXPECT_EQ(lib.GetLelGasId(99), 0xFFFF);
  EXPECT_EQ(lib.GetLelGasPosition(0x0250), -1);
  // The lookups above miss silently. Checking that now also means that the first captured line
  // belongs to the first entry of the table below.
  EXPECT_TRUE(log.Messages().empty());

  struct Miss {
    std::string expected;
    bool neutral;
  };
  // The start value differs from 0, so finding 0 after the failed GetCf98ById proves that the miss
  // overwrote the output argument.
  float factor = 7.0f;
  // The elements of a braced list are evaluated from left to right, so the calls run and log in
  // table order, and message i belongs to entry i. That needs exactly one line from each call. Ids
  // are logged in decimal: 0x0991 is 2449 and 0x0250 is 592. Index 815 is the first invalid one,
  // since the last record has index 814.
  const Miss misses[] = {
      {"the gas id 2449 not be defined", lib.GetIndexById(0x0991) == 0xFFFF},
      {"the gas id 2449 not be defined", !lib.IsGasIdDefined(0x0991)},
      {"the gas id 2449 beyond gas count 815", lib.GetNameById(0x0991).empty()},
      {"the gas id 2449 beyond gas count 815", lib.GetMolecularWeightById(0x0991) == -1.0f},
      {"the gas id 2449 beyond gas id 815", lib.GetLelById(0x0991) == -1.0f},
      {"the gas name XYZ beyond gas count 815", lib.GetIdByName("XYZ") == 0xFFFF},
      {"the gas name XYZ beyond gas count 815", lib.GetValueByName("XYZ") == -1.0f},
      {"the gas lel XYZ beyond gas count 815", lib.GetLelByName("XYZ") == -1.0f},
      {"the gas index 815 beyond gas count 815", lib.GetRecordByIndex(815).empty()},
      {"the pid(cf_98) gas index 2 beyond gas count 2", lib.GetCf98ByIndex(2) == 0.0f},
      {"the pid(cf_98) gas index 2 beyond gas count 2", lib.GetCf98GasId(2) == 0xFFFF},
      {"the pid(cf_98) gas id 592 beyond gas lib 2",
       lib.GetCf98ById(0x0250, factor) == 0xFFFF && factor == 0.0f},
      {"the pid gas index 2 beyond gas count 815", lib.GetPidCfByIndex(2) == 0.0f},
      {"the pid gas index 2 beyond gas count 815", lib.GetPidGasId(2) == 0xFFFF},
      {"the pid gas index 2 beyond pid gas count 2", lib.GetPidGasMolecularWeight(2) == -1.0f},
  };
  const auto messages = log.Messages();
  // The sizes must match before the loop, which indexes both sequences with the same i.
  ASSERT_EQ(messages.size(), std::size(misses));
  for (std::size_t i = 0; i < std::size(misses); ++i) {
    EXPECT_TRUE(misses[i].neutral) << misses[i].expected;
    EXPECT_EQ(messages[i], misses[i].expected);
  }
}

TEST(GasLib, FactorFilteredLookupsCountOnlyTheFilteredGases) {
  const GasLib lib;
  ASSERT_EQ(lib.CountCf98Gases(), 2u);
  ASSERT_EQ(lib.CountPidGases(), 2u);
  // These indexes count within the filtered gases and are not record indexes: 0 is ethylene oxide
  // and 1 is isobutylene.
  EXPECT_EQ(lib.GetPidGasId(0), 0x0680);
  EXPECT_EQ(lib.GetPidGasId(1), 0x08A0);
  // 5.6 is the cf106 value of ethylene oxide, while the cf98 lookup on the next line returns 12
  // for the same gas.
  EXPECT_FLOAT_EQ(lib.GetPidCfByIndex(0), 5.6f);
  EXPECT_FLOAT_EQ(lib.GetCf98ByIndex(0), 12.0f);
  EXPECT_FLOAT_EQ(lib.GetPidGasMolecularWeight(1), 56.1f);

  float factor = 0.0f;
  // The by-id form returns the position in the filtered list, here 1 for isobutylene, and hands
  // back the factor through the reference.
  EXPECT_EQ(lib.GetCf98ById(0x08A0, factor), 1);
  EXPECT_FLOAT_EQ(factor, 1.0f);
  EXPECT_EQ(lib.GetPidCfById(0x0680, factor), 0);
  EXPECT_FLOAT_EQ(factor, 5.6f);

  // The LEL list has its own positions: isobutylene has an LEL factor of 0 and drops out, so
  // methane takes position 1.
  EXPECT_EQ(lib.GetLelGasId(0), 0x0680);
  EXPECT_EQ(lib.GetLelGasId(1), 0x0990);
  EXPECT_EQ(lib.GetLelGasPosition(0x0990), 1);

  // The old entry must be gone after the first call, and the same vector is then reused, so each
  // list function has to replace the contents and not append.
  std::vector<std::string_view> list = {"stale"};
  lib.ListPidGases(list);
  EXPECT_EQ(list, (std::vector<std::string_view>{"Ethylene oxide", "Isobutylene"}));
  lib.ListCf98Gases(list);
  EXPECT_EQ(list, (std::vector<std::string_view>{"Ethylene oxide", "Isobutylene"}));
  lib.ListLelGases(list);
  EXPECT_EQ(list, (std::vector<std::string_view>{"Ethylene oxide", "Methane"}));
  EXPECT_EQ(GasLib::GetGasFactor(), 5.0f);
}

TEST(GasLib, RecordsBeyondTheCountAreZero) {
  const GasLib lib = LibOfType(7);
  GlogCapture log;
  // Edition 7 has indexes 0 to 255, so 256 is the first one outside.
  const GasRecord beyond = lib.GetRecord(256);
  EXPECT_EQ(beyond.gasId, 0);
  // Gas id 0 alone would not tell this record from record 0, whose name is "None"; the empty name
  // does.
  EXPECT_EQ(TextOf(beyond.name), u"");
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "the gas index 256 beyond gas count 256");
}

}  // namespace
