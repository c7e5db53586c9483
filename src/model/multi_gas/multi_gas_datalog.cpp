// The multi-gas detector's log download: preparing it, reading datalog blocks packet by packet
// or in bursts, reading event records, and clearing either log.
#include <glog/logging.h>

#include <algorithm>
#include <cstring>

#include "model/multi_gas/multi_gas.h"
#include "protocol/byte_reader.h"
#include "protocol/instrument_id.h"

namespace {

// The two log types are separate bits: they are joined with OR into kBothLogs and tested with AND
// in LogReplyOf, so a type value can name one log or both.
constexpr std::uint8_t kDatalog = DetectorLogReader::kDatalog;
constexpr std::uint8_t kEventLog = DetectorLogReader::kEvents;
constexpr std::uint8_t kBothLogs = kDatalog | kEventLog;
constexpr int kFamilyWithEventLog = 11;
// Failures allowed in a row, not in total: BurstReadDatalog gives up on the eleventh and starts
// counting afresh after a burst that brought new blocks.
constexpr int kPacketRetries = 10;
constexpr std::uint32_t kMaxLogRecordsRead = 50;

constexpr std::uint32_t kRecordCountUid = 0x10FFF300;
constexpr std::uint32_t kLogDataUid = 0x10FFF301;
constexpr std::uint32_t kBurstUid = 0x10FFF303;

// The callback may be empty, in which case progress is dropped. It takes the total first and the
// amount done second.
void Report(const LogProgress& progress, std::uint32_t total, std::uint32_t done) {
  if (progress) progress(total, done);
}

}  // namespace

std::uint8_t MultiGas::DownloadLogType() const {
  return InstrumentIdToFamily(GetInstrumentId()) == kFamilyWithEventLog ? kBothLogs : kDatalog;
}

// After a record count reply the two flash block address fields hold log counts: the first the
// datalog blocks, the second the event records. With 1200 blocks and 30 events the total is 1230.
std::uint32_t MultiGas::LogProgressTotal() const { return GetFlashBlockAddress0() + GetFlashBlockAddress1(); }

// Prepares a download by switching to configuration mode, reading the version, asking for the
// record counts and turning encryption on. The mode writes are best effort; the version read is
// the first step that can end the preparation. The earlier mode is not written back here.
bool MultiGas::ReadDatalogInfo(const LogProgress& progress) {
  WriteRunningMode(kConfigurationMode);
  (void)ReadRunningMode();
  WriteRunningMode(kConfigurationMode);
  if (!ReadVersionAndFeatures()) return false;
  // Older firmware was once given a clear of its event log here; a download must not erase
  // what it has not read, so the step is left out.
  SetDatalogType(DownloadLogType());
  SetDatalogStartAddress(0);
  SetLogReadMode(0);
  // The count request carries the log type set above, and the reply parser rejects counts of logs
  // outside that type, so the type has to be set first.
  if (!RunOne(kRecordCountUid)) return false;
  // The burst request has two bytes for the block count, hence only the low 16 bits are kept: 1200
  // stays 1200, while 70000 would become 4464.
  burstBlockCount_ = GetFlashBlockAddress0() & 0xFFFF;
  Report(progress, GetDatalogType() == kBothLogs ? LogProgressTotal() : GetFlashBlockAddress0(), 0);
  return SetEncryption(true);
}

// Keeps the earlier mode and whether a switch took place for LeaveDownloadMode. There is one such
// pair, so enter and leave calls do not nest.
bool MultiGas::EnterDownloadMode() {
  downloadSwitched_ = EnterConfigurationMode(downloadMode0_);
  return downloadSwitched_;
}

void MultiGas::LeaveDownloadMode() {
  LeaveConfigurationMode(downloadSwitched_, downloadMode0_);
  // Cleared so that a second leave no longer asks for the mode to be restored.
  downloadSwitched_ = false;
}

// Reads one block through the log reader, which gets the command to run as a callback. Events
// count as already done in the progress: with 1200 blocks, 30 events and 12 packets read it
// reports 42 of 1230. A failed read adds nothing to the running total.
bool MultiGas::ReadLogData(const LogProgress& progress, std::uint32_t block) {
  const auto packets =
      logReader_.ReadRecordPackets(block, [this] { return ExecuteCommandById(kLogDataUid); }, "read datalog");
  if (!packets) return false;
  logReadTotal_ += *packets;
  Report(progress, LogProgressTotal(), GetFlashBlockAddress1() + logReadTotal_);
  return true;
}

// Asks for a burst, looks for the first run of blocks still empty, and asks for just that run
// until none is left. If blocks 40 to 42 are missing after the first burst, the next one starts at
// 40 with a count of 3.
bool MultiGas::BurstReadDatalog(const LogProgress& progress) {
  // Runs before the type is narrowed to the datalog, so the request still carries the type left by
  // the preparation.
  if (!RunOne(kRecordCountUid)) return false;
  SetDatalogType(kDatalog);
  const std::uint32_t blocks = GetFlashBlockAddress0();
  burstBlockCount_ = blocks & 0xFFFF;
  std::uint32_t first = 0;
  int failures = 0;
  while (true) {
    Report(progress, LogProgressTotal(), first);
    SetDatalogStartAddress(first);
    const std::size_t filledBefore = logReader_.GetFilledDataBlockCount();
    const bool sent = RunOne(kBurstUid);
    // A burst that brings no new block counts as a failure too, so a detector that keeps
    // answering empty cannot hold the download for ever.
    if (!sent || logReader_.GetFilledDataBlockCount() == filledBefore) {
      // A retry repeats the same start and count; the gap is looked up again only after a burst
      // that succeeded and brought new blocks.
      if (++failures > kPacketRetries) return false;
      continue;
    }
    failures = 0;
    std::uint32_t count = 0;
    first = logReader_.FindEmptyDataBlockRun(0, count);
    // Blocks past the highest one that arrived never came at all: they are missing as well.
    const std::uint32_t held = logReader_.GetDataBlockCount();
    if (count == 0 && held < blocks) {
      // With 100 blocks expected, 90 held and no gap among them, the next burst starts at 90 and
      // asks for 10.
      first = held;
      count = blocks - first;
    }
    if (count == 0) {
      Report(progress, LogProgressTotal(), blocks);
      return true;
    }
    burstBlockCount_ = count;
  }
}

// Reads all events, using the count left by an earlier record count reply; it does not ask for the
// count itself. ParseEventRecords lowers eventsExpected_ by the records in each reply, which moves
// the start address on: with 30 events and replies of 4 records, the requests start at 0, 4, 8 and
// so on.
bool MultiGas::ReadEventRecords(const LogProgress& progress) {
  FreeReceivedRecords();
  SetEncryptTypeByte(1);
  const std::uint8_t mode0 = ReadRunningMode();
  const bool switched = WriteRunningMode(kConfigurationMode);
  SetDatalogType(kEventLog);
  const std::uint32_t events = GetFlashBlockAddress1();
  eventsExpected_ = events;
  nextEventIndex_ = 0;
  bool result = true;
  while (eventsExpected_ != 0) {
    SetDatalogStartAddress(events - eventsExpected_);
    SetLogReadMode(0);
    Report(progress, LogProgressTotal(), LogProgressTotal() - eventsExpected_);
    if (!RunOne(kLogDataUid)) {
      // Leaves the loop instead of the method, so the running mode below is still restored.
      // Records received so far are kept.
      result = false;
      break;
    }
  }
  if (switched && mode0 == kRunningMode) WriteRunningMode(kRunningMode);
  return result;
}

bool MultiGas::ReadLogRecords(const LogProgress& progress) {
  FreeReceivedRecords();
  SetDatalogType(kEventLog);
  nextEventIndex_ = 0;
  if (!RunOne(kRecordCountUid)) return false;
  const std::uint32_t events = GetFlashBlockAddress1();
  // Only the last 50 records by index are read: with 80 events the first request starts at 30,
  // with 20 it starts at 0.
  const std::uint32_t n = std::min(events, kMaxLogRecordsRead);
  eventsExpected_ = n;
  while (eventsExpected_ != 0) {
    SetDatalogStartAddress(events - eventsExpected_);
    Report(progress, n + GetFlashBlockAddress0(), n + GetFlashBlockAddress0() - eventsExpected_);
    if (!RunOne(kLogDataUid)) return false;
  }
  Report(progress, n + GetFlashBlockAddress0(), n + GetFlashBlockAddress0());
  return true;
}

bool MultiGas::ClearDatalog() { return RunClearLog(kDatalog, datalogClearResult_); }

bool MultiGas::ClearEventLog() { return RunClearLog(kEventLog, eventLogClearResult_); }

// The STEL/TWA worker walks the sessions, so it ends before they go.
void MultiGas::ClearDatalogSessions() {
  twa_.Cleanup();
  // ReadLogData adds to this total across blocks, so it restarts together with the sessions.
  logReadTotal_ = 0;
  GetDatalogSessions().clear();
}

// The running index restarts with the list, so the index stored in each record agrees with its
// position there.
void MultiGas::FreeReceivedRecords() {
  Product::FreeRecordList();
  eventsExpected_ = 0;
  nextEventIndex_ = 0;
}

// ---- downloaded records ----

void MultiGas::StoreEventRecord(std::uint32_t index, const std::uint8_t* record) {
  // A stored record is the index in the host's byte order followed by the event bytes;
  // GetEventRecord skips the index again.
  ReceivedRecord received{};
  std::memcpy(received.data(), &index, sizeof index);
  std::memcpy(received.data() + sizeof index, record, kAlarmEventSize);
  AppendReceivedRecord(received);
}

// The event bit is tested first, so a type naming both logs is treated as event records, the same
// precedence as in ParseLogData.
MultiGasProtocol::LogReply MultiGas::LogReplyOf(std::uint8_t logType) const {
  if ((logType & kEventLog) != 0) return LogReply::kEventRecords;
  if ((logType & kDatalog) != 0) return LogReply::kDatalogPacket;
  return LogReply::kNothing;
}

// The destination needs room for kAlarmEventSize bytes. With an index past the list it is left
// untouched, and only the log tells.
void MultiGas::GetEventRecord(std::uint32_t index, std::uint8_t* destination) const {
  const auto& records = GetReceivedRecords();
  if (index >= records.size()) {
    LOG(INFO) << "the index of alarm event " << index << " beyond event count " << records.size();
    return;
  }
  std::memcpy(destination, records[index].data() + sizeof(std::uint32_t), kAlarmEventSize);
}

// The alarm event request: uint32 the next event, then 0 and 1.
std::uint8_t MultiGas::BuildAlarmEventRequest(int index) {
  std::uint8_t data[6] = {};
  WriteU32Be(data, alarmEventCount_);
  data[4] = 0x00;
  data[5] = 0x01;
  return Transact(index, data, sizeof data);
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
// Lock and Unlock go straight to the worker; a caller has to pair them itself, on early returns
// too.
void MultiGas::Lock() { twa_.Lock(); }
void MultiGas::Unlock() { twa_.Unlock(); }
