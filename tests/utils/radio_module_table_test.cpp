// Radio module table: rows, the combo-index mapping with its "no selection" case, and the
// channel lookups per radio type.
#include "utils/kivrel/radio_module_table.h"

#include <gtest/gtest.h>

namespace {

TEST(RadioModuleTable, RowsIdsAndIndexes) {
  const RadioModuleTable table("Keine");
  const std::pair<std::uint8_t, std::string_view> rows[] = {
      {0, "Keine"}, {4, "Kivrel 490"}, {5, "Kivrel 868"}, {6, "Kivrel 915"}, {7, "Kivrel BLE"}};
  // IndexOf must undo IdAt for the five rows, as the ids are not consecutive: row 1 has id 4.
  for (std::uint8_t row = 0; row < 5; ++row) {
    EXPECT_EQ(table.IdAt(row), rows[row].first);
    EXPECT_EQ(table.NameAt(row), rows[row].second);
    EXPECT_EQ(table.IndexOf(rows[row].first), row);
  }
  // A row past the end gives id 0, the same as row 0, while an unknown id gives index 255, which
  // is not a row.
  EXPECT_EQ(table.IdAt(5), 0);
  EXPECT_EQ(table.IdAt(255), 0);  // a combo box without selection
  EXPECT_EQ(table.NameAt(5), "");
  EXPECT_EQ(table.IndexOf(1), 255);
  EXPECT_EQ(table.IndexOf(8), 255);
}

TEST(RadioModuleTable, ProcessTableNamesRowZeroFromTheUiTexts) {
  const RadioModuleTable& table = GetRadioModuleTable();
  EXPECT_EQ(&table, &GetRadioModuleTable());
  // The name of row 0 depends on the UI language, so only its presence is checked; the name in row
  // 4 is fixed.
  EXPECT_FALSE(table.NameAt(0).empty());
  EXPECT_EQ(table.NameAt(4), "Kivrel BLE");
}

TEST(RadioChannels, DefaultsAndLookupsPerType) {
  struct Case {
    std::uint8_t type;
    std::uint8_t defaultChannel;
    std::uint8_t channelOfRow0, channelOfRow15, channelOfRowMinus1;
    std::uint8_t rowOfChannel1, rowOfChannel16, rowOfChannel17;
  };
  // Types 1, 4, 3 and 6 have 16 channels and differ only in the default. Types 2 and 5 have
  // channel 1 alone and return it for whatever row is tried here, even -1. Types 0 and 7 are
  // unknown and give 255 throughout.
  const Case cases[] = {
      {1, 9, 1, 16, 255, 0, 15, 255},       {4, 9, 1, 16, 255, 0, 15, 255},
      {3, 8, 1, 16, 255, 0, 15, 255},       {6, 8, 1, 16, 255, 0, 15, 255},
      {2, 1, 1, 1, 1, 0, 255, 255},         {5, 1, 1, 1, 1, 0, 255, 255},
      {0, 255, 255, 255, 255, 255, 255, 255}, {7, 255, 255, 255, 255, 255, 255, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.type});
    EXPECT_EQ(SelectDefaultRadioChannel(c.type), c.defaultChannel);
    EXPECT_EQ(SelectRadioChannelByIndex(c.type, 0), c.channelOfRow0);
    EXPECT_EQ(SelectRadioChannelByIndex(c.type, 15), c.channelOfRow15);
    EXPECT_EQ(SelectRadioChannelByIndex(c.type, -1), c.channelOfRowMinus1);
    EXPECT_EQ(SelectRadioChannelByValue(c.type, 1), c.rowOfChannel1);
    EXPECT_EQ(SelectRadioChannelByValue(c.type, 16), c.rowOfChannel16);
    EXPECT_EQ(SelectRadioChannelByValue(c.type, 17), c.rowOfChannel17);
    // Channels count from 1 and rows from 0, so channel 0 has no row and must not wrap round to a
    // valid one.
    EXPECT_EQ(SelectRadioChannelByValue(c.type, 0), 255);
  }
  EXPECT_EQ(SelectRadioChannelByIndex(4, 16), 255);  // beyond the list
  EXPECT_EQ(SelectRadioChannelByIndex(4, 8), 9);     // default channel 9 is combo row 8
}

}  // namespace
