/*
 * Keeps the instrument unit's settings as keyed rows, one header list plus one list per sensor
 * slot, and converts them to and from the little-endian image. The constructor creates the rows;
 * typed setters and getters reach them by key, and BuildConfig and ParseConfig go through those
 * same accessors. Sensor keys double as byte offsets in a record, so changing a key also moves the
 * field in the image. The image bytes belong to the DoxaBlockImage base: StartConfigImage comes
 * before the byte writes and SealConfigImage after them. Storing into a row leaves an image built
 * earlier as it was.
 */
#include "model/udisk/config_doxa.h"

#include <glog/logging.h>

#include <algorithm>

#include "protocol/byte_reader.h"
#include "protocol/instrument_id.h"
#include "protocol/value_codec.h"
#include "utils/kivrel/alarm_defaults.h"

namespace {

constexpr std::uint8_t kDefaultVersion = 1;
constexpr std::uint8_t kAllFunctions = 0x3F;  // calibration, bump, low, high, STEL, TWA
// SetDefaults gives this value to both the calibration and the bump interval; BuildFieldList
// starts those rows at 0 instead.
constexpr std::uint16_t kDefaultInterval = 180;
constexpr std::uint8_t kUnitPpm = 2;
constexpr std::uint8_t kUnitPercent = 3;
constexpr std::uint8_t kUnitLel = 4;

// What the sensor type decides about its defaults: the unit selects the scale of the raw alarm
// values, and the flag tells SetDefaults whether to write the STEL and TWA rows.
struct SensorKind {
  std::uint8_t unit;
  bool hasExposureLimits;  // LEL and O2 sensors have no STEL or TWA
};

// The 16-bit id from a sensor record is widened with kBareSensorBase into the 32-bit type id that
// the InstrumentId tests take. An id that neither test recognises falls through to ppm with
// exposure limits.
SensorKind KindOf(std::uint16_t sensorId) {
  const std::uint32_t typeId = InstrumentId::kBareSensorBase | sensorId;
  if (InstrumentId::IsLelSensor(typeId)) return {kUnitLel, false};
  if (InstrumentId::IsO2Sensor(typeId)) return {kUnitPercent, false};
  return {kUnitPpm, true};
}

// Encodes in single precision, as the instruments do: 4.7 ppm becomes 4700, not 4699.
std::int32_t Encode(std::uint8_t unit, float value) {
  // The unit is state inside the codec, which is reached by reference, so it has to be set before
  // Encode; otherwise the value would be scaled by whichever unit was set last.
  ValueCodec& codec = GetValueCodec();
  codec.SetUnitType(unit);
  return codec.Encode(value);
}

}  // namespace

CCfgDoxa::CCfgDoxa() { BuildFieldList(); }

CCfgDoxa::~CCfgDoxa() { Clear(); }

// Each starting value also fixes the type its row holds, which is why the zeros are written as
// std::uint16_t{0} or std::uint8_t{0}. A new row needs the same type here, in its setter and in
// its getter.
void CCfgDoxa::BuildFieldList() {
  headerFields_ = {
      {"CRC Value", std::uint16_t{0}, kCrcValueKey},
      {"Config Length", std::uint16_t{0}, kConfigLengthKey},
      {"Version Number", std::uint8_t{0}, kVersionKey},
      {"Enable Function", std::uint8_t{0}, kEnableFunctionKey},
      {"Sensor Number", std::uint8_t{0}, kSensorNumberKey},
  };
  // Slots that a parsed image does not cover show the alarm-defaults sensors, STEL and TWA
  // included even where the sensor has none.
  for (std::size_t slot = 0; slot < kSensorSlots; ++slot) {
    const std::uint16_t id = AlarmDefaults::AlarmDefaultsKeyAt(slot);
    // The unit only picks the scale of the four alarm values below; the Measurement Unit row
    // itself starts at 0 until SetDefaults, ParseConfig or a caller stores one.
    const std::uint8_t unit = KindOf(id).unit;
    sensorFields_[slot] = {
        {"Sensor ID", id, kSensorIdKey},
        {"Measurement Unit", std::uint8_t{0}, kMeasurementUnitKey},
        {"Calibration Interval", std::uint16_t{0}, kCalibrationIntervalKey},
        {"Bump Interval", std::uint16_t{0}, kBumpIntervalKey},
        {"Low Alarm", Encode(unit, AlarmDefaults::DefaultLowAlarm(id)), kLowAlarmKey},
        {"High Alarm", Encode(unit, AlarmDefaults::DefaultHighAlarm(id)), kHighAlarmKey},
        {"Stel Alarm", Encode(unit, AlarmDefaults::DefaultStel(id)), kStelAlarmKey},
        {"Twa Alarm", Encode(unit, AlarmDefaults::DefaultTwa(id)), kTwaAlarmKey},
    };
  }
}

// Removes the rows themselves, not just their values. Only the constructor calls BuildFieldList,
// so a cleared object has no rows left for the setters to store into.
void CCfgDoxa::Clear() {
  headerFields_.clear();
  for (auto& list : sensorFields_) list.clear();
  FreeBuffers();
}

DoxaConfigField* CCfgDoxa::FindHeaderField(std::uint32_t key) {
  return FindDoxaField(headerFields_, key);
}

const DoxaConfigField* CCfgDoxa::FindHeaderField(std::uint32_t key) const {
  return FindDoxaField(headerFields_, key);
}

// The slot is tested before it indexes the array. The null result for a slot of 8 or more is what
// makes the sensor getters return 0.
DoxaConfigField* CCfgDoxa::FindSensorField(std::size_t slot, std::uint32_t key) {
  return slot < kSensorSlots ? FindDoxaField(sensorFields_[slot], key) : nullptr;
}

const DoxaConfigField* CCfgDoxa::FindSensorField(std::size_t slot, std::uint32_t key) const {
  return slot < kSensorSlots ? FindDoxaField(sensorFields_[slot], key) : nullptr;
}

bool CCfgDoxa::SetCrcValue(std::uint16_t value) {
  return StoreDoxaField(FindHeaderField(kCrcValueKey), value);
}

bool CCfgDoxa::SetConfigLength(std::uint16_t value) {
  return StoreDoxaField(FindHeaderField(kConfigLengthKey), value);
}

bool CCfgDoxa::SetVersion(std::uint8_t value) {
  return StoreDoxaField(FindHeaderField(kVersionKey), value);
}

std::uint8_t CCfgDoxa::GetVersion() const {
  return DoxaFieldAs<std::uint8_t>(FindHeaderField(kVersionKey));
}

bool CCfgDoxa::SetEnableFunction(std::uint8_t value) {
  return StoreDoxaField(FindHeaderField(kEnableFunctionKey), value);
}

std::uint8_t CCfgDoxa::GetEnableFunction() const {
  return DoxaFieldAs<std::uint8_t>(FindHeaderField(kEnableFunctionKey));
}

bool CCfgDoxa::SetSensorNumber(std::uint8_t value) {
  // A count of 0 to 8 is stored. From 9 up the row keeps its old value and the caller gets true,
  // which in this class means not stored.
  if (value > kSensorSlots) {
    LOG(INFO) << "Sensor number " << int{value} << " refused: the unit has " << kSensorSlots
              << " slots";
    return true;
  }
  return StoreDoxaField(FindHeaderField(kSensorNumberKey), value);
}

std::uint8_t CCfgDoxa::GetSensorNumber() const {
  return DoxaFieldAs<std::uint8_t>(FindHeaderField(kSensorNumberKey));
}

// Leaves out the two CRC bytes, as the length field does: no sensors give 5, two give 5 + 46 = 51
// and eight give 5 + 184 = 189, for a whole image of 191 bytes.
std::uint16_t CCfgDoxa::ComputeConfigLength() const {
  // The setter and the parser keep the count within the slots; the bound keeps a row changed
  // behind their back from sizing an image beyond them.
  const std::size_t sensors = std::min<std::size_t>(GetSensorNumber(), kSensorSlots);
  return static_cast<std::uint16_t>(kHeaderSize - 2 + kSensorRecordSize * sensors);
}

// True means the slot is usable, the opposite sense of the setters' result, so SetSensorValue
// turns a false from here into true. The text in what only names the field in the log line.
bool CCfgDoxa::CheckSlot(std::size_t slot, const char* what) const {
  if (slot < kSensorSlots) return true;
  LOG(INFO) << what << " of sensor slot " << slot << " refused: the unit has " << kSensorSlots
            << " slots";
  return false;
}

// T is deduced from the value, so the parameter type of the public setter decides the type that is
// stored. It has to agree with the type BuildFieldList gave the row.
template <class T>
bool CCfgDoxa::SetSensorValue(std::size_t slot, std::uint32_t key, T value, const char* what) {
  if (!CheckSlot(slot, what)) return true;
  return StoreDoxaField(FindSensorField(slot, key), value);
}

template <class T>
T CCfgDoxa::GetSensorValue(std::size_t slot, std::uint32_t key) const {
  return DoxaFieldAs<T>(FindSensorField(slot, key));
}

bool CCfgDoxa::SetSensorId(std::size_t slot, std::uint16_t value) {
  return SetSensorValue(slot, kSensorIdKey, value, "Sensor ID");
}
std::uint16_t CCfgDoxa::GetSensorId(std::size_t slot) const {
  return GetSensorValue<std::uint16_t>(slot, kSensorIdKey);
}
bool CCfgDoxa::SetMeasurementUnit(std::size_t slot, std::uint8_t value) {
  return SetSensorValue(slot, kMeasurementUnitKey, value, "Measurement unit");
}
std::uint8_t CCfgDoxa::GetMeasurementUnit(std::size_t slot) const {
  return GetSensorValue<std::uint8_t>(slot, kMeasurementUnitKey);
}
bool CCfgDoxa::SetCalibrationInterval(std::size_t slot, std::uint16_t value) {
  return SetSensorValue(slot, kCalibrationIntervalKey, value, "Calibration interval");
}
std::uint16_t CCfgDoxa::GetCalibrationInterval(std::size_t slot) const {
  return GetSensorValue<std::uint16_t>(slot, kCalibrationIntervalKey);
}
bool CCfgDoxa::SetBumpInterval(std::size_t slot, std::uint16_t value) {
  return SetSensorValue(slot, kBumpIntervalKey, value, "Bump interval");
}
std::uint16_t CCfgDoxa::GetBumpInterval(std::size_t slot) const {
  return GetSensorValue<std::uint16_t>(slot, kBumpIntervalKey);
}
bool CCfgDoxa::SetLowAlarm(std::size_t slot, std::int32_t value) {
  return SetSensorValue(slot, kLowAlarmKey, value, "Low alarm");
}
std::int32_t CCfgDoxa::GetLowAlarm(std::size_t slot) const {
  return GetSensorValue<std::int32_t>(slot, kLowAlarmKey);
}
bool CCfgDoxa::SetHighAlarm(std::size_t slot, std::int32_t value) {
  return SetSensorValue(slot, kHighAlarmKey, value, "High alarm");
}
std::int32_t CCfgDoxa::GetHighAlarm(std::size_t slot) const {
  return GetSensorValue<std::int32_t>(slot, kHighAlarmKey);
}
bool CCfgDoxa::SetStelAlarm(std::size_t slot, std::int32_t value) {
  return SetSensorValue(slot, kStelAlarmKey, value, "STEL alarm");
}
std::int32_t CCfgDoxa::GetStelAlarm(std::size_t slot) const {
  return GetSensorValue<std::int32_t>(slot, kStelAlarmKey);
}
bool CCfgDoxa::SetTwaAlarm(std::size_t slot, std::int32_t value) {
  return SetSensorValue(slot, kTwaAlarmKey, value, "TWA alarm");
}
std::int32_t CCfgDoxa::GetTwaAlarm(std::size_t slot) const {
  return GetSensorValue<std::int32_t>(slot, kTwaAlarmKey);
}

std::uint32_t CCfgDoxa::BuildConfig() {
  const std::uint16_t length = ComputeConfigLength();
  (void)SetConfigLength(length);
  const std::span<std::uint8_t> image = StartConfigImage(length);
  // The count is worked back from the length, (189 - 5) / 23 = 8, so the buffer size, the count
  // byte and the number of records written below cannot disagree.
  const std::size_t sensors = (length - (kHeaderSize - 2)) / kSensorRecordSize;
  image[4] = GetVersion();
  image[5] = GetEnableFunction();
  image[6] = static_cast<std::uint8_t>(sensors);
  for (std::size_t slot = 0; slot < sensors; ++slot) {
    // Slot 2 starts at 7 + 23 x 2 = 53, which puts its low alarm at 53 + 7 = 60.
    std::uint8_t* record = image.data() + kHeaderSize + kSensorRecordSize * slot;
    WriteU16Le(record + kSensorIdKey, GetSensorId(slot));
    record[kMeasurementUnitKey] = GetMeasurementUnit(slot);
    WriteU16Le(record + kCalibrationIntervalKey, GetCalibrationInterval(slot));
    WriteU16Le(record + kBumpIntervalKey, GetBumpInterval(slot));
    WriteU32Le(record + kLowAlarmKey, static_cast<std::uint32_t>(GetLowAlarm(slot)));
    WriteU32Le(record + kHighAlarmKey, static_cast<std::uint32_t>(GetHighAlarm(slot)));
    WriteU32Le(record + kStelAlarmKey, static_cast<std::uint32_t>(GetStelAlarm(slot)));
    WriteU32Le(record + kTwaAlarmKey, static_cast<std::uint32_t>(GetTwaAlarm(slot)));
  }
  // Must stay the last step, since the CRC covers the bytes from offset 2 on, the sensor records
  // included.
  return SealConfigImage();
}

// All checks come before the first setter, which is how a refused image leaves the rows unchanged.
// The CRC is only copied into its row here; comparing it is the job of CheckCrc.
bool CCfgDoxa::ParseConfig() {
  const std::span<const std::uint8_t> image = ConfigContent();
  if (image.size() < kHeaderSize) {
    LOG(INFO) << "Unit configuration of " << image.size() << " bytes is shorter than its header";
    return false;
  }
  const std::uint16_t length = ReadU16Le(image.data() + 2);
  const std::uint8_t sensors = image[6];
  // The image as far as its length field and its bytes both reach.
  const std::size_t end = std::min<std::size_t>(std::size_t{length} + 2, image.size());
  // With a length field of 51, end is at most 53, so two records fit (7 + 46 = 53) and three,
  // needing 76, are refused. A length field below 5 fails here even with no sensors, as end is
  // then less than the header.
  if (sensors > kSensorSlots || kHeaderSize + kSensorRecordSize * sensors > end) {
    LOG(INFO) << "Unit configuration refused: " << int{sensors} << " sensor records in "
              << end << " bytes (at most " << kSensorSlots << ")";
    return false;
  }
  (void)SetCrcValue(ReadU16Le(image.data()));
  (void)SetConfigLength(length);
  (void)SetVersion(image[4]);
  (void)SetEnableFunction(image[5]);
  (void)SetSensorNumber(sensors);
  // Only the slots the image covers are written; after an image with two sensors, slots 2 to 7
  // still hold their earlier rows.
  for (std::size_t slot = 0; slot < sensors; ++slot) {
    const std::uint8_t* record = image.data() + kHeaderSize + kSensorRecordSize * slot;
    (void)SetSensorId(slot, ReadU16Le(record + kSensorIdKey));
    (void)SetMeasurementUnit(slot, record[kMeasurementUnitKey]);
    (void)SetCalibrationInterval(slot, ReadU16Le(record + kCalibrationIntervalKey));
    (void)SetBumpInterval(slot, ReadU16Le(record + kBumpIntervalKey));
    (void)SetLowAlarm(slot, static_cast<std::int32_t>(ReadU32Le(record + kLowAlarmKey)));
    (void)SetHighAlarm(slot, static_cast<std::int32_t>(ReadU32Le(record + kHighAlarmKey)));
    (void)SetStelAlarm(slot, static_cast<std::int32_t>(ReadU32Le(record + kStelAlarmKey)));
    (void)SetTwaAlarm(slot, static_cast<std::int32_t>(ReadU32Le(record + kTwaAlarmKey)));
  }
  return true;
}

std::optional<std::string> CCfgDoxa::CheckCrc() const {
  return CheckConfigCrc("Unit configuration");
}

// Changes the rows only; BuildConfig has to follow before the image carries these values.
void CCfgDoxa::SetDefaults() {
  (void)SetVersion(kDefaultVersion);
  (void)SetEnableFunction(kAllFunctions);
  (void)SetSensorNumber(static_cast<std::uint8_t>(kSensorSlots));
  for (std::size_t slot = 0; slot < kSensorSlots; ++slot) {
    const std::uint16_t id = AlarmDefaults::AlarmDefaultsKeyAt(slot);
    const SensorKind kind = KindOf(id);
    (void)SetSensorId(slot, id);
    (void)SetMeasurementUnit(slot, kind.unit);
    (void)SetHighAlarm(slot, Encode(kind.unit, AlarmDefaults::DefaultHighAlarm(id)));
    (void)SetLowAlarm(slot, Encode(kind.unit, AlarmDefaults::DefaultLowAlarm(id)));
    // For LEL and O2 sensors the two rows are not written and keep what they held.
    if (kind.hasExposureLimits) {
      (void)SetStelAlarm(slot, Encode(kind.unit, AlarmDefaults::DefaultStel(id)));
      (void)SetTwaAlarm(slot, Encode(kind.unit, AlarmDefaults::DefaultTwa(id)));
    }
    (void)SetCalibrationInterval(slot, kDefaultInterval);
    (void)SetBumpInterval(slot, kDefaultInterval);
  }
}

// The size passed on is fixed, so the answer for the configuration does not depend on the sensor
// count currently stored.
std::uint32_t CCfgDoxa::GetBlockCount(int part) const {
  // Mode 0 counts the image of a full unit (8 sensors, 191 bytes): one block.
  constexpr std::uint32_t kFullImage = kHeaderSize + kSensorRecordSize * kSensorSlots;
  return BlockCountOf(part, kFullImage);
}

bool CCfgDoxa::MeasureBlock(const std::uint8_t* bytes, std::uint16_t& length) {
  std::vector<std::uint8_t> scratch;
  // Receives the decompressed size. Since length is overwritten even when InflateBlock fails, a
  // caller that still needs the compressed size must keep its own copy.
  std::uint16_t plain = 0;
  const bool ok = InflateBlock(bytes, length, scratch, plain);
  length = plain;
  return ok;
}
