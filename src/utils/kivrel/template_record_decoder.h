#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/multi_gas/template_sensor_record.h"
#include "model/product/custom_gas_record.h"
#include "utils/kivrel/sensor_summary_record.h"
#include "utils/kivrel/template_item_table.h"

// The repeated elements of the multi-gas templates decoded into plain records before any page
// changes: a record that does not fit its fields (a text past 15 characters, a gas name past
// 255, a seventh summary row) fails its whole section, and nothing is written past a field.
class TemplateRecordDecoder {
 public:
  static constexpr std::size_t kMaxRecordText = TemplateSensorRecord::kValueText - 1;
  static constexpr std::size_t kMaxGasName = GasRecord::kTextLength - 1;

  // A sensor as the instrument check compares it: id, type and channel (real_range).
  struct SensorIdentity {
    std::uint32_t sensorId = 0;
    std::uint32_t sensorType = 0;
    int channel = 0;
  };
  struct SensorDecoding {
    TemplateSensorRecord record{};
    // The instrument has the inert O2 feature: an O2 sensor's STEL and TWA texts are kept
    // without their flags, so the page does not apply them.
    bool inertO2Instrument = false;
  };
  struct SummaryDecoding {
    SensorSummaryRecord record{};
    int row = 0;  // the row a `sensor` element fills
  };

  // template/public/sensors and its `sensor` elements, each read until id, type and channel
  // were seen; nullopt without the section or a sensor.
  static std::optional<std::vector<SensorIdentity>> ReadSensorIdentities(const tinyxml2::XMLDocument& document);
  // Every `sensor` of template/public/sensors; nullopt without the section or when a sensor
  // does not fit its record. A family whose sensors take another key as well passes its own
  // table (SensorTable's rows and its own).
  static std::optional<std::vector<TemplateSensorRecord>> DecodeSensors(
      const tinyxml2::XMLDocument& document, bool inertO2Instrument,
      const TemplateItemTable<SensorDecoding>& table = SensorTable());
  // template/public/sensor_summary: its `sensor_apply` (which must hold an item) and its
  // `sensor` rows; nullopt when missing or malformed.
  static std::optional<SensorSummaryRecord> DecodeSensorSummary(const tinyxml2::XMLDocument& document);
  // Every `user_gas_item` of template/user_gas into a zeroed record; nullopt without the section
  // or when a gas does not fit its record.
  static std::optional<std::vector<CustomGasRecord>> DecodeUserGases(const tinyxml2::XMLDocument& document);

  // The loaders of one element's items, for a family that walks them itself. Unknown keys of a
  // sensor are logged, those of a user gas ignored. The user-gas rows also write a gas's items
  // (its id as the caller set it, numbers in the C conventions, the name in the code page).
  static bool DecodeSensor(const TemplateItemList& items, SensorDecoding& decoding,
                           const TemplateItemTable<SensorDecoding>& table = SensorTable());
  static bool DecodeUserGas(const TemplateItemList& items, CustomGasRecord& gas);
  static const TemplateItemTable<SensorDecoding>& SensorTable();
  static const TemplateItemTable<SummaryDecoding>& SummaryTable();
  static const TemplateItemTable<CustomGasRecord>& UserGasTable();
};
