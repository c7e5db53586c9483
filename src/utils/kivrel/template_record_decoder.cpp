/*
 * Decodes the repeated elements of a template, namely sensors, sensor summary rows and user gases,
 * into plain records. Each Decode function for a document finds its section, reads an element's
 * items into a list and runs them through a static item table, whose loaders store one value each
 * in the record. A loader that refuses a value ends the decoding, and the caller gets nullopt
 * instead of a partial result. ReadSensorIdentities works without a table and picks out just the
 * three values that identify a sensor. The user gas table also holds writers, so the same rows
 * serve saving and loading.
 */
#include "utils/kivrel/template_record_decoder.h"

#include <glog/logging.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/legacy_code_page.h"
#include "platform/utf16_text.h"
#include "protocol/instrument_id.h"

namespace {

using Decoder = TemplateRecordDecoder;
using SensorRow = TemplateItemRow<Decoder::SensorDecoding>;
using SummaryRow = TemplateItemRow<Decoder::SummaryDecoding>;
using GasRow = TemplateItemRow<CustomGasRecord>;

// Bits of the sensor record's presentMask. SensorText sets a bit once its text is stored, and
// DecodeSensor may clear the STEL and TWA bits afterwards.
constexpr std::uint16_t kHighBit = 0x1;
constexpr std::uint16_t kLowBit = 0x2;
constexpr std::uint16_t kStelBit = 0x4;
constexpr std::uint16_t kTwaBit = 0x8;
constexpr std::uint16_t kSpanBit = 0x10;
constexpr std::uint16_t kRangeBit = 0x20;
constexpr std::uint16_t kSpan2Bit = 0x200;

// A zero-terminated 8-bit field; false, leaving it, for a text that does not fit.
template <std::size_t N>
bool PutText(std::array<char, N>& field, const std::string& value) {
  // A text of exactly N characters is refused too, since the last place is needed for the
  // terminating zero.
  if (value.size() >= N) {
    LOG(WARNING) << "template: a text of " << value.size() << " characters does not fit a field of " << N - 1;
    return false;
  }
  // Clearing the whole field first supplies the terminator and removes the rest of a longer text
  // stored earlier, as when a key occurs twice.
  field.fill(0);
  std::memcpy(field.data(), value.data(), value.size());
  return true;
}

// Keeps the low 16 bits without a range check: 65537 becomes 1 and -1 becomes 65535.
std::uint16_t Low16(int value) { return static_cast<std::uint16_t>(value); }

// Sensor items: an alarm text and the flag that says it is present.
template <std::array<char, TemplateSensorRecord::kValueText> TemplateSensorRecord::*Field, std::uint16_t Bit>
bool SensorText(Decoder::SensorDecoding& d, const std::string& value) {
  // The text is stored before the flag is set, so a refused text sets no flag. An empty text fits
  // and does set it.
  if (!PutText(d.record.*Field, value)) return false;
  d.record.presentMask |= Bit;
  return true;
}

// This loader refuses nothing: a text without a number stores 0.
template <float GasRecord::*Field>
bool GasFloat(CustomGasRecord& gas, const std::string& value) {
  gas.*Field = static_cast<float>(TemplateItems::ToFloat(value));
  return true;
}

// Limits are written as "%ld" of the signed 32-bit value and read back as atoi reads them.
template <std::uint32_t GasRecord::*Field>
bool GasLimit(CustomGasRecord& gas, const std::string& value) {
  // The cast restores the bit pattern that GasLimitText wrote: 0xFFFFFFFF is saved as "-1" and
  // comes back as 0xFFFFFFFF. Written unsigned, as "4294967295", it would be held to INT_MAX by
  // ToInt and come back changed.
  gas.*Field = static_cast<std::uint32_t>(TemplateItems::ToInt(value));
  return true;
}

template <float GasRecord::*Field>
std::string GasFloatText(const CustomGasRecord& gas) {
  return TemplateItems::Float(gas.*Field);
}

template <std::uint32_t GasRecord::*Field>
std::string GasLimitText(const CustomGasRecord& gas) {
  // The signed cast must stay paired with GasLimit, which reads the text as a signed int.
  return TemplateItems::Int(static_cast<std::int32_t>(gas.*Field));
}

std::string GasNameText(const CustomGasRecord& gas) {
  // The record holds the name in UTF-16 and the file in the legacy code page, so the conversion
  // goes through UTF-8. GasName takes the same steps backwards.
  return LegacyCodePage::Configured().FromUtf8(Utf16FieldToUtf8(gas.name, GasRecord::kTextLength));
}

bool GasName(CustomGasRecord& gas, const std::string& value) {
  const std::u16string name = Utf8ToUtf16(LegacyCodePage::Configured().ToUtf8(value));
  // The length is tested after the conversion because the field counts UTF-16 units, not bytes of
  // the file's text. The limit leaves one unit for the terminating zero.
  if (name.size() > Decoder::kMaxGasName) {
    LOG(WARNING) << "template: a gas name of " << name.size() << " characters is too long";
    return false;
  }
  // As in PutText, the fill terminates the name and clears what an earlier, longer one left
  // behind.
  std::fill(std::begin(gas.name), std::end(gas.name), u'\0');
  std::copy(name.begin(), name.end(), gas.name);
  return true;
}

}  // namespace

// The section is "" because the items stand directly in the `sensor` element. No row has a writer,
// so this table only loads. Rows with a null loader, such as "sensor_sn", still matter: without
// them Apply would log those keys as undefined. The table is built at the first call and shared
// from then on.
const TemplateItemTable<Decoder::SensorDecoding>& TemplateRecordDecoder::SensorTable() {
  using D = SensorDecoding;
  using R = TemplateSensorRecord;
  static const TemplateItemTable<D> table({
      SensorRow{"", "install_index", nullptr, nullptr, nullptr},
      {"", "parent_sensor_id", nullptr, nullptr,
       [](D& d, const std::string& v) { return d.record.parentSensorId = TemplateItems::HexAfterPrefix(v), true; }},
      {"", "sensor_id", nullptr, nullptr,
       [](D& d, const std::string& v) { return d.record.sensorId = TemplateItems::HexAfterPrefix(v), true; }},
      {"", "sensor_sn", nullptr, nullptr, nullptr},
      {"", "bump_interval", nullptr, nullptr,
       [](D& d, const std::string& v) { return d.record.bumpInterval = Low16(TemplateItems::ToInt(v)), true; }},
      {"", "cal_interval", nullptr, nullptr,
       [](D& d, const std::string& v) { return d.record.calibrationInterval = Low16(TemplateItems::ToInt(v)), true; }},
      {"", "real_range", nullptr, nullptr, [](D& d, const std::string& v) { return PutText(d.record.realRange, v); }},
      {"", "range", nullptr, nullptr, SensorText<&R::range, kRangeBit>},
      {"", "measurement_unit", nullptr, nullptr,
       [](D& d, const std::string& v) { return d.record.unit = Low16(TemplateItems::ToInt(v)), true; }},
      {"", "high_alarm", nullptr, nullptr, SensorText<&R::high, kHighBit>},
      {"", "low_alarm", nullptr, nullptr, SensorText<&R::low, kLowBit>},
      {"", "stel_alarm", nullptr, nullptr, SensorText<&R::stel, kStelBit>},
      {"", "twa_alarm", nullptr, nullptr, SensorText<&R::twa, kTwaBit>},
      {"", "span", nullptr, nullptr, SensorText<&R::span, kSpanBit>},
      {"", "span2", nullptr, nullptr, SensorText<&R::span2, kSpan2Bit>},
      {"", "measurement_gas", nullptr, nullptr,
       [](D& d, const std::string& v) { return d.record.measurementGasId = Low16(static_cast<int>(TemplateItems::HexAfterPrefix(v))), true; }},
      {"", "calibration_gas", nullptr, nullptr,
       [](D& d, const std::string& v) { return d.record.calibrationGasId = Low16(static_cast<int>(TemplateItems::HexAfterPrefix(v))), true; }},
      {"", "last_cal", nullptr, nullptr, nullptr},
      {"", "last_bump", nullptr, nullptr, nullptr},
  });
  return table;
}

// The section names are the ones DecodeSensorSummary passes to Apply. The loaders of the "sensor"
// rows index the record with d.row unchecked, so the caller must keep it below
// SensorSummaryRecord::kRows, as DecodeSensorSummary does before each element.
const TemplateItemTable<Decoder::SummaryDecoding>& TemplateRecordDecoder::SummaryTable() {
  using D = SummaryDecoding;
  static const TemplateItemTable<D> table({
      SummaryRow{"sensor_apply", "apply_sensor", nullptr, nullptr,
                 [](D& d, const std::string& v) { return d.record.applyToAll = Low16(TemplateItems::ToInt(v)), true; }},
      {"sensor_apply", "apply_bump_interval", nullptr, nullptr,
       [](D& d, const std::string& v) { return d.record.bumpInterval = Low16(TemplateItems::ToInt(v)), true; }},
      {"sensor_apply", "apply_calibration_interval", nullptr, nullptr,
       [](D& d, const std::string& v) { return d.record.calibrationInterval = Low16(TemplateItems::ToInt(v)), true; }},
      {"sensor", "display_name", nullptr, nullptr,
       [](D& d, const std::string& v) { return PutText(d.record.rows[static_cast<std::size_t>(d.row)].name, v); }},
      {"sensor", "bump_enable", nullptr, nullptr,
       [](D& d, const std::string& v) {
         // The comma expression stores the value and then yields true, so the item is accepted.
         // Only the low 8 bits are kept: 256 is stored as 0.
         return d.record.rows[static_cast<std::size_t>(d.row)].bumpEnable = static_cast<std::uint8_t>(TemplateItems::ToInt(v)), true;
       }},
      {"sensor", "calibration_enable", nullptr, nullptr,
       [](D& d, const std::string& v) {
         return d.record.rows[static_cast<std::size_t>(d.row)].calibrationEnable = static_cast<std::uint8_t>(TemplateItems::ToInt(v)), true;
       }},
  });
  return table;
}

// Row order is the order in which Write puts a gas's items into the file, while loading finds rows
// by key and accepts any order. A writer and its loader have to change together, or saved gases no
// longer read back the same.
const TemplateItemTable<CustomGasRecord>& TemplateRecordDecoder::UserGasTable() {
  using G = CustomGasRecord;
  static const TemplateItemTable<G> table({
      GasRow{"", "id", nullptr, [](const G& g) { return TemplateItems::Int(g.gasId); },
             [](G& g, const std::string& v) { return g.gasId = Low16(TemplateItems::ToInt(v)), true; }},
      {"", "name", nullptr, GasNameText, GasName},
      {"", "mw", nullptr, GasFloatText<&GasRecord::molecularWeight>, GasFloat<&GasRecord::molecularWeight>},
      {"", "11.7", nullptr, GasFloatText<&GasRecord::cf117>, GasFloat<&GasRecord::cf117>},
      {"", "10.6", nullptr, GasFloatText<&GasRecord::cf106>, GasFloat<&GasRecord::cf106>},
      {"", "9.8", nullptr, GasFloatText<&GasRecord::cf98>, GasFloat<&GasRecord::cf98>},
      {"", "lel", nullptr, GasFloatText<&GasRecord::lelFactor>, GasFloat<&GasRecord::lelFactor>},
      {"", "high", nullptr, GasLimitText<&GasRecord::high>, GasLimit<&GasRecord::high>},
      {"", "low", nullptr, GasLimitText<&GasRecord::low>, GasLimit<&GasRecord::low>},
      {"", "twa", nullptr, GasLimitText<&GasRecord::twa>, GasLimit<&GasRecord::twa>},
      {"", "stel", nullptr, GasLimitText<&GasRecord::stel>, GasLimit<&GasRecord::stel>},
      {"", "span", nullptr, GasLimitText<&GasRecord::span>, GasLimit<&GasRecord::span>},
  });
  return table;
}

bool TemplateRecordDecoder::DecodeSensor(const TemplateItemList& items, SensorDecoding& decoding,
                                         const TemplateItemTable<SensorDecoding>& table) {
  if (!table.Apply("", items, decoding)) return false;
  // This has to wait until all items are applied: the sensor id may stand after the alarm texts in
  // the file, and a flag cleared earlier would be set again by a later "stel_alarm" or
  // "twa_alarm".
  if (decoding.inertO2Instrument && InstrumentId::IsO2Sensor(decoding.record.sensorId)) {
    decoding.record.presentMask &= static_cast<std::uint16_t>(~(kStelBit | kTwaBit));
  }
  return true;
}

bool TemplateRecordDecoder::DecodeUserGas(const TemplateItemList& items, CustomGasRecord& gas) {
  // Keys absent from the list leave their fields as the caller set them, so a caller that wants
  // defaults must prepare the record first.
  return UserGasTable().Apply("", items, gas, TemplateUnknownKey::kIgnore);
}

std::optional<std::vector<Decoder::SensorIdentity>> TemplateRecordDecoder::ReadSensorIdentities(
    const tinyxml2::XMLDocument& document) {
  const tinyxml2::XMLElement* sensors = TemplateItems::FindInRoot(document, "public/sensors");
  // A section without any `sensor` counts as missing here, whereas DecodeSensors returns an empty
  // list for it.
  if (sensors == nullptr || sensors->FirstChildElement("sensor") == nullptr) return std::nullopt;
  std::vector<SensorIdentity> identities;
  for (const tinyxml2::XMLElement* sensor = sensors->FirstChildElement("sensor"); sensor != nullptr;
       sensor = sensor->NextSiblingElement("sensor")) {
    SensorIdentity identity;
    // Separate flags are needed because 0 is both the initial value and a value that can be read
    // from the file.
    bool id = false, type = false, channel = false;
    for (const TemplateItem& item : TemplateItems::Read(sensor)) {
      // The names shift here: the identity's sensorId comes from "parent_sensor_id" and its
      // sensorType from "sensor_id". The sensor record stores the same two keys as parentSensorId
      // and sensorId.
      if (item.key == "parent_sensor_id") {
        identity.sensorId = TemplateItems::HexAfterPrefix(item.value);
        id = true;
      } else if (item.key == "sensor_id") {
        identity.sensorType = TemplateItems::HexAfterPrefix(item.value);
        type = true;
      } else if (item.key == "real_range") {
        // The identity takes "real_range" as a number, while the sensor table keeps it as text.
        // Text without leading digits gives channel 0.
        identity.channel = TemplateItems::ToInt(item.value);
        channel = true;
      }
      if (id && type && channel) break;
    }
    // A sensor lacking some of the three keys is still added, with 0 for each missing value, so
    // the list keeps one entry per element in document order.
    identities.push_back(identity);
  }
  return identities;
}

std::optional<std::vector<TemplateSensorRecord>> TemplateRecordDecoder::DecodeSensors(
    const tinyxml2::XMLDocument& document, bool inertO2Instrument, const TemplateItemTable<SensorDecoding>& table) {
  const tinyxml2::XMLElement* sensors = TemplateItems::FindInRoot(document, "public/sensors");
  if (sensors == nullptr) return std::nullopt;
  std::vector<TemplateSensorRecord> records;
  for (const tinyxml2::XMLElement* sensor = sensors->FirstChildElement("sensor"); sensor != nullptr;
       sensor = sensor->NextSiblingElement("sensor")) {
    // A new decoding for each sensor keeps texts and flags of the previous one from carrying over.
    SensorDecoding decoding;
    decoding.inertO2Instrument = inertO2Instrument;
    // One refused sensor discards those already decoded, so the caller can apply a result knowing
    // that it is complete.
    if (!DecodeSensor(TemplateItems::Read(sensor), decoding, table)) return std::nullopt;
    records.push_back(decoding.record);
  }
  return records;
}

std::optional<SensorSummaryRecord> TemplateRecordDecoder::DecodeSensorSummary(const tinyxml2::XMLDocument& document) {
  const tinyxml2::XMLElement* summary = TemplateItems::FindInRoot(document, "public/sensor_summary");
  // Find accepts a null parent and Read a null element, so a missing summary just yields an empty
  // list and can be tested afterwards.
  const TemplateItemList apply = TemplateItems::Read(TemplateItems::Find(summary, "sensor_apply"));
  if (summary == nullptr || apply.empty()) return std::nullopt;
  SummaryDecoding decoding;
  if (!SummaryTable().Apply("sensor_apply", apply, decoding)) return std::nullopt;
  for (const tinyxml2::XMLElement* sensor = summary->FirstChildElement("sensor"); sensor != nullptr;
       sensor = sensor->NextSiblingElement("sensor")) {
    // Tested before the row is decoded, because the loaders would otherwise write past the last
    // row.
    if (decoding.row >= SensorSummaryRecord::kRows) {
      LOG(WARNING) << "template: the sensor summary holds more than " << SensorSummaryRecord::kRows << " rows";
      return std::nullopt;
    }
    if (!SummaryTable().Apply("sensor", TemplateItems::Read(sensor), decoding)) return std::nullopt;
    // The count rises only after a row was accepted: after the first `sensor` both row and
    // rowCount are 1, and row is the index for the next element.
    decoding.record.rowCount = ++decoding.row;
  }
  return decoding.record;
}

std::optional<std::vector<CustomGasRecord>> TemplateRecordDecoder::DecodeUserGases(const tinyxml2::XMLDocument& document) {
  const tinyxml2::XMLElement* gases = TemplateItems::FindInRoot(document, "user_gas");
  if (gases == nullptr) return std::nullopt;
  std::vector<CustomGasRecord> records;
  for (const tinyxml2::XMLElement* item = gases->FirstChildElement("user_gas_item"); item != nullptr;
       item = item->NextSiblingElement("user_gas_item")) {
    // Zeroed for each gas, so items missing from the file read as 0 or an empty name. A `user_gas`
    // section without entries gives an empty list, not nullopt.
    CustomGasRecord gas{};
    if (!DecodeUserGas(TemplateItems::Read(item), gas)) return std::nullopt;
    records.push_back(gas);
  }
  return records;
}
