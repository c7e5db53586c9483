#include "model/firmware/latched_upgrade_target.h"

#include <glog/logging.h>

#include <algorithm>

bool LatchedUpgradeTarget::RunApp() {
  return Ask([&] { return inner_.RunApp(); });
}

bool LatchedUpgradeTarget::RunAtStartAddress() {
  return Ask([&] { return inner_.RunAtStartAddress(); });
}

bool LatchedUpgradeTarget::ReadBootloaderInfo() {
  return Ask([&] { return inner_.ReadBootloaderInfo(); });
}

bool LatchedUpgradeTarget::RequestBufferSize(std::uint32_t address, std::uint16_t length) {
  return Ask([&] { return inner_.RequestBufferSize(address, length); });
}

bool LatchedUpgradeTarget::ProductEraseData(std::uint32_t address, std::uint16_t length) {
  return Ask([&] { return inner_.ProductEraseData(address, length); });
}

bool LatchedUpgradeTarget::WriteBlock(std::uint32_t address, std::uint16_t length, const std::uint8_t* data) {
  return Ask([&] { return inner_.WriteBlock(address, length, data); });
}

bool LatchedUpgradeTarget::ProductIsReady() {
  return Ask([&] { return inner_.ProductIsReady(); });
}

bool LatchedUpgradeTarget::IsInBootloader() {
  return Ask([&] { return inner_.IsInBootloader(); }, true);
}

bool LatchedUpgradeTarget::QueryAttachedProductId() {
  return Ask([&] { return inner_.QueryAttachedProductId(); });
}

const char* LatchedUpgradeTarget::ReadAttachedVersion() {
  return Ask([&] { return inner_.ReadAttachedVersion(); });
}

void LatchedUpgradeTarget::Judge(bool probe) {
  const bool expected = probe || std::find(tries_.begin(), tries_.end(), true) != tries_.end();
  if (expected) return;
  const bool unanswered = inner_.LastStepUnanswered();
  if (!tries_.empty()) {
    pendingSilence_ = unanswered;
    return;
  }
  if (!unanswered) return;
  LOG(ERROR) << "the instrument did not answer: nothing more is asked of it in this upgrade";
  lost_ = true;
}

void LatchedUpgradeTarget::BeginTries(bool silenceExpected) {
  if (tries_.empty()) pendingSilence_ = false;
  tries_.push_back(silenceExpected);
}

void LatchedUpgradeTarget::EndTries() {
  tries_.pop_back();
  if (!tries_.empty() || !pendingSilence_) return;
  LOG(ERROR) << "no try of the step was answered: nothing more is asked of the instrument in this upgrade";
  lost_ = true;
  pendingSilence_ = false;
}
