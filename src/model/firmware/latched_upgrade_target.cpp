/*
 * Passes the requests of an upgrade run to the wrapped target and decides from their silence
 * whether the instrument is lost. Judge ignores expected silence, holds back silence met between
 * BeginTries and EndTries in pendingSilence_, and otherwise sets lost_ at once. BeginTries and
 * EndTries must come in pairs, which may nest.
 */
#include "model/firmware/latched_upgrade_target.h"

#include <glog/logging.h>

#include <algorithm>

bool LatchedUpgradeTarget::RunApp() {
  return Ask([&] { return inner_.RunApp(); }, Silence::kLoses);
}

bool LatchedUpgradeTarget::RunAtStartAddress() {
  return Ask([&] { return inner_.RunAtStartAddress(); }, Silence::kLoses);
}

bool LatchedUpgradeTarget::ReadBootloaderInfo() {
  return Ask([&] { return inner_.ReadBootloaderInfo(); }, Silence::kLoses);
}

bool LatchedUpgradeTarget::RequestBufferSize(std::uint32_t address, std::uint16_t length) {
  return Ask([&] { return inner_.RequestBufferSize(address, length); }, Silence::kLoses);
}

bool LatchedUpgradeTarget::ProductEraseData(std::uint32_t address, std::uint16_t length) {
  return Ask([&] { return inner_.ProductEraseData(address, length); }, Silence::kLoses);
}

bool LatchedUpgradeTarget::WriteBlock(std::uint32_t address, std::uint16_t length, const std::uint8_t* data) {
  return Ask([&] { return inner_.WriteBlock(address, length, data); }, Silence::kLoses);
}

bool LatchedUpgradeTarget::ProductIsReady() {
  return Ask([&] { return inner_.ProductIsReady(); }, Silence::kLoses);
}

bool LatchedUpgradeTarget::IsInBootloader() {
  const bool inBootloader = Ask([&] { return inner_.IsInBootloader(); }, Silence::kExpected);
  // Set even when the request stayed silent: once this has been asked, Judge no longer excuses an
  // application that does not answer.
  knowsWhatRuns_ = true;
  return inBootloader;
}

bool LatchedUpgradeTarget::QueryAttachedProductId() {
  return Ask([&] { return inner_.QueryAttachedProductId(); });
}

const char* LatchedUpgradeTarget::ReadAttachedVersion() {
  return Ask([&] { return inner_.ReadAttachedVersion(); });
}

void LatchedUpgradeTarget::Judge(Silence silence) {
  const bool unanswered = inner_.LastStepUnanswered();
  if (!unanswered) knowsWhatRuns_ = true;
  if (silence == Silence::kOfApplication && unanswered && !knowsWhatRuns_ && !inner_.LinkGone()) {
    LOG(INFO) << "the application does not answer: the run asks whether a boot loader does";
    return;
  }
  // One open BeginTries with silenceExpected excuses every request inside it, those of nested
  // tries included.
  const bool expected = silence == Silence::kExpected || std::find(tries_.begin(), tries_.end(), true) != tries_.end();
  if (expected) return;
  if (!tries_.empty()) {
    // The latest judged try decides: silent, silent, answered leaves false and nothing is latched,
    // while answered, silent leaves true and EndTries sets lost_.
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
  // The end of inner tries leaves pendingSilence_ to the outer ones, where a later answer can
  // still clear it.
  if (!tries_.empty() || !pendingSilence_) return;
  LOG(ERROR) << "no try of the step was answered: nothing more is asked of the instrument in this upgrade";
  lost_ = true;
  pendingSilence_ = false;
}
