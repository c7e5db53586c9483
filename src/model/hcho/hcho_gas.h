/*
 * Drives a formaldehyde detector as a single-gas model with its own command map. The map pairs a
 * command id with a send action that builds the request and a response action that checks the
 * reply and stores its content, so an operation returns success while the data is fetched through
 * getters. Setters of the view change local state, which the write operations later send. The log
 * type held in log_ must be set before a transfer, because ParseLogData files a packet by it.
 * Sampling reads work from the counts already stored, so ReadLogRecordCount comes before
 * ReadLogRecords.
 */
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "model/product/detector_log_reader.h"
#include "model/product/detector_settings.h"
#include "model/product/display_reading_record.h"
#include "model/product/sensor_info_record.h"
#include "model/product/sensor_parameter_record.h"
#include "model/single_gas/single_gas.h"

// Model class of the formaldehyde detectors (model family 9). It keeps the single-gas sensor
// configuration and boot loader, with its own command map, a 17-command read and a 7-command
// write, display and language settings, a wireless module choice, and three logs: datalog
// records read in packets, 32-byte events and sampling records.
class HchoGas : public SingleGas {
 public:
  // Used twice: as the limit while event replies are parsed and as the cap on the count after the
  // command ends. Both must agree, or the count could point past what was kept.
  static constexpr std::size_t kStoredAlarmEvents = 10;
  // The largest sampling packet accepted, and the number of bytes GetLogSample copies whatever the
  // packet's real length was.
  static constexpr std::size_t kSamplingSize = 1024;
  static constexpr std::size_t kWirelessTypes = 3;
  // Lies outside the three-entry table on purpose of lookups: GetWirelessModuleType gives 0 for
  // it.
  static constexpr std::uint8_t kNoWirelessModule = 255;
  static constexpr std::uint8_t kWirelessModuleType7 = 7;
  // ReadLogRecordCount switches the instrument to this mode and does not switch it back
  // afterwards.
  static constexpr std::uint8_t kDatalogRunMode = 8;
  // Built from the bit numbers below: 1 << 5 is 0x0020 and 1 << 8 is 0x0100, together 0x0120.
  static constexpr std::uint16_t kReadRequestMask = 0x0120;  // range and unit
  // Bit 8 alone, the unit; the range bit is not part of it.
  static constexpr std::uint16_t kWriteRequestMask = 0x0100;
  // Neither this nor kFahrenheit equals the 0 that temperatureUnit_ holds after a reset, so an
  // unread unit can be told from both.
  static constexpr std::uint8_t kCelsius = 10;
  static constexpr std::uint8_t kFahrenheit = 11;
  // These must stay in step with the masks above, which are written out as numbers and not derived
  // from them.
  static constexpr int kRangeBit = 5;  // sensor parameter bits of the range and the unit
  static constexpr int kUnitBit = 8;

  // One sampling packet as it arrived. A packet shorter than 1024 bytes leaves the rest of data at
  // zero, and its real length is not kept.
  struct SamplingRecord {
    std::uint32_t sequence = 0;
    std::array<std::uint8_t, kSamplingSize> data{};
  };
  // One event of exactly kAlarmEventSize bytes; a packet of another length is refused before a
  // record is made.
  struct EventRecord {
    // Taken from the counter shared with sampling records, so events need not start at 0.
    std::uint32_t sequence = 0;
    std::array<std::uint8_t, kAlarmEventSize> data{};
  };

  HchoGas();
  explicit HchoGas(const Product& probe);
  ~HchoGas() override;

  // ---- overrides ----
  bool Identify() override;
  // Also true when the list ended at a command the instrument does not know, so some settings may
  // still hold their earlier values.
  bool ReadProductInfo() override;
  bool WriteProductIdentity() override;
  // Adds one thing to the base: after the alarm event command the event count is cut to
  // kStoredAlarmEvents.
  std::uint8_t ExecuteCommand(std::uint32_t uid, int index) override;
  void ResetState() override;
  void FreeRecordList() override;
  void RegisterCommands() override;
  void CopyFrom(const Product& other) override;
  bool QueryProductId() override;
  bool ReadProductId() override;
  // Fetches the counts itself and then each record in turn, without reporting progress. It stops
  // at the first record that fails.
  bool ReadDatalog() override;
  bool WriteDefaultConfiguration() override;
  bool Search(bool bootloader) override;
  // True when the instrument reported 1 for the datalog; an accepted reply without that result
  // gives false.
  bool ClearDatalog() override;

  // ---- operations of this family ----
  bool ReadDiagnosticEnable();
  // Needs the access code, as does the read; without it nothing is sent and the result is false.
  bool WriteDiagnosticEnable();
  bool ReadWirelessModuleList();
  bool WriteWirelessModule();
  bool ReadRunMode();
  // Sends the run mode value already stored. WriteRunModeWithRetry sets that value first.
  bool WriteRunMode();
  // The run mode byte, or 2 when every attempt failed.
  std::uint8_t ReadRunModeWithRetry();
  bool WriteRunModeWithRetry(std::uint8_t mode);
  bool ReadMcuIdOnly();

  // ---- logs ----
  bool ReadLogRecordCount(const LogProgress& progress);
  // Reads one record, so the caller loops over the indexes. Call ClearLogBuffer before a new
  // download, or the packet count in the progress carries on from the last one.
  bool ReadLogData(const LogProgress& progress, std::uint32_t index);
  // The sampling records.
  bool ReadLogRecords(const LogProgress& progress);
  void ClearLogBuffer();
  std::uint32_t GetLogRecordCount() const { return log_.GetLogRecordCount(); }
  std::uint32_t GetLogSampleCount() const { return log_.GetLogSampleCount(); }
  std::uint32_t GetLogEventCount() const { return log_.GetLogEventCount(); }
  std::uint8_t GetLogType() const { return log_.GetLogType(); }
  void SetLogType(std::uint8_t type) { log_.SetLogType(type); }
  void SetLogStartIndex(std::uint32_t index) { log_.SetLogStartIndex(index); }
  void SetLogReadOption(std::uint8_t packet) { log_.SetLogReadOption(packet); }
  void SetSamplingIndex(std::uint32_t index) { log_.SetSamplingIndex(index); }
  void SetTotalLogRecords(std::uint32_t total) { log_.SetTotalLogRecords(total); }
  // This is the stored total, the value SetTotalLogRecords writes. ReadLogRecordCount fills it
  // from the reader's own GetTotalLogRecords after fresh counts arrive.
  std::uint32_t GetTotalLogRecords() const { return log_.GetStoredTotal(); }
  // Do not hold the pointer across ClearLogBuffer or FreeRecordList, which free the blocks.
  const std::uint8_t* GetDataBlock(std::uint32_t index) const { return log_.GetDataBlock(index); }
  std::uint16_t GetDataBlockLength(std::uint32_t index) const {
    return log_.GetDataBlockLength(index);
  }
  void SetDataBlock(std::uint32_t index, const std::uint8_t* data, std::size_t length) {
    log_.SetDataBlock(index, data, length);
  }
  // Copies the sampling record's 1024 bytes; an index beyond the count copies nothing.
  void GetLogSample(std::uint32_t index, std::uint8_t* destination) const;
  // A reference to the live vector: a running sampling read appends to it and may move its
  // elements, and the next ReadLogRecords empties it.
  const std::vector<SamplingRecord>& GetSamplingRecords() const { return samples_; }
  const std::vector<EventRecord>& GetEventRecords() const { return events_; }
  // Type 1 to 3 maps to slot 0 to 2, any other type gives 0. A slot without a reported result
  // reads 255.
  std::uint8_t GetClearResult(int type) const;
  // Counts packets, not records, since the last ClearLogBuffer or ResetState.
  std::uint32_t GetPacketsRead() const { return packetsRead_; }

  // ---- local setters and getters of the view ----
  std::uint8_t GetBacklightMode() const { return settings_.GetBacklightMode(); }
  // Changes the local value; WriteProductIdentity sends it. The outcome of the settings object is
  // dropped here, so read the value back where it matters whether it was taken. The contrast and
  // language setters work the same way.
  void SetBacklightMode(std::uint8_t mode) { (void)settings_.SetBacklightMode(mode); }
  std::uint8_t GetLcdContrast() const { return settings_.GetLcdContrast(); }
  void SetLcdContrast(std::uint8_t contrast) { (void)settings_.SetLcdContrast(contrast); }
  std::uint8_t GetLanguage() const { return settings_.GetLanguage(); }
  void SetLanguage(std::uint8_t language) { (void)settings_.SetLanguage(language); }
  bool GetDiagnosticUiStatus() const { return settings_.GetDiagnosticUiStatus(); }
  // Stored locally and sent by WriteDiagnosticEnable, which WriteProductIdentity calls after its
  // list.
  void SetDiagnosticUiStatus(bool on) { settings_.SetDiagnosticUiStatus(on); }
  std::uint16_t GetDatalogInterval() const { return settings_.GetDatalogInterval(); }
  void SetDatalogInterval(std::uint16_t seconds) { settings_.SetDatalogInterval(seconds); }
  std::uint8_t GetAlarmModel() const { return settings_.GetAlarmModel(); }
  std::uint32_t GetLanguageConfiguration() const { return settings_.GetLanguageConfiguration(); }
  // At most 9 characters; a longer one is logged and the old password kept.
  void SetPassword(const char* text, std::uint8_t length) {
    SingleGas::SetPassword(text, length, false);
  }
  // The view's sensor record: its mask becomes the write mask, its range and unit are what the
  // next Write sends. Null changes nothing.
  void ApplySensorRecord(const SensorParameterRecord* record);
  // The position of a unit id in the detector's unit list, 255 when it has none.
  static std::uint8_t GetMeasurementUnitIndex(std::uint32_t unitId);
  // The one sensor as the views show it: identity, answered mask, range and unit; the other
  // fields keep what they held.
  const SensorInfoRecord* FillSensorInfoRecord();
  void SetWirelessModule(std::uint8_t index, std::uint8_t type);
  std::uint8_t GetWirelessModuleType(std::size_t index) const;
  std::uint8_t GetWirelessModuleCount() const { return wirelessCount_; }
  std::uint8_t GetSelectedWirelessModule() const { return selectedWireless_; }
  std::uint8_t GetTemperatureUnit() const { return temperatureUnit_; }
  // Check HasGasLibraryVersion first, because this returns 14 even when no version has been read.
  std::uint8_t GetGasLibraryVersion() const { return gasLibraryVersion_; }
  bool HasGasLibraryVersion() const { return gasLibraryVersionFlag_ != 0; }
  std::uint32_t GetSensorParameter9() const { return sensorParameter9_; }
  const DisplayReadingRecord& GetDisplayReading() const { return displayReading_; }

  // ---- send actions ----
  std::uint8_t SendSensorParameters(int index) override;
  std::uint8_t SendLogType(int index);
  std::uint8_t SendLogDataQuery(int index);
  std::uint8_t SendDiagnosticUiStatus(int index);
  std::uint8_t SendUnlockDiagnostic(int index);
  std::uint8_t SendBacklightMode(int index);
  std::uint8_t SendLcdContrast(int index);
  std::uint8_t SendLanguage(int index);
  std::uint8_t SendTemperatureUnit(int index);
  std::uint8_t SendWirelessModuleListQuery(int index);
  std::uint8_t SendWirelessModuleType(int index);
  std::uint8_t SendWirelessModule(int index);
  std::uint8_t SendDatalogInterval(int index);
  std::uint8_t SendBaudRate(int index);

  // ---- response actions ----
  std::uint8_t ParseSn(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParsePassword(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseAlarmEvents(const std::uint8_t* payload, std::uint16_t length) override;
  // Fills the slots of hchoClearResults_ that the reply's flags name and leaves the others alone.
  std::uint8_t ParseClearDatalog(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseSetSn(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseSetSensorParameters(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseSetAlarmDevice(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseSetPassword(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseSetFeature(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseSetDefaultConfiguration(const std::uint8_t* payload,
                                            std::uint16_t length) override;
  std::uint8_t ParseSetLcdContrast(const std::uint8_t* payload, std::uint16_t length);
  // Also bound as the reply check of both wireless setters.
  std::uint8_t ParseSetLanguage(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseSetAlarmModel(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseDisplayReading(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseGasLibraryVersion(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseSetTemperatureUnit(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseTemperatureUnit(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseSetDatalogInterval(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseSetGas(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseSetBaudRate(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseDiagnosticUiStatus(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseBacklightMode(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseSetBacklightMode(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseWirelessModuleList(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseLogRecordCount(const std::uint8_t* payload, std::uint16_t length);
  // Routes by the log type set beforehand, not by anything it is told about the caller.
  std::uint8_t ParseLogData(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseDatalogInterval(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseLcdContrast(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseLanguage(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseAlarmModel(const std::uint8_t* payload, std::uint16_t length);

 protected:
  std::uint32_t SensorParameterValue(int bit) const override;
  void StoreSensorParameter(int bit, std::uint32_t value) override;

 private:
  // Takes over configuration and log reader state, while downloaded samples and events stay with
  // their owner.
  void CopyHchoFields(const HchoGas& other);
  // Runs a diagnostic list; on failure locks again and tries the fallback command, which this
  // family does not have (so the result is 5).
  bool RunDiagnosticList(std::span<const CommandStep> list, std::uint32_t fallback);
  std::uint8_t RunById(std::uint32_t uid) { return ExecuteCommandById(uid); }

  // Holds the log type, counts and data blocks. Requests and replies meet here, so changing the
  // type in the middle of a transfer would misfile its packets.
  DetectorLogReader log_;
  DetectorSettings settings_;
  std::uint32_t sensorParameter9_ = 0;
  // Slot 0 is the datalog. ClearDatalog refills the array with 255 before sending, so old results
  // cannot be mistaken for new ones.
  std::array<std::uint8_t, 3> hchoClearResults_{255, 255, 255};
  std::uint8_t wirelessSelector_ = 2;
  std::uint8_t wirelessCount_ = 0;
  std::array<std::uint8_t, kWirelessTypes> wirelessTypes_{};
  // May lie outside wirelessTypes_, so go through GetWirelessModuleType instead of indexing the
  // array with it.
  std::uint8_t selectedWireless_ = 0;
  // Set to the announced count by ReadLogRecords and lowered by ParseLogData for each stored
  // sample.
  std::uint32_t remainingSamples_ = 0;
  std::uint32_t remainingEvents_ = 0;
  // Next number for a sample or event. ReadLogRecords sets it to 0, which makes a sample's
  // sequence equal to its position.
  std::uint32_t nextSequence_ = 0;
  std::vector<SamplingRecord> samples_;
  std::vector<EventRecord> events_;
  DisplayReadingRecord displayReading_{};
  // Backs the pointer returned by FillSensorInfoRecord. It is neither reset nor copied with the
  // other fields.
  SensorInfoRecord sensorInfo_;
  std::uint8_t temperatureUnit_ = 0;
  std::uint8_t gasLibraryVersion_ = 14;
  std::uint8_t gasLibraryVersionFlag_ = 0;
  std::uint32_t packetsRead_ = 0;
};
