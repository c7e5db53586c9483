// Random text into both Intel HEX readers: no crash, no read or write out of bounds, and the
// sparse image's reads stay consistent with its segments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocol/hex_file_converter.h"
#include "protocol/hex_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<char> text(data, data + size);

  HexImage image;
  (void)image.ParseText(text.data(), text.size());
  image.MergeSegments();
  for (auto it = image.SegmentsBegin(); it != image.SegmentsEnd(); ++it) {
    // One byte of margin on each side where the address space allows.
    const std::size_t before = it->first > 0 ? 1 : 0;
    std::vector<std::uint8_t> range(it->second.size() + before + 1);
    image.ReadRange(static_cast<std::uint32_t>(it->first - before), range.data(), range.size());
    for (std::size_t i = 0; i < it->second.size(); ++i) {
      if (range[i + before] != it->second[i]) std::abort();
    }
  }

  HexFileConverter converter;
  if (converter.MeasureImage(text.data(), text.size())) {
    std::vector<std::uint8_t> flat(converter.Size());
    if (!converter.ToBinary(text.data(), text.size(), flat.data(), flat.size())) std::abort();
  }
  return 0;
}
