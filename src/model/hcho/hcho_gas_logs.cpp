// The formaldehyde detector's logs: record counts, datalog records joined from packets,
// sampling records, events, the alarm-event loop of the configuration read and the clear.
// Counts come from the instrument: every read is bounded by what really arrives.
#include <glog/logging.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "model/hcho/hcho_gas.h"
#include "protocol/byte_reader.h"

namespace {

constexpr std::uint8_t kAccept = 0;
// The reply was malformed; the parsers below return it before storing anything from the packet.
constexpr std::uint8_t kReject = 7;
// Flags outside this set are refused, because the parser could not tell which log an additional
// count belongs to.
constexpr std::uint8_t kKnownCountFlags = DetectorLogReader::kDatalog |
                                          DetectorLogReader::kEvents |
                                          DetectorLogReader::kSampling;

constexpr CommandStep kRecordCountList[] = {{0x10FFF300, "datalog command - get record count"}};
constexpr CommandStep kLogDataList[] = {{0x10FFF301, "datalog command - get log data"}};
constexpr CommandStep kClearList[] = {{0x10FFF302, "datalog command - clear datalog"}};

// An empty callback is skipped, so callers may pass one when they want no progress.
void Report(const LogProgress& progress, std::uint32_t total, std::uint32_t done) {
  if (progress) progress(total, done);
}

}  // namespace

// ---- record counts ----

bool HchoGas::ReadLogRecordCount(const LogProgress& progress) {
  SetEncryptTypeByte(0);
  // The instrument serves its logs in run mode 8; a failed switch is left to the count.
  (void)ReadRunModeWithRetry();
  (void)WriteRunModeWithRetry(kDatalogRunMode);
  if (ExecuteCommandList(kRecordCountList) != kProductOk) return false;
  log_.SetLogType(DetectorLogReader::kDatalog);
  // Must follow the count command: the total is worked out from the counts that reply stored and
  // then kept as the stored total.
  log_.SetTotalLogRecords(log_.GetTotalLogRecords());
  Report(progress, log_.GetStoredTotal(), 0);
  return true;
}

std::uint8_t HchoGas::ParseLogRecordCount(const std::uint8_t* payload, std::uint16_t length) {
  // Eight bytes are four of header plus one 32-bit count, the smallest reply that can say
  // anything.
  if (length < 8) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 7 for command get log record count";
    return kReject;
  }
  const std::uint8_t flags = payload[3];
  if ((flags & ~kKnownCountFlags) != 0) {
    LOG(INFO) << "the log type flags " << int{flags} << " are unknown for command get log record count";
    return kReject;
  }
  const int types = std::popcount(static_cast<unsigned>(flags));
  // Two flags set require 4 + 4 * 2 = 12 bytes. The exact match is what lets the loop below read
  // without checking each count.
  if (length != 4 + 4 * types) {
    LOG(INFO) << "the length of payload is " << length << " but log type number is " << types
              << " for command get log record count";
    return kReject;
  }
  // Each present count goes to its own log type, in flag order.
  const std::uint8_t* count = payload + 4;
  // The order of this table is the order of the counts in the payload, so it must not be
  // rearranged.
  constexpr std::pair<std::uint8_t, DetectorLogReader::CountSlot> kSlots[] = {
      {DetectorLogReader::kDatalog, DetectorLogReader::kDatalogCount},
      {DetectorLogReader::kEvents, DetectorLogReader::kEventCount},
      {DetectorLogReader::kSampling, DetectorLogReader::kSamplingCount}};
  for (const auto& [flag, slot] : kSlots) {
    // An absent type does not move the read position and keeps its earlier count. With datalog and
    // sampling flagged, the sampling count comes from bytes 8 to 11.
    if ((flags & flag) == 0) continue;
    log_.SetCount(slot, ReadU32Be(count));
    count += 4;
  }
  return kAccept;
}

// ---- datalog records ----

bool HchoGas::ReadDatalog() {
  if (ExecuteCommandList(kRecordCountList) != kProductOk) return false;
  log_.SetLogType(DetectorLogReader::kDatalog);
  const auto request = [this] { return ExecuteCommandList(kLogDataList); };
  // With a count of zero no request is sent and the read succeeds. After a failure the records
  // already joined stay in log_.
  for (std::uint32_t j = 0; j < log_.GetLogRecordCount(); ++j) {
    if (!log_.ReadRecordPackets(j, request, "read datalog")) return false;
  }
  return true;
}

bool HchoGas::ReadLogData(const LogProgress& progress, std::uint32_t index) {
  const auto request = [this] { return ExecuteCommandList(kLogDataList); };
  const auto packets = log_.ReadRecordPackets(index, request, "read log data");
  // Tests whether a result is present, not how large it is.
  if (!packets) return false;
  packetsRead_ += *packets;
  // With 100 records, 20 events and 30 packets read so far it reports 50 of 120; events count as
  // done from the start.
  Report(progress, log_.GetLogRecordCount() + log_.GetLogEventCount(),
         log_.GetLogEventCount() + packetsRead_);
  return true;
}

// Stale blocks of an earlier download go too: a block that fails this time must not show the
// old bytes.
void HchoGas::ClearLogBuffer() {
  GetDatalogSessions().clear();
  log_.FreeDataBlocks();
  // Without this the next download's progress would begin where the last one ended.
  packetsRead_ = 0;
}

// Judges the head first, then files the data by the log type chosen before the request. Length
// checks come before emplace_back, so a refused packet leaves no blank record behind.
std::uint8_t HchoGas::ParseLogData(const std::uint8_t* payload, std::uint16_t length) {
  switch (DetectorLogReader::ReadLogDataHead(payload, length)) {
    case DetectorLogReader::LogDataHead::kRefused: return kReject;
    case DetectorLogReader::LogDataHead::kEmpty:  // nothing more of this record
      // An empty packet is a regular answer that ends the record, so it is stored as such and
      // accepted.
      log_.StoreEmptyPacket();
      return kAccept;
    case DetectorLogReader::LogDataHead::kRecord: break;
  }
  // The data starts after a 6-byte head. The subtraction is unsigned and relies on kRecord being
  // given just for payloads of at least that length.
  const std::size_t dataLength = length - 6u;
  switch (log_.GetLogType()) {
    case DetectorLogReader::kDatalog: return log_.ParseDatalogPacket(payload, length);
    case DetectorLogReader::kEvents: {
      if (dataLength != kAlarmEventSize) {
        LOG(INFO) << "the length of event data is not 32 bytes.";
        return kReject;
      }
      EventRecord& event = events_.emplace_back();
      event.sequence = nextSequence_++;
      std::memcpy(event.data.data(), payload + 6, kAlarmEventSize);
      // The test keeps the unsigned counter from wrapping to its maximum when more events arrive
      // than were expected.
      if (remainingEvents_ > 0) --remainingEvents_;
      return kAccept;
    }
    case DetectorLogReader::kSampling: {
      if (dataLength > kSamplingSize) {
        LOG(INFO) << "the length of sampling data is mare than 1024 bytes.";
        return kReject;
      }
      SamplingRecord& sample = samples_.emplace_back();
      sample.sequence = nextSequence_++;
      // Copies what arrived; with 600 bytes the last 424 of the record stay zero from its
      // initializer.
      std::memcpy(sample.data.data(), payload + 6, dataLength);
      if (remainingSamples_ > 0) --remainingSamples_;
      return kAccept;
    }
    default: return kAccept;
  }
}

// ---- sampling records ----

bool HchoGas::ReadLogRecords(const LogProgress& progress) {
  // Earlier samples go first, so after a failure the vector holds what this read delivered and
  // nothing older.
  samples_.clear();
  log_.SetLogType(DetectorLogReader::kSampling);
  const std::uint32_t total = log_.GetTotalLogRecords();
  const std::uint32_t count = log_.GetLogSampleCount();
  Report(progress, total, 0);
  // Set before the first request, since ParseLogData lowers it with each sample while
  // ReadEachRecord runs.
  remainingSamples_ = count;
  nextSequence_ = 0;
  const auto request = [this] { return ExecuteCommandList(kLogDataList); };
  const auto asked = [&progress, total](std::uint32_t index) { Report(progress, total, index); };
  return log_.ReadEachRecord(count, remainingSamples_, request, asked, "sampling");
}

void HchoGas::GetLogSample(std::uint32_t index, std::uint8_t* destination) const {
  // Compared with the samples that really arrived, not with the count the instrument announced.
  if (index >= samples_.size()) {
    LOG(INFO) << "the index of alarm event " << index << " beyond event count " << samples_.size();
    return;
  }
  // The destination must have room for the full 1024 bytes, even if the packet was shorter.
  std::memcpy(destination, samples_[index].data.data(), kSamplingSize);
}

// ---- clear ----

bool HchoGas::ClearDatalog() {
  log_.SetLogType(DetectorLogReader::kDatalog);
  // A reply that leaves out the datalog's result must not pass on an earlier clear's.
  hchoClearResults_.fill(255);
  if (ExecuteCommandList(kClearList) != kProductOk) return false;
  // Both a reported failure and the 255 of a missing result come out as false.
  return hchoClearResults_[0] == 1;
}

std::uint8_t HchoGas::ParseClearDatalog(const std::uint8_t* payload, std::uint16_t length) {
  if (length <= 3) {
    LOG(INFO) << "the length of payload is " << length << " should be more than 3";
    return kReject;
  }
  const std::uint8_t flags = payload[3];
  // Only the two low flags are counted. Flags 0x03 need 4 + 2 = 6 bytes, flags 0x02 need 5.
  const int k = std::popcount(static_cast<unsigned>(flags & 0x03));
  if (length != 4 + k) {
    LOG(INFO) << "the length of payload is " << length << " should be equal of " << 4 + k;
    return kReject;
  }
  std::size_t at = 4;
  // The position moves on just when this result is present, so with flags 0x02 the second slot is
  // filled from byte 4.
  if ((flags & 0x01) != 0) hchoClearResults_[0] = payload[at++];
  if ((flags & 0x02) != 0) hchoClearResults_[1] = payload[at];
  return kAccept;
}

std::uint8_t HchoGas::GetClearResult(int type) const {
  return type >= 1 && type <= 3 ? hchoClearResults_[static_cast<std::size_t>(type - 1)] : 0;
}

// ---- alarm events of the configuration read ----

std::uint8_t HchoGas::ParseAlarmEvents(const std::uint8_t* payload, std::uint16_t length) {
  // Passes the same limit that ExecuteCommand later applies to the count.
  return ParseAlarmEventsUpTo(payload, length, kStoredAlarmEvents);
}
