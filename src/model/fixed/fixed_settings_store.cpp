#include "model/fixed/fixed_settings_store.h"

FixedSettingsStore& FixedSettingsStore::Program() {
  static FixedSettingsStore store;
  return store;
}

void FixedSettingsStore::Hold(const std::string& link, const FixedGas::Settings& settings) {
  if (link.empty()) return;  // a detector on no known link could not be told from another
  const std::lock_guard lock(mutex_);
  held_.insert_or_assign(link, settings);
}

std::optional<FixedGas::Settings> FixedSettingsStore::For(const std::string& link, const Detector& detector) const {
  const std::lock_guard lock(mutex_);
  const auto held = held_.find(link);
  if (held == held_.end()) return std::nullopt;
  const FixedGas::Settings& settings = held->second;
  if (settings.instrumentId != detector.instrumentId) return std::nullopt;
  if (detector.serialNumber && settings.SerialNumberText() != *detector.serialNumber) return std::nullopt;
  return settings;
}

void FixedSettingsStore::Drop(const std::string& link) {
  const std::lock_guard lock(mutex_);
  held_.erase(link);
}
