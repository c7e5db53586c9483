/*
 * Hands the requests of an upgrade run to target_ as callables around the wrapped device, so that
 * they and the requests made through Target() pass one loss latch. Each method returns what
 * target_ gives back. Selecting and releasing a sensor module also tells target_ which slot is in
 * use.
 */
#include "model/firmware/latched_upgrade_device.h"

bool LatchedUpgradeDevice::Identify() {
  return target_.Ask([&] { return inner_.Identify(); });
}

bool LatchedUpgradeDevice::ReadProductId() {
  return target_.Ask([&] { return inner_.ReadProductId(); });
}

bool LatchedUpgradeDevice::SetRelayOff() {
  // Noted before the request goes out, so the slot is dropped whether or not the release succeeds.
  target_.NoteSelected(-1);
  return target_.LetGo([&] { return inner_.SetRelayOff(); });
}

bool LatchedUpgradeDevice::SetRelayOn(std::uint16_t channel) {
  return target_.Ask([&] { return inner_.SetRelayOn(channel); });
}

bool LatchedUpgradeDevice::SetEncryption(bool on) {
  // Sent before the run knows whether the instrument waits in its boot loader, which does not
  // know the request.
  return target_.Ask([&] { return inner_.SetEncryption(on); }, LatchedUpgradeTarget::Silence::kExpected);
}

std::uint8_t LatchedUpgradeDevice::ReadRunningMode() {
  return target_.Ask([&] { return inner_.ReadRunningMode(); });
}

bool LatchedUpgradeDevice::WriteRunningMode(std::uint8_t mode) {
  return target_.Ask([&] { return inner_.WriteRunningMode(mode); });
}

std::optional<std::uint16_t> LatchedUpgradeDevice::ReadSensorModuleCount() {
  return target_.Ask([&] { return inner_.ReadSensorModuleCount(); });
}

bool LatchedUpgradeDevice::SelectSensorModule(std::uint16_t slot) {
  const bool selected = target_.Ask([&] { return inner_.SelectSensorModule(slot); });
  // A failed selection leaves the slot noted earlier in place.
  if (selected) target_.NoteSelected(slot);
  return selected;
}

bool LatchedUpgradeDevice::ReadRunMode(std::uint8_t& mode) {
  // The lambda captures mode by reference, so inner_ fills the caller's variable directly; if the
  // lambda does not run, mode keeps the value it came with.
  return target_.Ask([&] { return inner_.ReadRunMode(mode); });
}

bool LatchedUpgradeDevice::WriteRunMode(std::uint8_t mode) {
  return target_.Ask([&] { return inner_.WriteRunMode(mode); });
}

bool LatchedUpgradeDevice::ReadMcuId(bool inBootloader) {
  return target_.Ask([&] { return inner_.ReadMcuId(inBootloader); });
}

bool LatchedUpgradeDevice::SwitchRunningMode() {
  return target_.Ask([&] { return inner_.SwitchRunningMode(); });
}

bool LatchedUpgradeDevice::ResetInstrumentBaudRate() {
  return target_.Ask([&] { return inner_.ResetInstrumentBaudRate(); });
}

bool LatchedUpgradeDevice::RestoreSettings() {
  return target_.Ask([&] { return inner_.RestoreSettings(); });
}

bool LatchedUpgradeDevice::RestoreIdentity() {
  return target_.Ask([&] { return inner_.RestoreIdentity(); });
}
