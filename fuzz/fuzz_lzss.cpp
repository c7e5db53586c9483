// Random bytes into LZSS decompression must never write past the output bound; compressing the
// same bytes must round-trip whenever the compressed form fits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "utils/tool/lzss.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 65535 + 2) return 0;
  // The first two bytes choose the output capacity; a heap buffer of exactly that size lets
  // ASan catch any write beyond it.
  const auto capacity = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
  const std::vector<std::uint8_t> input(data + 2, data + size);
  const auto length = static_cast<std::uint16_t>(input.size());
  std::vector<std::uint8_t> output(capacity);
  LzssBufferDesc desc{input.data(), length, output.data(), capacity, 0};
  (void)DecompressBuffer(desc);
  if (desc.outputLength > capacity) std::abort();

  std::vector<std::uint8_t> packed(65535);
  LzssBufferDesc pack{input.data(), length, packed.data(), 65535, 0};
  if (!CompressBuffer(pack)) return 0;
  std::vector<std::uint8_t> back(length);
  LzssBufferDesc unpack{packed.data(), pack.outputLength, back.data(), length, 0};
  if (!DecompressBuffer(unpack) || unpack.outputLength != length ||
      (length > 0 && std::memcmp(back.data(), input.data(), length) != 0)) {
    std::abort();
  }
  return 0;
}
