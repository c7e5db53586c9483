/*
 * Checks a serial number reply and copies its characters into the caller's field one by one.
 */
#include "model/product/serial_number_reply.h"

#include <glog/logging.h>

#include <cctype>
#include <cstddef>

namespace {

constexpr std::size_t kSnChars = 12;
constexpr std::size_t kReplyLength = 2 + kSnChars;

}  // namespace

std::uint8_t StoreSerialNumberReply(const std::uint8_t* payload, std::uint16_t length,
                                    char* field) {
  if (length < kReplyLength) {
    LOG(INFO) << "the length of payload is " << length << " should be " << kReplyLength
              << " for command get sn";
    return 7;
  }
  for (std::size_t i = 0; i < kSnChars; ++i) {
    const std::uint8_t c = payload[2 + i];
    // Bytes from 0x80 up are refused before isalnum is asked, so its locale-dependent answer for
    // them never counts.
    if (c >= 0x80 || std::isalnum(c) == 0) {
      LOG(INFO) << "the byte " << static_cast<int>(c) << " is invalid to sn";
      return 7;
    }
    // No terminator is written; the field keeps its own byte after the twelfth character.
    field[i] = static_cast<char>(c);
  }
  return 0;
}
