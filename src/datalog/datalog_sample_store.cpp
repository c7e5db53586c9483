/*
 * Decodes one sampling block into channels with their rows of values and turns a channel's first
 * value into display text. ParseBlock walks the payload with a running offset: sensor ids, start
 * time, format and row count, then gas ids, names and molecular weights as separate tables, and
 * last the rows. The getters read what the latest parse left and return zero or empty text for a
 * channel out of range. Names and units come from the shared tables, which must outlive the store.
 */
#include "datalog/datalog_sample_store.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "protocol/byte_reader.h"

namespace {

constexpr std::size_t kPayloadLength = 1022;
constexpr std::size_t kHeaderTextLength = 8;
constexpr std::size_t kGasNameLength = 24;
constexpr std::uint16_t kLastUserGasId = 15;
// Bytes per channel before the rows: sensor id 2, gas id 2, gas name 24, molecular weight 4.
constexpr std::size_t kChannelHeaderBytes = 32;
// The bytes that do not depend on the channel count: 22 up to and including that count, 2 unused,
// 7 of start time, 1 of format, 2 of row count and 1 unused.
constexpr std::size_t kFixedHeaderBytes = 35;

enum ValueFormat : std::uint8_t { kU32 = 0, kFloat = 1, kU16 = 2, kU32Too = 3 };

std::string FixedCText(const std::uint8_t* bytes, std::size_t size) {
  const auto* text = reinterpret_cast<const char*>(bytes);
  // A field filled to its full width has no terminating zero, so the search for one stops at size.
  return std::string(text, strnlen(text, size));
}

double ReadValue(const std::uint8_t* bytes, std::uint8_t format) {
  switch (format) {
    case kFloat: {
      // Format-1 values lie in the PC's byte order, unlike every other field of the block.
      float value;
      std::memcpy(&value, bytes, sizeof value);
      return value;
    }
    case kU16: return ReadU16Be(bytes);
    // Both 32-bit codes end here; a double holds every such integer exactly.
    default: return ReadU32Be(bytes);
  }
}

// The value as the instrument's signed integer: truncated, wrapping past 32 bits.
std::int32_t TruncateToInt32(double value) {
  if (!std::isfinite(value)) return 0;
  // fmod keeps the value within 32 bits' range, so the cast to 64 bits cannot overflow. 3000000000
  // comes out as -1294967296, and -1.5 as -1.
  const auto wrapped = static_cast<std::int64_t>(std::fmod(std::trunc(value), 4294967296.0));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(wrapped));
}

}  // namespace

void DatalogSampleStore::Free() {
  channels_.clear();
  rowCount_ = 0;
}

int DatalogSampleStore::ParseBlock(const std::uint8_t* payload, std::size_t length) {
  if (length != kPayloadLength) return 1;
  // A wrong length leaves the previous block in place; from here on its channels and rows are
  // gone, even if a later check fails.
  Free();
  number_ = BcdDigits(payload).substr(0, 10);
  header1_ = FixedCText(payload + 5, kHeaderTextLength);
  header2_ = FixedCText(payload + 13, kHeaderTextLength);
  // With 30 channels the header takes 35 + 960 = 995 bytes and passes; 31 would need 1027 and are
  // refused.
  const std::size_t n = payload[21];
  // The count is not bounded by the instrument: refuse channels whose fields lie past the block.
  if (kFixedHeaderBytes + kChannelHeaderBytes * n > kPayloadLength) return 2;
  channels_.resize(n);
  std::size_t at = 22;
  for (auto& channel : channels_) {
    channel.sensorId = ReadU16Be(payload + at);
    at += 2;
  }
  at += 2;  // unused
  const DatalogRawTime start = ReadRawTime(payload + at);
  if (CheckRtcRecord(start) != 0) return 8;
  start_ = start;
  at += start.size();
  if (payload[at] > kU32Too) return 9;
  format_ = payload[at++];
  // Only counts up to 255 are kept, as the instruments never log more per block.
  rowCount_ = static_cast<std::uint8_t>(ReadU16Be(payload + at));
  at += 3;  // row count and an unused byte
  for (auto& channel : channels_) {
    channel.gasId = ReadU16Be(payload + at);
    at += 2;
  }
  for (auto& channel : channels_) {
    channel.gasName = FixedCText(payload + at, kGasNameLength);
    at += kGasNameLength;
  }
  for (auto& channel : channels_) {
    channel.molecularWeight = std::bit_cast<float>(ReadU32Be(payload + at));
    at += 4;
  }
  // The offset now stands at 35 + 32 * n, which the check on n keeps within the payload, so the
  // subtraction below cannot wrap.
  const std::size_t valueSize = format_ == kU16 ? 2 : 4;
  if (n > 0) {
    // Reading stops at the end of the block; the count is cut to the whole rows read.
    const std::size_t rowsThatFit = (kPayloadLength - at) / (valueSize * n);
    // One channel of 4-byte values starts its rows at 67, so 955 / 4 = 238 rows fit and a count of
    // 250 becomes 238.
    if (rowCount_ > rowsThatFit) rowCount_ = static_cast<std::uint8_t>(rowsThatFit);
  }
  for (std::size_t row = 0; row < rowCount_; ++row) {
    // Rows are stored interleaved, one value per channel, and are spread here into a list per
    // channel.
    for (auto& channel : channels_) {
      channel.rows.push_back(ReadValue(payload + at, format_));
      at += valueSize;
    }
  }
  return kDecoded;
}

std::uint16_t DatalogSampleStore::GetSensorId(std::size_t channel) const {
  return channel < channels_.size() ? channels_[channel].sensorId : 0;
}

std::uint16_t DatalogSampleStore::GetGasId(std::size_t channel) const {
  return channel < channels_.size() ? channels_[channel].gasId : 0;
}

float DatalogSampleStore::GetMolecularWeight(std::size_t channel) const {
  return channel < channels_.size() ? channels_[channel].molecularWeight : 0.0f;
}

double DatalogSampleStore::GetValue(std::size_t channel, std::size_t row) const {
  if (channel >= channels_.size() || row >= channels_[channel].rows.size()) return 0.0;
  return channels_[channel].rows[row];
}

std::string DatalogSampleStore::GetGasName(std::size_t channel) const {
  if (channel >= channels_.size()) return {};
  const Channel& c = channels_[channel];
  // The name read from the block is used only for user gases; for a higher id it is ignored.
  if (c.gasId > kLastUserGasId) return tables_->DefaultGasLibrary().GetNameById(c.gasId);
  return c.gasName;
}

std::string DatalogSampleStore::GetSensorTypeName(std::uint16_t sensorId) const {
  return tables_->SensorName(sensorId & 0xFF);
}

std::string DatalogSampleStore::ReadingText(double value, int decimals, std::uint32_t unitId) const {
  std::string number = FixedText(value, decimals);
  // Pads on the left to seven characters, so "12.50" gets two spaces; longer numbers are not cut.
  // The unit name follows without a separator.
  if (number.size() < 7) number.insert(0, 7 - number.size(), ' ');
  return number + tables_->UnitName(unitId);
}

std::string DatalogSampleStore::ReadingForChannel(std::size_t channel, std::uint32_t unitId,
                                                  int decimals) const {
  if (channel >= channels_.size() || channels_[channel].rows.empty()) return {};
  const Channel& c = channels_[channel];
  const double value = c.rows.front();
  // This unit shows the raw value without decoding and ignores the requested decimals.
  if (unitId == datalog_unit::kPpb) return ReadingText(value, 0, unitId);
  // Other units decode the value as a signed 32-bit integer, with the channel's molecular weight
  // as a further input.
  return ReadingText(CodecDecode(unitId, TruncateToInt32(value), c.molecularWeight), decimals, unitId);
}

std::string DatalogSampleStore::FormatReading(std::size_t channel, std::uint32_t unitId,
                                              std::uint32_t instrumentId) const {
  // Instruments not listed below show two decimals, the same as FormatReadingA.
  int decimals = 2;
  switch (instrumentId) {
    case 0x000A0004: case 0x000A0006: case 0x000A0007: case 0x000A0008: case 0x000A0009:
    case 0x00110001:
      decimals = 3;
      break;
    case 0x000A000A:
      decimals = 1;
      break;
    default:
      break;
  }
  return ReadingForChannel(channel, unitId, decimals);
}

std::string DatalogSampleStore::FormatReadingA(std::size_t channel, std::uint32_t unitId) const {
  return ReadingForChannel(channel, unitId, 2);
}
