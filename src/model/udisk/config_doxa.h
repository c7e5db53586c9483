#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "model/udisk/doxa_block_image.h"
#include "model/udisk/doxa_config_field.h"

// The instrument unit's configuration file of a docking box ("MCFG.BIN" in CONFIG/DOXA on the
// box's disk) as labelled rows, its binary image (little-endian, CRC-16/CCITT-FALSE over the
// bytes from offset 2) and the block facility that also writes the unit's firmware files.
//
// Image: uint16 CRC, uint16 length L = 5 + 23 x N, uint8 version, uint8 enabled functions,
// uint8 N, then N sensor records of 23 bytes: uint16 sensor id, uint8 unit, uint16 calibration
// interval, uint16 bump interval, int32 low, high, STEL and TWA alarms (raw, by unit).
//
// Setters follow the file format's convention: false when the value was stored, true when it
// was not (no such row, or a slot or count beyond the format). Getters of a slot beyond the
// format give 0.
class CCfgDoxa : public DoxaBlockImage {
 public:
  static constexpr std::uint8_t kFamily = 14;
  static constexpr std::size_t kSensorSlots = 8;
  static constexpr std::uint32_t kHeaderSize = 7;
  static constexpr std::uint32_t kSensorRecordSize = 23;
  static constexpr std::uint32_t kFirmwareProductId = 0x00120002;
  static constexpr const char kSubFolder[] = "DOXA";
  static constexpr const char kConfigFile[] = "MCFG.BIN";
  static constexpr const char kFirmwareFile[] = "MKFW0100.BIN";

  // Header keys (byte offsets in the image).
  static constexpr std::uint32_t kEnableFunctionKey = 5;
  static constexpr std::uint32_t kSensorNumberKey = 6;
  // Sensor keys (byte offsets in a sensor record).
  static constexpr std::uint32_t kSensorIdKey = 0;
  static constexpr std::uint32_t kMeasurementUnitKey = 2;
  static constexpr std::uint32_t kCalibrationIntervalKey = 3;
  static constexpr std::uint32_t kBumpIntervalKey = 5;
  static constexpr std::uint32_t kLowAlarmKey = 7;
  static constexpr std::uint32_t kHighAlarmKey = 11;
  static constexpr std::uint32_t kStelAlarmKey = 15;
  static constexpr std::uint32_t kTwaAlarmKey = 19;

  CCfgDoxa();
  ~CCfgDoxa() override;

  void Clear();

  DoxaConfigField* FindHeaderField(std::uint32_t key);
  const DoxaConfigField* FindHeaderField(std::uint32_t key) const;
  DoxaConfigField* FindSensorField(std::size_t slot, std::uint32_t key);
  const DoxaConfigField* FindSensorField(std::size_t slot, std::uint32_t key) const;

  bool SetCrcValue(std::uint16_t value);
  bool SetConfigLength(std::uint16_t value);
  bool SetVersion(std::uint8_t value);
  std::uint8_t GetVersion() const;
  bool SetEnableFunction(std::uint8_t value);
  std::uint8_t GetEnableFunction() const;
  // Refuses more than 8 sensors.
  bool SetSensorNumber(std::uint8_t value);
  std::uint8_t GetSensorNumber() const;
  std::uint16_t ComputeConfigLength() const;

  bool SetSensorId(std::size_t slot, std::uint16_t value);
  std::uint16_t GetSensorId(std::size_t slot) const;
  bool SetMeasurementUnit(std::size_t slot, std::uint8_t value);
  std::uint8_t GetMeasurementUnit(std::size_t slot) const;
  bool SetCalibrationInterval(std::size_t slot, std::uint16_t value);
  std::uint16_t GetCalibrationInterval(std::size_t slot) const;
  bool SetBumpInterval(std::size_t slot, std::uint16_t value);
  std::uint16_t GetBumpInterval(std::size_t slot) const;
  bool SetLowAlarm(std::size_t slot, std::int32_t value);
  std::int32_t GetLowAlarm(std::size_t slot) const;
  bool SetHighAlarm(std::size_t slot, std::int32_t value);
  std::int32_t GetHighAlarm(std::size_t slot) const;
  bool SetStelAlarm(std::size_t slot, std::int32_t value);
  std::int32_t GetStelAlarm(std::size_t slot) const;
  bool SetTwaAlarm(std::size_t slot, std::int32_t value);
  std::int32_t GetTwaAlarm(std::size_t slot) const;

  // Builds a fresh image from the rows and returns its length L + 2.
  std::uint32_t BuildConfig();
  // Reads the image into the rows. False, with a log line and no row changed, when the image
  // holds more than 8 sensor records or its records reach past its length or its bytes.
  bool ParseConfig();
  // Nothing when the stored CRC matches; "crc error" when it does not or when the length field
  // reaches past the image.
  std::optional<std::string> CheckCrc() const;
  void SetDefaults();

  // Mode 0: the blocks of the configuration image (1); mode 1: those of the part.
  std::uint32_t GetBlockCount(int part) const;
  // Decompresses one block on its own and replaces length by its plain length.
  static bool MeasureBlock(const std::uint8_t* bytes, std::uint16_t& length);

 private:
  void BuildFieldList();
  bool CheckSlot(std::size_t slot, const char* what) const;
  template <class T>
  bool SetSensorValue(std::size_t slot, std::uint32_t key, T value, const char* what);
  template <class T>
  T GetSensorValue(std::size_t slot, std::uint32_t key) const;

  DoxaFieldList headerFields_;
  std::array<DoxaFieldList, kSensorSlots> sensorFields_;
};
