#include "utils/kivrel/instrument_codes.h"

#include <glog/logging.h>

#include <algorithm>

#include "platform/app_registry.h"
#include "platform/secret_memory.h"

namespace {

std::optional<std::string> LoadCode(const AppRegistry& registry, std::string_view key,
                                    bool (*valid)(std::string_view)) {
  auto value = registry.Get(InstrumentCodes::kGroup, key);
  if (!value) return std::nullopt;
  if (!valid(*value)) {
    WipeSecret(*value);
    LOG(WARNING) << "the setting " << InstrumentCodes::kGroup << "/" << key
                 << " is not a valid code and is ignored";
    return std::nullopt;
  }
  return value;
}

}  // namespace

bool InstrumentCodes::IsValidAccessCode(std::string_view code) {
  return code.size() == kCodeLength &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool InstrumentCodes::IsValidBaudResetCode(std::string_view code) {
  return code.size() == kCodeLength &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

InstrumentCodes InstrumentCodes::Load(const AppRegistry& registry) {
  InstrumentCodes codes;
  codes.accessCode = LoadCode(registry, kAccessCodeKey, &IsValidAccessCode);
  codes.baudResetCode = LoadCode(registry, kBaudResetCodeKey, &IsValidBaudResetCode);
  return codes;
}

InstrumentCodes InstrumentCodes::LoadDefault() { return Load(AppRegistry()); }
