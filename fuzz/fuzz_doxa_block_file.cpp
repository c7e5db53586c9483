// Random bytes as a docking-box block file expanded into its plain image: refused or expanded,
// never a read or write outside the file or the image; an expanded image is as long as its parts.
#include <glog/logging.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "model/udisk/config_doxa.h"
#include "model/udisk/doxa_block_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CCfgDoxa doxa;
  const auto result = doxa_block_file::ExpandBytes(std::span(data, size), doxa);
  if (!result.ok()) return 0;
  const std::uint64_t parts = std::uint64_t{doxa.GetPartSize(0)} + doxa.GetPartSize(1);
  if (doxa.GetImageLength() != parts || doxa.GetData().size() != parts) std::abort();
  return 0;
}
