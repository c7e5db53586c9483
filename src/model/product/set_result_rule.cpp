/*
 * Maps the result byte of a set command's reply to a product result code and logs the unexpected
 * cases.
 */
#include "model/product/set_result_rule.h"

#include <glog/logging.h>

#include "model/product/product_result.h"

std::uint8_t SetResultRule(const std::uint8_t* payload, std::uint16_t length,
                           std::size_t resultByte, const char* prefix, const char* suffix) {
  // The byte at index 2 needs a length of at least 3, hence the <= comparison.
  if (payload == nullptr || length <= resultByte) {
    LOG(INFO) << prefix << "missing: the reply has " << length << " bytes";
    return kProductRespWrong;
  }
  const std::uint8_t value = payload[resultByte];
  if (value == 1) return kProductOk;
  if (value != 0) LOG(INFO) << prefix << static_cast<int>(value) << suffix;
  return kProductRespWrong;
}
