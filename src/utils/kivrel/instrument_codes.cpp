/*
 * Reads two codes from the registry and keeps one only if it passes its own format test. Load runs
 * LoadCode once per setting with the matching validator; a refused value leaves its field empty,
 * and the log line names the setting but not the value.
 */
#include "utils/kivrel/instrument_codes.h"

#include <glog/logging.h>

#include <algorithm>

#include "platform/app_registry.h"
#include "platform/secret_memory.h"

namespace {

// Into its place in `code`, so that no moved-from copy of it is left behind.
void LoadCode(const AppRegistry& registry, std::string_view key, bool (*valid)(std::string_view),
              std::optional<std::string>& code) {
  auto value = registry.Get(InstrumentCodes::kGroup, key);
  if (!value) return;
  if (valid(*value)) {
    // Copied rather than moved, so the registry's text stays in value for the wipe below.
    code.emplace(*value);
  } else {
    LOG(WARNING) << "the setting " << InstrumentCodes::kGroup << "/" << key
                 << " is not a valid code and is ignored";
  }
  WipeSecret(*value);
}

}  // namespace

bool InstrumentCodes::IsValidAccessCode(std::string_view code) {
  return code.size() == kCodeLength &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool InstrumentCodes::IsValidBaudResetCode(std::string_view code) {
  // Printable ASCII, space included; unlike in the access code, digits and lower-case letters
  // pass.
  return code.size() == kCodeLength &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

InstrumentCodes InstrumentCodes::Load(const AppRegistry& registry) {
  InstrumentCodes codes;
  LoadCode(registry, kAccessCodeKey, &IsValidAccessCode, codes.accessCode);
  LoadCode(registry, kBaudResetCodeKey, &IsValidBaudResetCode, codes.baudResetCode);
  return codes;
}

InstrumentCodes InstrumentCodes::LoadDefault() { return Load(AppRegistry()); }
