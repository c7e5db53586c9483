#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "model/single_gas/single_gas.h"
#include "protocol/parser.h"

// Model class of the fixed (wall-mounted) detectors, model family 26. A controller on the
// link reaches one sensor unit through its relay commands; while the relay is on, the
// identity commands (set product id, get sn, set sn) address that unit. The class keeps the
// single-gas sensor record and boot loader but has its own 41-command map and command rules
// (a list stops at its first failure), and a transaction writes once and picks its reply out
// of whatever packets arrived.
class FixedGas : public SingleGas {
 public:
  static constexpr std::uint16_t kRequestMask = 0x03FF;  // all ten sensor parameters
  // Of the parameters read, those written back: high, low, span, range and unit.
  static constexpr std::uint16_t kWritableParameters = 0x0133;
  static constexpr std::size_t kSubDevicePositions = 16;
  static constexpr std::size_t kDockedSnSize = 32;
  static constexpr std::uint32_t kRestoreFeatureBit = 0x40;
  static constexpr int kRetryTries = 3;

  // What a configuration read gave that the restore lists write back.
  struct Settings {
    std::uint32_t instrumentId = 0;
    std::array<char, kProductModelSize> productModel{};
    std::array<char, kProductNameSize> productName{};
    std::array<char, kSerialNumberSize> serialNumber{};
    std::uint32_t feature = 0;
    std::uint16_t writeMask = 0;
    std::array<std::uint32_t, 10> parameters{};  // by sensor-parameter bit
    std::uint32_t dockedInstrumentId = 0;
    std::array<char, kDockedSnSize> dockedSn{};
    bool operator==(const Settings&) const = default;
    std::string SerialNumberText() const {
      return std::string(serialNumber.data(), strnlen(serialNumber.data(), serialNumber.size()));
    }
  };

  FixedGas();
  explicit FixedGas(const Product& probe);
  ~FixedGas() override;

  // ---- overrides of the base classes ----
  bool Identify() override;
  // 1 when the relay went off (or did not answer), else 0.
  std::uint8_t SetRelayOff() override;
  std::uint8_t Transact(int index, const std::uint8_t* data, std::uint16_t length) override;
  void ResetState() override;
  void FreeRecordList() override;
  void RegisterCommands() override;
  void CopyFrom(const Product& other) override;
  bool QueryProductId() override;
  bool ReadProductId() override;
  bool EnterBootloader() override;
  bool Search(bool bootloader) override;

  // ---- operations of this family ----
  // Reads the controller's identity, feature bits, sensor parameters and sub devices, then the
  // sensor unit's serial number through the relay; the relay is left off.
  bool ReadConfiguration();
  bool IsConfigurationRead() const { return configurationRead_ != 0; }
  bool ReadRunMode();
  bool WriteRunMode();
  // The run mode byte, or 2 when every try failed.
  std::uint8_t ReadRunModeWithRetry();
  bool WriteRunModeWithRetry(std::uint8_t mode);
  // The index is not sent: the controller switches its one relay channel.
  bool SetRelayOn(std::uint16_t index);
  bool IsRelayOn() const { return relayOn_ != 0; }
  // After a firmware upgrade: the controller's settings, then the sensor unit's identity
  // (relay on). Both write back what ReadConfiguration read and refuse to run without it.
  bool WriteFactorySettings();
  bool WriteFactoryIdentity();
  // The settings the last configuration read gave; nothing without one.
  std::optional<Settings> SettingsRead() const;
  // Settings read from this detector before, written back by the restore lists as if read now.
  void UseSettings(const Settings& settings);

  // The reply among the received bytes, checked and handed to its response action; the
  // transaction's result from step "parse" on. Public for the fuzzer.
  std::uint8_t PickReply(int index, const std::uint8_t* bytes, std::uint32_t count);

  // ---- boot loader ----
  std::size_t GetFlashBlockCount() const { return bootLoader_.GetFlashBlockCount(); }
  std::uint16_t GetBootloaderDataLength() const { return bootLoader_.GetLength(); }
  std::uint32_t GetEraseDelay() const { return bootLoader_.GetDelayMs(); }
  std::uint32_t GetBootloaderAddress() const { return bootLoader_.GetAddress(); }
  // Whether [s1, e1) and [s2, e2) share an address, as the upgrade checks an image.
  static bool RangesOverlap(std::uint32_t s1, std::uint32_t e1, std::uint32_t s2,
                            std::uint32_t e2);

  // ---- accessors ----
  std::uint16_t GetSubDeviceCount() const { return subDeviceCount_; }
  std::uint8_t GetSubDevicePosition(std::size_t i) const {
    return i < kSubDevicePositions ? subDevicePositions_[i] : 0;
  }
  std::uint32_t GetDockedInstrumentId() const { return dockedInstrumentId_; }
  void SetDockedInstrumentId(std::uint32_t id) { dockedInstrumentId_ = id; }
  const char* GetDockedSn() const { return dockedSn_.data(); }
  std::uint32_t GetSensorParameter9() const { return sensorParameter9_; }
  std::uint8_t GetRunModeValue() const { return GetRunMode(); }

  // ---- send actions ----
  std::uint8_t SendProductId(int index) override;
  std::uint8_t SendSn(int index) override;
  std::uint8_t SendSensorParameterQuery(int index) override;
  std::uint8_t SendSensorParameters(int index) override;
  std::uint8_t SendPumpDuty(int index);
  std::uint8_t SendPumpThreshold(int index);
  std::uint8_t SendPumpSttThreshold(int index);
  std::uint8_t SendGreenLedSwitch(int index);
  std::uint8_t SendProductRegion(int index);
  std::uint8_t SendHeaterSwitchTemperature(int index);
  std::uint8_t SendRelayOn(int index);

  // ---- response actions: 0 accepts, 7 rejects ----
  std::uint8_t ParseInstrumentId(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseSn(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseSetSn(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseSensorParameters(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParsePumpSetting(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseGreenLedSwitch(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseProductRegion(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseHeaterSwitchTemperature(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseSubDeviceCount(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseSubDeviceInfo(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseSetRelayOn(const std::uint8_t* payload, std::uint16_t length);

 protected:
  std::uint32_t SensorParameterValue(int bit) const override;
  void StoreSensorParameter(int bit, std::uint32_t value) override;

 private:
  void CopyFixedFields(const FixedGas& other);
  // Runs the list up to `tries` times; true at the first success.
  bool RunWithTries(std::span<const CommandStep> list, int tries);
  // The wait before reading a reply that this family's commands need.
  void WaitBeforeReply(int index);
  // A restore list is refused unless a configuration read since the last reset gave its values.
  bool MayRestore(const char* what) const;

  std::uint32_t sensorParameter9_ = 0;
  std::uint16_t subDeviceCount_ = 0;
  std::uint16_t relayChannel_ = 0;
  std::array<std::uint8_t, kSubDevicePositions> subDevicePositions_{};
  // The sensor unit's identity: kept across resets until a read overwrites it.
  std::uint32_t dockedInstrumentId_ = 0;
  std::array<char, kDockedSnSize> dockedSn_{};
  std::uint8_t relayOn_ = 0;
  std::uint8_t configurationRead_ = 0;
  // Picks the reply out of several packets; the base's parser takes the first one only.
  Parser replyParser_;
};
