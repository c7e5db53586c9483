/*
 * Validates a power event payload field by field, storing each value once it passes, and builds
 * field texts and a one-line summary from the stored state. The checks run in payload order and
 * stop at the first failure, whose position gives the return code. The summary names the keys for
 * a power-on and the battery state for a power-off.
 */
#include "datalog/datalog_status_record.h"

#include <bit>

#include "protocol/byte_reader.h"

namespace {

constexpr std::uint8_t kKeyBits = 0x07;  // Mode, Yes, No

float ReadFloatBe(const std::uint8_t* bytes) { return std::bit_cast<float>(ReadU32Be(bytes)); }

}  // namespace

int DatalogStatusRecord::Parse(const std::uint8_t* payload, std::size_t length) {
  if (length != kEventPayloadLength) return 1;
  const DatalogRawTime time = ReadRawTime(payload);
  if (CheckRtcRecord(time) != 0) return 2;
  time_ = time;
  if (payload[7] > 1) return 3;
  power_ = payload[7];
  // Any bit outside the three keys refuses the record: 0x05 passes, 0x08 returns 4.
  if ((payload[8] & ~kKeyBits) != 0) return 4;
  keys_ = payload[8];
  if (payload[9] > 1) return 5;
  batteryLow_ = payload[9];
  if (payload[10] > 1) return 6;
  charger_ = payload[10];
  const float voltage = ReadFloatBe(payload + 11);
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  if (!(voltage >= 0.0f && voltage < 6.0f)) return 7;
  voltage_ = voltage;
  return 0;
}

std::string DatalogStatusRecord::KeysText() const {
  static constexpr const char* kNames[] = {"Mode Key", "Yes Key", "No Key"};
  std::string text;
  for (int bit = 0; bit < 3; ++bit) {
    // Bit 0 goes with the first name, so keys_ 0x05 gives "Mode Key, No Key Pressed".
    if ((keys_ & (1u << bit)) == 0) continue;
    if (!text.empty()) text += ", ";
    text += kNames[bit];
  }
  return text.empty() ? text : text + " Pressed";
}

std::string DatalogStatusRecord::GetFieldText(int index) const {
  switch (index) {
    case 0: return TimeFieldText(time_);
    case 1: return power_ ? "Power On" : "Power Off";
    case 2: return KeysText();
    case 3: return batteryLow_ ? "Battery Low" : "Battery not Low";
    case 4: return charger_ ? "Charger On" : "No Charger";
    case 5: return FixedText(voltage_, 2) + " V";
    default: return {};
  }
}

std::string DatalogStatusRecord::Text() const {
  std::string cause;
  if (power_) {
    cause = KeysText();
  } else {
    cause = batteryLow_ == 1 ? "due to battery low." : "due to battery not low.";
  }
  return GetFieldText(1) + " at " + TimeFieldText(time_) + " " + cause;
}
