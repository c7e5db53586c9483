// Random bytes as a device's HID report descriptor: the walk must stay inside the bytes and
// any sizes it gives must hold at least the report id byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "communication/hid_report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);  // exact bounds for ASan
  const auto sizes = ParseHidReportDescriptor(bytes.data(), bytes.size());
  if (sizes && (sizes->inputLength < 1 || sizes->outputLength < 1)) std::abort();
  return 0;
}
