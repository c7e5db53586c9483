/*
 * Looks up alarm levels in a compile-time table of eight rows, one per sensor key. Each level
 * getter passes a pointer to the wanted column to ValueOf, which finds the row through FindRow and
 * reads that one field. The table is constant, so calls from several threads need no lock.
 */
#include "utils/kivrel/alarm_defaults.h"

#include <array>

namespace {

// The unnamed columns mirror the stored layout; no lookup reads them.
struct AlarmDefaultsRow {
  std::uint16_t key;
  float fullScale;
  float maximum;
  float high;
  float unused1;
  float low;
  float unused2;
  float stel;
  float unused3;
  float twa;
};

// Fills the columns no lookup reads: unused1 gets -1, unused2 repeats low and unused3 repeats
// stel.
constexpr AlarmDefaultsRow Row(std::uint16_t key, float fullScale, float maximum, float high,
                               float low, float stel, float twa) {
  return {key, fullScale, maximum, high, -1.0f, low, low, stel, stel, twa};
}

constexpr std::array<AlarmDefaultsRow, AlarmDefaults::kRowCount> kAlarmDefaultsTable{{
    Row(0x01, 1000, 1000, 200, 35, 100, 35),        // CO
    Row(0x02, 100, 100, 20, 10, 15, 10),            // H2S
    Row(0x03, 30, 30, 23.5f, 19.5f, -1, -1),        // O2
    Row(0x04, 20, 20, 10, 2, 5, 2),                 // SO2
    Row(0x0A, 50, 50, 5, 4.7f, 4.7f, 4.7f),         // HCN
    Row(0x19, 100, 60, 20, 10, -1, -1),             // LEL
    Row(0x26, 100, 100, 20, 10, -1, -1),            // CH4
    Row(0x13, 30, 30, 23.5f, 19.5f, -1, -1),        // O2 LF
}};

const AlarmDefaultsRow* FindRow(std::uint32_t key) {
  // Drops the upper 16 bits, so 0x00010002 finds the H2S row.
  const auto key16 = static_cast<std::uint16_t>(key);
  for (const auto& row : kAlarmDefaultsTable) {
    if (row.key == key16) return &row;
  }
  return nullptr;
}

// The member pointer picks the column, so one search serves all five getters: key 0x04 with the
// high column finds the SO2 row and gives 10.
float ValueOf(std::uint32_t key, float AlarmDefaultsRow::*field) {
  const AlarmDefaultsRow* row = FindRow(key);
  return row != nullptr ? row->*field : 0.0f;
}

}  // namespace

float AlarmDefaults::MaxAlarmLimit(std::uint32_t key) {
  return ValueOf(key, &AlarmDefaultsRow::maximum);
}

float AlarmDefaults::DefaultHighAlarm(std::uint32_t key) {
  return ValueOf(key, &AlarmDefaultsRow::high);
}

float AlarmDefaults::DefaultLowAlarm(std::uint32_t key) {
  return ValueOf(key, &AlarmDefaultsRow::low);
}

float AlarmDefaults::DefaultStel(std::uint32_t key) { return ValueOf(key, &AlarmDefaultsRow::stel); }

float AlarmDefaults::DefaultTwa(std::uint32_t key) { return ValueOf(key, &AlarmDefaultsRow::twa); }

std::uint16_t AlarmDefaults::AlarmDefaultsKeyAt(std::size_t row) {
  return row < kRowCount ? kAlarmDefaultsTable[row].key : 0;
}
