// Random bytes into the packet checks: every result must come without reading past the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Parser parser;
  // A heap copy of exactly `size` bytes lets ASan catch any read beyond the input.
  const std::vector<std::uint8_t> input(data, data + size);
  const auto count = static_cast<std::uint32_t>(size);
  if (parser.Parse(input.data(), count) == Parser::kOk) {
    volatile std::uint8_t sink = parser.GetPayload()[parser.GetPayloadLength() - 1];
    (void)sink;
  }
  const std::uint16_t code = size >= 2 ? static_cast<std::uint16_t>(data[0] << 8 | data[1]) : 0;
  if (parser.ParseResponseTo(code, input.data(), count) == Parser::kOk) {
    volatile std::uint8_t sink = parser.GetPayload()[parser.GetPayloadLength() - 1];
    (void)sink;
  }
  (void)Parser::ExpectedPacketLength(input.data(), count);
  return 0;
}
