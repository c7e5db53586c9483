// Random bytes as the user's settings INI file: read whatever the damage, and a change made to
// a readable file reads back without losing the groups that were read before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_files.h"
#include "platform/app_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = FuzzFolder() / "r.ini";
  WriteFuzzFile(file, data, size);
  AppRegistry registry(file);
  const auto before = registry.Entries("Security");
  (void)registry.Get("General", "CodePage");
  if (!registry.Set("Fuzz", "key", "value")) return 0;
  if (registry.Get("Fuzz", "key") != "value") std::abort();
  // Values may lose a pair of quotes on the way; keys stay as they were read.
  const auto after = registry.Entries("Security");
  if (after.size() != before.size()) std::abort();
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i].first != before[i].first) std::abort();
  }
  return 0;
}
