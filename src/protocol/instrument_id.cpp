/*
 * Answers questions about instrument ids by table search, by fixed sets of sensor types and by
 * switching on the product line. The text lookups and sensor sets clear the variant nibble first,
 * so variants of one id get the same answer. Family and sub-type come from the bits alone, without
 * the table, so an id can have a family and yet not be defined.
 */
#include "protocol/instrument_id.h"

#include <glog/logging.h>

#include <algorithm>
#include <initializer_list>

#include "protocol/instrument_id_table.h"

namespace {

// Linear search that stops at the first match. The nibble is cleared in the id sought, not in the
// rows: 0x000A1004 is looked up as 0x000A0004.
const InstrumentIdEntry* FindEntry(std::uint32_t id) {
  const std::uint32_t key = id & InstrumentId::kLookupMask;
  for (const auto& entry : InstrumentIdTable()) {
    if (entry.id == key) return &entry;
  }
  return nullptr;
}

void LogUndefined(std::uint32_t id) {
  LOG(INFO) << "the instrument id " << id << " not be defined";
}

// True when the id, variant nibble ignored, is a bare sensor of one of the given types.
bool IsSensorOf(std::uint32_t id, std::initializer_list<std::uint16_t> types) {
  // 0xFFFE1026 becomes 0xFFFE0026 and matches type 0x26. 0x00010026 keeps its product line and
  // matches no type, so ids of whole instruments are in none of these sets.
  const std::uint32_t key = id & InstrumentId::kLookupMask;
  return std::any_of(types.begin(), types.end(), [key](std::uint16_t type) {
    return key == InstrumentId::kBareSensorBase + type;
  });
}

}  // namespace

std::string_view InstrumentId::GetModelName(std::uint32_t id) {
  if (const auto* entry = FindEntry(id)) return entry->model;
  LogUndefined(id);
  return {};
}

std::string_view InstrumentId::GetDescription(std::uint32_t id) {
  if (const auto* entry = FindEntry(id)) return entry->description;
  LogUndefined(id);
  return {};
}

std::string_view InstrumentId::GetSensorDescription(std::uint32_t id) {
  // Ids from 0xFFFF0000 up pass this test too, but no table row has such an id, so they still end
  // in the empty text.
  if (id >= kBareSensorBase) {
    if (const auto* entry = FindEntry(id)) return entry->description;
  }
  LogUndefined(id);
  return {};
}

bool InstrumentId::IsDefined(std::uint32_t id) { return FindEntry(id) != nullptr; }

// The methane set plus 0x3E, 0x41 and 0x44, which the table calls LEL. These sets are written out
// by hand, not derived from the table, so a new sensor type has to be added in both places.
bool InstrumentId::IsCombustibleSensor(std::uint32_t id) {
  return IsSensorOf(id, {0x26, 0x27, 0x36, 0x37, 0x39, 0x3A, 0x3B, 0x3E, 0x41, 0x44, 0x48, 0x4A,
                         0x4B});
}

bool InstrumentId::IsCh4Sensor(std::uint32_t id) {
  return IsSensorOf(id, {0x26, 0x27, 0x36, 0x37, 0x39, 0x3A, 0x3B, 0x48, 0x4A, 0x4B});
}

bool InstrumentId::IsCh4Sensor3B4B(std::uint32_t id) { return IsSensorOf(id, {0x3B, 0x4B}); }

// 0x3A is a %VOL methane sensor: combustible, but not read in %LEL.
bool InstrumentId::IsLelSensor(std::uint32_t id) {
  // Overlaps the combustible set without containing it: 0x19 and 0x51 are here but not there,
  // 0x48, 0x4A and 0x4B there but not here.
  return IsSensorOf(id, {0x19, 0x26, 0x27, 0x36, 0x37, 0x39, 0x3B, 0x3E, 0x41, 0x44, 0x51});
}

bool InstrumentId::IsLel41Sensor(std::uint32_t id) { return IsSensorOf(id, {0x41}); }

bool InstrumentId::IsCo2Sensor(std::uint32_t id) {
  return IsSensorOf(id, {0x1F, 0x35, 0x38, 0x49, 0x4D, 0x4F});
}

bool InstrumentId::IsCo2Sensor1F49(std::uint32_t id) { return IsSensorOf(id, {0x1F, 0x49}); }

bool InstrumentId::IsCoSensor(std::uint32_t id) { return IsSensorOf(id, {0x01}); }

bool InstrumentId::IsO2Sensor(std::uint32_t id) {
  return IsSensorOf(id, {0x03, 0x13, 0x1A, 0x42, 0x43});
}

bool InstrumentId::IsThtSensor(std::uint32_t id) { return IsSensorOf(id, {0x28}); }

bool InstrumentId::IsPidSensor(std::uint32_t id) {
  return IsSensorOf(id, {0x06, 0x1C, 0x1E, 0x22, 0x23, 0x24, 0x25, 0x29, 0x2F, 0x31, 0x3C, 0x3D,
                         0x3F, 0x40, 0x45});
}

bool InstrumentId::IsPidOrLelSensor(std::uint32_t id) {
  return IsPidSensor(id) || IsLelSensor(id);
}

bool InstrumentId::HasSelectableGas(std::uint32_t id) {
  // The three extra types are the ETO rows of the bare sensor table.
  return IsSensorOf(id, {0x0E, 0x54, 0x55}) || IsPidOrLelSensor(id);
}

bool InstrumentId::IsFourGasPumpModel(std::uint32_t id) {
  const std::uint32_t key = id & kLookupMask;
  // Variants count as well: 0x00041001 is compared as 0x00040001.
  return key == 0x00040001 || key == 0x00040005 || key == 0x00040081 || key == 0x00040084;
}

bool InstrumentId::IsToxicSubsetSensor(std::uint32_t id) {
  // The product line is dropped, so 0x00010002 and 0xFFFE0002 both give true.
  switch (id & 0x0FFF) {
    case 0x002: case 0x004: case 0x005: case 0x007: case 0x008: case 0xEFC:
      return true;
    default:
      return false;
  }
}

bool InstrumentId::IsBareSensorId(std::uint32_t id) {
  return (id & 0xFFFF0000) == kBareSensorBase;
}

std::uint8_t InstrumentIdToFamily(std::uint32_t id) {
  switch (id & 0xFFFF0000) {
    case 0x00000000: return 0;
    case 0x00010000: {
      // The GX600T docking box shares the GX600 line; its bits 15-8 read 0x0F or 0x1F.
      const std::uint32_t bits15to8 = (id >> 8) & 0xFF;
      // Just these two variants of the box are told apart from the instruments: 0x00011F00 gives
      // 5, 0x00012F00 gives 1.
      return (bits15to8 == 0x0F || bits15to8 == 0x1F) ? 5 : 1;
    }
    case 0x00020000: return 24;
    case 0x00030000:
      switch (id & 0x0F) {
        case 1: return 7;
        case 2: return 13;
        case 3: return 16;
        default: return 255;  // boxes met only as USB disks
      }
    case 0x00040000: return (id & 0x0F0F) == 0x0F01 ? 12 : 11;
    case 0x00080000: return 26;
    case 0x000A0000: return 10;
    case 0x000B0000: return 2;
    case 0x000C0000: return 3;
    case 0x000D0000: return 4;
    case 0x000E0000: return 18;
    case 0x000F0000: return 19;
    case 0x00100000: return 20;
    case 0x00110000: return 9;
    case 0x00120000: {
      // Keeps the variant nibble but only the lowest bit of the low byte: 0x00121F01 gives 15,
      // 0x00122F01 gives 14.
      const std::uint32_t low = id & 0xFF01;
      return (low == 0x0F01 || low == 0x1F01) ? 15 : 14;
    }
    case 0x00130000: return 8;
    case 0x00140000: {
      const std::uint32_t sub = id & 0x0FFF;
      // An unlisted sub-id on this line reads as no instrument (0), not as unknown (255).
      return (sub >= 1 && sub <= 5) ? 17 : 0;
    }
    case 0x00170000: return 22;
    case 0xFFFE0000: return 23;
    default: return 255;
  }
}

int InstrumentIdSubType(std::uint32_t id) {
  // The variant nibble is dropped here, so 0x00131100 gives 1 just as 0x00130100 does.
  const std::uint32_t sub = id & 0x0FFF;
  switch (id & 0xFFFF0000) {
    case 0x00130000:
      if (sub == 0x100) return 1;
      return (sub == 1 || sub == 2) ? 2 : -1;
    case 0x00140000:
      return (sub >= 1 && sub <= 5) ? static_cast<int>(sub) : 0;
    default:
      return -1;
  }
}
