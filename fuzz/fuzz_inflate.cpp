// Random bytes into InflateStream: any result, never more output than the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "utils/tool/common_zlib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint64_t kLimit = 1 << 20;
  std::istringstream source(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream sink;
  (void)InflateStream(source, sink, kLimit);
  if (sink.str().size() > kLimit) std::abort();
  return 0;
}
