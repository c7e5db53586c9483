/*
 * Range-checks settings chosen locally, packs two of them into request bytes and takes the datalog
 * interval from a reply. A refused value leaves the stored one in place, so a request built
 * afterwards still carries the previous value.
 */
#include "model/product/detector_settings.h"

#include <glog/logging.h>

#include <bit>

#include "protocol/byte_reader.h"

bool DetectorSettings::SetBacklightMode(std::uint8_t mode) {
  if (mode >= kBacklightModes) {
    LOG(INFO) << "failed to set backlight because backlight " << int{mode} << "out of range ";
    return false;
  }
  backlightMode_ = mode;
  return true;
}

bool DetectorSettings::SetLcdContrast(std::uint8_t contrast) {
  // The limit itself is allowed here, so 100 is accepted and 101 refused; the other two setters
  // compare against a count and refuse the limit.
  if (contrast > kMaxLcdContrast) {
    LOG(INFO) << "failed to set LCD contrast because set LCD contrast " << int{contrast}
              << "out of range ";
    return false;
  }
  lcdContrast_ = contrast;
  return true;
}

bool DetectorSettings::SetLanguage(std::uint8_t language) {
  if (language >= kLanguages) {
    LOG(INFO) << "failed to set language because set language " << int{language}
              << "out of range ";
    return false;
  }
  language_ = language;
  return true;
}

void DetectorSettings::StoreLanguageConfiguration(std::uint32_t word) {
  languageConfiguration_ = word;
  // Binary 101 gives 2 languages.
  languageCount_ = static_cast<std::uint8_t>(std::popcount(word));
}

std::array<std::uint8_t, 2> DetectorSettings::DatalogIntervalRequest() const {
  std::array<std::uint8_t, 2> data{};
  // High byte first: 300 seconds becomes 0x01, 0x2C.
  WriteU16Be(data.data(), datalogInterval_);
  return data;
}

std::array<std::uint8_t, 2> DetectorSettings::RelayRequest() const {
  std::array<std::uint8_t, 2> data{};
  WriteU16Be(data.data(), relayValue_);
  return data;
}

std::uint8_t DetectorSettings::ParseDatalogInterval(const std::uint8_t* payload,
                                                    std::uint16_t length) {
  // Bytes 3 and 4 are read, so 5 is the shortest usable length; a shorter reply keeps the old
  // interval.
  if (length < 5) {
    LOG(INFO) << "the length of payload is " << length
              << " too short for command get datalog interval time";
    return 7;
  }
  datalogInterval_ = ReadU16Be(payload + 3);
  return 0;
}
