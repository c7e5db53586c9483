#pragma once

#include <cstdint>
#include <optional>

#include "model/firmware/latched_upgrade_target.h"
#include "model/firmware/upgrade_device.h"

// A model object as one upgrade run sees it: its requests, and those of its Target(), pass the
// run's one loss latch (see LatchedUpgradeTarget). The link's own calls (open, close, speed) and
// the values kept from the last reads pass as they are.
class LatchedUpgradeDevice final : public UpgradeDevice {
 public:
  explicit LatchedUpgradeDevice(UpgradeDevice& inner) : inner_(inner), target_(inner.Target()) {}

  UpgradeTarget& Target() override { return target_; }

  bool OpenPort() override { return inner_.OpenPort(); }
  void ClosePort() override { inner_.ClosePort(); }
  void SetBaudRate(std::uint32_t baudRate) override { inner_.SetBaudRate(baudRate); }
  bool IsSerialLink() const override { return inner_.IsSerialLink(); }
  void ClearCommandResult() override { inner_.ClearCommandResult(); }
  bool Identify() override;
  bool ReadProductId() override;
  // Lets a module go: sent after a loss too.
  bool SetRelayOff() override;
  bool SetRelayOn(std::uint16_t channel) override;
  bool SetEncryption(bool on) override;
  std::uint8_t ReadRunningMode() override;
  bool WriteRunningMode(std::uint8_t mode) override;
  std::optional<std::uint16_t> ReadSensorModuleCount() override;
  bool SelectSensorModule(std::uint16_t slot) override;
  std::uint16_t GetSubDeviceCount() const override { return inner_.GetSubDeviceCount(); }
  bool ReadRunMode(std::uint8_t& mode) override;
  bool WriteRunMode(std::uint8_t mode) override;
  int GetMcuId() const override { return inner_.GetMcuId(); }
  void SetMcuId(int mcuId) override { inner_.SetMcuId(mcuId); }
  bool ReadMcuId(bool inBootloader) override;
  bool SwitchRunningMode() override;
  bool ResetInstrumentBaudRate() override;
  bool RestoreSettings() override;
  bool RestoreIdentity() override;
  // The user's word, not a request: nothing is sent to the instrument.
  void ChooseHeldSettings() override { inner_.ChooseHeldSettings(); }
  void EndWriteBack(bool flashChanged) override { inner_.EndWriteBack(flashChanged); }

 private:
  UpgradeDevice& inner_;
  LatchedUpgradeTarget target_;
};
