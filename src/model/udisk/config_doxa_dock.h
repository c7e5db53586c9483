#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/udisk/doxa_block_image.h"
#include "model/udisk/doxa_config_field.h"
#include "platform/local_time.h"

// The docking box's own configuration file ("DCFG.BIN" in CONFIG/DOCK on the box's disk) as
// labelled rows, its binary image and the block facility that also writes the dock's firmware.
//
// Image, little-endian except the expiry year: uint16 CRC, uint16 length L, uint8 version,
// 32-byte location, uint16 auto power-off, bump time and purge time, uint8 enabled functions,
// uint8 channel count M (at most 2), then per channel a 23-byte record (16-byte bottle lot,
// uint16 soak time, big-endian uint16 expiry year, month, day, uint8 gas count g, at most 5)
// followed by g gas records of 8 bytes (uint16 gas id, int32 concentration, uint8 decimal
// point, uint8 unit).
//
// Texts are UTF-8 in the rows and the configured legacy code page in the image; the builder
// cuts the location to 32 and a bottle lot to 16 bytes. Setters return false when they stored
// the value and true when they did not (no such row, or an argument beyond the format).
class CCfgDoxaDock : public DoxaBlockImage {
 public:
  static constexpr std::uint8_t kFamily = 16;
  static constexpr std::size_t kChannels = 2;
  static constexpr std::size_t kGasSlots = 5;
  static constexpr std::size_t kLocationBytes = 32;
  static constexpr std::size_t kBottleLotBytes = 16;
  static constexpr std::uint32_t kHeaderSize = 45;
  static constexpr std::uint32_t kChannelRecordSize = 23;
  static constexpr std::uint32_t kGasRecordSize = 8;
  static constexpr std::uint32_t kFirmwareProductId = 0x00030003;
  static constexpr std::uint32_t kConfigProductId = 0x00030003;
  static constexpr const char kSubFolder[] = "DOCK";
  static constexpr const char kConfigFile[] = "DCFG.BIN";
  static constexpr const char kFirmwareFile[] = "DFW0100.BIN";

  // Header keys (byte offsets in the image).
  static constexpr std::uint32_t kLocationKey = 5;
  static constexpr std::uint32_t kAutoPowerOffKey = 37;
  static constexpr std::uint32_t kBumpTimeKey = 39;
  static constexpr std::uint32_t kPurgeTimeKey = 41;
  static constexpr std::uint32_t kEnableFunctionKey = 43;
  static constexpr std::uint32_t kChannelNumberKey = 44;
  // Channel keys (byte offsets in a channel record).
  static constexpr std::uint32_t kBottleLotKey = 0;
  static constexpr std::uint32_t kSoakTimeKey = 16;
  static constexpr std::uint32_t kExpirationDateKey = 18;
  static constexpr std::uint32_t kGasNumberKey = 22;
  // Gas keys (byte offsets in a gas record).
  static constexpr std::uint32_t kGasIdKey = 0;
  static constexpr std::uint32_t kGasConcentrationKey = 2;
  static constexpr std::uint32_t kGasDecimalPointKey = 6;
  static constexpr std::uint32_t kGasMeasurementUnitKey = 7;

  CCfgDoxaDock();
  ~CCfgDoxaDock() override;

  void Clear();

  DoxaConfigField* FindHeaderField(std::uint32_t key);
  const DoxaConfigField* FindHeaderField(std::uint32_t key) const;
  DoxaConfigField* FindChannelField(std::size_t channel, std::uint32_t key);
  const DoxaConfigField* FindChannelField(std::size_t channel, std::uint32_t key) const;
  // Searches only the four rows of the gas slot.
  DoxaConfigField* FindGasField(std::size_t channel, std::size_t slot, std::uint32_t key);
  const DoxaConfigField* FindGasField(std::size_t channel, std::size_t slot,
                                      std::uint32_t key) const;

  bool SetVersion(std::uint8_t value);
  std::uint8_t GetVersion() const;
  bool SetLocation(std::string_view text);
  std::string GetLocation() const;
  bool SetAutoPowerOff(std::uint16_t value);
  std::uint16_t GetAutoPowerOff() const;
  bool SetBumpTime(std::uint16_t value);
  std::uint16_t GetBumpTime() const;
  bool SetPurgeTime(std::uint16_t value);
  std::uint16_t GetPurgeTime() const;
  bool SetEnableFunction(std::uint8_t value);
  std::uint8_t GetEnableFunction() const;
  // Refuses more than 2 channels.
  bool SetChannelNumber(std::uint8_t value);
  std::uint8_t GetChannelNumber() const;

  bool SetBottleLot(std::size_t channel, std::string_view text);
  std::string GetBottleLot(std::size_t channel) const;
  bool SetSoakTime(std::size_t channel, std::uint16_t value);
  std::uint16_t GetSoakTime(std::size_t channel) const;
  // The text is "year-month-day" ("%d-%02d-%02d").
  bool SetExpirationDate(std::size_t channel, std::string_view text);
  // No date when the row's text is not a valid date (a parsed "65535-255-255" among them).
  std::optional<LocalTime> GetExpirationDate(std::size_t channel) const;
  std::string GetExpirationDateText(std::size_t channel) const;
  // Refuses more than 5 gases.
  bool SetGasNumber(std::size_t channel, std::uint8_t value);
  std::uint8_t GetGasNumber(std::size_t channel) const;

  bool SetGasId(std::size_t channel, std::size_t slot, std::uint16_t value);
  std::uint16_t GetGasId(std::size_t channel, std::size_t slot) const;
  bool SetGasConcentration(std::size_t channel, std::size_t slot, std::int32_t value);
  std::int32_t GetGasConcentration(std::size_t channel, std::size_t slot) const;
  bool SetGasDecimalPoint(std::size_t channel, std::size_t slot, std::uint8_t value);
  std::uint8_t GetGasDecimalPoint(std::size_t channel, std::size_t slot) const;
  bool SetGasMeasurementUnit(std::size_t channel, std::size_t slot, std::uint8_t value);
  std::uint8_t GetGasMeasurementUnit(std::size_t channel, std::size_t slot) const;

  std::uint16_t ComputeConfigLength() const;
  // Builds a fresh image from the rows and returns its length L + 2.
  std::uint32_t BuildConfig();
  // Reads the image into the rows. False, with a log line and no row changed, when it holds
  // more than 2 channels or 5 gases in a channel, or a record reaches past its length or bytes.
  bool ParseConfig();
  std::optional<std::string> CheckCrc() const;
  void SetDefaults();

  // Mode 0: the blocks of the current configuration image; mode 1: those of the part.
  std::uint32_t GetBlockCount(int part) const;

 private:
  void BuildFieldList();
  bool CheckChannel(std::size_t channel, const char* what) const;
  bool CheckGasSlot(std::size_t channel, std::size_t slot, const char* what) const;
  std::size_t ChannelsInUse() const;
  std::size_t GasesInUse(std::size_t channel) const;

  DoxaFieldList headerFields_;
  std::array<DoxaFieldList, kChannels> channelFields_;
  // Per channel 5 groups of four rows, one group per gas slot.
  std::array<DoxaFieldList, kChannels> gasFields_;
};
