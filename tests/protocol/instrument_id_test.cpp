// Instrument ids: the table's shape, first-match lookups with the variant nibble masked off,
// the model-family and sub-type rules with their quirks, and the sensor-set predicates.
#include "protocol/instrument_id.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "protocol/instrument_id_table.h"
#include "support/glog_capture.h"

namespace {

// Order is part of the contract, because lookups return the first match. The indexes pin the
// limits: 0 to 244 for the seven single-gas blocks, 245 to 322 for the 78 other instruments and
// 323 to 407 for the 85 bare sensors, together 408. An entry added or moved shifts the positions
// after it.
TEST(InstrumentIdTable, HoldsTheBlocksInOrder) {
  const auto table = InstrumentIdTable();
  ASSERT_EQ(table.size(), 408u);
  EXPECT_EQ(table[0].id, 0x00010001u);
  // 35 entries reach up to sub-id 0x43 (67), so the sub-ids have holes and cannot serve as
  // indexes.
  EXPECT_EQ(table[34].id, 0x00010043u);   // last sub-id of the GX600 block
  EXPECT_EQ(table[35].id, 0x000B0001u);   // GX601 block follows
  EXPECT_EQ(table[244].id, 0x00100043u);  // end of the seven single-gas blocks
  EXPECT_EQ(table[245].id, 0x00010F00u);  // first other instrument
  EXPECT_EQ(table[322].id, 0x00170001u);
  EXPECT_EQ(table[323].id, 0xFFFE0001u);  // first bare sensor
  EXPECT_EQ(table[407].id, 0xFFFE0055u);
  for (const auto& entry : table) EXPECT_FALSE(entry.model.empty()) << std::hex << entry.id;
}

struct TextCase {
  std::uint32_t id;
  std::string_view model;
  std::string_view description;
};

TEST(InstrumentId, LookupsMaskTheVariantNibbleAndTakeTheFirstMatch) {
  // The variant nibble is bits 12 to 15: 0x00012001 without it is 0x00010001. The upper half still
  // counts, so sub-id 0x0013 reads differently under 0x000B and 0x000C.
  const TextCase cases[] = {
      {0x00012001, "GX600", "CO"},            // variant nibble 2 finds 0x00010001
      {0x000E0030, "GX601 RT", "H2S 1000ppm"},
      {0x000B0030, "GX601", "H2S 1000ppm"},
      {0x000B0013, "GX601", "O2 LF"},         // only the GX601 block names 0x013 so
      {0x000C0013, "GX602", "O2"},
      {0x000A1004, "GX684", "VOC"},           // masked to 0x000A0004, listed earlier
      {0x00041F01, "GX900T", "GX900T Single Unit Docking Box"},
      {0x00030004, "GX811", "GX811T ZelLite Docking Box"},
      {0x00080001, "GX411", ""},
      {0xFFFE0013, "O2 LF", "O2"},
      {0xFFFE0020, "CO-H2S", ""},
      {0xFFFE0048, "VOL\xEF\xBC\x8CNDIR", "CH4"},  // full-width comma, UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id);
    // An empty description does not mean an unknown id: 0x00080001 and 0xFFFE0020 have none and
    // are still defined.
    EXPECT_TRUE(InstrumentId::IsDefined(c.id));
    EXPECT_EQ(InstrumentId::GetModelName(c.id), c.model);
    EXPECT_EQ(InstrumentId::GetDescription(c.id), c.description);
  }
}

TEST(InstrumentId, UnknownIdGivesEmptyTextsAndLogs) {
  GlogCapture log;
  EXPECT_FALSE(InstrumentId::IsDefined(0x00150001));
  EXPECT_EQ(InstrumentId::GetModelName(0x00150001), "");
  EXPECT_EQ(InstrumentId::GetDescription(0x00150001), "");
  const auto messages = log.Messages();
  // Three calls on an unknown id leave two log lines. The id is logged in decimal: 0x00150001 is
  // 1376257.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "the instrument id 1376257 not be defined");
}

TEST(InstrumentId, SensorDescriptionOnlyForBareSensors) {
  GlogCapture log;
  EXPECT_EQ(InstrumentId::GetSensorDescription(0xFFFE0006), "PID");
  EXPECT_EQ(InstrumentId::GetSensorDescription(0xFFFE1043), "O2 LF");
  // Both hits, one of them with a variant nibble, must be silent, so the single line counted below
  // belongs to the instrument id.
  EXPECT_TRUE(log.Messages().empty());
  // In the table, but not a bare sensor.
  EXPECT_EQ(InstrumentId::GetSensorDescription(0x00010001), "");
  EXPECT_EQ(log.Messages().size(), 1u);
}

TEST(InstrumentIdToFamily, FollowsTheProductLineAndItsQuirks) {
  // Two results stand for no family, and they are not interchangeable. 0 comes from an upper half
  // of 0 and from sub-ids outside 1 to 5 under 0x0014; 255 comes from ids such as 0x00150001 and
  // also from 0x00030004, although the table knows that one. The variant nibble is not simply
  // masked either: 0x00010F00 and 0x00011F00 give 5 but 0x00012F00 gives 1, and 0x00122F01 falls
  // back to 14, while 0x00042F01 stays 12 like its other variants.
  const std::pair<std::uint32_t, int> cases[] = {
      {0x00000000, 0},   {0x0000FFFF, 0},   {0x00010001, 1},   {0x00012001, 1},
      {0x00010F00, 5},   {0x00011F00, 5},   {0x00012F00, 1},   {0x00020002, 24},
      {0x00030001, 7},   {0x00030002, 13},  {0x00030003, 16},  {0x00030004, 255},
      {0x00030005, 255}, {0x00040001, 11},  {0x00040101, 11},  {0x00040F01, 12},
      {0x00041F01, 12},  {0x00042F01, 12},  {0x00040F11, 12},  {0x00080304, 26},
      {0x000A000A, 10},  {0x000B0001, 2},   {0x000C0001, 3},   {0x000D0001, 4},
      {0x000E0001, 18},  {0x000F0001, 19},  {0x00100001, 20},  {0x00110001, 9},
      {0x00120001, 14},  {0x00120F01, 15},  {0x00121F01, 15},  {0x00122F01, 14},
      {0x00130100, 8},   {0x00140001, 17},  {0x00140005, 17},  {0x00140000, 0},
      {0x00140006, 0},   {0x00150001, 255}, {0x00170001, 22},  {0xFFFE0036, 23},
      {0xFFFF0001, 255},
  };
  for (const auto& [id, family] : cases) {
    EXPECT_EQ(InstrumentIdToFamily(id), family) << std::hex << id;
  }
}

TEST(InstrumentIdSubType, ReadsTheGx660AndGx610Lines) {
  // The two lines report a miss differently: an unlisted sub-id gives -1 under 0x0013 but 0 under
  // 0x0014. Ids of other lines give -1. The variant nibble is ignored, so 0x00141005 gives 5.
  const std::pair<std::uint32_t, int> cases[] = {
      {0x00130100, 1}, {0x00130001, 2}, {0x00130002, 2},  {0x00130003, -1},
      {0x00140004, 4}, {0x00141005, 5}, {0x00140009, 0},  {0x00140000, 0},
      {0x00040001, -1},
  };
  for (const auto& [id, subType] : cases) {
    EXPECT_EQ(InstrumentIdSubType(id), subType) << std::hex << id;
  }
}

// Holding the predicate as a plain function pointer lets one loop test them all; it also requires
// them to be static, without captured state.
struct SensorSetCase {
  const char* name;
  bool (*predicate)(std::uint32_t);
  std::set<std::uint16_t> types;
};

// Each predicate must hold for exactly its sensor types, with or without a variant nibble,
// and never for an instrument id that merely shares the low bits.
TEST(InstrumentId, SensorSetsHoldForExactlyTheirTypes) {
  const std::set<std::uint16_t> pid = {0x06, 0x1C, 0x1E, 0x22, 0x23, 0x24, 0x25, 0x29,
                                       0x2F, 0x31, 0x3C, 0x3D, 0x3F, 0x40, 0x45};
  // This set and the combustible one below overlap, but neither contains the other: 0x19 and 0x51
  // are only here, while 0x3A, 0x48, 0x4A and 0x4B are only there.
  const std::set<std::uint16_t> lel = {0x19, 0x26, 0x27, 0x36, 0x37, 0x39,
                                       0x3B, 0x3E, 0x41, 0x44, 0x51};
  // The combined sets are built from the single ones, so a sensor type added to pid or lel is at
  // once expected from the wider predicates too. pid has 15 types and lel 11, with none in common,
  // which makes 26; the selectable set adds three more, for 29.
  std::set<std::uint16_t> pidOrLel = pid;
  pidOrLel.insert(lel.begin(), lel.end());
  std::set<std::uint16_t> selectable = pidOrLel;
  selectable.insert({0x0E, 0x54, 0x55});

  const SensorSetCase cases[] = {
      {"combustible", InstrumentId::IsCombustibleSensor,
       {0x26, 0x27, 0x36, 0x37, 0x39, 0x3A, 0x3B, 0x3E, 0x41, 0x44, 0x48, 0x4A, 0x4B}},
      {"ch4", InstrumentId::IsCh4Sensor,
       {0x26, 0x27, 0x36, 0x37, 0x39, 0x3A, 0x3B, 0x48, 0x4A, 0x4B}},
      {"ch4 3b4b", InstrumentId::IsCh4Sensor3B4B, {0x3B, 0x4B}},
      {"lel", InstrumentId::IsLelSensor, lel},
      {"lel41", InstrumentId::IsLel41Sensor, {0x41}},
      {"co2", InstrumentId::IsCo2Sensor, {0x1F, 0x35, 0x38, 0x49, 0x4D, 0x4F}},
      {"co2 1f49", InstrumentId::IsCo2Sensor1F49, {0x1F, 0x49}},
      {"co", InstrumentId::IsCoSensor, {0x01}},
      {"o2", InstrumentId::IsO2Sensor, {0x03, 0x13, 0x1A, 0x42, 0x43}},
      {"tht", InstrumentId::IsThtSensor, {0x28}},
      {"pid", InstrumentId::IsPidSensor, pid},
      {"pid or lel", InstrumentId::IsPidOrLelSensor, pidOrLel},
      {"selectable gas", InstrumentId::HasSelectableGas, selectable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The loop runs over all 256 low bytes, well past the last table entry 0x55, so a type outside
    // the expected set must be refused even when the table does not know it.
    for (std::uint32_t type = 0; type <= 0xFF; ++type) {
      const bool expected = c.types.count(static_cast<std::uint16_t>(type)) != 0;
      EXPECT_EQ(c.predicate(0xFFFE0000 + type), expected) << std::hex << type;
      // 0x3000 puts 3 into the variant nibble; the answer must be the same as without it.
      EXPECT_EQ(c.predicate(0xFFFE3000 + type), expected) << std::hex << type;
      EXPECT_FALSE(c.predicate(0x00010000 + type)) << std::hex << type;
    }
  }
}

TEST(InstrumentId, InstrumentPredicates) {
  EXPECT_TRUE(InstrumentId::IsFourGasPumpModel(0x00040001));
  // Without its variant nibble this is 0x00040084. Since 0x00040002 is refused, the accepted
  // sub-ids are not simply a range from 0x0001 upwards.
  EXPECT_TRUE(InstrumentId::IsFourGasPumpModel(0x00041084));
  EXPECT_FALSE(InstrumentId::IsFourGasPumpModel(0x00040002));

  EXPECT_TRUE(InstrumentId::IsToxicSubsetSensor(0x00010002));
  // Of 0x5EFC the leading 5 is the variant nibble, so 0x0EFC is what gets matched. As the upper
  // half is ignored, a caller must already know which product line the id belongs to.
  EXPECT_TRUE(InstrumentId::IsToxicSubsetSensor(0x12345EFC));  // high half not looked at
  EXPECT_FALSE(InstrumentId::IsToxicSubsetSensor(0xFFFE0003));

  // Only the upper half decides, so both ends of the 0xFFFE range pass and the neighbours 0xFFFD
  // and 0xFFFF do not. A true result does not say that the table holds the id.
  EXPECT_TRUE(InstrumentId::IsBareSensorId(0xFFFE0000));
  EXPECT_TRUE(InstrumentId::IsBareSensorId(0xFFFEFFFF));
  EXPECT_FALSE(InstrumentId::IsBareSensorId(0xFFFF0001));
  EXPECT_FALSE(InstrumentId::IsBareSensorId(0xFFFD0001));
}

}  // namespace
