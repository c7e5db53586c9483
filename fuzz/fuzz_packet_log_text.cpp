// Random transfers into the masked log text: the mask must stay inside the bytes, and the
// text must have the length of FormatPacketHex's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocol/packet_hex.h"
#include "utils/tool/packet_log_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool sent = (data[0] & 1) != 0;
  const std::vector<std::uint8_t> bytes(data + 2, data + size);
  const auto count = static_cast<std::uint32_t>(bytes.size());
  const std::uint32_t offset = count == 0 ? 0 : data[1] % (count + 1);
  const std::string text = FormatPacketLogText(sent, bytes.data(), offset, count - offset);
  if (text.size() != FormatPacketHex(sent, bytes.data() + offset, count - offset).size()) {
    std::abort();
  }
  return 0;
}
