// The diffusion multi-gas detector's log reads: the record counts, datalog records read packet
// by packet into one block per record index, the event records read in groups, and the clear.
#include <glog/logging.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "model/diffusion/mul_diffu_gas.h"
#include "protocol/byte_reader.h"

namespace {

// Event groups that fail in a row before the event read gives up.
constexpr int kEventFailures = 11;

constexpr CommandStep kRecordCount[] = {{0x10FFF300, "datalog command - get record count"}};
constexpr CommandStep kLogData[] = {{0x10FFF301, "datalog command - get log data"}};

// Adds in 64 bits and caps at the 32-bit maximum, so a huge total never wraps to a small one:
// 0xFFFFFFFF + 1 stays 0xFFFFFFFF instead of becoming 0.
std::uint32_t SaturatingSum(std::uint32_t a, std::uint32_t b) {
  const std::uint64_t sum = std::uint64_t{a} + b;
  return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sum);
}

}  // namespace

// ---- operations ----

bool MulDiffuGas::ReadLogRecordCount(const LogProgress& progress) {
  logReader_.SetLogType(kBothLogs);
  logReader_.SetLogStartIndex(0);
  logReader_.SetLogReadOption(0);
  if (!RunList(kRecordCount)) return false;
  // Keeps the low 16 bits only: a count of 0x10005 is stored as 5.
  burstBlockCount_ = GetDatalogRecordCount() & 0xFFFF;
  const std::uint32_t events = GetEventRecordCount();
  if (progress) {
    progress(CurrentLogFlags().gx920IntraMode ? SaturatingSum(GetDatalogRecordCount(), events) : events, 0);
  }
  return true;
}

// Reads one record through logReader_, which gets the command as a callback. A failed read returns
// before the running total or the progress changes.
bool MulDiffuGas::ReadDatalog(const LogProgress& progress, std::uint32_t recordIndex) {
  const auto packets = logReader_.ReadRecordPackets(
      recordIndex, [this] { return ExecuteCommandList(kLogData); }, "read datalog");
  if (!packets) return false;
  // Adds up over successive calls until ClearDatalogSessions sets it back to zero.
  logReadTotal_ = SaturatingSum(logReadTotal_, *packets);
  const std::uint32_t datalog = GetDatalogRecordCount();
  const std::uint32_t events = GetEventRecordCount();
  if (progress) {
    if (CurrentLogFlags().readEvent) {
      // The events count as done here: with 100 datalog records, 20 events and 30 packets read so
      // far, this reports (120, 50).
      progress(SaturatingSum(datalog, events), SaturatingSum(events, logReadTotal_));
    } else {
      progress(datalog, logReadTotal_);
    }
  }
  return true;
}

// Requests groups until eventsExpected_ reaches zero. The loop never lowers that member itself; it
// has to fall while RunList runs.
bool MulDiffuGas::ReadEventRecords(const LogProgress& progress) {
  events_.clear();
  logReader_.SetLogType(kEventType);
  const std::uint32_t count = GetEventRecordCount();
  const std::uint32_t total = SaturatingSum(GetDatalogRecordCount(), count);
  eventsExpected_ = count;
  nextEventIndex_ = 0;
  int failures = 0;
  while (eventsExpected_ != 0) {
    // Starts at the first event still outstanding: with 50 events and 38 left, the index is 12. A
    // failed group that lowered nothing is therefore requested again from the same place.
    logReader_.SetLogStartIndex(count - eventsExpected_);
    logReader_.SetLogReadOption(0);
    if (progress) progress(total, total - eventsExpected_);
    if (RunList(kLogData)) {
      // Only failures in a row count towards the limit.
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

bool MulDiffuGas::ClearDatalog() { return RunClearLog(kDatalogType, datalogClearResult_); }

// ---- stored records ----

const std::uint8_t* MulDiffuGas::GetDatalogBlockData(std::uint32_t index) const {
  return logReader_.GetDataBlock(index);
}

std::uint16_t MulDiffuGas::GetDatalogBlockLength(std::uint32_t index) const {
  return logReader_.GetDataBlockLength(index);
}

// Appends in order of arrival; the index is stored with the record and does not choose its
// position. The record must hold at least kEventRecordSize bytes.
void MulDiffuGas::StoreEventRecord(std::uint32_t index, const std::uint8_t* record) {
  EventRecord& event = events_.emplace_back();
  event.index = index;
  std::memcpy(event.bytes.data(), record, kEventRecordSize);
}

// Looks up by position in events_. Both early returns leave the destination untouched, so the
// caller must not take it as filled.
void MulDiffuGas::GetEventRecord(std::uint16_t index, std::uint8_t* destination) const {
  if (index >= GetEventRecordCount()) {
    LOG(INFO) << "the index of alarm event " << index << " beyond event count " << GetEventRecordCount();
    return;
  }
  if (index >= events_.size()) return;  // fewer records arrived than the count announced
  std::memcpy(destination, events_[index].bytes.data(), kEventRecordSize);
}
