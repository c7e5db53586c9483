// Random text into Base64 decoding: the decoded length must bound what is written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "utils/tool/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<char> text(data, data + size);
  const std::size_t length = Base64DecodedLength(text.data(), text.size());
  std::vector<std::uint8_t> output(length);
  if (Base64Decode(text.data(), text.size(), output.data(), output.size()) != length) std::abort();
  // A smaller output gets exactly its capacity.
  if (length > 0) {
    std::vector<std::uint8_t> small(length / 2);
    if (Base64Decode(text.data(), text.size(), small.data(), small.size()) != small.size()) {
      std::abort();
    }
  }
  return 0;
}
