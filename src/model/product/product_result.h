#pragma once

#include <cstdint>
#include <string_view>

// Result of every instrument operation: 0 success, 1 not supported, 2 to 15 failures. Callers
// outside the protocol core treat only 0 as success.
enum ProductResult : std::uint8_t {
  kProductOk = 0,
  kProductNotSupported = 1,         // the reply was coded FF FF
  kProductBrokenByUnsupported = 2,  // ExecuteCommand: "not supported" is an error for the row
  kProductSendOrRespFailed = 3,
  kProductSendActionEmpty = 4,
  kProductCommandUndefined = 5,
  kProductRespActionEmpty = 6,
  kProductRespWrong = 7,
  kProductPackFailed = 8,
  kProductSendFailed = 9,
  kProductRespTimeout = 10,
  kProductParseFailed = 11,
  kProductSubCommandMissing = 12,
  kProductSubCommandDiffers = 13,
  kProductRespLengthWrong = 14,
  kProductNoAccess = 15,
};

// Text of the code from ProductResultDescription; "Unknown code" (logged) for others.
std::string_view ProductResultText(int code);
