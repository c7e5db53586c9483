/*
 * Keeps copies of settings in one map ordered by link, then instrument id, then serial number.
 * Hold and Drop build the key from the settings themselves, For from what a detector reported. For
 * and HeldFor return copies made under the mutex, so a later Drop cannot invalidate what a caller
 * has.
 */
#include "model/fixed/fixed_settings_store.h"

FixedSettingsStore& FixedSettingsStore::Program() {
  static FixedSettingsStore store;
  return store;
}

FixedSettingsStore::Key FixedSettingsStore::KeyOf(const std::string& link, const FixedGas::Settings& settings) {
  return {link, settings.instrumentId, settings.SerialNumberText()};
}

void FixedSettingsStore::Hold(const std::string& link, const FixedGas::Settings& settings) {
  if (link.empty()) return;  // a detector on no known link could not be told from another
  const std::lock_guard lock(mutex_);
  held_.insert_or_assign(KeyOf(link, settings), settings);
}

std::optional<FixedGas::Settings> FixedSettingsStore::For(const std::string& link, const Detector& detector) const {
  if (!detector.serialNumber) return std::nullopt;
  const std::lock_guard lock(mutex_);
  const auto held = held_.find(Key{link, detector.instrumentId, *detector.serialNumber});
  if (held == held_.end()) return std::nullopt;
  return held->second;
}

std::vector<FixedGas::Settings> FixedSettingsStore::HeldFor(const std::string& link, std::uint32_t instrumentId) const {
  std::vector<FixedGas::Settings> found;
  const std::lock_guard lock(mutex_);
  // An empty serial number sorts before all others, so the walk starts at the first entry for this
  // link and id, and ends where either one changes.
  for (auto held = held_.lower_bound(Key{link, instrumentId, std::string()});
       held != held_.end() && std::get<0>(held->first) == link && std::get<1>(held->first) == instrumentId; ++held) {
    found.push_back(held->second);
  }
  return found;
}

void FixedSettingsStore::Drop(const std::string& link, const FixedGas::Settings& settings) {
  const std::lock_guard lock(mutex_);
  held_.erase(KeyOf(link, settings));
}
