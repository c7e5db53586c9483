#pragma once

#include <cstdint>
#include <string_view>

// Knowledge of the 32-bit instrument ids: bits 31-16 the product line, bits 15-12 a variant
// nibble that table lookups ignore, bits 11-0 the sub-id (the sensor type for single-gas
// lines). A bare sensor answers with 0xFFFE0000 plus its sensor type. Stateless; safe on any
// thread.
class InstrumentId {
 public:
  static constexpr std::uint32_t kLookupMask = 0xFFFF0FFF;
  static constexpr std::uint32_t kBareSensorBase = 0xFFFE0000;

  // Texts of the first table row matching the id; empty (and logged) when none does.
  static std::string_view GetModelName(std::uint32_t id);
  static std::string_view GetDescription(std::uint32_t id);
  // Only for bare sensor ids; any other id gives the empty text (and is logged).
  static std::string_view GetSensorDescription(std::uint32_t id);
  static bool IsDefined(std::uint32_t id);

  // Sensor sets over bare sensor ids (variant nibble ignored).
  static bool IsCombustibleSensor(std::uint32_t id);
  static bool IsCh4Sensor(std::uint32_t id);
  static bool IsCh4Sensor3B4B(std::uint32_t id);
  static bool IsLelSensor(std::uint32_t id);
  static bool IsLel41Sensor(std::uint32_t id);
  static bool IsCo2Sensor(std::uint32_t id);
  static bool IsCo2Sensor1F49(std::uint32_t id);
  static bool IsCoSensor(std::uint32_t id);
  static bool IsO2Sensor(std::uint32_t id);
  static bool IsThtSensor(std::uint32_t id);
  static bool IsPidSensor(std::uint32_t id);
  static bool IsPidOrLelSensor(std::uint32_t id);
  static bool HasSelectableGas(std::uint32_t id);

  static bool IsFourGasPumpModel(std::uint32_t id);
  // Looks at the low 12 bits only, whatever the product line.
  static bool IsToxicSubsetSensor(std::uint32_t id);
  // 0xFFFE0000 to 0xFFFEFFFF, variant nibble included.
  static bool IsBareSensorId(std::uint32_t id);
};

// Model family: 0 (no instrument), 1-5, 7-20, 22, 23 (bare sensor), 24, 26 or 255 (unknown).
// Looks at the whole id, variant nibble included.
std::uint8_t InstrumentIdToFamily(std::uint32_t id);

// 1 for RQ130, 2 for GX660/GX661 and -1 otherwise on line 0x0013; 1-5 (else 0) on line
// 0x0014; -1 on every other line.
int InstrumentIdSubType(std::uint32_t id);
