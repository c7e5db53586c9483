// The shared multi-gas protocol's log group: request data and reply checks of "get record
// count", "get log data" (datalog packets or event records), its burst form, the log request
// the encryption switch carries, and "clear log data". Replies are untrusted: every field is
// read only after the length has been checked, and a burst files only the blocks asked for.
#include <glog/logging.h>

#include <algorithm>
#include <array>
#include <bit>

#include "model/multi_gas/multi_gas_protocol.h"
#include "protocol/byte_reader.h"

namespace {

constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
constexpr std::uint8_t kDatalogBit = DetectorLogReader::kDatalog;
constexpr std::uint8_t kEventBit = DetectorLogReader::kEvents;
constexpr std::size_t kEventRecordSize = 32;
constexpr std::size_t kLogDataHeader = 6;    // code, echo, count, total, packet index
constexpr std::size_t kBurstDataHeader = 9;  // code, echo, count, uint32 block, packet index
constexpr CommandStep kClearLogSteps[] = {{0x10FFF302, "datalog command - clear log data"}};

// Type, uint32 first record, one record, packet index.
std::array<std::uint8_t, 7> LogDataRequestBytes(const DetectorLogReader& reader) {
  std::array<std::uint8_t, 7> data{reader.GetLogType()};
  WriteU32Be(&data[1], reader.GetLogStartIndex());
  data[5] = 1;
  data[6] = reader.GetLogReadOption();
  return data;
}

}  // namespace

// ---- requests ----

// Also the request of "clear log data": the log type alone.
std::uint8_t MultiGasProtocol::BuildDatalogGetRecordCountRequest(int index) {
  return SendOneByte(index, logReader_.GetLogType());
}

std::uint8_t MultiGasProtocol::BuildDatalogGetLogDataRequest(int index) {
  const auto data = LogDataRequestBytes(logReader_);
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

std::uint8_t MultiGasProtocol::BuildDatalogBurstGetLogDataRequest(int index) {
  std::uint8_t data[7] = {logReader_.GetLogType()};
  WriteU32Be(&data[1], logReader_.GetLogStartIndex());
  WriteU16Be(&data[5], static_cast<std::uint16_t>(burstBlockCount_));
  return TransactMultiPacket(index, data, sizeof data);
}

// The get log data request wrapped whole: its command code and sub-command, then its data.
std::uint8_t MultiGasProtocol::BuildEncryptionCommandRequest(int index) {
  const auto inner = LogDataRequestBytes(logReader_);
  std::array<std::uint8_t, 3 + inner.size()> data{0xFF, 0xF3, 0x01};
  std::copy(inner.begin(), inner.end(), data.begin() + 3);
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

// ---- replies ----

std::uint8_t MultiGasProtocol::ParseDatalogGetRecordCount(const std::uint8_t* p, std::uint16_t n) {
  if (n < 8) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 7 for command get log record count";
    return kReject;
  }
  const std::uint8_t mask = p[3];
  if ((mask & ~logReader_.GetLogType()) != 0) return kReject;
  const auto counts = static_cast<std::size_t>(std::popcount(static_cast<unsigned>(mask & 0x0F)));
  if (n != 4 + 4 * counts) {
    LOG(INFO) << "the length of payload is " << n << " but log type number is " << counts
              << " for command get log record count";
    return kReject;
  }
  for (std::size_t j = 0; j < counts && j < DetectorLogReader::kCountSlots; ++j) {
    logReader_.SetCount(static_cast<DetectorLogReader::CountSlot>(j), ReadU32Be(p + 4 + 4 * j));
  }
  return kAccept;
}

// Datalog and event logs each on their own type.
MultiGasProtocol::LogReply MultiGasProtocol::LogReplyOf(std::uint8_t logType) const {
  if (logType == kDatalogBit) return LogReply::kDatalogPacket;
  if (logType == kEventBit) return LogReply::kEventRecords;
  return LogReply::kNothing;
}

std::uint8_t MultiGasProtocol::ParseLogData(const std::uint8_t* p, std::uint16_t n) {
  if (n <= 3) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 3 for command get log data";
    return kReject;
  }
  const LogReply kind = LogReplyOf(logReader_.GetLogType());
  if (kind == LogReply::kEventRecords) return ParseEventRecords(p, n);
  if (kind == LogReply::kNothing) return kAccept;
  switch (DetectorLogReader::ReadLogDataHead(p, n)) {
    case DetectorLogReader::LogDataHead::kRefused: return kReject;
    case DetectorLogReader::LogDataHead::kEmpty:
      logReader_.StoreEmptyPacket();
      return kAccept;
    case DetectorLogReader::LogDataHead::kRecord: break;
  }
  return logReader_.ParseDatalogPacket(p, n);
}

// Event mode: byte 3 the record count, bytes 4 and 5 unused, 32-byte records from byte 6.
std::uint8_t MultiGasProtocol::ParseEventRecords(const std::uint8_t* p, std::uint16_t n) {
  const std::uint8_t count = p[3];
  if (count == 0) {
    LOG(INFO) << "event, count is 0";
    return kReject;
  }
  if (n < kLogDataHeader || (n - kLogDataHeader) / count != kEventRecordSize) {
    LOG(INFO) << "the length of event data is not 32 bytes.";
    return kReject;
  }
  for (std::size_t i = 0; i < count; ++i) {
    StoreEventRecord(nextEventIndex_++, p + kLogDataHeader + kEventRecordSize * i);
  }
  // A reply with more records than were still expected ends the read rather than wrapping.
  eventsExpected_ -= std::min<std::uint32_t>(count, eventsExpected_);
  return kAccept;
}

std::uint8_t MultiGasProtocol::ParseDatalogClearDatalog(const std::uint8_t* p, std::uint16_t n) {
  const int k = n > 3 ? ((p[3] & kDatalogBit) != 0) + ((p[3] & kEventBit) != 0) : 0;
  if (n < 4 || n != 4 + k) {
    LOG(INFO) << "the length of payload is " << n << " should be equal of " << (4 + k);
    return kReject;
  }
  if ((p[3] & kDatalogBit) != 0) datalogClearResult_ = p[4];
  if ((p[3] & kEventBit) != 0) eventLogClearResult_ = p[3 + k];
  return kAccept;
}

std::uint8_t MultiGasProtocol::ParseDatalogBurstGetLogData(const std::uint8_t* p, std::uint16_t n) {
  if (n <= 3) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 3 for command burst get log data";
    return kReject;
  }
  const std::uint8_t count = p[3];
  if (count == 0) {
    logReader_.StoreEmptyPacket();
    return kAccept;
  }
  if (count != 1) {
    LOG(INFO) << "the log data count gotten is " << int{count} << " should be 1 for command burst get log data";
    return kReject;
  }
  if (n <= kBurstDataHeader) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 9 for command burst get log data";
    return kReject;
  }
  const std::uint32_t block = ReadU32Be(p + 4);
  logReader_.SetLogReadOption(p[8]);
  const std::size_t length = n - kBurstDataHeader;
  if (length > DetectorLogReader::kPacketSize) {
    LOG(INFO) << "the length of payload is " << n << " beyond packet buffer size for command get log data";
    return kReject;
  }
  const std::uint32_t first = logReader_.GetLogStartIndex();
  const std::uint64_t end = std::uint64_t{first} + (burstBlockCount_ & 0xFFFF);
  if (block < first || block >= end) {
    LOG(INFO) << "the block index " << block << " is outside the requested blocks " << first << " to " << end
              << " for command burst get log data";
    return kReject;
  }
  (void)logReader_.StorePacket(1, p + kBurstDataHeader, length);
  logReader_.SetDataBlock(block, p + kBurstDataHeader, length);
  return kAccept;
}

// ---- the clear ----

bool MultiGasProtocol::RunClearLog(std::uint8_t logType, std::uint8_t& result) {
  logReader_.SetLogType(logType);
  result = kClearResultNone;
  return RunList(kClearLogSteps) && result == 1;
}
