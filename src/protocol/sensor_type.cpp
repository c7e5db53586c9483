/*
 * Answers name, id and existence queries for sensor types from one constant table. Each query runs
 * through the same linear search, which masks the asked type first. The name and id queries log a
 * miss and return a fallback value, while the existence check stays silent. Nothing here changes
 * at run time, so calls need no order.
 */
#include "protocol/sensor_type.h"

#include <glog/logging.h>

#include <array>

namespace {

// The bare id is the type added to 0xFFFE0000, so Row(0x19, "LEL") carries 0xFFFE0019.
constexpr SensorTypeEntry Row(std::uint16_t type, std::string_view name) {
  return {type, 0xFFFE0000u + type, name};
}

// Types 0x2E and 0x47 have no row. The last row can never be found: lookups mask the asked
// type to 12 bits.
constexpr std::array<SensorTypeEntry, kSensorTypeCount> kTable{{
    Row(0x00, "NONE"),  Row(0x01, "CO"),    Row(0x02, "H2S"),   Row(0x03, "O2"),
    Row(0x04, "SO2"),   Row(0x05, "NH3"),   Row(0x06, "PID"),   Row(0x07, "Cl2"),
    Row(0x08, "ClO2"),  Row(0x09, "COCl2"), Row(0x0A, "HCN"),   Row(0x0B, "NO"),
    Row(0x0C, "NO2"),   Row(0x0D, "PH3"),   Row(0x0E, "ETO"),   Row(0x0F, "O3"),
    Row(0x10, "HF"),    Row(0x11, "HCl"),   Row(0x12, "CH3SH"), Row(0x13, "O2"),
    Row(0x14, "H2"),    Row(0x15, "AsH3"),  Row(0x16, "SiH4"),  Row(0x17, "B2H6"),
    Row(0x18, "GeH4"),  Row(0x19, "LEL"),   Row(0x1A, "O2"),    Row(0x1B, "C2H3Cl"),
    Row(0x1C, "PID"),   Row(0x1D, "F2"),    Row(0x1E, "PID"),   Row(0x1F, "CO2"),
    Row(0x20, "COSH"),  Row(0x21, "COSO"),  Row(0x22, "PID"),   Row(0x23, "PID"),
    Row(0x24, "PID"),   Row(0x25, "PID"),   Row(0x26, "CH4"),   Row(0x27, "CH4"),
    Row(0x28, "THT"),   Row(0x29, "PID"),   Row(0x2A, "HCHO"),  Row(0x2B, "PID"),
    Row(0x2C, "PID"),   Row(0x2D, "C3H3N"), Row(0x2F, "PID"),   Row(0x30, "H2S"),
    Row(0x31, "PID"),   Row(0x32, "NH3"),   Row(0x33, "PH3"),   Row(0x34, "CH3OH"),
    Row(0x35, "CO2"),   Row(0x36, "CH4"),   Row(0x37, "CH4"),   Row(0x38, "CO2"),
    Row(0x39, "CH4"),   Row(0x3A, "CH4"),   Row(0x3B, "CH4"),   Row(0x3C, "PID"),
    Row(0x3D, "PID"),   Row(0x3E, "LEL"),   Row(0x3F, "PID"),   Row(0x40, "PID"),
    Row(0x41, "LEL"),   Row(0x42, "O2"),    Row(0x43, "O2"),    Row(0x44, "LEL"),
    Row(0x45, "PID"),   Row(0x46, "N2O"),   Row(0x48, "CH4"),   Row(0x49, "CO2"),
    Row(0x4A, "CH4"),   Row(0x4B, "CH4"),   Row(0x4C, "HC"),    Row(0x4D, "CO2"),
    Row(0x4E, "CH4CO2"), Row(0x4F, "CO2"),  Row(0x50, "CO2"),   Row(0x51, "CH4"),
    {0xFFFF, 0xFFFFFFFF, "NONE"},
}};

// 0x1019 is masked to 0x19 and finds the LEL row; a gap such as 0x47 gives null. The pointer
// refers to static storage and stays valid.
const SensorTypeEntry* FindEntry(std::uint16_t type) {
  const std::uint16_t key = type & 0x0FFF;
  for (const auto& entry : kTable) {
    if (entry.type == key) return &entry;
  }
  return nullptr;
}

// Gets the type as asked, before masking, and prints it in decimal: 0x1047 is logged as 4167.
void LogUndefined(std::uint16_t type) {
  LOG(INFO) << "the sensor id " << type << " not be defined";
}

}  // namespace

// The view includes the last row, which the lookups cannot reach.
std::span<const SensorTypeEntry> SensorTypeTable() { return kTable; }

std::string_view SensorType::GetName(std::uint16_t type) {
  if (const auto* entry = FindEntry(type)) return entry->name;
  LogUndefined(type);
  return {};
}

// The fallback cannot be mistaken for a found id, since the rows within reach all have 0xFFFE in
// their upper half.
std::uint32_t SensorType::GetSensorInstrumentId(std::uint16_t type) {
  if (const auto* entry = FindEntry(type)) return entry->bareSensorId;
  LogUndefined(type);
  return 0xFFFFFFFF;
}

bool SensorType::IsDefined(std::uint16_t type) { return FindEntry(type) != nullptr; }
