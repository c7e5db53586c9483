/*
 * Maps the rows of a module list to names and ids, and channel numbers to list rows and back. The
 * module table is filled once and only read afterwards; the channel functions work from the radio
 * type alone. Input out of range gives a marker value instead of an error.
 */
#include "utils/kivrel/radio_module_table.h"

#include <utility>

#include "utils/kivrel/kvcommon.h"

namespace {

constexpr std::uint8_t kNoChannel = 255;
constexpr int kSixteenChannels = 16;

// Number of channels in the list of a radio type; 0 when the type has none. Both sixteen-
// channel lists hold channels 1 to 16 in order, so a row's channel is the row plus one.
int ChannelCount(std::uint8_t radioType) {
  switch (radioType) {
    case 1: case 4: case 3: case 6: return kSixteenChannels;
    case 2: case 5: return 1;
    default: return 0;
  }
}

}  // namespace

RadioModuleTable::RadioModuleTable(std::string noneText)
    : rows_{{{0, std::move(noneText)},
             {4, "Kivrel 490"},
             {5, "Kivrel 868"},
             {6, "Kivrel 915"},
             {7, "Kivrel BLE"}}} {}

const std::string& RadioModuleTable::NameAt(std::uint8_t row) const {
  // Static, so the reference returned for a row out of range stays valid after the call.
  static const std::string kEmpty;
  return row < kRowCount ? rows_[row].name : kEmpty;
}

std::uint8_t RadioModuleTable::IdAt(std::uint8_t row) const {
  return row < kRowCount ? rows_[row].id : 0;
}

std::uint8_t RadioModuleTable::IndexOf(std::uint8_t moduleId) const {
  for (std::size_t i = 0; i < kRowCount; ++i) {
    if (rows_[i].id == moduleId) return static_cast<std::uint8_t>(i);
  }
  return kNoRow;
}

const RadioModuleTable& GetRadioModuleTable() {
  static const RadioModuleTable table(GetCommonUtils().LoadUiText(RadioModuleTable::kUiTextNone));
  return table;
}

std::uint8_t SelectRadioChannelByIndex(std::uint8_t radioType, int row) {
  const int count = ChannelCount(radioType);
  // Tested before the range check, so that row -1 still gives channel 1.
  if (count == 1) return 1;
  if (row < 0 || row >= count) return kNoChannel;
  return static_cast<std::uint8_t>(row + 1);
}

std::uint8_t SelectRadioChannelByValue(std::uint8_t radioType, std::uint8_t channel) {
  const int count = ChannelCount(radioType);
  // A type without a list has count 0, so each channel fails here. Type 1 with channel 9 gives row
  // 8.
  if (channel < 1 || channel > count) return kNoChannel;
  return static_cast<std::uint8_t>(channel - 1);
}

std::uint8_t SelectDefaultRadioChannel(std::uint8_t radioType) {
  switch (radioType) {
    case 1: case 4: return 9;
    case 2: case 5: return 1;
    case 3: case 6: return 8;
    default: return kNoChannel;
  }
}
