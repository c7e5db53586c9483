#pragma once

#include <cstddef>
#include <cstdint>

// One gas of the gas library, in the 1584-byte little-endian layout that instruments also use
// for their custom gases. Texts are UTF-16, zero-terminated and zero-padded.
struct GasRecord {
  static constexpr std::size_t kTextLength = 256;

  std::uint16_t gasId;
  char16_t name[kTextLength];
  char16_t formula[kTextLength];
  char16_t casNumber[kTextLength];
  std::uint8_t padding[2];
  float molecularWeight;  // grams per mole
  float cf98;             // photo-ionisation correction factor at 9.8 eV; 0 when none
  float cf106;            // at 10.6 eV (the PID factor)
  float cf117;            // at 11.7 eV
  float lelFactor;        // combustible (LEL) sensor factor
  float sixthFactor;
  // Default limits, in thousandths of a ppm.
  std::uint32_t high;
  std::uint32_t low;
  std::uint32_t twa;
  std::uint32_t stel;
  std::uint32_t span;
};

static_assert(sizeof(GasRecord) == 1584);
static_assert(offsetof(GasRecord, name) == 2);
static_assert(offsetof(GasRecord, casNumber) == 1026);
static_assert(offsetof(GasRecord, molecularWeight) == 1540);
static_assert(offsetof(GasRecord, high) == 1564);
static_assert(offsetof(GasRecord, span) == 1580);
