// Random bytes as a docking-box configuration file, read as the unit's and as the dock's: a file
// is either refused or parsed, and what was parsed rebuilds into an image that reads back the
// same. Family checks are skipped by giving each reader its own product id in front.
#include <glog/logging.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "model/udisk/config_doxa.h"
#include "model/udisk/config_doxa_dock.h"
#include "model/udisk/doxa_block_file.h"
#include "protocol/byte_reader.h"

namespace {

template <class Config>
void ReadAs(std::uint32_t productId, const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(4);
  WriteU32Le(file.data(), productId);
  file.insert(file.end(), data, data + size);
  Config config;
  if (!doxa_block_file::LoadConfigBytes(file, config).ok()) return;
  const std::uint32_t length = config.BuildConfig();
  const auto image = config.GetData();
  if (length != image.size() || config.CheckCrc().has_value()) std::abort();
  const std::vector<std::uint8_t> first(image.begin(), image.end());
  if (!config.ParseConfig()) std::abort();
  config.BuildConfig();
  const auto again = config.GetData();
  if (!std::equal(again.begin(), again.end(), first.begin(), first.end())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > doxa_block_file::kMaxConfigFileBytes) return 0;
  ReadAs<CCfgDoxa>(0x00120001, data, size);
  ReadAs<CCfgDoxaDock>(0x00030003, data, size);
  return 0;
}
