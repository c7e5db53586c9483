/*
 * Builds a single-gas model for view tests by packing plain values into byte payloads and feeding
 * them to the parsers the model inherits. The constructor sets the identity first, then sends
 * default parameters, intervals, password and user through the same helpers a test calls later to
 * change one part. Payloads open with two zero bytes, and numbers wider than a byte go high byte
 * first. The clock and the alarm events are the exceptions: they are stored directly, without a
 * payload. Commands the model queues can be looked up by uid.
 */
#pragma once

// A single-gas model as a Read leaves it, filled through the model's own reply parsers, for the
// tests of the flat single-gas views.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "model/single_gas/single_gas.h"

constexpr std::uint32_t kCoDetector = 0x00010001;       // family 1, CO sensor
constexpr std::uint32_t kStationDetector = 0x000B0001;  // family 2
constexpr std::uint32_t kFamily17Detector = 0x00140003;
constexpr std::uint32_t kSetUser = 0x10012C00;
constexpr std::uint32_t kSetRtc = 0x10001000;
constexpr std::uint32_t kSetSensorParameters = 0x10001C00;
constexpr std::uint32_t kSetAlarmDevice = 0x10003400;
constexpr std::uint32_t kSetPassword = 0x10003600;
constexpr std::uint32_t kSetFeature = 0x10003C00;
constexpr std::uint32_t kSetSilence = 0x10012200;
constexpr std::uint32_t kSetIntervals = 0x10012400;

// Appends the high byte first, so 0x000B0001 becomes 00 0B 00 01.
inline void PutU32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A single-gas model as a Read leaves it, filled through the model's own reply parsers.
class TestGas : public SingleGas {
 public:
  // Limits and range are given in thousandths: 50000 stands for the high alarm of 50 ppm and
  // 500000 for the range of 500.
  explicit TestGas(std::uint32_t id = kCoDetector) {
    SetInstrumentId(id);
    std::strcpy(MutableProductSn(), "SN0000000042");
    std::strcpy(MutableVersionNumber(), "v1.2.3");
    // range 500 ppm, high 50, low 20, STEL 100, TWA 35, span 100; ppm with no decimals
    Parameters(0x011F, {{0, 50000}, {1, 20000}, {2, 100000}, {3, 35000}, {4, 100000}, {7, 0}, {8, 2}}, 500000);
    Intervals(30, 180);
    Password("1234");
    User("", 42);
  }
  // values by mask bit (7 the decimals, 8 the unit)
  void Parameters(std::uint16_t mask, const std::map<int, std::uint32_t>& values, std::uint32_t range) {
    mask |= 0x0080;  // the decimals always come along
    std::vector<std::uint8_t> bytes = {0, 0, static_cast<std::uint8_t>(mask >> 8), static_cast<std::uint8_t>(mask)};
    // Values follow in rising bit order, four bytes each, and a mask bit without a value sends 0.
    // The constructor's 0x011F becomes 0x019F with bit 7, so seven values follow and the payload
    // is 32 bytes long.
    for (int bit = 0; bit < 16; ++bit) {
      if (mask >> bit & 1) PutU32(bytes, values.count(bit) ? values.at(bit) : 0);
    }
    // The model gets the same mask as the payload, bit 7 included, before it parses, so request
    // and reply agree.
    SetRequestedParameterMask(mask);
    EXPECT_EQ(ParseSensorParameters(bytes.data(), static_cast<std::uint16_t>(bytes.size())), 0);
    std::vector<std::uint8_t> rangeBytes = {0, 0};
    PutU32(rangeBytes, range);
    EXPECT_EQ(ParseSensorRange(rangeBytes.data(), 6), 0);
  }
  void Intervals(std::uint16_t bump, std::uint16_t cal) {
    const std::uint8_t bytes[] = {0, 0, static_cast<std::uint8_t>(bump >> 8), static_cast<std::uint8_t>(bump),
                                  static_cast<std::uint8_t>(cal >> 8), static_cast<std::uint8_t>(cal)};
    ParseBumpCalInterval(bytes, 6);
  }
  // The length travels in one byte before the text, so a text may have at most 255 characters.
  void Password(const std::string& text) {
    std::vector<std::uint8_t> bytes = {0, 0, static_cast<std::uint8_t>(text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    ParsePassword(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
  }
  // name (8 bytes) and the id as BCD digits
  void User(const std::string& name, std::uint32_t id) {
    std::vector<std::uint8_t> bytes = {0, 0};
    // A longer name is cut at 8 bytes and a shorter one is filled with zeros, which keeps the id
    // at a fixed place.
    for (std::size_t i = 0; i < 8; ++i) bytes.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
    // Ten digits hold the largest 32-bit id, 4294967295, and the eleventh place is for the
    // terminator.
    char digits[11];
    std::snprintf(digits, sizeof digits, "%010u", id);
    // Two digits share a byte: id 42 prints as 0000000042 and is sent as 00 00 00 00 42.
    for (int i = 0; i < 10; i += 2) bytes.push_back(static_cast<std::uint8_t>((digits[i] - '0') << 4 | (digits[i + 1] - '0')));
    bytes.push_back(0);
    ParseCurrentUser(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
  }
  void Life(std::uint32_t seconds) {
    std::vector<std::uint8_t> bytes = {0, 0};
    PutU32(bytes, seconds);
    bytes.push_back(0);
    ParseRemainLifeTime(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
  }
  void Hardware(std::uint8_t alarmDevice, std::uint32_t feature) {
    const std::uint8_t device[] = {0, 0, alarmDevice};
    ParseAlarmDevice(device, 3);
    std::vector<std::uint8_t> bytes = {0, 0};
    PutU32(bytes, feature);
    ParseFeature(bytes.data(), 6);
  }
  void Clock(const Clock7& clock) { SetRtcValue(clock); }
  void SocketSensor(std::uint16_t code) {
    const std::uint8_t bytes[] = {0, 0, 0, static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
    // The socket count goes in first, so that the single id below belongs to a model with one
    // socket.
    sensorCountForTest(1);
    ParseSocketSensorIds(bytes, 5);
  }
  void Events(const std::vector<std::vector<std::uint8_t>>& records) {
    alarmEventCount_ = static_cast<std::uint16_t>(records.size());
    // Clearing first keeps records of an earlier call from showing behind a shorter list. Each
    // record starts at a multiple of kAlarmEventSize, so it must be no longer than that, and all
    // of them together must fit the array.
    alarmEvents_.fill(0);
    for (std::size_t i = 0; i < records.size(); ++i) {
      std::copy(records[i].begin(), records[i].end(), alarmEvents_.begin() + static_cast<long>(i * kAlarmEventSize));
    }
  }
  bool Pending(std::uint32_t uid) const {
    const auto& list = GetPendingCommands();
    return std::any_of(list.begin(), list.end(), [uid](const CommandStep& step) { return step.uid == uid; });
  }

 private:
  void sensorCountForTest(std::uint8_t count) {
    const std::uint8_t bytes[] = {0, 0, 0, count};
    ParseSocketCount(bytes, 4);
  }
};

