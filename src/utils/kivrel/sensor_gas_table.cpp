/*
 * Answers two lookups over two fixed tables: sensor id to short name, and gas id to sensor id.
 * Both go through one linear search that takes the toxic table first and stops at the first match,
 * so row order decides which sensor stands for a gas that several rows share.
 */
#include "utils/kivrel/sensor_gas_table.h"

#include <array>

namespace {

struct SensorGasRow {
  std::string_view name;
  std::uint32_t defaultGas;
  std::uint32_t sensorId;
};

constexpr std::uint32_t kNone = SensorGasTable::kNoGas;

// Takes the bare type and stores the full id, so type 0x1A becomes 0xFFFE001A and lookups can
// compare whole ids.
constexpr SensorGasRow Row(std::uint16_t type, std::string_view name, std::uint32_t gas) {
  return {name, gas, 0xFFFE0000u + type};
}

// Gas 0x0250 stands in the rows CO, COSH and COSO2; the CO row comes first, so a search by that
// gas gives 0xFFFE0001. Moving rows changes such answers.
constexpr std::array<SensorGasRow, 38> kToxicSensorTable{{
    Row(0x01, "CO", 0x0250),    Row(0x02, "H2S", 0x0840),    Row(0x03, "O2", 0x0BB0),
    Row(0x04, "SO2", 0x0D40),   Row(0x05, "NH3", 0x00B0),    Row(0x07, "Cl2", 0x0270),
    Row(0x08, "ClO2", 0x0280),  Row(0x09, "COCl2", 0x0C30),  Row(0x0A, "HCN", 0x0810),
    Row(0x0B, "NO", 0x0B30),    Row(0x0C, "NO2", 0x0B60),    Row(0x0D, "PH3", 0x0C40),
    Row(0x0E, "ETO", 0x0680),   Row(0x0F, "O3", 0x0BC0),     Row(0x10, "HF", 0x0820),
    Row(0x11, "HCl", 0x0800),   Row(0x12, "CH3SH", 0x0AA0),  Row(0x13, "O2 LF", 0x0BB0),
    Row(0x14, "H2", 0x07F0),    Row(0x15, "AsH3", 0x00F0),   Row(0x16, "SiH4", 0x0D20),
    Row(0x17, "B2H6", 0x03B0),  Row(0x18, "GeH4", 0x0770),   Row(0x1A, "O2", 0x0BB0),
    Row(0x1B, "C2H3Cl", 0x0EA0), Row(0x1D, "F2", 0x06F8),    Row(0x20, "COSH", 0x0250),
    Row(0x21, "COSO2", 0x0250), Row(0x28, "THT", 0x0D8C),    Row(0x2A, "HCHO", 0x0700),
    Row(0x2D, "C3H3N", 0x0090), Row(0x2E, "H2SSO2", 0x0840), Row(0x30, "H2S", 0x0840),
    Row(0x32, "NH3", 0x00B0),   Row(0x33, "PH3", 0x0C40),    Row(0x34, "CH3OH", 0x09A0),
    Row(0x43, "O2 LF", 0x0BB0), Row(0x46, "N2O", 0x0B66),
}};

// The first row with gas 0x0990 is type 0x26, and the first with kNone is type 0x19; searches by
// gas return these two.
constexpr std::array<SensorGasRow, 40> kBroadRangeSensorTable{{
    Row(0x06, "PID", 0x08A0), Row(0x19, "LEL", kNone),     Row(0x1C, "PID", kNone),
    Row(0x1E, "PID", kNone),  Row(0x1F, "CO2", 0x0237),    Row(0x22, "PID", kNone),
    Row(0x23, "PID", kNone),  Row(0x24, "PID", kNone),     Row(0x25, "PID", kNone),
    Row(0x26, "CH4", 0x0990), Row(0x27, "CH4", 0x0990),    Row(0x29, "PID", kNone),
    Row(0x2F, "PID", kNone),  Row(0x31, "PID", kNone),     Row(0x35, "CO2", 0x0237),
    Row(0x36, "CH4", 0x0990), Row(0x37, "CH4", 0x0990),    Row(0x38, "CO2", 0x0237),
    Row(0x39, "CH4", 0x0990), Row(0x3A, "CH4", 0x0990),    Row(0x3B, "CH4", 0x0990),
    Row(0x3C, "PID", kNone),  Row(0x3D, "PID", kNone),     Row(0x3E, "LEL", kNone),
    Row(0x3F, "PID", kNone),  Row(0x40, "PID", kNone),     Row(0x41, "LEL", kNone),
    Row(0x42, "O2", kNone),   Row(0x42, "O2", kNone),      Row(0x44, "LEL", kNone),
    Row(0x48, "CH4", 0x0990), Row(0x49, "CO2", 0x0237),    Row(0x4A, "CH4", 0x0990),
    Row(0x4B, "CH4", 0x0990), Row(0x4C, "HC", kNone),      Row(0x4D, "CO2", 0x0237),
    Row(0x4E, "CH4CO2", 0x0990), Row(0x4F, "CO2", 0x0237), Row(0x50, "CO2", 0x0237),
    Row(0x51, "CH4", 0x0990),
}};

// The pointer refers to a row of a constant table, so it stays valid for the whole run; it is null
// when neither table matches.
template <class Match>
const SensorGasRow* FindRow(Match match) {
  for (const auto& row : kToxicSensorTable) {
    if (match(row)) return &row;
  }
  for (const auto& row : kBroadRangeSensorTable) {
    if (match(row)) return &row;
  }
  return nullptr;
}

}  // namespace

std::string_view SensorGasTable::SensorTypeName(std::uint32_t sensorId) {
  // Clears bits 12 to 15, so 0xFFFE3002 is looked up as 0xFFFE0002 and gives "H2S".
  const std::uint32_t key = sensorId & 0xFFFF0FFF;
  const auto* row = FindRow([key](const SensorGasRow& r) { return r.sensorId == key; });
  return row != nullptr ? row->name : "NONE";
}

std::uint32_t SensorGasTable::SensorTypeForGas(std::uint32_t gasId) {
  // The gas id is compared whole, so a caller with extra high bits must mask them off first.
  const auto* row = FindRow([gasId](const SensorGasRow& r) { return r.defaultGas == gasId; });
  return row != nullptr ? row->sensorId : kNoSensor;
}
