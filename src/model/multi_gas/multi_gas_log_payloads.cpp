// Request data and reply checks of the multi-gas detector's datalog group (FF F3 with a
// sub-command; reply byte 2 echoes it, data start at byte 3), of the log request carried by
// the encryption command, of "get time in alarm" and of "get display reading". Replies are
// untrusted: every field is read only after the length has been checked.
#include <glog/logging.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "model/multi_gas/multi_gas.h"
#include "protocol/byte_reader.h"

namespace {

constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
constexpr std::uint8_t kDatalogBit = 0x01;
constexpr std::uint8_t kEventBit = 0x02;
constexpr std::size_t kEventRecordSize = 32;
constexpr std::size_t kLogDataHeader = 6;    // code, echo, count, total, packet index
constexpr std::size_t kBurstDataHeader = 9;  // code, echo, count, uint32 block, packet index

}  // namespace

// ---- requests ----

std::array<std::uint8_t, 7> MultiGas::LogDataRequestBytes() const {
  std::array<std::uint8_t, 7> data{datalogType_};
  WriteU32Be(&data[1], datalogStartAddress_);
  data[5] = 1;  // one block
  data[6] = logPacketIndex_;
  return data;
}

// Also the request of "clear datalog": the log type alone.
std::uint8_t MultiGas::BuildDatalogGetRecordCountRequest(int index) {
  const std::uint8_t data[] = {datalogType_};
  return Transact(index, data, sizeof data);
}

std::uint8_t MultiGas::BuildDatalogGetLogDataRequest(int index) {
  const auto data = LogDataRequestBytes();
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

std::uint8_t MultiGas::BuildDatalogBurstGetLogDataRequest(int index) {
  std::uint8_t data[7] = {datalogType_};
  WriteU32Be(&data[1], datalogStartAddress_);
  WriteU16Be(&data[5], static_cast<std::uint16_t>(burstBlockCount_));
  return TransactMultiPacket(index, data, sizeof data);
}

// The get log data request wrapped whole: its command code and sub-command, then its data.
std::uint8_t MultiGas::BuildEncryptionCommandRequest(int index) {
  const auto inner = LogDataRequestBytes();
  std::array<std::uint8_t, 3 + inner.size()> data{0xFF, 0xF3, 0x01};
  std::copy(inner.begin(), inner.end(), data.begin() + 3);
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

std::uint8_t MultiGas::BuildAlarmEventRequest(int index) {
  std::uint8_t data[6] = {};
  WriteU32Be(data, alarmEventCount_);
  data[4] = 0x00;
  data[5] = 0x01;
  return Transact(index, data, sizeof data);
}

// ---- replies ----

std::uint8_t MultiGas::ParseDatalogGetRecordCount(const std::uint8_t* p, std::uint16_t n) {
  if (n < 8) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 7 for command get log record count";
    return kReject;
  }
  const std::uint8_t mask = p[3];
  if ((mask & ~datalogType_) != 0) return kReject;
  const int k = std::popcount(static_cast<unsigned>(mask & 0x0F));
  if (n != 4 + 4 * k) {
    LOG(INFO) << "the length of payload is " << n << " but log type number is " << k
              << " for command get log record count";
    return kReject;
  }
  for (int j = 0; j < k; ++j) logRecordCounts_[static_cast<std::size_t>(j)] = ReadU32Be(p + 4 + 4 * j);
  return kAccept;
}

std::uint8_t MultiGas::ParseLogData(const std::uint8_t* p, std::uint16_t n) {
  if (n <= 3) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 3 for command get log data";
    return kReject;
  }
  if ((datalogType_ & kEventBit) != 0) return ParseEventRecords(p, n);
  if ((datalogType_ & kDatalogBit) == 0) return kAccept;
  const std::uint8_t count = p[3];
  if (count == 0) {
    logPacketLength_ = 0;
    return kAccept;
  }
  if (count != 1) {
    LOG(INFO) << "the log data count gotten is " << int{count} << " should be 1 for command get log data";
    return kReject;
  }
  if (n <= kLogDataHeader) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 6 for command get log data";
    return kReject;
  }
  const std::uint8_t total = p[4];
  const std::uint8_t index = p[5];
  if (index >= total) {
    LOG(INFO) << "the total packets " << int{total} << " are less than packet index " << int{index}
              << " for command get log data";
    return kReject;
  }
  logPacketCount_ = total;
  if (index != logPacketIndex_) {
    LOG(INFO) << "the packets index is " << int{index} << " but requested packet index is "
              << int{logPacketIndex_} << " for command get log data";
    return kReject;
  }
  const std::size_t length = n - kLogDataHeader;
  if (length > logPacket_.size()) {
    LOG(INFO) << "the length of payload is " << n << " beyond packet buffer size for command get log data";
    return kReject;
  }
  logPacketLength_ = static_cast<std::uint16_t>(length);
  std::memcpy(logPacket_.data(), p + kLogDataHeader, length);
  return kAccept;
}

// Event mode: byte 3 the record count, bytes 4 and 5 unused, 32-byte records from byte 6.
std::uint8_t MultiGas::ParseEventRecords(const std::uint8_t* p, std::uint16_t n) {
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
    ReceivedRecord record{};
    const std::uint32_t runningIndex = nextEventIndex_++;
    std::memcpy(record.data(), &runningIndex, sizeof runningIndex);
    std::memcpy(record.data() + sizeof runningIndex, p + kLogDataHeader + kEventRecordSize * i, kEventRecordSize);
    AppendReceivedRecord(record);
  }
  // A reply with more records than were still expected ends the read rather than wrapping.
  eventsExpected_ -= std::min<std::uint32_t>(count, eventsExpected_);
  return kAccept;
}

std::uint8_t MultiGas::ParseDatalogClearDatalog(const std::uint8_t* p, std::uint16_t n) {
  const int k = n > 3 ? ((p[3] & kDatalogBit) != 0) + ((p[3] & kEventBit) != 0) : 0;
  if (n < 4 || n != 4 + k) {
    LOG(INFO) << "the length of payload is " << n << " should be equal of " << (4 + k);
    return kReject;
  }
  if ((p[3] & kDatalogBit) != 0) datalogClearResult_ = p[4];
  if ((p[3] & kEventBit) != 0) eventLogClearResult_ = p[3 + k];
  return kAccept;
}

std::uint8_t MultiGas::ParseDatalogBurstGetLogData(const std::uint8_t* p, std::uint16_t n) {
  if (n <= 3) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 3 for command burst get log data";
    return kReject;
  }
  const std::uint8_t count = p[3];
  if (count == 0) {
    logPacketLength_ = 0;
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
  logPacketIndex_ = p[8];
  const std::size_t length = n - kBurstDataHeader;
  if (length > logPacket_.size()) {
    LOG(INFO) << "the length of payload is " << n << " beyond packet buffer size for command get log data";
    return kReject;
  }
  // The block index decides how far the block list grows: only the blocks asked for are filed.
  const std::uint64_t end = std::uint64_t{datalogStartAddress_} + (burstBlockCount_ & 0xFFFF);
  if (block < datalogStartAddress_ || block >= end) {
    LOG(INFO) << "the block index " << block << " is outside the requested blocks " << datalogStartAddress_
              << " to " << end << " for command burst get log data";
    return kReject;
  }
  logPacketLength_ = static_cast<std::uint16_t>(length);
  std::memcpy(logPacket_.data(), p + kBurstDataHeader, length);
  StoreLogBlock(block, logPacket_.data(), logPacketLength_);
  return kAccept;
}

