// Alarm events of the single-gas models: the one-event-per-request loop of the configuration
// read, the event-log (datalog) read and clear, and the getters of the 50-record table.
// Every count and index from the instrument is bounded by the table before a byte is copied.
#include <glog/logging.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "model/product/detector_log_reader.h"
#include "model/single_gas/single_gas.h"
#include "protocol/byte_reader.h"

namespace {

constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
constexpr std::uint8_t kAlarmEventType = 0x02;  // event-log type of the alarm events
constexpr std::size_t kTableBytes = SingleGas::kAlarmEventCapacity * SingleGas::kAlarmEventSize;
// An instrument that never answers "no more events" is not asked for ever.
constexpr std::uint32_t kMaxAlarmEventRequests = 4096;
// Attempts at one event-log record before the read gives up.
constexpr int kLogDataAttempts = 11;
// This instrument counts only log types 0-2 in its record-count answer.
constexpr std::uint32_t kIdWithoutType3 = 0x000A0005;
constexpr std::uint32_t kIdVariantBits = 0x0000F000;

constexpr CommandStep kRecordCountList[] = {{0x10FFF300, "datalog command - get record count"}};
constexpr CommandStep kLogDataList[] = {{0x10FFF301, "datalog command - get log data"}};
constexpr CommandStep kClearList[] = {{0x10FFF302, "datalog command - clear datalog"}};

}  // namespace

// ---- get log alarm event data ----

std::uint8_t SingleGas::SendAlarmEventQuery(int index) {
  if (alarmEventIndex_ == 0) {
    // A new run: nothing is held until the instrument says it has no more events.
    alarmEventCount_ = 0;
    alarmEventsIncomplete_ = 1;
  }
  std::uint8_t data[6];
  WriteU32Be(data, alarmEventIndex_);
  WriteU16Be(data + 4, 1);  // one event per request
  return Transact(index, data, sizeof data);
}

std::uint8_t SingleGas::ParseAlarmEvents(const std::uint8_t* payload, std::uint16_t length) {
  return ParseAlarmEventsUpTo(payload, length, kAlarmEventCapacity);
}

std::uint8_t SingleGas::ParseAlarmEventsUpTo(const std::uint8_t* payload, std::uint16_t length,
                                             std::size_t capacity) {
  if (length <= 3) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get alarm event";
    return kReject;
  }
  const std::uint16_t n = ReadU16Be(payload + 2);
  const std::size_t expected = kAlarmEventSize * n + 4;
  if (length != expected) {
    LOG(INFO) << "the length of payload is " << length << " but expect " << expected
              << " for command get alarm event";
    return kReject;
  }
  if (n == 0) {
    alarmEventsComplete_ = 1;
    return kAccept;
  }
  if (alarmEventIndex_ >= capacity) {
    LOG(INFO) << "the number of alarm event " << alarmEventIndex_ << " is more than " << capacity
              << " for command get alarm event";
    return kAccept;
  }
  const std::size_t at = kAlarmEventSize * alarmEventIndex_;
  const std::size_t room = kTableBytes - at;
  std::size_t bytes = kAlarmEventSize * n;
  if (bytes > room) {
    LOG(INFO) << "alarm event buffer size " << room << " less than event length " << bytes
              << " in response get alarm event";
    bytes = room;
  }
  std::memcpy(alarmEvents_.data() + at, payload + 4, bytes);
  return kAccept;
}

// Runs after the first request succeeded: one more request per event until the instrument
// answers with none. Events past the table are asked for but not kept.
std::uint8_t SingleGas::RunAlarmEventQuery(std::uint32_t uid, int index) {
  const auto send = HandlerMap().at(uid).send;
  for (std::uint32_t requests = 1;; ++requests) {
    if (alarmEventsComplete_ != 0) {
      alarmEventCount_ = static_cast<std::uint16_t>(
          std::min<std::uint32_t>(alarmEventIndex_, kAlarmEventCapacity));
      alarmEventsIncomplete_ = 0;
      return kProductOk;
    }
    if (requests >= kMaxAlarmEventRequests) {
      LOG(INFO) << "alarm events still coming after " << requests
                << " requests for command get alarm event";
      alarmEventCount_ = static_cast<std::uint16_t>(
          std::min<std::uint32_t>(alarmEventIndex_ + 1, kAlarmEventCapacity));
      return kProductSendOrRespFailed;
    }
    ++alarmEventIndex_;
    const std::uint8_t result = SendAsking(send, uid, index);
    if (result != kProductOk) {
      // Only the events that came are kept; the pages must not show the rest as alarms.
      alarmEventCount_ = static_cast<std::uint16_t>(std::min<std::uint32_t>(alarmEventIndex_, kAlarmEventCapacity));
      LOG(WARNING) << "alarm events incomplete: " << alarmEventIndex_
                   << " read, then the instrument stopped answering get alarm event";
      return result;
    }
  }
}

// ---- event log ----

std::uint8_t SingleGas::SendLogRecordCountQuery(int index) {
  return Transact(index, &eventLogTypeMask_, 1);
}

std::uint8_t SingleGas::ParseLogRecordCount(const std::uint8_t* payload, std::uint16_t length) {
  if (length <= 7) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 7 for command get log record count";
    return kReject;
  }
  const std::uint8_t types = payload[3];
  if ((types & ~eventLogTypeMask_) != 0) return kReject;
  int k = std::popcount(static_cast<unsigned>(types & 0x07));
  if ((types & 0x08) != 0 && (GetInstrumentId() & ~kIdVariantBits) != kIdWithoutType3) ++k;
  if (length != 4 * k + 4) {
    LOG(INFO) << "the length of payload is " << length << " but log type number is " << k
              << " for command get log record count";
    return kReject;
  }
  if ((types & kAlarmEventType) != 0) {
    std::uint16_t count = ReadU16Be(payload + 6);
    if (count > kAlarmEventCapacity) {
      LOG(ERROR) << "alarm event count is " << count << ", set to " << kAlarmEventCapacity;
      count = static_cast<std::uint16_t>(kAlarmEventCapacity);
    }
    alarmEventCount_ = count;
    alarmEventsComplete_ = 0;
  }
  return kAccept;
}

std::uint8_t SingleGas::SendLogDataQuery(int index) {
  if (eventLogTypeMask_ != kAlarmEventType) return kProductPackFailed;
  std::uint8_t data[7] = {eventLogTypeMask_};
  WriteU32Be(data + 1, alarmEventsComplete_);  // the next record to read
  data[5] = 0x01;                              // one record
  data[6] = 0x00;
  return Transact(index, data, sizeof data);
}

std::uint8_t SingleGas::ParseLogData(const std::uint8_t* payload, std::uint16_t length) {
  switch (DetectorLogReader::ReadLogDataHead(payload, length)) {
    case DetectorLogReader::LogDataHead::kRefused: return kReject;
    case DetectorLogReader::LogDataHead::kEmpty: return kAccept;
    case DetectorLogReader::LogDataHead::kRecord: break;
  }
  if (eventLogTypeMask_ != kAlarmEventType) return kAccept;
  if (length - 6 != kAlarmEventSize) {
    LOG(INFO) << "the length of event data is not 32 bytes.";
    return kReject;
  }
  if (alarmEventsComplete_ < alarmEventCount_) {
    std::memcpy(alarmEvents_.data() + kAlarmEventSize * alarmEventsComplete_, payload + 6,
                kAlarmEventSize);
    ++alarmEventsComplete_;
  }
  return kAccept;
}

bool SingleGas::ReadDatalog() {
  eventLogTypeMask_ = kAlarmEventType;
  if (ExecuteCommandList(kRecordCountList) != kProductOk) return false;
  alarmEventsComplete_ = 0;
  int attempts = 0;
  while (alarmEventsComplete_ < alarmEventCount_) {
    const std::uint8_t before = alarmEventsComplete_;
    // An answer without the record counts as a failed attempt, as a rejected one does.
    if (ExecuteCommandList(kLogDataList) == kProductOk && alarmEventsComplete_ > before) {
      attempts = 0;
      continue;
    }
    if (++attempts >= kLogDataAttempts) {
      LOG(INFO) << "event log record " << int{before} << " not read after " << attempts
                << " attempts";
      return false;
    }
  }
  return true;
}

// ---- clear ----

std::uint8_t SingleGas::SendClearDatalog(int index) {
  const std::uint8_t type = kAlarmEventType;
  return Transact(index, &type, 1);
}

std::uint8_t SingleGas::ParseClearDatalog(const std::uint8_t* payload, std::uint16_t length) {
  if (length <= 3) {
    LOG(INFO) << "the length of payload is " << length << " should be more than 3";
    return kReject;
  }
  const std::uint8_t types = payload[3];
  const int k = std::popcount(static_cast<unsigned>(types & 0x03));
  if (length != k + 4) {
    LOG(INFO) << "the length of payload is " << length << " should be equal of " << k + 4;
    return kReject;
  }
  if ((types & 0x01) != 0) clearResults_[0] = payload[4];
  if ((types & 0x02) != 0) clearResults_[1] = payload[3 + k];
  return kAccept;
}

bool SingleGas::ClearDatalog() {
  (void)EnsureConnection();  // a sleeping instrument fails the clear itself
  clearResults_.fill(0);
  if (ExecuteCommandList(kClearList) != kProductOk) return false;
  SetLastActivityTick(CurrentTick());
  return clearResults_[1] == 1;
}

std::uint8_t SingleGas::GetClearResult(int type) const {
  return type == 1 || type == 2 ? clearResults_[static_cast<std::size_t>(type - 1)] : 0;
}

void SingleGas::GetAlarmEvent(std::uint16_t index, std::uint8_t* destination) const {
  if (index >= alarmEventCount_) {
    LOG(INFO) << "the index of alarm event " << index << " beyond event count "
              << alarmEventCount_;
    return;
  }
  std::memcpy(destination, alarmEvents_.data() + kAlarmEventSize * index, kAlarmEventSize);
}
