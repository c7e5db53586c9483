/*
 * Wraps a model object in a small state struct whose methods write the model's members directly
 * and return the struct, so that a test can chain them. Where the model keeps a count, a length or
 * a read flag beside a value, the method sets both, so the two agree as they would after a real
 * read. Two paths go through the model's own code instead: the multi-gas event log is appended
 * record by record, and the photo-ionisation range is parsed from a reply. The accessors that
 * return references set one member and leave any related flag to the test.
 */
#pragma once

// The state a Read leaves in a multi-gas, diffusion or photo-ionisation model object, set by a
// test without a link: the view tests fill a model this way, run the view's refresh and apply,
// and check what the model's setters stored and queued. Identity (SetInstrumentId, serial and
// version texts) and the clock (SetRtcValue) go through the Product base.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "model/diffusion/mul_diffu_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "model/pid/pid_gas.h"

// Copies text into a fixed, zero-terminated field, cut to fit.
template <class Field>
void PutText(Field& field, std::string_view text) {
  // Zeroing all of the field first ends the text and removes the rest of a longer one. At most
  // size - 1 characters are copied: a field of 16 takes 15.
  std::fill(std::begin(field), std::end(field), 0);
  std::copy_n(text.begin(), std::min(text.size(), std::size(field) - 1), std::begin(field));
}

// The multi-gas record members are the model's own public members; this names the ones the
// views read, in one place.
struct MultiGasReadState {
  // Holds a reference and no state of its own, so the model must outlive it, and a second wrapper
  // on the same model sees the same values.
  explicit MultiGasReadState(MultiGas& gas) : m(gas) {}

  // Installs records in the first slots, in order; the sensor count follows.
  MultiGasReadState& Sensors(std::initializer_list<MultiGasSensorRecord> records) {
    std::size_t i = 0;
    for (const auto& record : records) {
      // Records beyond the model's slots are dropped, and the counts below include only those
      // stored. Slots after the last record keep what they held.
      if (i < m.sensors_.size()) m.sensors_[i++] = record;
    }
    m.sensorCount_ = static_cast<std::uint16_t>(i);
    // One module per sensor is assumed; a test that needs the two counts to differ sets the member
    // afterwards.
    m.sensorModuleCount_ = static_cast<std::uint16_t>(i);
    return *this;
  }
  MultiGasReadState& DisplayName(std::size_t entry, std::uint8_t channel, std::string_view name) {
    // The entry is a position in the name table and the channel is stored inside it, so the two
    // may differ. An entry outside the table throws from at().
    m.displayNames_.at(entry).channel = channel;
    PutText(m.displayNames_.at(entry).name, name);
    return *this;
  }
  MultiGasReadState& Password(std::string_view text) {
    PutText(m.password_, text);
    // Capped as PutText caps the text, so the length never counts characters that were cut off.
    m.passwordLength_ = static_cast<std::uint8_t>(std::min(text.size(), m.password_.size() - 1));
    return *this;
  }
  MultiGasReadState& CurrentUser(std::string_view name, std::string_view id) {
    PutText(m.instrumentUserName_, name);
    PutText(m.currentUserId_, id);
    return *this;
  }
  // The event log a Download Log leaves: 32-byte records in the order they arrived.
  MultiGasReadState& EventLog(const std::vector<std::vector<std::uint8_t>>& records) {
    // Nothing is cleared first, while the count below comes from this call's records alone, so use
    // it once on a fresh model.
    for (const auto& record : records) {
      Product::ReceivedRecord received{};
      // The record's own bytes start at offset 4 of the received form; the four before them stay
      // zero, as does the tail of a record shorter than 32 bytes.
      std::copy_n(record.begin(), std::min<std::size_t>(record.size(), 32), received.begin() + 4);
      m.AppendReceivedRecord(received);
    }
    m.logReader_.SetCount(DetectorLogReader::kEventCount, static_cast<std::uint32_t>(records.size()));
    return *this;
  }
  // Both firmware flags the wireless state answers 1 for.
  MultiGasReadState& WirelessState(bool on) {
    m.fwAbove0046_ = on ? 1 : 0;
    m.fwAbove0046B_ = on ? 1 : 0;
    return *this;
  }

  MultiGas& m;
};

struct MulDiffuGasReadState {
  // Keeps only a reference; the model has to live longer than this wrapper.
  explicit MulDiffuGasReadState(MulDiffuGas& gas) : m(gas) {}

  MulDiffuGasReadState& Sensors(std::initializer_list<MultiGasSensorRecord> records) {
    std::size_t i = 0;
    for (const auto& record : records) {
      if (i < m.sensors_.size()) m.sensors_[i++] = record;
    }
    // Unlike the multi-gas version, this sets the sensor count and no module count.
    m.sensorCount_ = static_cast<std::uint16_t>(i);
    return *this;
  }
  MulDiffuGasReadState& DisplayName(std::size_t entry, std::uint8_t channel, std::string_view name) {
    m.displayNames_.at(entry).channel = channel;
    PutText(m.displayNames_.at(entry).name, name);
    return *this;
  }
  MulDiffuGasReadState& Password(std::string_view text) {
    PutText(m.password_, text);
    // The length is that of the stored text, after any cut.
    m.passwordLength_ = static_cast<std::uint8_t>(std::min(text.size(), m.password_.size() - 1));
    return *this;
  }
  // Also the record as the instrument sends it: 8 name bytes, then the id as 10 BCD digits.
  MulDiffuGasReadState& CurrentUser(std::string_view name, std::string_view id) {
    // The user is kept in two forms, as separate texts and as the raw record, and both must be
    // written for them to name the same user.
    PutText(m.instrumentUserName_, name);
    PutText(m.userIdText_, id);
    // Clearing comes before the copy so that a name shorter than its 8 bytes is padded with zeros.
    m.currentUser_.fill(0);
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), MulDiffuGas::kUserNameChars), m.currentUser_.begin());
    // Pads on the left with zeros to the full width; an id that is too long keeps its first
    // digits. The id must hold decimal digits only, since the packing below subtracts '0' from
    // each character.
    std::string digits(MulDiffuGas::kUserIdDigits - std::min(id.size(), MulDiffuGas::kUserIdDigits), '0');
    digits.append(id.substr(0, MulDiffuGas::kUserIdDigits));
    for (std::size_t i = 0; i < 5; ++i) {
      // Two digits go into each byte, the first in the high half. The id "1234" becomes
      // "0000001234" and is stored as 00 00 00 12 34.
      m.currentUser_[MulDiffuGas::kUserNameChars + i] =
          static_cast<std::uint8_t>((digits[2 * i] - '0') << 4 | (digits[2 * i + 1] - '0'));
    }
    // Marks the record as read, which a test relies on when it wants the user to count as
    // received.
    m.currentUserRead_ = 1;
    return *this;
  }
  MulDiffuGasReadState& EventLog(const std::vector<std::vector<std::uint8_t>>& records) {
    // The log is replaced, so a second call leaves only its own records.
    m.events_.clear();
    for (const auto& record : records) {
      MulDiffuGas::EventRecord event;
      // Taken before the push, so the indexes run from 0 in the order given.
      event.index = static_cast<std::uint32_t>(m.events_.size());
      // Bytes beyond the size of the event's buffer are cut.
      std::copy_n(record.begin(), std::min(record.size(), event.bytes.size()), event.bytes.begin());
      m.events_.push_back(event);
    }
    m.logReader_.SetCount(DetectorLogReader::kEventCount, static_cast<std::uint32_t>(records.size()));
    return *this;
  }
  MulDiffuGasReadState& Languages(std::vector<std::uint8_t> ids, std::uint8_t current) {
    // The current id is not checked against the list, so a test can also set a language the list
    // does not hold.
    m.languages_ = std::move(ids);
    m.language_ = current;
    m.languageRead_ = 1;
    return *this;
  }
  MulDiffuGasReadState& CustomGases(std::initializer_list<CustomGasRecord> gases) {
    std::size_t i = 0;
    for (const auto& gas : gases) {
      // Surplus gases are ignored, and the count covers those stored; slots after them are left as
      // they were.
      if (i < m.customGases_.size()) m.customGases_[i++] = gas;
    }
    m.customGasCount_ = static_cast<std::uint8_t>(i);
    // Set even for an empty list, which therefore means "read, and there are none" rather than
    // "not read".
    m.customGasesRead_ = 1;
    return *this;
  }

  // The plain bytes and flags, as a Read stores them.
  std::uint8_t& TemperatureUnit() { return m.temperatureUnit_; }
  std::uint8_t& Backlight() { return m.backlightMode_; }
  std::uint8_t& LcdContrast() { return m.lcdContrast_; }
  std::uint8_t& AlarmModel() { return m.alarmModel_; }
  std::uint8_t& AlarmDevice() { return m.alarmDevice_; }
  std::uint32_t& Feature() { return m.feature_; }
  std::uint8_t& FeatureRead() { return m.featureRead_; }
  std::uint8_t& Policy() { return m.policy_; }
  std::uint8_t& PolicySupported() { return m.policySupported_; }
  std::uint16_t& DatalogInterval() { return m.datalogInterval_; }
  std::uint8_t& DiagnosticUiState() { return m.diagnosticUiState_; }
  std::uint8_t& TimeDisplayFormat() { return m.timeDisplayFormat_; }
  std::uint8_t& ConfidenceLedInterval() { return m.confidenceLedInterval_; }
  std::uint8_t& ConfidenceLedRead() { return m.confidenceLedRead_; }
  std::uint8_t& GasLibraryVersion() { return m.gasLibraryVersion_; }
  std::uint8_t& GasLibraryVersionRead() { return m.gasLibraryVersionRead_; }
  std::uint8_t& CommunicationChannel() { return m.communicationChannel_; }
  std::uint32_t& WirelessModuleType() { return m.wirelessModuleType_; }
  // The steps the model has queued, by reference: the view changes as the model queues more, so
  // copy it to compare before and after.
  const std::vector<CommandStep>& Pending() const { return m.pendingSteps_; }

  MulDiffuGas& m;
};

struct PidGasReadState {
  explicit PidGasReadState(PidGas& gas) : m(gas) {}

  PidGasReadState& CustomGases(std::initializer_list<CustomGasRecord> gases) {
    m.customGases_.assign(gases.begin(), gases.end());
    // The list always ends up with the full number of slots: a short one is filled with default
    // records, a long one is cut, and the count below is capped to match.
    m.customGases_.resize(PidGas::kCustomGasSlots);
    m.customGasCount_ = static_cast<std::uint8_t>(std::min(gases.size(), PidGas::kCustomGasSlots));
    m.customGasesRead_ = 1;
    return *this;
  }
  PidGasReadState& Password(std::string_view text) {
    // This model keeps its password in members of its own, but the rule is the same: the text is
    // cut to leave room for the zero, and the length follows the cut.
    PutText(m.pidPassword_, text);
    m.pidPasswordLength_ = static_cast<std::uint8_t>(std::min(text.size(), m.pidPassword_.size() - 1));
    return *this;
  }
  PidGasReadState& EventLog(const std::vector<std::vector<std::uint8_t>>& records) {
    // Starts from an empty log, so repeated calls do not add up.
    m.events_.clear();
    for (const auto& record : records) {
      PidGas::EventRecord event;
      std::copy_n(record.begin(), std::min(record.size(), event.record.size()), event.record.begin());
      m.events_.push_back(event);
    }
    // The log reader keeps its own event count, which has to equal the number of records stored
    // above.
    m.log_.SetCount(DetectorLogReader::kEventCount, static_cast<std::uint32_t>(records.size()));
    return *this;
  }
  PidGasReadState& SiteId(std::string_view text) {
    PutText(m.siteId_, text);
    return *this;
  }
  PidGasReadState& UserText(std::string_view text) {
    PutText(m.userText_, text);
    return *this;
  }

  // The sensor range as its parameters' get leaves it (the reply of a get of bit 5 only).
  PidGasReadState& Range(std::uint32_t range) {
    // The range travels big-endian in the last four bytes: 2000 is 0x7D0 and goes out as 00 00 07
    // D0. The 0x20 before them is the bit that the mask below requests.
    const std::uint8_t reply[] = {0x00, 0x1C, 0x00, 0x20, static_cast<std::uint8_t>(range >> 24),
                                  static_cast<std::uint8_t>(range >> 16), static_cast<std::uint8_t>(range >> 8),
                                  static_cast<std::uint8_t>(range)};
    // The mask has to be set before parsing, so that the model takes the reply as the answer to a
    // get of that one bit.
    m.SetRequestedParameterMask(0x20);
    m.ParseSensorParameters(reply, sizeof reply);
    return *this;
  }

  std::uint8_t& GasOption() { return m.gasOption_; }
  std::uint8_t& LiveReadingAvailable() { return m.liveReadingAvailable_; }
  std::uint8_t& TemperatureUnitChanged() { return m.temperatureUnitChanged_; }
  // CustomGases sets this flag to 1; clear it through here afterwards to have gases stored but not
  // marked as read.
  std::uint8_t& CustomGasesRead() { return m.customGasesRead_; }
  std::uint8_t& PumpSpeed() { return m.pumpSpeed_; }
  std::uint8_t& Backlight() { return m.backlight_; }
  std::uint8_t& LcdContrast() { return m.lcdContrast_; }
  std::uint8_t& Language() { return m.language_; }
  std::uint32_t& LanguageBitmap() { return m.languageBitmap_; }
  std::uint8_t& LanguageCount() { return m.languageCount_; }
  std::uint8_t& AlarmModel() { return m.alarmModel_; }
  std::uint8_t& ManDownAlarm() { return m.manDownAlarm_; }
  std::uint8_t& Sensitivity() { return m.sensitivity_; }
  std::uint8_t& MotionlessTime() { return m.motionlessTime_; }
  std::uint8_t& WarningTime() { return m.warningTime_; }
  std::uint16_t& MeasurementGasId() { return m.measurementGasId_; }
  std::uint16_t& CalibrationGasId() { return m.calibrationGasId_; }
  std::uint8_t& DiagnosticEnable() { return m.diagnosticEnable_; }
  std::uint16_t& DatalogInterval() { return m.datalogInterval_; }
  std::uint8_t& TemperatureUnit() { return m.temperatureUnit_; }
  std::uint8_t& TemperatureUnitRead() { return m.temperatureUnitRead_; }
  std::uint8_t& WirelessChannel() { return m.wirelessChannel_; }
  int& WirelessModuleType() { return m.wirelessModuleType_; }
  std::uint32_t& OptionFlags() { return m.optionFlags_; }
  std::uint8_t& GasLibraryVersion() { return m.gasLibraryVersion_; }
  std::uint8_t& GasLibraryAnswered() { return m.gasLibraryAnswered_; }
  // Read-only and by reference, so a test sees the steps the model holds at the time it looks.
  const std::vector<CommandStep>& WriteSteps() const { return m.writeSteps_; }

  PidGas& m;
};
