#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Report sizes read from a HID report descriptor: the largest input and output report, in
// bytes with the report id byte (which the device sends only when it numbers its reports).
struct HidReportSizes {
  std::size_t inputLength = 0;
  std::size_t outputLength = 0;
  bool numberedReports = false;
};

// Walks the descriptor's short items; nullopt when an item runs past the end or a long item
// is met, or no input or output report is declared.
std::optional<HidReportSizes> ParseHidReportDescriptor(const std::uint8_t* bytes,
                                                       std::size_t length);
