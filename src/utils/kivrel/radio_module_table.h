#pragma once

#include <array>
#include <cstdint>
#include <string>

// The wireless radio module types offered by the module combo box of the multi-gas
// configuration pages; a combo index is a row number. Texts are UTF-8.
class RadioModuleTable {
 public:
  static constexpr std::size_t kRowCount = 5;
  static constexpr std::uint8_t kNoRow = 255;
  static constexpr unsigned kUiTextNone = 690;  // names row 0 ("None")

  // noneText is row 0's name, the UI text kUiTextNone in the language in force.
  explicit RadioModuleTable(std::string noneText);

  // Name of row 0 to 4; empty beyond.
  const std::string& NameAt(std::uint8_t row) const;
  // Module id of the row; 0 beyond row 4 (a combo box without selection passes 255).
  std::uint8_t IdAt(std::uint8_t row) const;
  // First row with the module id, or 255.
  std::uint8_t IndexOf(std::uint8_t moduleId) const;

 private:
  struct Row {
    std::uint8_t id;
    std::string name;
  };
  std::array<Row, kRowCount> rows_;
};

// The process-wide table, built on first use with row 0 named in the language of the user
// interface at that moment.
const RadioModuleTable& GetRadioModuleTable();

// Channel lookups by radio type (the module id): types 1 and 4 and types 3 and 6 have sixteen
// channels 1 to 16, types 2 and 5 the single channel 1, any other type none. Stateless.

// Channel number of the row of the type's list; 255 for a type without a list or a row
// outside it. Types 2 and 5 give 1 whatever the row.
std::uint8_t SelectRadioChannelByIndex(std::uint8_t radioType, int row);
// Row of the channel number in the type's list, or 255.
std::uint8_t SelectRadioChannelByValue(std::uint8_t radioType, std::uint8_t channel);
// 9 for types 1 and 4, 1 for 2 and 5, 8 for 3 and 6, else 255.
std::uint8_t SelectDefaultRadioChannel(std::uint8_t radioType);
