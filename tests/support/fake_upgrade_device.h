#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/firmware/upgrade_device.h"
#include "platform/sleeper.h"
#include "support/fake_boot_loader.h"

// A model object for the upgrade worker's tests: its boot loader is a FakeBootLoader, and its
// link, relays, running mode and sensor modules are scripted. Every call is journaled by name.
class FakeUpgradeDevice final : public UpgradeDevice {
 public:
  struct Slot {
    std::vector<std::uint32_t> ids;  // what successive id reads give; 0 reads no id
    bool inBootloader = false;
    int mcuId = -1;  // what a MCU id read gives; -1 reads none
    bool versionReadable = true;
    bool writesFail = false;
    bool erasesUnanswered = false;  // the instrument is lost while the module is erased
    bool erasesRefused = false;
    // Selected sooner than this after a module's relay went off, the relay has not switched
    // over yet: the detector answers its id reads (on the clock below).
    std::chrono::milliseconds lateRelay{0};
    // Its selection, or every read of its id, goes unanswered.
    bool selectionUnanswered = false;
    bool idReadsUnanswered = false;
  };

  FakeBootLoader loader;
  Sleeper* clock = nullptr;  // the time the relay switches on; needed by a late relay
  bool serial = true;
  bool inBootloader = false;  // the instrument itself waits in its boot loader
  // A boot loader image written to the instrument itself starts and answers its test.
  bool newBootloaderAnswers = false;
  bool relayOnWorks = true;
  bool relayOffWorks = true;
  std::optional<std::uint32_t> identifiedId;  // the id Identify and ReadProductId read
  std::uint8_t runningMode = 1;
  std::optional<std::uint16_t> sensorCount;
  std::set<std::uint16_t> failingSelections;
  std::vector<Slot> modules;  // the sensor modules behind it
  bool identifyWorks = true;
  bool runModeReadable = true;
  bool runModeWritable = true;
  bool runningModeSwitches = true;  // a diffusion detector's
  int instrumentMcuId = -1;         // what a MCU id read gives while no module is selected
  bool restoreSettingsWorks = true;
  bool restoreIdentityWorks = true;

  std::vector<std::string> calls;
  std::vector<std::uint16_t> relayChannels;
  std::vector<std::uint8_t> writtenModes;

  FakeUpgradeDevice() { loader.pollsBeforeAnswer = -1; }

  std::size_t Count(const std::string& call) const {
    std::size_t n = 0;
    for (const auto& c : calls) n += c == call ? 1 : 0;
    return n;
  }

  UpgradeTarget& Target() override { return loader; }
  bool OpenPort() override { return Note("OpenPort"); }
  void ClosePort() override { Note("ClosePort"); }
  void SetBaudRate(std::uint32_t baudRate) override { Note("SetBaudRate " + std::to_string(baudRate)); }
  bool IsSerialLink() const override { return serial; }
  void ClearCommandResult() override { Note("ClearCommandResult"); }
  bool Identify() override {
    Note("Identify");
    if (!identifyWorks) return false;
    if (identifiedId) loader.productId = *identifiedId;
    return true;
  }
  bool ReadProductId() override {
    Note("ReadProductId");
    if (slot_) {
      Slot& s = modules[*slot_];
      loader.NoteRequest(!s.idReadsUnanswered);
      if (s.idReadsUnanswered) return false;
      if (RelaySwitching(s)) {
        loader.productId = ownId_;
        return true;
      }
      if (s.ids.empty()) return false;
      const std::uint32_t id = s.ids.front();
      if (s.ids.size() > 1) s.ids.erase(s.ids.begin());
      if (id == 0) return false;
      loader.productId = id;
      return true;
    }
    if (identifiedId) loader.productId = *identifiedId;
    return true;
  }
  bool SetRelayOff() override {
    Note("SetRelayOff");
    if (slot_) {
      loader.productId = ownId_;
      loader.versionReadable = ownVersionReadable_;
      loader.writesFail = ownWritesFail_;
      loader.erasesUnanswered = ownErasesUnanswered_;
      loader.erasesRefused = ownErasesRefused_;
      if (clock != nullptr) moduleOffAt_ = clock->Now();
    }
    slot_.reset();
    Sync();
    return relayOffWorks;
  }
  bool SetRelayOn(std::uint16_t channel) override {
    Note("SetRelayOn");
    relayChannels.push_back(channel);
    return relayOnWorks;
  }
  bool SetEncryption(bool on) override { return Note(on ? "SetEncryption 1" : "SetEncryption 0"); }
  std::uint8_t ReadRunningMode() override {
    Note("ReadRunningMode");
    return runningMode;
  }
  bool WriteRunningMode(std::uint8_t mode) override {
    Note("WriteRunningMode");
    writtenModes.push_back(mode);
    return true;
  }
  std::optional<std::uint16_t> ReadSensorModuleCount() override {
    Note("ReadSensorModuleCount");
    return sensorCount;
  }
  std::uint16_t GetSubDeviceCount() const override { return sensorCount.value_or(0); }
  bool ReadRunMode(std::uint8_t& mode) override {
    Note("ReadRunMode");
    if (!runModeReadable) return false;
    mode = runningMode;
    return true;
  }
  bool WriteRunMode(std::uint8_t mode) override {
    Note("WriteRunMode");
    writtenModes.push_back(mode);
    if (runModeWritable) runningMode = mode;
    return runModeWritable;
  }
  int GetMcuId() const override { return mcuId_; }
  void SetMcuId(int mcuId) override { mcuId_ = mcuId; }
  bool ReadMcuId(bool direct) override {
    Note(direct ? "ReadMcuId 1" : "ReadMcuId 0");
    const int value = slot_ ? modules[*slot_].mcuId : instrumentMcuId;
    if (value == -1) return false;
    mcuId_ = value;
    return true;
  }
  bool SwitchRunningMode() override {
    Note("SwitchRunningMode");
    return runningModeSwitches;
  }
  bool ResetInstrumentBaudRate() override { return Note("ResetInstrumentBaudRate"); }
  bool RestoreSettings() override {
    Note("RestoreSettings");
    return restoreSettingsWorks;
  }
  bool RestoreIdentity() override {
    Note("RestoreIdentity");
    return restoreIdentityWorks;
  }
  void EndWriteBack(bool flashChanged) override { Note(flashChanged ? "EndWriteBack 1" : "EndWriteBack 0"); }
  bool SelectSensorModule(std::uint16_t slot) override {
    Note("SelectSensorModule " + std::to_string(slot));
    loader.NoteRequest(slot >= modules.size() || !modules[slot].selectionUnanswered);
    if (failingSelections.count(slot) != 0 || slot >= modules.size() || modules[slot].selectionUnanswered) return false;
    if (!slot_) {
      ownVersionReadable_ = loader.versionReadable;
      ownWritesFail_ = loader.writesFail;
      ownErasesUnanswered_ = loader.erasesUnanswered;
      ownErasesRefused_ = loader.erasesRefused;
    }
    ownId_ = loader.productId;
    loader.versionReadable = modules[slot].versionReadable;
    loader.writesFail = modules[slot].writesFail;
    loader.erasesUnanswered = modules[slot].erasesUnanswered;
    loader.erasesRefused = modules[slot].erasesRefused;
    slot_ = slot;
    Sync();
    return true;
  }

 private:
  // Whether the boot loader answers follows the instrument or the selected sensor module.
  bool Note(std::string call) {
    calls.push_back(std::move(call));
    Sync();
    return true;
  }
  void Sync() {
    // The first poll after each of its requests goes unanswered: the check before the upgrade
    // finds the application, and a new boot loader answers the second poll of its test.
    if (!slot_ && !inBootloader && newBootloaderAnswers) {
      loader.pollsBeforeAnswer = loader.polls + 1;
      return;
    }
    loader.pollsBeforeAnswer = AnswersAsBootloader() ? 0 : -1;
  }
  bool AnswersAsBootloader() const { return slot_ ? modules[*slot_].inBootloader : inBootloader; }
  bool RelaySwitching(const Slot& s) const {
    return s.lateRelay.count() > 0 && clock != nullptr && moduleOffAt_ && clock->Now() < *moduleOffAt_ + s.lateRelay;
  }

  std::optional<std::size_t> slot_;
  std::uint32_t ownId_ = 0;
  bool ownVersionReadable_ = true;
  bool ownWritesFail_ = false;
  bool ownErasesUnanswered_ = false;
  bool ownErasesRefused_ = false;
  std::optional<Sleeper::Clock::time_point> moduleOffAt_;
  int mcuId_ = -1;
};
