// The diffusion multi-gas detector's logs: the record counts, datalog records read packet by
// packet into one block per record index, the event records read in groups, and the clear.
#include <glog/logging.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "model/diffusion/mul_diffu_gas.h"
#include "protocol/byte_reader.h"

namespace {

constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
// Event groups that fail in a row before the event read gives up.
constexpr int kEventFailures = 11;

constexpr CommandStep kRecordCount[] = {{0x10FFF300, "datalog command - get record count"}};
constexpr CommandStep kLogData[] = {{0x10FFF301, "datalog command - get log data"}};
constexpr CommandStep kClear[] = {{0x10FFF302, "datalog command - clear log data"}};

std::uint32_t SaturatingSum(std::uint32_t a, std::uint32_t b) {
  const std::uint64_t sum = std::uint64_t{a} + b;
  return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sum);
}

}  // namespace

// ---- requests ----

std::uint8_t MulDiffuGas::BuildDatalogGetRecordCountRequest(int index) {
  return SendOneByte(index, logReader_.GetLogType());
}

std::uint8_t MulDiffuGas::BuildDatalogGetLogDataRequest(int index) {
  std::uint8_t data[7] = {logReader_.GetLogType()};
  WriteU32Be(data + 1, logReader_.GetLogStartIndex());
  data[5] = 1;
  data[6] = logReader_.GetLogReadOption();
  return Transact(index, data, sizeof data);
}

std::uint8_t MulDiffuGas::BuildEncryptionCommandRequest(int index) {
  std::uint8_t data[10] = {0xFF, 0xF3, 0x01, logReader_.GetLogType()};
  WriteU32Be(data + 4, logReader_.GetLogStartIndex());
  data[8] = 1;
  data[9] = logReader_.GetLogReadOption();
  return Transact(index, data, sizeof data);
}

std::uint8_t MulDiffuGas::BuildDatalogBurstGetLogDataRequest(int index) {
  std::uint8_t data[7] = {logReader_.GetLogType()};
  WriteU32Be(data + 1, logReader_.GetLogStartIndex());
  WriteU16Be(data + 5, static_cast<std::uint16_t>(burstBlockCount_));
  return TransactMultiPacket(index, data, sizeof data);
}

// ---- replies ----

std::uint8_t MulDiffuGas::ParseDatalogGetRecordCount(Reply p, std::uint16_t n) {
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

// Decided by the log type alone: 1 a datalog packet, 2 event records, anything else nothing.
std::uint8_t MulDiffuGas::ParseLogData(Reply p, std::uint16_t n) {
  if (n <= 3) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 3 for command get log data";
    return kReject;
  }
  const std::uint8_t count = p[3];
  if (logReader_.GetLogType() == kEventType) {
    if (count == 0) {
      LOG(INFO) << "event, count is 0";
      return kReject;
    }
    if (n < 6 || (n - 6u) / count != kEventRecordSize) {
      LOG(INFO) << "the length of event data is not 32 bytes.";
      return kReject;
    }
    for (std::size_t i = 0; i < count; ++i) {
      EventRecord& record = events_.emplace_back();
      record.index = nextEventIndex_++;
      std::memcpy(record.bytes.data(), p + 6 + kEventRecordSize * i, kEventRecordSize);
    }
    eventsExpected_ = eventsExpected_ > count ? eventsExpected_ - count : 0;
    return kAccept;
  }
  if (logReader_.GetLogType() != kDatalogType) return kAccept;
  if (count == 0) {
    logReader_.StoreEmptyPacket();
    return kAccept;
  }
  if (count != 1) {
    LOG(INFO) << "the log data count gotten is " << static_cast<int>(count) << " should be 1 for command get log data";
    return kReject;
  }
  if (n <= 6) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 6 for command get log data";
    return kReject;
  }
  const std::uint8_t total = p[4];
  const std::uint8_t packet = p[5];
  if (packet >= total) {
    LOG(INFO) << "the total packets " << static_cast<int>(total) << " are less than packet index "
              << static_cast<int>(packet) << " for command get log data";
    return kReject;
  }
  if (packet != logReader_.GetLogReadOption()) {
    LOG(INFO) << "the packets index is " << static_cast<int>(packet) << " but requested packet index is "
              << static_cast<int>(logReader_.GetLogReadOption()) << " for command get log data";
    return kReject;
  }
  if (!logReader_.StorePacket(total, p + 6, n - 6u)) {
    LOG(INFO) << "the length of payload is " << n << " beyond packet buffer size for command get log data";
    return kReject;
  }
  return kAccept;
}

std::uint8_t MulDiffuGas::ParseDatalogClearDatalog(Reply p, std::uint16_t n) {
  if (n < 4) {
    LOG(INFO) << "the length of payload is " << n << " should be equal of 4";
    return kReject;
  }
  const std::uint8_t flags = p[3];
  const std::size_t k = (flags & 1) + (flags >> 1 & 1);
  if (n != 4 + k) {
    LOG(INFO) << "the length of payload is " << n << " should be equal of " << 4 + k;
    return kReject;
  }
  if ((flags & 1) != 0) datalogClearResult_ = p[4];
  if ((flags & 2) != 0) eventLogClearResult_ = p[3 + k];
  return kAccept;
}

std::uint8_t MulDiffuGas::ParseDatalogBurstGetLogData(Reply p, std::uint16_t n) {
  if (n <= 3) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 3 for command burst get log data";
    return kReject;
  }
  if (p[3] == 0) {
    logReader_.StoreEmptyPacket();
    return kAccept;
  }
  if (p[3] != 1) {
    LOG(INFO) << "the log data count gotten is " << static_cast<int>(p[3]) << " should be 1 for command burst get log data";
    return kReject;
  }
  if (n <= 9) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 9 for command burst get log data";
    return kReject;
  }
  const std::uint32_t block = ReadU32Be(p + 4);
  logReader_.SetLogReadOption(p[8]);
  if (!logReader_.StorePacket(1, p + 9, n - 9u)) {
    LOG(INFO) << "the length of payload is " << n << " beyond packet buffer size for command get log data";
    return kReject;
  }
  StoreDatalogBlock(block, p + 9, n - 9u);
  return kAccept;
}

// ---- operations ----

bool MulDiffuGas::ReadLogRecordCount(const LogProgress& progress) {
  logReader_.SetLogType(kBothLogs);
  logReader_.SetLogStartIndex(0);
  logReader_.SetLogReadOption(0);
  if (!RunList(kRecordCount)) return false;
  burstBlockCount_ = GetDatalogRecordCount() & 0xFFFF;
  const std::uint32_t events = GetEventRecordCount();
  if (progress) {
    progress(CurrentLogFlags().gx920IntraMode ? SaturatingSum(GetDatalogRecordCount(), events) : events, 0);
  }
  return true;
}

bool MulDiffuGas::ReadDatalog(const LogProgress& progress, std::uint32_t recordIndex) {
  const auto packets = logReader_.ReadRecordPackets(
      recordIndex, [this] { return ExecuteCommandList(kLogData); }, "read datalog");
  if (!packets) return false;
  logReadTotal_ = SaturatingSum(logReadTotal_, *packets);
  const std::uint32_t datalog = GetDatalogRecordCount();
  const std::uint32_t events = GetEventRecordCount();
  if (progress) {
    if (CurrentLogFlags().readEvent) {
      progress(SaturatingSum(datalog, events), SaturatingSum(events, logReadTotal_));
    } else {
      progress(datalog, logReadTotal_);
    }
  }
  return true;
}

bool MulDiffuGas::ReadEventRecords(const LogProgress& progress) {
  events_.clear();
  logReader_.SetLogType(kEventType);
  const std::uint32_t count = GetEventRecordCount();
  const std::uint32_t total = SaturatingSum(GetDatalogRecordCount(), count);
  eventsExpected_ = count;
  nextEventIndex_ = 0;
  int failures = 0;
  while (eventsExpected_ != 0) {
    logReader_.SetLogStartIndex(count - eventsExpected_);
    logReader_.SetLogReadOption(0);
    if (progress) progress(total, total - eventsExpected_);
    if (RunList(kLogData)) {
      failures = 0;
    } else if (++failures >= kEventFailures) {
      LOG(INFO) << "event records from " << count - eventsExpected_ << " not read after " << failures << " attempts";
      return false;
    }
  }
  return true;
}

void MulDiffuGas::ClearDatalogSessions(const LogProgress&) {
  logReadTotal_ = 0;
  datalogSessions_.clear();
}

bool MulDiffuGas::ClearDatalog() {
  logReader_.SetLogType(kDatalogType);
  return RunList(kClear) && datalogClearResult_ == 1;
}

// ---- stored records ----

const std::uint8_t* MulDiffuGas::GetDatalogBlockData(std::uint32_t index) const {
  return logReader_.GetDataBlock(index);
}

std::uint16_t MulDiffuGas::GetDatalogBlockLength(std::uint32_t index) const {
  return logReader_.GetDataBlockLength(index);
}

void MulDiffuGas::StoreDatalogBlock(std::uint32_t index, const std::uint8_t* bytes, std::size_t length) {
  logReader_.SetDataBlock(index, bytes, length);
}

void MulDiffuGas::GetEventRecord(std::uint16_t index, std::uint8_t* destination) const {
  if (index >= GetEventRecordCount()) {
    LOG(INFO) << "the index of alarm event " << index << " beyond event count " << GetEventRecordCount();
    return;
  }
  if (index >= events_.size()) return;  // fewer records arrived than the count announced
  std::memcpy(destination, events_[index].bytes.data(), kEventRecordSize);
}
