// The shared multi-gas protocol's identity, sensor, custom gas and wireless commands. The
// per-sensor commands address the sensor at the current index, which is checked against the
// family's sensor positions before a byte is read or sent.
#include <glog/logging.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "model/multi_gas/multi_gas_protocol.h"
#include "model/product/custom_gas_wire.h"
#include "model/product/set_result_rule.h"
#include "protocol/byte_reader.h"
#include "protocol/instrument_id.h"

namespace {

// Turns the protocol object's members into request payloads and reply payloads back into members.
// Build methods pack the current sensor, custom gas or channel fields and return what Transact or
// SendOneByte gives; Parse methods check the length, store what starts at byte 2 or later, and
// answer 0 for accepted or 7 for rejected. Some replies steer later requests: the interval reply
// picks the width of the interval write, and the wireless list reply picks the entry the channel
// commands address. The current sensor or custom gas has to be selected before its request is
// built and stay selected until the reply is parsed.
constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
constexpr std::size_t kSnChars = 12;
constexpr std::size_t kSensorSnMaxReply = 34;
constexpr std::size_t kSensorListHead = 3;  // code, count
constexpr std::size_t kParameterHead = 4;   // code, uint16 mask
constexpr std::size_t kParameterBits = 16;
constexpr std::uint16_t kDateReply = 6;
constexpr std::uint16_t kWideIntervalReply = 6;
constexpr std::uint16_t kNarrowIntervalReply = 4;
constexpr std::uint16_t kGasIdReply = 7;
constexpr std::uint8_t kGasIdSelector = 3;
constexpr std::uint8_t kHighestModuleType = 7;
// Accepted beside types 0 to 7, and also written to the field when a reply holds anything else.
constexpr std::uint8_t kNoModuleType = 255;
// Stands in for the channel index while no single module has been listed; real entries start at 0.
constexpr std::uint8_t kNoChannelEntry = 0xFF;
constexpr std::uint16_t kChannelReplyLength = 4;
// Parameter bits and what they carry.
enum ParameterBit : unsigned {
  // Bits 0 to 5 double as indexes into the alarm arrays of the parameter read and write, so
  // renumbering them means reordering both arrays.
  kHighAlarm = 0,
  kRange = 5,
  // Its four bytes hold two 16-bit numbers, param7 first and the decimals second.
  kDecimals = 7,
  kUnit = 8,
  kParam9 = 9,
};

bool HasBit(std::uint16_t mask, unsigned bit) { return (mask >> bit) & 1u; }
// Compares ASCII ranges directly, so the C locale has no influence on which serials pass.
bool IsLetterOrDigit(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// Space up to '~'; the control characters, 0x7F and everything from 0x80 up fail.
bool IsPrintable(std::uint8_t c) { return c >= 0x20 && c < 0x7F; }
// Signed values travel as their two's complement bits: -1 goes out as FF FF FF FF, and FromWire
// turns that back into -1.
std::uint32_t AsWire(std::int32_t value) { return static_cast<std::uint32_t>(value); }
std::int32_t FromWire(std::uint32_t value) { return static_cast<std::int32_t>(value); }

// Fills exactly four bytes from the given position: year 2000, month 1, day 2 becomes 07 D0 01 02.
// The caller must have that room.
void PutDate(std::uint8_t* at, std::uint16_t year, std::uint8_t month, std::uint8_t day) {
  WriteU16Be(at, year);
  at[2] = month;
  at[3] = day;
}

}  // namespace

// ---- identity ----

std::uint8_t MultiGasProtocol::ParseSn(const std::uint8_t* payload, std::uint16_t length) {
  // Two leading bytes and twelve characters make 14. A longer reply passes too, and what follows
  // the twelfth character is ignored.
  if (length < 2 + kSnChars) {
    LOG(INFO) << "the length of payload is " << length << " should be 14 for command get sn";
    return kReject;
  }
  char* sn = MutableProductSn();
  for (std::size_t j = 0; j < kSnChars; ++j) {
    const std::uint8_t c = payload[2 + j];
    // One character outside 0-9, A-Z and a-z rejects the whole reply, so a serial padded with
    // spaces or zeros does not pass.
    if (!IsLetterOrDigit(c)) {
      LOG(INFO) << "the byte " << static_cast<int>(c) << " is invalid to sn";
      return kReject;
    }
    sn[j] = static_cast<char>(c);
  }
  // A longer serial kept before must not leave its tail behind the one read.
  sn[kSnChars] = '\0';
  return kAccept;
}

// Sends the bare text without its terminator or a length byte. The search for the terminator stops
// at kSerialNumberSize, so the length stays bounded even if the buffer is completely filled.
std::uint8_t MultiGasProtocol::BuildSetSnRequest(int index) {
  const char* sn = GetProductSn();
  const auto length = static_cast<std::uint16_t>(strnlen(sn, kSerialNumberSize));
  return Transact(index, reinterpret_cast<const std::uint8_t*>(sn), length);
}

// Accepts 3 to 34 bytes, which is 1 to 32 bytes of text after the two leading ones. Unlike the
// product serial, the text may have any length and any printable character.
std::uint8_t MultiGasProtocol::ParseSensorSn(const std::uint8_t* payload, std::uint16_t length) {
  if (length > kSensorSnMaxReply) {
    LOG(INFO) << "the length of string for product sn is out of range for command get product sn";
    return kReject;
  }
  if (length <= 2) {
    LOG(INFO) << "the sensor " << static_cast<int>(currentSensor_) << " sn should not be empty";
    return kReject;
  }
  MultiGasSensorRecord* sensor = CurrentSensorRecord("get product sn");
  if (sensor == nullptr) return kReject;
  auto& sn = sensor->serialNumber;
  // Clearing first supplies the terminator: the loop below never writes the last element, so the
  // text ends in zero whatever its length.
  sn.fill(0);
  const std::size_t available = length - 2u;
  for (std::size_t copied = 0; copied < available; ++copied) {
    const std::uint8_t c = payload[2 + copied];
    // A zero ends the text early, so a zero-padded reply is fine. If the very first byte is zero,
    // the serial ends up empty and the reply is still accepted.
    if (c == 0) break;
    // Tested before the store, so a field of N bytes takes at most N - 1 characters. The cut text
    // counts as accepted.
    if (copied == sn.size() - 1) {
      // The field keeps its terminator; a longer text is cut.
      LOG(INFO) << "the length of string for product sn is out of range for command get product sn";
      break;
    }
    if (!IsPrintable(c)) {
      LOG(INFO) << "not printable character " << static_cast<int>(c) << " at payload "
                << 2 + copied << " for command get product sn";
      return kReject;
    }
    sn[copied] = static_cast<char>(c);
  }
  return kAccept;
}

// Addresses the relay by currentSubDevice_ as two bytes, high byte first: 0x0102 goes out as 01
// 02.
std::uint8_t MultiGasProtocol::BuildRelaySetRelayOnRequest(int index) {
  std::uint8_t data[2];
  WriteU16Be(data, currentSubDevice_);
  return Transact(index, data, sizeof data);
}

// ---- sensor requests ----

std::uint8_t MultiGasProtocol::BuildSensorIndexRequest(int index) {
  return SendOneByte(index, currentSensor_);
}

// The point index is the second byte; the first is fixed at zero.
std::uint8_t MultiGasProtocol::BuildCalibrationPointRequest(int index) {
  const std::uint8_t data[2] = {0, calibrationPointIndex_};
  return Transact(index, data, sizeof data);
}

// Sends the same two leading bytes, sensor and selector, with which the matching set request
// starts.
std::uint8_t MultiGasProtocol::BuildGetCalibrationMeasurementGasRequest(int index) {
  const std::uint8_t data[2] = {currentSensor_, kGasIdSelector};
  return Transact(index, data, sizeof data);
}

// The mask states which parameters are wanted. Parsing does not rely on it: ParseSensorParameters
// follows the mask inside the reply.
std::uint8_t MultiGasProtocol::BuildGetSensorParametersRequest(int index) {
  std::uint8_t data[3] = {currentSensor_};
  WriteU16Be(data + 1, parameterRequestMask_);
  return Transact(index, data, sizeof data);
}

std::uint8_t MultiGasProtocol::BuildGetCustomSensorDisplayNameRequest(int index) {
  return SendOneByte(index, currentSensor_);
}

// Packs the chosen values in ascending bit order with no gaps, the layout the parameter reply also
// uses. With mask 0x0101 (bits 0 and 8) the high alarm lands at byte 3 and the unit at byte 7, and
// 11 bytes are sent.
std::uint8_t MultiGasProtocol::BuildSetSensorParametersRequest(int index) {
  const MultiGasSensorRecord* sensor = CurrentSensorRecord("set sensor parameters");
  if (sensor == nullptr) return kProductPackFailed;
  // Sensor, mask and at most eight 4-byte values (bits 6 and 7 send nothing).
  std::uint8_t data[3 + 4 * 8] = {currentSensor_};
  WriteU16Be(data + 1, setParameterMask_);
  // The bit number is the index here, so this order has to follow bits 0 to 5 and match the
  // pointer array in ParseSensorParameters.
  const std::int32_t alarms[] = {sensor->highAlarm, sensor->lowAlarm, sensor->stelAlarm,
                                 sensor->twaAlarm,  sensor->span,     sensor->range};
  std::size_t at = 3;
  for (unsigned bit = kHighAlarm; bit <= kRange; ++bit) {
    // A cleared bit takes no space; the position moves on only for values really written.
    if (!HasBit(setParameterMask_, bit)) continue;
    WriteU32Be(data + at, AsWire(alarms[bit]));
    at += 4;
  }
  if (HasBit(setParameterMask_, kUnit)) {
    WriteU32Be(data + at, sensor->unit);  // the unit sits in the last two of its four bytes
    at += 4;
  }
  if (HasBit(setParameterMask_, kParam9)) {
    WriteU32Be(data + at, AsWire(sensor->param9));
    at += 4;
  }
  // Only the filled part goes out. With an empty mask that is the sensor and the mask, three
  // bytes.
  const std::uint8_t result = Transact(index, data, static_cast<std::uint16_t>(at));
  // The pause follows the write whether or not it succeeded, and a zero setting skips it. The
  // result was taken beforehand, so the outcome of the wait does not change what the caller gets.
  if (sensorWriteSettle_.count() > 0) (void)Sleep(sensorWriteSettle_);
  return result;
}

// Sends five bytes: the sensor, then the date in the layout ParseSensorCalibrationDate reads from
// byte 2 on.
std::uint8_t MultiGasProtocol::BuildSetSensorCalibrationDateRequest(int index) {
  const MultiGasSensorRecord* sensor = CurrentSensorRecord("set sensor calibration date");
  if (sensor == nullptr) return kProductPackFailed;
  std::uint8_t data[5] = {currentSensor_};
  PutDate(data + 1, sensor->calibrationYear, sensor->calibrationMonth, sensor->calibrationDay);
  return Transact(index, data, sizeof data);
}

// Same five-byte form as the calibration date, filled from the bump fields of the record.
std::uint8_t MultiGasProtocol::BuildSetSensorBumpDateRequest(int index) {
  const MultiGasSensorRecord* sensor = CurrentSensorRecord("set sensor bump date");
  if (sensor == nullptr) return kProductPackFailed;
  std::uint8_t data[5] = {currentSensor_};
  PutDate(data + 1, sensor->bumpYear, sensor->bumpMonth, sensor->bumpDay);
  return Transact(index, data, sizeof data);
}

// Bump comes before calibration in both widths. The wide form is 5 bytes with two per interval,
// the narrow one 3 bytes with one each. ParseBumpCalInterval sets the width, so the intervals
// should be read before they are written.
std::uint8_t MultiGasProtocol::BuildSetBumpCalIntervalRequest(int index) {
  const MultiGasSensorRecord* sensor = CurrentSensorRecord("set bump/cal interval");
  if (sensor == nullptr) return kProductPackFailed;
  std::uint8_t data[5] = {currentSensor_};
  // The width the instrument answered with last decides the width it takes.
  if (wideIntervals_ != 0) {
    WriteU16Be(data + 1, sensor->bumpInterval);
    WriteU16Be(data + 3, sensor->calibrationInterval);
    return Transact(index, data, 5);
  }
  // In this branch the last two bytes of the buffer stay unused, and the length of 3 keeps them
  // from being sent.
  data[1] = static_cast<std::uint8_t>(sensor->bumpInterval);
  data[2] = static_cast<std::uint8_t>(sensor->calibrationInterval);
  return Transact(index, data, 3);
}

// Six bytes: sensor, selector, calibration gas id, measurement gas id. The ids keep the order in
// which ParseCalibrationMeasurementGas reads them.
std::uint8_t MultiGasProtocol::BuildSetCalibrationMeasurementGasRequest(int index) {
  const MultiGasSensorRecord* sensor = CurrentSensorRecord("set calibration /measurement gas");
  if (sensor == nullptr) return kProductPackFailed;
  std::uint8_t data[6] = {currentSensor_, kGasIdSelector};
  WriteU16Be(data + 2, sensor->calibrationGasId);
  WriteU16Be(data + 4, sensor->measurementGasId);
  return Transact(index, data, sizeof data);
}

// ---- sensor replies ----

// Only as many ids as the family's positions hold and the reply carries.
std::uint8_t MultiGasProtocol::ParseInstalledSensorList(const std::uint8_t* payload,
                                                        std::uint16_t length) {
  // Guards the subtraction below as well: it is unsigned, and a length under 3 would wrap to a
  // huge id count.
  if (length < kSensorListHead) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get installed sensor list";
    return kReject;
  }
  // The smallest of three limits wins. If the reply claims 4 sensors but is 9 bytes long, (9 - 3)
  // / 2 leaves 3, provided the family has at least 3 positions. An odd trailing byte is dropped by
  // the division.
  const std::size_t count =
      std::min<std::size_t>({payload[2], sensorSlots_, (length - kSensorListHead) / 2});
  // Entries from this count on are not cleared and may still hold an earlier list, so readers have
  // to stop at sensorCount_.
  sensorCount_ = static_cast<std::uint16_t>(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t id = ReadU16Be(payload + kSensorListHead + 2 * i);
    installedSensorIds_[i] = id;
    // The list keeps the id as it was sent, while the record gets it raised by kBareSensorBase,
    // the same number for sensor and module. The two are not directly comparable.
    sensors_[i].sensorId = sensors_[i].moduleId = InstrumentId::kBareSensorBase + id;
  }
  return kAccept;
}

// The value goes to the protocol's own sensorRange_, not to the range field of a sensor record,
// which ParseSensorParameters fills.
std::uint8_t MultiGasProtocol::ParseSensorRange(const std::uint8_t* payload,
                                                std::uint16_t length) {
  if (length < 6) {
    LOG(INFO) << "the length of payload is " << length
              << " should be 6 for command get sensor range";
    return kReject;
  }
  sensorRange_ = ReadU32Be(payload + 2);
  return kAccept;
}

// The length alone tells the two layouts apart, so it must match exactly. In both, the first value
// starts at byte 4 and the second at byte 8; bytes 2 and 3 are not read.
std::uint8_t MultiGasProtocol::ParseCalibrationPoint(const std::uint8_t* payload,
                                                     std::uint16_t length) {
  if (length == 12) {
    calibrationPointLow_ = ReadU32Be(payload + 4);
    calibrationPointHigh_ = ReadU32Be(payload + 8);
    return kAccept;
  }
  if (length == 10) {
    // The short form carries the second value in 16 bits.
    calibrationPointLow_ = ReadU32Be(payload + 4);
    calibrationPointHigh_ = ReadU16Be(payload + 8);
    return kAccept;
  }
  LOG(INFO) << "the result data of get calibration point length must equal of 12 or 14!";
  return kReject;
}

std::uint8_t MultiGasProtocol::ParseSensorEnableStatus(const std::uint8_t* payload,
                                                       std::uint16_t length) {
  MultiGasSensorRecord* sensor = CurrentSensorRecord("get sensor enable status");
  if (sensor == nullptr) return kReject;
  if (length < 3) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 2 for command get sensor enable status";
    return kReject;
  }
  // Folds every nonzero status into 1, so the field holds just 0 or 1.
  sensor->enabled = payload[2] != 0 ? 1 : 0;
  return kAccept;
}

// The reply describes itself: a mask at byte 2, then four bytes for each set bit, lowest bit
// first. Mask 0x0181 (bits 0, 7 and 8) needs 4 + 3 * 4 = 16 bytes, with the high alarm at 4,
// param7 at 8, the decimals at 10 and the unit at 14.
std::uint8_t MultiGasProtocol::ParseSensorParameters(const std::uint8_t* payload,
                                                     std::uint16_t length) {
  if (length < kParameterHead) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get sensor parameter";
    return kReject;
  }
  MultiGasSensorRecord* sensor = CurrentSensorRecord("get sensor parameter");
  if (sensor == nullptr) return kReject;
  const std::uint16_t mask = ReadU16Be(payload + 2);
  parameterReplyMask_ = mask;
  sensor->parameterMask = mask;
  // Counts all set bits, including those whose values are not kept, because they take up four
  // bytes as well.
  const std::size_t expected = kParameterHead + 4 * std::size_t(std::popcount(mask));
  // The exact match is what lets the loop read without testing the length at each step.
  if (length != expected) {
    LOG(INFO) << "the length of payload is " << length << " should be " << expected
              << " for command get sensor parameter";
    return kReject;
  }
  // Pointers in bit order, the counterpart of the value array in the set request.
  std::int32_t* alarms[] = {&sensor->highAlarm, &sensor->lowAlarm, &sensor->stelAlarm,
                            &sensor->twaAlarm,  &sensor->span,     &sensor->range};
  const std::uint8_t* at = payload + kParameterHead;
  // The position must advance for each set bit, known or not; skipping an unknown one would shift
  // all values after it.
  for (unsigned bit = 0; bit < kParameterBits; ++bit) {
    if (!HasBit(mask, bit)) continue;
    if (bit <= kRange) {
      *alarms[bit] = FromWire(ReadU32Be(at));
    } else if (bit == kDecimals) {
      sensor->param7 = ReadU16Be(at);
      sensor->decimals = ReadU16Be(at + 2);
    } else if (bit == kUnit) {
      sensor->unit = ReadU16Be(at + 2);
    } else if (bit == kParam9) {
      sensor->param9 = FromWire(ReadU32Be(at));
    }
    at += 4;  // the correction factor and bits 10-15 are carried but not kept
  }
  return kAccept;
}

namespace {

// The date of a calibration or bump reply: year, month, day from byte 2.
bool DateFits(std::uint16_t length, const char* command) {
  // Six bytes reach through the day at byte 5. Longer replies pass and their extra bytes are
  // ignored.
  if (length >= kDateReply) return true;
  LOG(INFO) << "the length of string for get last calibration " << length
            << " should be more than 6 for command " << command;
  return false;
}

}  // namespace

// The length and the sensor position are both checked before the first store, so a rejected reply
// leaves the old date whole. The year, month and day are kept as sent, with no calendar check.
std::uint8_t MultiGasProtocol::ParseSensorCalibrationDate(const std::uint8_t* payload,
                                                          std::uint16_t length) {
  if (!DateFits(length, "get last calibration")) return kReject;
  MultiGasSensorRecord* sensor = CurrentSensorRecord("get last calibration");
  if (sensor == nullptr) return kReject;
  sensor->calibrationYear = ReadU16Be(payload + 2);
  sensor->calibrationMonth = payload[4];
  sensor->calibrationDay = payload[5];
  return kAccept;
}

// Reads the same layout as the calibration date into the bump fields, with the same checks ahead
// of the first store.
std::uint8_t MultiGasProtocol::ParseSensorBumpDate(const std::uint8_t* payload,
                                                   std::uint16_t length) {
  if (!DateFits(length, "get last bump")) return kReject;
  MultiGasSensorRecord* sensor = CurrentSensorRecord("get last bump");
  if (sensor == nullptr) return kReject;
  sensor->bumpYear = ReadU16Be(payload + 2);
  sensor->bumpMonth = payload[4];
  sensor->bumpDay = payload[5];
  return kAccept;
}

// Six bytes mean 16-bit intervals and four mean 8-bit ones; other lengths are rejected, since
// nothing else in the reply tells the width.
std::uint8_t MultiGasProtocol::ParseBumpCalInterval(const std::uint8_t* payload,
                                                    std::uint16_t length) {
  if (length != kWideIntervalReply && length != kNarrowIntervalReply) {
    LOG(INFO) << "the length of payload is should be 4 or 6  for command get bump/cal parameter";
    return kReject;
  }
  MultiGasSensorRecord* sensor = CurrentSensorRecord("get bump/cal parameter");
  if (sensor == nullptr) return kReject;
  if (length == kWideIntervalReply) {
    sensor->bumpInterval = ReadU16Be(payload + 2);
    sensor->calibrationInterval = ReadU16Be(payload + 4);
    // Kept once for the protocol rather than per sensor, so the latest accepted reply decides the
    // width for whichever sensor is written next.
    wideIntervals_ = 1;
  } else {
    sensor->bumpInterval = payload[2];
    sensor->calibrationInterval = payload[3];
    wideIntervals_ = 0;
  }
  return kAccept;
}

// Byte 2 is skipped, so the two ids start at byte 3 and seven bytes are needed.
std::uint8_t MultiGasProtocol::ParseCalibrationMeasurementGas(const std::uint8_t* payload,
                                                              std::uint16_t length) {
  if (length < kGasIdReply) {
    LOG(INFO) << "the length of payload is " << length
              << " should be 7 for command get calibration /measurement gas";
    return kReject;
  }
  MultiGasSensorRecord* sensor = CurrentSensorRecord("get calibration /measurement gas");
  if (sensor == nullptr) return kReject;
  sensor->calibrationGasId = ReadU16Be(payload + 3);
  sensor->measurementGasId = ReadU16Be(payload + 5);
  return kAccept;
}

// ---- custom gases ----

std::uint8_t MultiGasProtocol::BuildGetCustomGasParameterRequest(int index) {
  return SendOneByte(index, currentCustomGas_);
}

std::uint8_t MultiGasProtocol::BuildSetCustomGasParameterRequest(int index) {
  // Has to come before the slot is used as an index into customGases_.
  if (currentCustomGas_ >= customGases_.size()) {
    LOG(INFO) << "the custom gas slot " << int{currentCustomGas_} << " beyond slot count "
              << customGases_.size();
    return kProductPackFailed;
  }
  // Starts out zeroed, so bytes the encoder leaves alone are sent as zero.
  std::array<std::uint8_t, custom_gas_wire::kImageSize> data{};
  custom_gas_wire::Encode(currentCustomGas_, customGases_[currentCustomGas_], data);
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

// Appends one record per reply at customGasCount_. Nothing in here resets that count, so a fresh
// read of the list needs it back at zero first; otherwise the records are added behind the old
// ones until the table is full.
std::uint8_t MultiGasProtocol::ParseCustomGasParameter(const std::uint8_t* payload,
                                                       std::uint16_t length) {
  if (length < custom_gas_wire::kReplySize) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 69 for command get user gas parameter";
    return kReject;
  }
  if (customGasCount_ >= customGases_.size()) {
    LOG(INFO) << "the custom gas count " << int{customGasCount_} << " is already full";
    return kReject;
  }
  // The read asks slots 0, 1, 2 ... in order, so the next free entry is the slot asked for.
  CustomGasRecord& gas = customGases_[customGasCount_];
  // Ids count from 1 while slots count from 0: slot 0 becomes gas 1.
  gas.gasId = static_cast<std::uint16_t>(currentCustomGas_ + 1);
  custom_gas_wire::Decode(std::span<const std::uint8_t, custom_gas_wire::kImageSize>(
                              payload + custom_gas_wire::kReplyOffset, custom_gas_wire::kImageSize),
                          gas);
  // Raised last, so an entry is counted only after it has been filled.
  ++customGasCount_;
  return kAccept;
}

// ---- wireless ----

std::uint8_t MultiGasProtocol::BuildGetWirelessModuleListRequest(int index) {
  return SendOneByte(index, channelKind_);
}

// Kind and entry index come from the last module list, so that list should be read first. If it
// did not name exactly one module, the index sent is 0xFF.
std::uint8_t MultiGasProtocol::BuildGetCommunicationChannelRequest(int index) {
  const std::uint8_t data[] = {channelKind_, wirelessChannelIndex_};
  return Transact(index, data, sizeof data);
}

// Same address as the get request, followed by the channel to set. A previous channel read also
// fills communicationChannel_, so the new value must be stored after that read.
std::uint8_t MultiGasProtocol::BuildSetCommunicationChannelRequest(int index) {
  const std::uint8_t data[] = {channelKind_, wirelessChannelIndex_, communicationChannel_};
  return Transact(index, data, sizeof data);
}

std::uint8_t MultiGasProtocol::ParseWirelessModuleType(const std::uint8_t* payload,
                                                       std::uint16_t length) {
  if (length < 3) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 2 for command get wireless module type";
    return kReject;
  }
  const std::uint8_t type = payload[2];
  // Types 0 to 7 and 255 pass. A 9, for example, is rejected and the field becomes 255, so an
  // earlier type does not outlive a bad reply.
  if (type > kHighestModuleType && type != kNoModuleType) {
    LOG(INFO) << "the result data of get wireless module is " << int{type} << " out of range";
    wirelessModuleType_ = kNoModuleType;
    return kReject;
  }
  wirelessModuleType_ = type;
  return kAccept;
}

// Byte 2 is the kind, byte 3 the module count, and the modules start at byte 4. A count of zero or
// above one is still accepted, but it leaves no entry for the channel commands.
std::uint8_t MultiGasProtocol::ParseWirelessModuleList(const std::uint8_t* payload,
                                                       std::uint16_t length) {
  if (length < 4) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get wireless module list";
    return kReject;
  }
  channelKind_ = payload[2];
  wirelessModuleCount_ = payload[3];
  // Only a list of exactly one module names the entry the channel commands address.
  if (wirelessModuleCount_ == 1 && length > 4) {
    wirelessChannels_[0] = payload[4];
    wirelessChannelIndex_ = 0;
  } else {
    wirelessChannelIndex_ = kNoChannelEntry;
  }
  return kAccept;
}

// Refreshes the kind along with the channel, so later channel requests use the kind the instrument
// reported.
std::uint8_t MultiGasProtocol::ParseCommunicationChannel(const std::uint8_t* payload,
                                                         std::uint16_t length) {
  if (length < kChannelReplyLength) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get communication channel";
    return kReject;
  }
  channelKind_ = payload[2];
  communicationChannel_ = payload[3];
  return kAccept;
}

// The one set reply that writes the record: its module id byte.
std::uint8_t MultiGasProtocol::ParseSetCommunicationChannel(const std::uint8_t* payload,
                                                            std::uint16_t length) {
  if (length < kChannelReplyLength) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command set communication channel";
    return kReject;
  }
  // Stored before the result is judged, so the kind is updated even when byte 3 reports that the
  // set failed. The length check above covers both bytes.
  channelKind_ = payload[2];
  return SetResultRule(payload, length, 3, "the result data of set communication channel is ");
}
