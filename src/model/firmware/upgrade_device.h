#pragma once

#include <cstdint>
#include <optional>

class UpgradeTarget;

// What the upgrade worker asks of a model object besides the image writer's operations: its
// link, identity and relays, and for a multi-gas detector its running mode and sensor modules.
// One adapter per model class forwards to the model; operations a class lacks fail.
class UpgradeDevice {
 public:
  virtual ~UpgradeDevice() = default;

  // The image writer's view of the same model object.
  virtual UpgradeTarget& Target() = 0;

  virtual bool OpenPort() = 0;
  virtual void ClosePort() = 0;
  virtual void SetBaudRate(std::uint32_t baudRate) = 0;
  // Whether the instrument is on an RS-232 port of its own.
  virtual bool IsSerialLink() const = 0;
  virtual void ClearCommandResult() = 0;
  virtual bool Identify() = 0;
  virtual bool ReadProductId() = 0;
  virtual bool SetRelayOff() = 0;

  // A station: switches a docked position onto the link.
  virtual bool SetRelayOn(std::uint16_t channel) {
    (void)channel;
    return false;
  }

  // A multi-gas detector.
  virtual bool SetEncryption(bool on) {
    (void)on;
    return false;
  }
  // The running mode; 0 when it could not be read.
  virtual std::uint8_t ReadRunningMode() { return 0; }
  virtual bool WriteRunningMode(std::uint8_t mode) {
    (void)mode;
    return false;
  }
  // The number of sensor module slots; nothing when it could not be read.
  virtual std::optional<std::uint16_t> ReadSensorModuleCount() { return std::nullopt; }
  virtual bool SelectSensorModule(std::uint16_t slot) {
    (void)slot;
    return false;
  }
  // The number of sub devices the last identity read reported.
  virtual std::uint16_t GetSubDeviceCount() const { return 0; }

  // A photo-ionisation detector's running mode: read (false when it failed) and written.
  virtual bool ReadRunMode(std::uint8_t& mode) {
    (void)mode;
    return false;
  }
  virtual bool WriteRunMode(std::uint8_t mode) {
    (void)mode;
    return false;
  }

  // The MCU id of the instrument or sensor module answering now: -1 until read. Without
  // inBootloader the boot loader is entered for it when the application does not answer.
  virtual int GetMcuId() const { return -1; }
  virtual void SetMcuId(int mcuId) { (void)mcuId; }
  virtual bool ReadMcuId(bool inBootloader) {
    (void)inBootloader;
    return false;
  }

  // A diffusion multi-gas detector on its own line: the running mode that answers upgrades.
  virtual bool SwitchRunningMode() { return false; }

  // A fixed detector after its firmware was rewritten: its link speed, then the settings and
  // the sensor unit's identity its last configuration read gave.
  virtual bool ResetInstrumentBaudRate() { return false; }
  virtual bool RestoreSettings() { return false; }
  virtual bool RestoreIdentity() { return false; }
  // A fixed detector answering in its boot loader, before the run first changes it: which
  // detector's held settings it gets back, as the user says.
  virtual void ChooseHeldSettings() {}
  // The end of a fixed detector's run: settings it did not write back after a changed flash
  // are kept for the run that finishes the detector on the same link.
  virtual void EndWriteBack(bool flashChanged) { (void)flashChanged; }
};
