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

std::uint32_t MultiGas::LogProgressTotal() const { return m_anLogRecordCounts[0] + m_anLogRecordCounts[1]; }

bool MultiGas::ReadDatalogInfo(const LogProgress& progress) {
  WriteRunningMode(kConfigurationMode);
  (void)ReadRunningMode();
  WriteRunningMode(kConfigurationMode);
  if (!ReadVersionAndFeatures()) return false;
  // Older firmware was once given a clear of its event log here; a download must not erase
  // what it has not read, so the step is left out.
  m_nDatalogType = DownloadLogType();
  m_nDatalogStartAddress = 0;
  m_nLogPacketIndex = 0;
  if (!RunOne(kRecordCountUid)) return false;
  m_nBurstBlockCount = m_anLogRecordCounts[0] & 0xFFFF;
  Report(progress, m_nDatalogType == kBothLogs ? LogProgressTotal() : m_anLogRecordCounts[0], 0);
  return SetEncryption(true);
}

bool MultiGas::ReadLogData(const LogProgress& progress, std::uint32_t block) {
  m_nLogBlockLength = 0;
  m_nDatalogStartAddress = block;
  std::uint8_t packet = 0;
  int retries = 0;
  while (true) {
    m_nLogPacketIndex = packet;
    if (!RunOne(kLogDataUid)) {
      if (retries++ < kPacketRetries) continue;
      return false;
    }
    retries = 0;
    if (m_nLogBlockLength + m_nLogPacketLength > kLogBlockSize) {
      LOG(INFO) << "the length of packet is " << m_nLogPacketLength << " and the length of log is "
                << m_nLogBlockLength << " beyond log buffer size for action read datalog";
      return false;
    }
    std::memcpy(m_abLogBlock.data() + m_nLogBlockLength, m_abLogPacket.data(), m_nLogPacketLength);
    m_nLogBlockLength = static_cast<std::uint16_t>(m_nLogBlockLength + m_nLogPacketLength);
    if (packet + 1 >= m_nLogPacketCount || m_nLogPacketLength == 0) break;
    ++packet;
  }
  m_nLogReadTotal += packet + 1u;
  Report(progress, LogProgressTotal(), m_anLogRecordCounts[1] + m_nLogReadTotal);
  StoreLogBlock(block, m_abLogBlock.data(), m_nLogBlockLength);
  return true;
}

bool MultiGas::BurstReadDatalog(const LogProgress& progress) {
  if (!RunOne(kRecordCountUid)) return false;
  m_nDatalogType = kDatalog;
  const std::uint32_t blocks = m_anLogRecordCounts[0];
  m_nBurstBlockCount = blocks & 0xFFFF;
  std::uint32_t first = 0;
  int failures = 0;
  while (true) {
    Report(progress, LogProgressTotal(), first);
    m_nLogBlockLength = 0;
    m_nDatalogStartAddress = first;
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
    if (count == 0 && m_pLogBlocks.size() < blocks) {
      first = static_cast<std::uint32_t>(m_pLogBlocks.size());
      count = blocks - first;
    }
    if (count == 0) {
      Report(progress, LogProgressTotal(), blocks);
      return true;
    }
    m_nBurstBlockCount = count;
  }
}

bool MultiGas::ReadEventRecords(const LogProgress& progress) {
  FreeReceivedRecords();
  SetEncryptTypeByte(1);
  const std::uint8_t mode0 = ReadRunningMode();
  const bool switched = WriteRunningMode(kConfigurationMode);
  m_nDatalogType = kEventLog;
  const std::uint32_t events = m_anLogRecordCounts[1];
  m_nEventsExpected = events;
  m_nNextEventIndex = 0;
  bool result = true;
  while (m_nEventsExpected != 0) {
    m_nDatalogStartAddress = events - m_nEventsExpected;
    m_nLogPacketIndex = 0;
    Report(progress, LogProgressTotal(), LogProgressTotal() - m_nEventsExpected);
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
  m_nDatalogType = kEventLog;
  m_nNextEventIndex = 0;
  if (!RunOne(kRecordCountUid)) return false;
  const std::uint32_t events = m_anLogRecordCounts[1];
  const std::uint32_t n = std::min(events, kMaxLogRecordsRead);
  m_nEventsExpected = n;
  while (m_nEventsExpected != 0) {
    m_nDatalogStartAddress = events - m_nEventsExpected;
    Report(progress, n + m_anLogRecordCounts[0], n + m_anLogRecordCounts[0] - m_nEventsExpected);
    if (!RunOne(kLogDataUid)) return false;
  }
  Report(progress, n + m_anLogRecordCounts[0], n + m_anLogRecordCounts[0]);
  return true;
}

// The result byte is cleared first, so a reply that does not report this log cannot pass on
// the success of an earlier clear.
bool MultiGas::ClearDatalog() {
  m_nDatalogType = kDatalog;
  m_nDatalogClearResult = kClearResultNone;
  return RunList(kClearLogSteps) && m_nDatalogClearResult == 1;
}

bool MultiGas::ClearEventLog() {
  m_nDatalogType = kEventLog;
  m_nEventLogClearResult = kClearResultNone;
  return RunList(kClearLogSteps) && m_nEventLogClearResult == 1;
}

// The STEL/TWA worker walks the sessions, so it ends before they go.
void MultiGas::ClearDatalogSessions() {
  m_stelTwa.Cleanup();
  m_nLogReadTotal = 0;
  GetDatalogSessions().clear();
}

void MultiGas::FreeReceivedRecords() {
  Product::FreeRecordList();
  m_nEventsExpected = 0;
  m_nNextEventIndex = 0;
}

// ---- downloaded blocks and records ----

const MultiGasLogBlock* MultiGas::FindLogBlock(std::uint32_t index) const {
  if (index >= m_pLogBlocks.size()) {
    LOG(INFO) << "the event index " << index << " beyond event count " << m_pLogBlocks.size();
    return nullptr;
  }
  return &m_pLogBlocks[index];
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
  if (index >= m_pLogBlocks.size()) m_pLogBlocks.resize(std::size_t{index} + 1);
  return m_pLogBlocks[index];
}

void MultiGas::StoreLogBlock(std::uint32_t index, const std::uint8_t* data, std::uint16_t length) {
  MultiGasLogBlock& block = GetOrAddLogBlock(index);
  const std::size_t n = std::min<std::size_t>(length, block.data.size());
  std::memcpy(block.data.data(), data, n);
  block.length = static_cast<std::uint16_t>(n);
}

std::uint32_t MultiGas::FindEmptyLogBlocks(std::uint32_t from, std::uint32_t& count) const {
  count = 0;
  if (from >= m_pLogBlocks.size()) {
    if (from > m_pLogBlocks.size()) {
      LOG(INFO) << "the event index " << from << " beyond event count " << m_pLogBlocks.size();
    }
    return from;
  }
  std::size_t i = from;
  while (i < m_pLogBlocks.size() && m_pLogBlocks[i].length != 0) ++i;
  const std::size_t first = i;
  while (i < m_pLogBlocks.size() && m_pLogBlocks[i].length == 0) ++i;
  count = static_cast<std::uint32_t>(i - first);
  return static_cast<std::uint32_t>(first);
}

std::size_t MultiGas::FilledLogBlocks() const {
  return static_cast<std::size_t>(
      std::count_if(m_pLogBlocks.begin(), m_pLogBlocks.end(), [](const MultiGasLogBlock& b) { return b.length != 0; }));
}

// ---- STEL and TWA of the downloaded sessions ----

void MultiGas::StartStelTwaThread() { m_stelTwa.Start(GetDatalogSessions()); }
int MultiGas::WaitSessionComputed(int session) { return m_stelTwa.WaitSessionComputed(session); }
bool MultiGas::AllSessionsComputed() { return m_stelTwa.AllSessionsComputed(); }
bool MultiGas::IsSessionComputed(int session) const { return m_stelTwa.IsSessionComputed(session); }
void MultiGas::ComputeSessionStelTwa(int session) { m_stelTwa.ComputeSession(GetDatalogSessions(), session); }
void MultiGas::Lock() { m_stelTwa.Lock(); }
void MultiGas::Unlock() { m_stelTwa.Unlock(); }
