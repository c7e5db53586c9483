// The multi-gas detector's log download: preparing it, reading datalog blocks packet by packet
// or in bursts, reading event records, and clearing either log.
#include <glog/logging.h>

#include <algorithm>
#include <cstring>

#include "model/multi_gas/multi_gas.h"
#include "protocol/instrument_id.h"

namespace {

constexpr std::uint8_t kDatalog = 1;
constexpr std::uint8_t kEventLog = 2;
constexpr std::uint8_t kBothLogs = 3;
constexpr int kFamilyWithEventLog = 11;
constexpr int kPacketRetries = 10;
constexpr std::uint32_t kMaxLogRecordsRead = 50;

constexpr std::uint32_t kRecordCountUid = 0x10FFF300;
constexpr std::uint32_t kLogDataUid = 0x10FFF301;
constexpr std::uint32_t kBurstUid = 0x10FFF303;
constexpr CommandStep kClearLogSteps[] = {{0x10FFF302, "datalog command - clear log data"}};

void Report(const LogProgress& progress, std::uint32_t total, std::uint32_t done) {
  if (progress) progress(total, done);
}

}  // namespace

std::uint8_t MultiGas::DownloadLogType() const {
  return InstrumentIdToFamily(GetInstrumentId()) == kFamilyWithEventLog ? kBothLogs : kDatalog;
}

std::uint32_t MultiGas::LogProgressTotal() const { return logRecordCounts_[0] + logRecordCounts_[1]; }

bool MultiGas::ReadDatalogInfo(const LogProgress& progress) {
  WriteRunningMode(kConfigurationMode);
  (void)ReadRunningMode();
  WriteRunningMode(kConfigurationMode);
  if (!ReadVersionAndFeatures()) return false;
  // Older firmware was once given a clear of its event log here; a download must not erase
  // what it has not read, so the step is left out.
  datalogType_ = DownloadLogType();
  datalogStartAddress_ = 0;
  logPacketIndex_ = 0;
  if (!RunOne(kRecordCountUid)) return false;
  burstBlockCount_ = logRecordCounts_[0] & 0xFFFF;
  Report(progress, datalogType_ == kBothLogs ? LogProgressTotal() : logRecordCounts_[0], 0);
  return SetEncryption(true);
}

bool MultiGas::EnterDownloadMode() {
  downloadSwitched_ = EnterConfigurationMode(downloadMode0_);
  return downloadSwitched_;
}

void MultiGas::LeaveDownloadMode() {
  LeaveConfigurationMode(downloadSwitched_, downloadMode0_);
  downloadSwitched_ = false;
}

bool MultiGas::ReadLogData(const LogProgress& progress, std::uint32_t block) {
  logBlockLength_ = 0;
  datalogStartAddress_ = block;
  std::uint8_t packet = 0;
  int retries = 0;
  while (true) {
    logPacketIndex_ = packet;
    if (!RunOne(kLogDataUid)) {
      if (retries++ < kPacketRetries) continue;
      return false;
    }
    retries = 0;
    if (logBlockLength_ + logPacketLength_ > kLogBlockSize) {
      LOG(INFO) << "the length of packet is " << logPacketLength_ << " and the length of log is "
                << logBlockLength_ << " beyond log buffer size for action read datalog";
      return false;
    }
    std::memcpy(logBlock_.data() + logBlockLength_, logPacket_.data(), logPacketLength_);
    logBlockLength_ = static_cast<std::uint16_t>(logBlockLength_ + logPacketLength_);
    if (packet + 1 >= logPacketCount_ || logPacketLength_ == 0) break;
    ++packet;
  }
  logReadTotal_ += packet + 1u;
  Report(progress, LogProgressTotal(), logRecordCounts_[1] + logReadTotal_);
  StoreLogBlock(block, logBlock_.data(), logBlockLength_);
  return true;
}

bool MultiGas::BurstReadDatalog(const LogProgress& progress) {
  if (!RunOne(kRecordCountUid)) return false;
  datalogType_ = kDatalog;
  const std::uint32_t blocks = logRecordCounts_[0];
  burstBlockCount_ = blocks & 0xFFFF;
  std::uint32_t first = 0;
  int failures = 0;
  while (true) {
    Report(progress, LogProgressTotal(), first);
    logBlockLength_ = 0;
    datalogStartAddress_ = first;
    const std::size_t filledBefore = FilledLogBlocks();
    const bool sent = RunOne(kBurstUid);
    // A burst that brings no new block counts as a failure too, so a detector that keeps
    // answering empty cannot hold the download for ever.
    if (!sent || FilledLogBlocks() == filledBefore) {
      if (++failures > kPacketRetries) return false;
      continue;
    }
    failures = 0;
    std::uint32_t count = 0;
    first = FindEmptyLogBlocks(0, count);
    // Blocks past the end of the list never arrived at all: they are missing as well.
    if (count == 0 && logBlocks_.size() < blocks) {
      first = static_cast<std::uint32_t>(logBlocks_.size());
      count = blocks - first;
    }
    if (count == 0) {
      Report(progress, LogProgressTotal(), blocks);
      return true;
    }
    burstBlockCount_ = count;
  }
}

bool MultiGas::ReadEventRecords(const LogProgress& progress) {
  FreeReceivedRecords();
  SetEncryptTypeByte(1);
  const std::uint8_t mode0 = ReadRunningMode();
  const bool switched = WriteRunningMode(kConfigurationMode);
  datalogType_ = kEventLog;
  const std::uint32_t events = logRecordCounts_[1];
  eventsExpected_ = events;
  nextEventIndex_ = 0;
  bool result = true;
  while (eventsExpected_ != 0) {
    datalogStartAddress_ = events - eventsExpected_;
    logPacketIndex_ = 0;
    Report(progress, LogProgressTotal(), LogProgressTotal() - eventsExpected_);
    if (!RunOne(kLogDataUid)) {
      result = false;
      break;
    }
  }
  if (switched && mode0 == kRunningMode) WriteRunningMode(kRunningMode);
  return result;
}

bool MultiGas::ReadLogRecords(const LogProgress& progress) {
  FreeReceivedRecords();
  datalogType_ = kEventLog;
  nextEventIndex_ = 0;
  if (!RunOne(kRecordCountUid)) return false;
  const std::uint32_t events = logRecordCounts_[1];
  const std::uint32_t n = std::min(events, kMaxLogRecordsRead);
  eventsExpected_ = n;
  while (eventsExpected_ != 0) {
    datalogStartAddress_ = events - eventsExpected_;
    Report(progress, n + logRecordCounts_[0], n + logRecordCounts_[0] - eventsExpected_);
    if (!RunOne(kLogDataUid)) return false;
  }
  Report(progress, n + logRecordCounts_[0], n + logRecordCounts_[0]);
  return true;
}

// The result byte is cleared first, so a reply that does not report this log cannot pass on
// the success of an earlier clear.
bool MultiGas::ClearDatalog() {
  datalogType_ = kDatalog;
  datalogClearResult_ = kClearResultNone;
  return RunList(kClearLogSteps) && datalogClearResult_ == 1;
}

bool MultiGas::ClearEventLog() {
  datalogType_ = kEventLog;
  eventLogClearResult_ = kClearResultNone;
  return RunList(kClearLogSteps) && eventLogClearResult_ == 1;
}

// The STEL/TWA worker walks the sessions, so it ends before they go.
void MultiGas::ClearDatalogSessions() {
  twa_.Cleanup();
  logReadTotal_ = 0;
  GetDatalogSessions().clear();
}

void MultiGas::FreeReceivedRecords() {
  Product::FreeRecordList();
  eventsExpected_ = 0;
  nextEventIndex_ = 0;
}

// ---- downloaded blocks and records ----

const MultiGasLogBlock* MultiGas::FindLogBlock(std::uint32_t index) const {
  if (index >= logBlocks_.size()) {
    LOG(INFO) << "the event index " << index << " beyond event count " << logBlocks_.size();
    return nullptr;
  }
  return &logBlocks_[index];
}

const std::uint8_t* MultiGas::GetLogBlockData(std::uint32_t index) const {
  const MultiGasLogBlock* block = FindLogBlock(index);
  return block == nullptr ? nullptr : block->data.data();
}

std::uint16_t MultiGas::GetLogBlockLength(std::uint32_t index) const {
  const MultiGasLogBlock* block = FindLogBlock(index);
  return block == nullptr ? 0 : block->length;
}

void MultiGas::GetEventRecord(std::uint32_t index, std::uint8_t* destination) const {
  const auto& records = GetReceivedRecords();
  if (index >= records.size()) {
    LOG(INFO) << "the index of alarm event " << index << " beyond event count " << records.size();
    return;
  }
  std::memcpy(destination, records[index].data() + sizeof(std::uint32_t), kAlarmEventSize);
}

MultiGasLogBlock& MultiGas::GetOrAddLogBlock(std::uint32_t index) {
  if (index >= logBlocks_.size()) logBlocks_.resize(std::size_t{index} + 1);
  return logBlocks_[index];
}

void MultiGas::StoreLogBlock(std::uint32_t index, const std::uint8_t* data, std::uint16_t length) {
  MultiGasLogBlock& block = GetOrAddLogBlock(index);
  const std::size_t n = std::min<std::size_t>(length, block.data.size());
  std::memcpy(block.data.data(), data, n);
  block.length = static_cast<std::uint16_t>(n);
}

std::uint32_t MultiGas::FindEmptyLogBlocks(std::uint32_t from, std::uint32_t& count) const {
  count = 0;
  if (from >= logBlocks_.size()) {
    if (from > logBlocks_.size()) {
      LOG(INFO) << "the event index " << from << " beyond event count " << logBlocks_.size();
    }
    return from;
  }
  std::size_t i = from;
  while (i < logBlocks_.size() && logBlocks_[i].length != 0) ++i;
  const std::size_t first = i;
  while (i < logBlocks_.size() && logBlocks_[i].length == 0) ++i;
  count = static_cast<std::uint32_t>(i - first);
  return static_cast<std::uint32_t>(first);
}

std::size_t MultiGas::FilledLogBlocks() const {
  return static_cast<std::size_t>(
      std::count_if(logBlocks_.begin(), logBlocks_.end(), [](const MultiGasLogBlock& b) { return b.length != 0; }));
}

// ---- STEL and TWA of the downloaded sessions ----

void MultiGas::StartStelTwaThread() { twa_.Start(GetDatalogSessions()); }
int MultiGas::WaitSessionComputed(int session) { return twa_.WaitSessionComputed(session); }
int MultiGas::RequestSessionComputed(int session, std::function<void(int)> done) {
  return twa_.RequestSession(session, std::move(done));
}
void MultiGas::DropSessionRequest() { twa_.DropRequest(); }
bool MultiGas::AllSessionsComputed() { return twa_.AllSessionsComputed(); }
bool MultiGas::IsSessionComputed(int session) const { return twa_.IsSessionComputed(session); }
void MultiGas::ComputeSessionStelTwa(int session) { twa_.ComputeSession(GetDatalogSessions(), session); }
void MultiGas::Lock() { twa_.Lock(); }
void MultiGas::Unlock() { twa_.Unlock(); }
