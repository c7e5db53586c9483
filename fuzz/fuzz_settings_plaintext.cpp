// Deciphered settings-file bytes into the row reader: any input gives rows or none, and the rows
// it gives print and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "utils/kivrel/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> input(data, data + size);
  const ParameterList rows = SettingsStore::ParsePlaintext(input);
  for (const auto& row : rows) {
    if (row.Name.size() >= SettingsParameter::kNameCapacity ||
        row.Type.size() >= SettingsParameter::kTypeCapacity ||
        row.Value.size() >= SettingsParameter::kValueCapacity) {
      std::abort();
    }
  }
  const std::string text = SettingsStore::BuildPlaintext(rows);
  if (SettingsStore::ParsePlaintext(std::vector<std::uint8_t>(text.begin(), text.end())) != rows) {
    std::abort();
  }
  return 0;
}
