/*
 * Sorts a reply by its byte 2: an 8, for instance, falls between the known 7 and 9, so it is
 * logged, replaced by the default and still answered with 0.
 */
#include "model/product/gas_library_version_reply.h"

#include <glog/logging.h>

#include "protocol/gas_lib.h"

std::uint8_t StoreGasLibraryVersionReply(const std::uint8_t* payload, std::uint16_t length,
                                         std::uint8_t& version) {
  if (length < 3) return 7;
  const std::uint8_t v = payload[2];
  if (v == 7 || v == 9 || v == 10 || v == 11 || v == 12) {
    version = v;
  } else {
    LOG(INFO) << "the result data of get gas library version is " << static_cast<int>(v) << " out of range";
    version = GasLib::kDefaultType;
  }
  return 0;
}
