// The base class's send actions (request data of the identity, clock and boot-loader
// commands) and response actions (checking each reply and storing its values).
#include <glog/logging.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <span>

#include "model/product/product.h"
#include "platform/secret_memory.h"
#include "platform/sleeper.h"
#include "protocol/byte_reader.h"
#include "protocol/check_valid.h"
#include "protocol/instrument_id.h"

namespace {

// Verdicts returned by the response actions. SendAccessCode and the transfers return ProductResult
// codes instead, where 1 means not supported, so the two sets must not be mixed.
constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 1;
constexpr auto kAfterRunBootloader = std::chrono::milliseconds(1000);
// What the clock reads when an instrument reports an impossible time.
constexpr Product::Clock7 kClockEpoch = {0x07, 0xB2, 0x01, 0x01, 0x00, 0x00, 0x00};

// A reply too short for the byte a response action reads is rejected, never read past.
bool HasByte(std::uint16_t length, std::size_t offset, const char* what) {
  // Offsets count from 0, so byte 2 needs a length of at least 3; a length equal to the offset is
  // already too short.
  if (length > offset) return true;
  LOG(INFO) << "the length of payload is " << length << " too short for " << what;
  return false;
}

// One status byte: 1 accepts, 0 rejects quietly, anything else is out of range.
std::uint8_t StatusByte(const std::uint8_t* payload, std::uint16_t length, std::size_t offset,
                        const char* rangeText) {
  if (!HasByte(length, offset, rangeText)) return kReject;
  const std::uint8_t value = payload[offset];
  if (value == 1) return kAccept;
  if (value != 0) LOG(INFO) << rangeText << int{value} << " out of range";
  return kReject;
}

Product::Clock7 LocalClock() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0, hence the two corrections. The year goes high
  // byte first: 2024 is 0x07E8 and becomes 0x07, 0xE8, the second cast keeping just the low eight
  // bits.
  const int year = local.tm_year + 1900;
  return {static_cast<std::uint8_t>(year >> 8), static_cast<std::uint8_t>(year),
          static_cast<std::uint8_t>(local.tm_mon + 1), static_cast<std::uint8_t>(local.tm_mday),
          static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
          static_cast<std::uint8_t>(local.tm_sec)};
}

}  // namespace

// How a text reply is read: where the text starts, the longest payload accepted, the log
// texts, and whether every character must be printable.
struct Product::TextRule {
  std::size_t start;
  // Includes the bytes skipped by start: 34 with a start of 2 leaves 32 for the text.
  std::size_t longestPayload;
  const char* emptyText;       // null: an empty text is accepted
  const char* oversizeHead;    // "the length of string for <field>"
  const char* oversizeTail;    // "is out of range for command get <field>"
  bool lengthInOversize;       // the too-long payload's length goes between head and tail
  const char* command;         // " for command get ..."; null: not checked for printable
};

namespace {

// Each value is an index into kTextRules, so both must keep the same order; a field inserted in
// one alone would give later fields the wrong limits and log texts.
enum TextField {
  kModelText,
  kNameText,
  kSnText,
  kVersionText,
  kDateText,
  kTimeText,
  kLocationText,
  kBootloaderText,
};

const Product::TextRule* Rule(TextField which);

}  // namespace

// Works in three stages: refuse a payload of the wrong length, clear the field, then copy up to a
// zero byte or the payload's end. fieldSize must be at least 1, since an accepted text always gets
// a terminator.
std::uint8_t Product::ParseText(const TextRule& rule, const std::uint8_t* payload,
                                std::uint16_t length, char* field, std::size_t fieldSize) {
  if (length > rule.longestPayload) {
    if (rule.lengthInOversize) {
      LOG(INFO) << rule.oversizeHead << " " << length << " " << rule.oversizeTail;
    } else {
      LOG(INFO) << rule.oversizeHead << " " << rule.oversizeTail;
    }
    return kReject;
  }
  // Only the byte count is tested here. A payload whose first text byte is zero passes and stores
  // an empty text, and so does a short one when the rule has no emptyText.
  if (length <= rule.start && rule.emptyText) {
    LOG(INFO) << rule.emptyText;
    return kReject;
  }
  // The clearing waits for the length checks, so a reply refused by them leaves the previous text
  // in place. One refused further down for a character has already replaced it with the characters
  // before that one.
  std::fill_n(field, fieldSize, '\0');
  std::size_t stored = 0;
  bool cut = false;
  // Bytes behind the first zero are neither copied nor checked, so padding after the text may hold
  // anything.
  for (std::size_t pos = rule.start; pos < length && payload[pos] != 0; ++pos) {
    const std::uint8_t c = payload[pos];
    if (rule.command && (c < 0x20 || c > 0x7E)) {
      LOG(INFO) << "not printable character " << int{c} << " at payload " << pos
                << rule.command;
      return kReject;
    }
    // One place stays free for the terminator: with a field of 4, ABCDE is stored as ABC. The loop
    // still runs on, so characters that no longer fit are checked too. The cut is logged, but the
    // text is accepted.
    if (stored + 1 < fieldSize) {
      field[stored++] = static_cast<char>(c);
    } else {
      cut = true;
    }
  }
  if (cut) LOG(INFO) << rule.oversizeHead << " " << rule.oversizeTail;
  field[stored] = '\0';
  return kAccept;
}

// ---- send actions ----

bool Product::HasAccessCode(std::string_view notDone) {
  if (Codes().accessCode) return true;
  LOG(WARNING) << "no instrument access code is configured (" << InstrumentCodes::kGroup << "/"
               << InstrumentCodes::kAccessCodeKey << "); " << notDone;
  return false;
}

std::uint8_t Product::SendAccessCode(int index) {
  const auto& code = Codes().accessCode;
  if (!code) {
    LOG(WARNING) << "no instrument access code is configured (" << InstrumentCodes::kGroup << "/"
                 << InstrumentCodes::kAccessCodeKey << "); the command is not sent";
    return kProductPackFailed;
  }
  std::array<std::uint8_t, InstrumentCodes::kCodeLength> data{};
  std::copy_n(code->begin(), data.size(), data.begin());
  // The result is held back instead of returned at once, so that the wiping below runs after a
  // failed transaction just as after a good one. The data must stay intact until Transact returns.
  const std::uint8_t result = Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
  // The request and its framed packet stay in their buffers until a longer one overwrites them.
  WipeSecret(data);
  WipeSecret(request_);
  packer_.WipePacket();
  return result;
}

std::uint8_t Product::SendEncryptType(int index) {
  const std::uint8_t data[] = {encryptTypeToSend_, 0x02, 0xFF};
  return Transact(index, data, sizeof data);
}

std::uint8_t Product::SendProductId(int index) {
  std::uint8_t data[4];
  WriteU32Be(data, instrumentId_);
  return Transact(index, data, sizeof data);
}

// runMode_ serves both directions: ParseRunMode overwrites it with the reported mode, so a mode to
// be set must be stored after any such query.
std::uint8_t Product::SendRunMode(int index) { return Transact(index, &runMode_, 1); }

// The record sent is kept in clockToSend_ because the reply is read for a status alone;
// ParseSetRtc copies it to clock_ once the instrument accepts. Reading the time again there could
// store a different second.
std::uint8_t Product::SendRtc(int index) {
  if (usePcTime_) {
    clockToSend_ = LocalClock();
  } else {
    clockToSend_ = clock_;
  }
  return Transact(index, clockToSend_.data(), static_cast<std::uint16_t>(clockToSend_.size()));
}

std::uint8_t Product::SendProductModel(int index) {
  // The search stops one short of the array's end, so end points at a real element and the + 1
  // below adds the terminator without leaving the array. ABC goes out as 4 bytes, an empty model
  // as 1, and a model with no earlier zero as the entire array.
  const auto end = std::find(productModel_.begin(), productModel_.end() - 1, '\0');
  const auto length = static_cast<std::uint16_t>(end - productModel_.begin() + 1);
  return Transact(index, reinterpret_cast<const std::uint8_t*>(productModel_.data()), length);
}

std::uint8_t Product::SendStartAddress(int index) {
  std::uint8_t data[4];
  WriteU32Be(data, startAddress_);
  return Transact(index, data, sizeof data);
}

// ---- response actions ----

std::uint8_t Product::ParseBusyStatus(const std::uint8_t* payload, std::uint16_t length) {
  // Offset 2 is the first byte behind the reply code. Here 0 accepts and 1 rejects, the reverse of
  // StatusByte, so that helper can't be used.
  if (!HasByte(length, 2, "query busy status")) return kReject;
  if (payload[2] == 0) return kAccept;
  if (payload[2] != 1) {
    LOG(INFO) << "the busy status data is " << int{payload[2]} << " out of range";
  }
  return kReject;
}

std::uint8_t Product::ParseEncryptType(const std::uint8_t* payload, std::uint16_t length) {
  if (!HasByte(length, 2, "get encrypt type")) return kReject;
  if (payload[2] > 1) {
    LOG(INFO) << "the encrypt type data is " << int{payload[2]} << " out of range";
    return kReject;
  }
  encryptType_ = payload[2];
  return kAccept;
}

std::uint8_t Product::ParseInstrumentId(const std::uint8_t* payload, std::uint16_t length) {
  // The id takes bytes 2 to 5, so testing for the last one covers all four.
  if (!HasByte(length, 5, "get product id")) return kReject;
  const std::uint32_t id = ReadU32Be(payload + 2);
  if (!InstrumentId::IsDefined(id)) {
    LOG(INFO) << "the instrument id " << id << " not be defined";
    return kReject;
  }
  instrumentId_ = id;
  return kAccept;
}

std::uint8_t Product::ParseSetResult(const std::uint8_t* payload, std::uint16_t length) {
  return StatusByte(payload, length, 2, "the response type data is ");
}

std::uint8_t Product::ParseRunMode(const std::uint8_t* payload, std::uint16_t length) {
  if (!HasByte(length, 2, "get unit running mode")) return kReject;
  if (payload[2] > 8) {
    LOG(INFO) << "the run mode type data is " << int{payload[2]} << " out of range";
    return kReject;
  }
  runMode_ = payload[2];
  return kAccept;
}

// Accepts both 0 and 1 and keeps the value, so kAccept here means just that the answer was in
// range; what the instrument answered is in setRunModeResult_. runMode_ isn't touched.
std::uint8_t Product::ParseSetRunMode(const std::uint8_t* payload, std::uint16_t length) {
  if (!HasByte(length, 2, "set unit running mode")) return kReject;
  if (payload[2] > 1) {
    LOG(INFO) << "the set run mode type data is " << int{payload[2]} << " out of range";
    return kReject;
  }
  setRunModeResult_ = payload[2];
  return kAccept;
}

std::uint8_t Product::ParseProductModel(const std::uint8_t* payload, std::uint16_t length) {
  return ParseText(*Rule(kModelText), payload, length, productModel_.data(), productModel_.size());
}

std::uint8_t Product::ParseSetResult2(const std::uint8_t* payload, std::uint16_t length) {
  return ParseSetResult(payload, length);
}

std::uint8_t Product::ParseProductName(const std::uint8_t* payload, std::uint16_t length) {
  return ParseText(*Rule(kNameText), payload, length, productName_.data(), productName_.size());
}

std::uint8_t Product::ParseProductSn(const std::uint8_t* payload, std::uint16_t length) {
  return ParseText(*Rule(kSnText), payload, length, serialNumber_.data(), serialNumber_.size());
}

std::uint8_t Product::ParseRtc(const std::uint8_t* payload, std::uint16_t length) {
  // Reset first, so afterwards clock_ holds either a time from this reply that passed the check or
  // 1970-01-01 00:00:00, never an older reading.
  clock_ = kClockEpoch;
  if (!HasByte(length, 8, "get rtc")) return kReject;
  const std::span<const std::uint8_t, 7> record(payload + 2, 7);
  const std::uint8_t check = CheckRtcRecord(record);
  static constexpr const char* kFieldTexts[] = {
      "the year of rtc is ",   "the month of rtc is ",  "the date of rtc is ",
      "the hour of rtc is ",   "the minute of rtc is ", "the second of rtc is "};
  if (check == 0) {
    std::copy(record.begin(), record.end(), clock_.begin());
    return kAccept;
  }
  // Codes 1 to 6 name a field from year to second. The year fills two bytes, so the others sit at
  // 2 + check: code 2 reads the month at payload[4], code 6 the second at payload[8].
  if (check <= 6) {
    // The instrument answered; its clock is just not set. The read goes on with 1970.
    const int value = check == 1 ? ReadU16Be(payload + 2) : payload[2 + check];
    LOG(INFO) << kFieldTexts[check - 1] << value << " out of range";
    return kAccept;
  }
  LOG(INFO) << "the result of check_time_valid is " << int{check} << " out of range";
  return kReject;
}

std::uint8_t Product::ParseSetRtc(const std::uint8_t* payload, std::uint16_t length) {
  const std::uint8_t result = StatusByte(payload, length, 2, "the result data of set rtc is ");
  // Needs the clockToSend_ left by SendRtc; a refused set leaves clock_ alone.
  if (result == kAccept) clock_ = clockToSend_;
  return result;
}

std::uint8_t Product::ParseSubCommandSetResult(const std::uint8_t* payload, std::uint16_t length) {
  // The status is at offset 3 here, because a sub-command byte stands between it and the reply
  // code.
  return StatusByte(payload, length, 3, "the result data of set relay off is ");
}

std::uint8_t Product::ParseVersionNumber(const std::uint8_t* payload, std::uint16_t length) {
  return ParseText(*Rule(kVersionText), payload, length, versionNumber_.data(), versionNumber_.size());
}

std::uint8_t Product::ParseFirmwareDate(const std::uint8_t* payload, std::uint16_t length) {
  return ParseText(*Rule(kDateText), payload, length, firmwareDate_.data(), firmwareDate_.size());
}

std::uint8_t Product::ParseFirmwareTime(const std::uint8_t* payload, std::uint16_t length) {
  return ParseText(*Rule(kTimeText), payload, length, firmwareTime_.data(), firmwareTime_.size());
}

std::uint8_t Product::ParseLocationName(const std::uint8_t* payload, std::uint16_t length) {
  return ParseText(*Rule(kLocationText), payload, length, locationName_.data(), locationName_.size());
}

std::uint8_t Product::ParseUnlockBootloader(const std::uint8_t* payload, std::uint16_t length) {
  return StatusByte(payload, length, 3, "the result data of unlock bootloader is ");
}

std::uint8_t Product::ParseRunBootloader(const std::uint8_t* payload, std::uint16_t length) {
  const std::uint8_t result =
      StatusByte(payload, length, 3, "the result data of run bootloader is ");
  // The pause comes before the result is returned, so the caller can't go on to its next command
  // while the instrument has only just begun to restart. A refusal returns at once.
  if (result == kAccept) Sleep(kAfterRunBootloader);  // the instrument restarts
  return result;
}

std::uint8_t Product::ParseBootloaderVersion(const std::uint8_t* payload, std::uint16_t length) {
  return ParseText(*Rule(kBootloaderText), payload, length, bootloaderVersion_.data(),
                   bootloaderVersion_.size());
}

std::uint8_t Product::ParseRunApp(const std::uint8_t* payload, std::uint16_t length) {
  return StatusByte(payload, length, 3, "the result data of run app is ");
}

namespace {

// Entries follow TextField's order. The boot-loader text begins at 3, one byte later than the
// others, so its limit of 19 leaves 16 characters, as 18 does for a text starting at 2.
constexpr Product::TextRule kTextRules[] = {
    {2, 258, "the product model should not be empty", "the length of string for product model",
     "is out of range for command get product model", false, " for command get product model"},
    {2, 66, "the product name should not be empty", "the length of string for product name",
     "is out of range for command get product name", false, " for command get product name"},
    {2, 34, "the product sn should not be empty", "the length of string for product sn",
     "is out of range for command get product sn", false, " for command get product sn"},
    {2, 18, "the version number should not be empty",
     "the length of string for product version number",
     "is out of range for command get version number", false, " for command get version number"},
    {2, 34, "the firmware date should not be empty",
     "the length of string for product firmware date",
     "is out of range for command get firmware date", false, " for command get firmware date"},
    {2, 18, "the firmware time should not be empty",
     "the length of string for product firmware time",
     "is out of range for command get firmware time", false, " for command get firmware time"},
    // Location names are user texts and are kept as the instrument holds them.
    {2, 34, nullptr, "the length of string for location name",
     "is out of range for command get location name", false, nullptr},
    {3, 19, "the bootloader version should not be empty",
     "the length of string for bootloader version",
     "is out of range for command get bootloader version", true,
     " for command get bootloader version"},
};

// Indexes without a range check, so which must be a TextField that has an entry in the table.
const Product::TextRule* Rule(TextField which) { return &kTextRules[which]; }

}  // namespace
