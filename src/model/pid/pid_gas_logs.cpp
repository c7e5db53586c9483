// The photo-ionisation detector's logs: record counts, datalog records read packet by packet
// into numbered data blocks, event and sampling records, the datalog clear and the live
// reading, on the log reader it shares with the formaldehyde detector. Counts and indexes
// from the instrument are bounded before anything is stored.
#include <glog/logging.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "model/pid/pid_gas.h"
#include "protocol/byte_reader.h"

namespace {

// Downloads and clears the instrument's logs and fetches its live reading. A read method sets the
// log type and index in the shared log reader and runs a command; the send methods build the query
// from that state, and the parse methods check the reply and store it. The record counts must be
// read before events, samples or single datalog records, since they set the loop limits and the
// progress total. Datalog records land in numbered blocks, while events and samples are appended
// to lists of their own.
constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
constexpr std::uint32_t kIdVariantBits = 0x0000F000;
constexpr std::uint32_t kIdWithoutSamplingCount = 0x000A0005;
constexpr std::uint8_t kDownloadRunMode = 8;
constexpr int kBurstFailures = 11;

constexpr CommandStep kRecordCount[] = {{0x10FFF300, "datalog command - get record count"}};
constexpr CommandStep kLogData[] = {{0x10FFF301, "datalog command - get log data"}};
constexpr CommandStep kClear[] = {{0x10FFF302, "datalog command - clear log data"}};
constexpr CommandStep kBurst[] = {{0x10FFF303, "datalog command - burst get log data"}};
constexpr CommandStep kBaudRate[] = {{0x10005800, "set baud rate"}};
constexpr CommandStep kRealTime[] = {{0x10013E00, "datalog command - get real-time data"}};

}  // namespace

// The total is worked out anew from the current counts on each call. Without a callback nothing
// happens.
void PidGas::Progress(std::uint32_t done) {
  if (!progress_) return;
  progress_(log_.GetLogRecordCount() + log_.GetLogEventCount() + log_.GetLogSampleCount(), done);
}

// ---- record counts ----

bool PidGas::ReadLogRecordCount(const LogProgress& progress) {
  // The callback is kept in a member so that the helpers can report through it. It stays there
  // after the return, so whatever it refers to must outlive later progress calls.
  progress_ = progress;
  SetEncryptTypeByte(0);
  (void)ReadRunModeWithRetry();
  (void)WriteRunModeWithRetry(kDownloadRunMode);  // the caller restores the mode
  if (!RunList(kRecordCount)) return false;
  log_.SetLogType(kDatalogType);
  totalRecords_ = static_cast<std::uint16_t>(log_.GetLogRecordCount() + log_.GetLogEventCount() +
                                             log_.GetLogSampleCount());
  Progress(0);
  return true;
}

std::uint8_t PidGas::ParseLogRecordCount(const std::uint8_t* p, std::uint16_t n) {
  // Byte 3 is the type mask, and big-endian counts of four bytes each start at byte 4, so 8 bytes
  // is the shortest reply with a count.
  if (n < 8) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 7 for command get log record count";
    return kReject;
  }
  const std::uint8_t mask = p[3];
  // The reply may name only types that are in the current log type: with type 3, a mask of 4 is
  // refused.
  if ((mask & ~log_.GetLogType()) != 0) return kReject;
  // This instrument family sends no count for bit 3 even when the mask names it. A mask of 0x0F
  // then means 3 counts and 16 bytes, against 4 counts and 20 bytes for the others.
  const bool withoutBit3 = (GetInstrumentId() & ~kIdVariantBits) == kIdWithoutSamplingCount;
  std::size_t counts = 0;
  for (int bit = 0; bit < 4; ++bit) {
    if ((mask >> bit & 1) != 0 && !(bit == 3 && withoutBit3)) ++counts;
  }
  // The length must match exactly. A mask of 0 would need 4 bytes, which the first check has
  // already refused.
  if (n != 4 + 4 * counts) {
    LOG(INFO) << "the length of payload is " << n << " but log type number is " << counts
              << " for command get log record count";
    return kReject;
  }
  // The counts fill the slots in the order they come, whichever types the mask names.
  for (std::size_t k = 0; k < DetectorLogReader::kCountSlots; ++k) {
    // Slots without a count in the reply are set to 0, so no count from an earlier reply survives.
    log_.SetCount(static_cast<DetectorLogReader::CountSlot>(k),
                  k < counts ? ReadU32Be(p + 4 + 4 * k) : 0);
  }
  return kAccept;
}

// ---- get log data ----

std::uint8_t PidGas::SendLogDataQuery(int index) {
  // The query is the log type, a big-endian record index in four bytes, a 1 and the read option.
  // Sampling records have an index of their own; the other types share the start index.
  std::uint8_t data[7] = {log_.GetLogType()};
  WriteU32Be(data + 1, log_.GetLogType() == kSamplingType ? log_.GetSamplingIndex()
                                                          : log_.GetLogStartIndex());
  data[5] = 1;
  data[6] = log_.GetLogReadOption();
  return Transact(index, data, sizeof data);
}

std::uint8_t PidGas::ParseLogData(const std::uint8_t* p, std::uint16_t n) {
  switch (DetectorLogReader::ReadLogDataHead(p, n)) {
    case DetectorLogReader::LogDataHead::kRefused: return kReject;
    case DetectorLogReader::LogDataHead::kEmpty:
      log_.StoreEmptyPacket();
      return kAccept;
    case DetectorLogReader::LogDataHead::kRecord: break;
  }
  // The record data follows a head of six bytes. The subtraction is unsigned, so it needs a head
  // check that lets no shorter payload through as a record.
  const std::size_t bytes = n - 6u;
  const std::uint8_t logType = log_.GetLogType();
  if (logType == kDatalogType) return log_.ParseDatalogPacket(p, n);
  if (logType == kEventType) {
    // An event must have exactly the fixed record size, so the copy below fills the whole record.
    if (bytes != kEventRecordSize) {
      LOG(INFO) << "the length of event data is not 32 bytes.";
      return kReject;
    }
    EventRecord& event = events_.emplace_back();
    event.serial = nextSerial_++;
    std::memcpy(event.record.data(), p + 6, kEventRecordSize);
    // The test keeps the unsigned counter from wrapping when more records arrive than were
    // counted.
    if (eventsRemaining_ > 0) --eventsRemaining_;
    return kAccept;
  }
  if (logType == kSamplingType) {
    // Samples vary in size up to one block, so the length is stored with the bytes.
    if (bytes > kBlockSize) {
      LOG(INFO) << "the length of sampling data is more than 1024 bytes.";
      return kReject;
    }
    SampleRecord& sample = samples_.emplace_back();
    sample.serial = nextSerial_++;
    sample.length = static_cast<std::uint16_t>(bytes);
    std::memcpy(sample.record.data(), p + 6, bytes);
    if (samplesRemaining_ > 0) --samplesRemaining_;
    return kAccept;
  }
  // A type that is none of the three is accepted without storing anything.
  return kAccept;
}

// ---- datalog records ----

bool PidGas::ReadRecordPackets(std::uint32_t recordIndex, const char* action) {
  // The reader runs the packet loop and calls this request when it wants the log data command
  // sent. Only whether a value came back matters here; the value itself is dropped.
  const auto request = [this] { return ExecuteCommandList(kLogData); };
  return log_.ReadRecordPackets(recordIndex, request, action).has_value();
}

// Sets the count behind ReadLogData's progress back to 0, so it belongs before a new series of
// records.
void PidGas::ClearLogBuffer(const LogProgress&) { recordsDone_ = 0; }

bool PidGas::ReadLogData(const LogProgress& progress, std::uint32_t recordIndex) {
  progress_ = progress;
  if (recordIndex >= kMaxDataBlocks) {
    LOG(INFO) << "the record index " << recordIndex << " beyond data block count " << kMaxDataBlocks;
    return false;
  }
  if (!ReadRecordPackets(recordIndex, "read datalog")) return false;
  // One step per record, so that the last record meets the total.
  ++recordsDone_;
  // The progress scale runs through samples, then events, then datalog records. With 2 samples, 3
  // events and 10 records, the first record reports 6 and the last 15.
  Progress(log_.GetLogEventCount() + log_.GetLogSampleCount() + recordsDone_);
  return true;
}

// Asks for the counts itself, then reads the records in order without reporting progress. The
// first failed record ends it.
bool PidGas::ReadDatalog() {
  if (!RunList(kRecordCount)) return false;
  log_.SetLogType(kDatalogType);
  const std::size_t count = std::min<std::size_t>(log_.GetLogRecordCount(), kMaxDataBlocks);
  for (std::size_t j = 0; j < count; ++j) {
    if (!ReadRecordPackets(static_cast<std::uint32_t>(j), "read datalog")) return false;
  }
  return true;
}

// ---- event and sampling records ----

bool PidGas::ReadLogRecords(const LogProgress& progress) {
  progress_ = progress;
  events_.clear();
  log_.SetLogType(kEventType);
  const std::uint32_t count = log_.GetLogEventCount();
  const std::uint32_t samples = log_.GetLogSampleCount();
  // Must be set before the loop: each parsed event takes one off, and the reader is handed the
  // counter along with the count.
  eventsRemaining_ = count;
  nextSerial_ = 0;
  const auto request = [this] { return ExecuteCommandList(kLogData); };
  // Samples come first on the progress scale, so event positions start after them.
  const auto asked = [this, samples](std::uint32_t index) { Progress(index + samples); };
  if (!log_.ReadEachRecord(count, eventsRemaining_, request, asked, "the event")) return false;
  Progress(count + samples);
  return true;
}

bool PidGas::ReadLogRecordRange(const LogProgress& progress) {
  progress_ = progress;
  samples_.clear();
  sampleCursor_ = 0;
  log_.SetLogType(kSamplingType);
  Progress(0);
  const std::uint32_t count = log_.GetLogSampleCount();
  samplesRemaining_ = count;
  // Events and samples share one serial counter, which starts at 0 for each list.
  nextSerial_ = 0;
  const auto request = [this] { return ExecuteCommandList(kLogData); };
  const auto asked = [this](std::uint32_t index) { Progress(index); };
  return log_.ReadEachRecord(count, samplesRemaining_, request, asked, "the sampling");
}

bool PidGas::GetLogEvent(std::size_t index, std::uint8_t* out) const {
  // Both limits matter: the count is what the instrument announced, the list is what really
  // arrived. The caller's buffer must hold a full event record.
  if (index >= log_.GetLogEventCount() || index >= events_.size()) {
    LOG(INFO) << "the index of alarm event " << index << " beyond event count " << events_.size();
    return false;
  }
  std::memcpy(out, events_[index].record.data(), kEventRecordSize);
  return true;
}

bool PidGas::GetLogSample(std::size_t index, std::uint8_t* out) {
  if (index >= log_.GetLogSampleCount() || index >= samples_.size()) {
    LOG(INFO) << "the index of sampling record " << index << " beyond sampling count " << samples_.size();
    return false;
  }
  // Remembers which sample was handed out last.
  sampleCursor_ = index;
  // Copies a full block whatever the sample's stored length, so the caller's buffer must have room
  // for the block size.
  std::memcpy(out, samples_[index].record.data(), kBlockSize);
  return true;
}

// ---- burst download ----

std::uint8_t PidGas::SendBurstLogDataQuery(int index) {
  // The first five bytes match the single-record query, but the last two hold the number of
  // records wanted, big-endian.
  std::uint8_t data[7] = {log_.GetLogType()};
  WriteU32Be(data + 1, log_.GetLogStartIndex());
  WriteU16Be(data + 5, totalRecords_);
  return TransactMultiPacket(index, data, sizeof data);
}

std::uint8_t PidGas::ParseBurstLogData(const std::uint8_t* p, std::uint16_t n) {
  if (n < 4) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 3 for command burst get log data";
    return kReject;
  }
  // A count of 0 is a valid answer and is stored as an empty packet. Otherwise a reply must carry
  // exactly one record.
  if (p[3] == 0) {
    log_.StoreEmptyPacket();
    return kAccept;
  }
  if (p[3] != 1) {
    LOG(INFO) << "the log data count gotten is " << static_cast<int>(p[3])
              << " should be 1 for command burst get log data";
    return kReject;
  }
  // Nine head bytes plus at least one data byte. The record index is in bytes 4 to 7, and the data
  // starts at byte 9.
  if (n < 10) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 9 for command burst get log data";
    return kReject;
  }
  const std::uint32_t record = ReadU32Be(p + 4);
  const std::size_t bytes = n - 9u;
  if (bytes > DetectorLogReader::kPacketSize) {
    LOG(INFO) << "the length of payload is " << n << " beyond packet buffer size for command get log data";
    return kReject;
  }
  // The index comes from the instrument, so it is checked against both the announced count and the
  // block limit before anything is stored.
  if (record >= log_.GetLogRecordCount() || record >= kMaxDataBlocks) {
    LOG(INFO) << "the record index " << record << " beyond record count " << log_.GetLogRecordCount();
    return kReject;
  }
  (void)log_.StorePacket(log_.GetTotalPackets(), p + 9, bytes);
  // The block number is taken from the reply, not from the order of arrival, so a lost record
  // leaves its own block empty for the next round to find.
  SetDataBlock(record, p + 9, bytes);
  return kAccept;
}

// Asks for every record in one burst, then again for each run of records that did not arrive;
// a round that fills nothing ends the download.
bool PidGas::ReadBurstDatalog(const LogProgress& progress) {
  progress_ = progress;
  if (!OpenPort()) return false;
  if (!RunList(kBaudRate) || !RunList(kRecordCount)) return false;
  log_.SetLogType(kDatalogType);
  // The count stops one short of the block limit.
  const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(log_.GetLogRecordCount(), kMaxDataBlocks - 1));
  log_.ExpectDataBlocks(count);
  Progress(0);
  std::size_t start = 0;
  std::size_t run = count;
  // One more than can ever be empty, so the first round always passes the progress test, even when
  // nothing arrived.
  std::size_t emptyBefore = count + 1;
  while (run > 0) {
    log_.SetLogStartIndex(static_cast<std::uint32_t>(start));
    // The member now holds the length of this run, which the burst query sends, in place of the
    // total over all log types.
    totalRecords_ = static_cast<std::uint16_t>(run);
    int failures = 0;
    while (!RunList(kBurst)) {
      // The eleventh failure of the same burst gives up the download.
      if (++failures >= kBurstFailures) return false;
    }
    std::size_t emptyNow = 0;
    for (std::size_t i = 0; i < count; ++i) emptyNow += GetDataBlockLength(i) == 0 ? 1 : 0;
    // With 5 records of which 1 and 3 are lost, two blocks are empty and the next burst asks for 1
    // alone. Then one is empty and 3 is asked for, and then none, so the run becomes 0 and the
    // loop ends. Leaving through this break still returns true, so true does not promise that
    // every block is filled.
    if (emptyNow >= emptyBefore) break;
    emptyBefore = emptyNow;
    start = FindEmptyDataBlockRun(0, run);
  }
  ClosePort();
  Progress(log_.GetLogRecordCount() + log_.GetLogEventCount() + log_.GetLogSampleCount());
  return true;
}

// ---- data blocks ----

PidGas::DataBlock* PidGas::GetOrAddDataBlock(std::size_t index) {
  if (index >= kMaxDataBlocks) {
    LOG(INFO) << "the event info " << log_.GetDataBlockCount() << " can't be got";
    return nullptr;
  }
  return &log_.GetOrAddDataBlock(static_cast<std::uint32_t>(index));
}

// The reader's index; one beyond its count still when the caller's is wider than 32 bits.
std::uint32_t PidGas::BlockIndex(std::size_t index) {
  // A plain cast would turn 0x100000002 into 2, which names a real block; the minimum gives the
  // limit instead.
  return static_cast<std::uint32_t>(std::min<std::size_t>(index, kMaxDataBlocks));
}

const PidGas::DataBlock* PidGas::FindDataBlock(std::size_t index) const {
  return log_.FindDataBlock(BlockIndex(index));
}

// Null when there is no such block, so a caller checks the pointer before use.
const std::uint8_t* PidGas::GetDataBlock(std::size_t index) const {
  const DataBlock* block = FindDataBlock(index);
  return block != nullptr ? block->data.data() : nullptr;
}

std::uint16_t PidGas::GetDataBlockLength(std::size_t index) const {
  const DataBlock* block = FindDataBlock(index);
  // A missing block and an empty one both give 0, and the burst download counts both as still to
  // fetch.
  return block != nullptr ? block->length : 0;
}

void PidGas::SetDataBlock(std::size_t index, const std::uint8_t* bytes, std::size_t length) {
  // The call adds the block if needed and refuses an index past the limit, so the narrowing below
  // loses nothing.
  if (GetOrAddDataBlock(index) == nullptr) return;
  log_.SetDataBlock(static_cast<std::uint32_t>(index), bytes, length);
}

// Returns the start of the run and puts its length in count. A length of 0 means that no empty
// block was found.
std::size_t PidGas::FindEmptyDataBlockRun(std::size_t from, std::size_t& count) const {
  std::uint32_t length = 0;
  const std::uint32_t start = log_.FindEmptyDataBlockRun(BlockIndex(from), length);
  count = length;
  // When nothing was found and the start has not moved, the caller's own index is returned, not
  // the limited one.
  return start == BlockIndex(from) && length == 0 ? from : start;
}

// ---- clear ----

bool PidGas::ClearDatalog() {
  log_.SetLogType(kDatalogType);
  if (!RunList(kClear)) return false;
  // An accepted reply is not enough: the result byte stored for the datalog must also be 1.
  return clearResults3_[1] == 1;
}

std::uint8_t PidGas::ParseClearDatalog(const std::uint8_t* p, std::uint16_t n) {
  if (n < 4) {
    LOG(INFO) << "the length of payload is " << n << " should be equal of " << 4;
    return kReject;
  }
  const std::uint8_t flags = p[3];
  // One result byte follows for each of the two low flags: flags 3 needs 6 bytes, flags 1 or 2
  // needs 5, and no flags needs 4.
  const std::size_t expected = 4u + (flags & 1) + (flags >> 1 & 1);
  if (n != expected) {
    LOG(INFO) << "the length of payload is " << n << " should be equal of " << expected;
    return kReject;
  }
  if ((flags & 1) != 0) clearResults3_[1] = p[4];
  // The second result is always the last byte: byte 4 when it comes alone, byte 5 when the first
  // one is there too.
  if ((flags & 2) != 0) clearResults3_[2] = p[n - 1];
  return kAccept;
}

// 0xFF marks an index outside 0 to 2. The clear reply fills only 1 and 2.
std::uint8_t PidGas::GetDatalogClearResult(int which) const {
  return which >= 0 && which < 3 ? clearResults3_[static_cast<std::size_t>(which)] : 0xFF;
}

// ---- live reading ----

bool PidGas::ReadDisplayReading() {
  SetCommandResult(0);
  return RunList(kRealTime);
}

std::uint8_t PidGas::ParseDisplayReading(const std::uint8_t* p, std::uint16_t n) {
  return ParseDisplayReadingReply(p, n, displayReading_) ? kAccept : kReject;
}

// A null record changes nothing.
void PidGas::ApplySensorRecord(const SensorParameterRecord* record) {
  if (record == nullptr) return;
  ApplySensorParameters(*record, {0, 1, 2, 3, 4, 5, 8});  // alarms, span, range, unit
  parameter9_ = record->values[SensorParameterRecord::kParameter9];
}

// Fills the member record from the current values and returns its address. The pointer belongs to
// this object, and the next call overwrites what it points to.
const SensorInfoRecord* PidGas::FillSensorInfoRecord() {
  SensorInfoRecord& s = sensorInfo_;
  s.sensorCount = 1;
  s.reserved = 0;
  s.sensorId = GetSocketSensorId(GetSelectedSensorIndex());
  s.serialNumber.fill('\0');
  // At most one character less than the field is copied, so the zero fill above leaves a
  // terminator.
  std::memcpy(s.serialNumber.data(), GetProductSn(), strnlen(GetProductSn(), s.serialNumber.size() - 1));
  s.versionNumber = GetVersionNumber();
  s.answeredMask = GetSensorParameterMask();
  s.high = GetHighAlarm();
  s.low = GetLowAlarm();
  s.stel = GetStelAlarm();
  s.twa = GetTwaAlarm();
  s.span = GetSpanConcentration();
  s.parameter9 = parameter9_;
  s.range = GetSensorRange();
  // Going through a signed type keeps negative values well defined: -1 is stored as 0xFFFFFFFF.
  s.parameter6 = static_cast<std::uint32_t>(static_cast<std::int64_t>(GetParameter6()));
  s.parameter7First = GetParameter7First();
  s.decimalPlaces = GetDecimalPlaces();
  s.unitId = static_cast<std::uint16_t>(GetMeasurementUnit());
  s.measurementGasId = measurementGasId_;
  s.calibrationGasId = calibrationGasId_;
  return &s;
}
