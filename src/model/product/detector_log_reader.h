#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>

// Called with (total, done) at the start of a log read (done 0) and after each record, so the
// main window can show how far a download has come.
using LogProgress = std::function<void(std::uint32_t total, std::uint32_t done)>;

// The log reader that the formaldehyde, photo-ionisation and multi-gas detectors share: what the next
// "get record count" and "get log data" requests ask for, the counts the instrument reported,
// the packet of the last "get log data" reply, the datalog records joined from packets, and
// the runner that reads event or sampling records one request each.
// Counts and indexes come from the instrument and are untrusted: records are kept by index in
// a map, so a huge reported count never allocates ahead of the records that really arrive.
class DetectorLogReader {
 public:
  static constexpr std::size_t kRecordSize = 1024;
  static constexpr std::size_t kPacketSize = 1024;
  // Log types, as the request's type byte and the reply's count flags give them.
  static constexpr std::uint8_t kDatalog = 0x01;
  static constexpr std::uint8_t kEvents = 0x02;
  static constexpr std::uint8_t kSampling = 0x08;
  // A packet is asked for this many times before the read gives up.
  static constexpr int kPacketAttempts = 11;

  enum CountSlot : std::size_t { kDatalogCount, kEventCount, kSamplingCount, kCountSlots };

  struct DataBlock {
    std::uint16_t length = 0;
    std::array<std::uint8_t, kRecordSize> data{};
  };

  // Runs one "get log data" request for the current type, index and packet; its result code.
  using PacketRequest = std::function<std::uint8_t()>;
  // Told the index of each record before it is asked for (progress).
  using RecordAsked = std::function<void(std::uint32_t index)>;

  void Reset();

  // ---- request settings ----
  std::uint8_t GetLogType() const { return logType_; }
  void SetLogType(std::uint8_t type) { logType_ = type; }
  std::uint32_t GetLogStartIndex() const { return logStartIndex_; }
  void SetLogStartIndex(std::uint32_t index) { logStartIndex_ = index; }
  // The packet index the next "get log data" request asks for.
  std::uint8_t GetLogReadOption() const { return requestedPacket_; }
  void SetLogReadOption(std::uint8_t packet) { requestedPacket_ = packet; }
  std::uint32_t GetSamplingIndex() const { return samplingIndex_; }
  void SetSamplingIndex(std::uint32_t index) { samplingIndex_ = index; }

  // ---- counts ----
  std::uint32_t GetLogRecordCount() const { return counts_[kDatalogCount]; }
  std::uint32_t GetLogEventCount() const { return counts_[kEventCount]; }
  std::uint32_t GetLogSampleCount() const { return counts_[kSamplingCount]; }
  void SetCount(CountSlot slot, std::uint32_t count) { counts_[slot] = count; }
  // The sum of the three counts, as the download's progress total (saturating).
  std::uint32_t GetTotalLogRecords() const;
  void SetTotalLogRecords(std::uint32_t total) { totalLogRecords_ = total; }
  std::uint32_t GetStoredTotal() const { return totalLogRecords_; }

  // ---- the last packet ----
  std::uint8_t GetTotalPackets() const { return totalPackets_; }
  std::uint16_t GetPacketLength() const { return packetLength_; }
  std::span<const std::uint8_t> GetPacket() const { return {packet_.data(), packetLength_}; }
  // Stores a packet of a datalog record; false (logged) when it does not fit the buffer.
  bool StorePacket(std::uint8_t totalPackets, const std::uint8_t* bytes, std::size_t length);
  // A reply that carried no record: the record ends with an empty packet.
  void StoreEmptyPacket() { packetLength_ = 0; }

  // ---- "get log data" replies: byte 3 counts the records, a record's bytes start at byte 6 ----
  enum class LogDataHead { kRefused, kEmpty, kRecord };
  // kEmpty: no record (the one asked for has no more packets); kRecord: one record with at
  // least one byte; kRefused (logged): a reply too short or with another count.
  static LogDataHead ReadLogDataHead(const std::uint8_t* payload, std::uint16_t length);
  // The datalog packet of a kRecord reply: total packets in byte 4, the packet's index in byte
  // 5, which must be the one asked for. 0 stores it; 7 (logged) refuses it.
  std::uint8_t ParseDatalogPacket(const std::uint8_t* payload, std::uint16_t length);

  // Requests the packets of datalog record `index` (from packet 0) and joins them into data
  // block `index`. A packet is tried kPacketAttempts times; a record that would exceed the
  // record buffer ends the read. The count of packets it took, or nothing on failure.
  std::optional<std::uint32_t> ReadRecordPackets(std::uint32_t index, const PacketRequest& request,
                                                 const char* action);

  // Reads `count` records of the current log type (events or sampling), one request each,
  // from packet 0. The reply parser counts `remaining` down for each record that arrives; the
  // record asked for is count - remaining. A failed request, or a reply without the record,
  // is a failed attempt: kPacketAttempts of them in a row end the read (false, logged with
  // `what`), so an instrument that has nothing more cannot hold the read for ever.
  bool ReadEachRecord(std::uint32_t count, const std::uint32_t& remaining,
                      const PacketRequest& request, const RecordAsked& asked, const char* what);

  // ---- datalog records ----
  std::uint32_t GetDataBlockCount() const { return blockCount_; }
  // How many blocks are really held: those that arrived, not the count they fall under.
  std::size_t GetHeldDataBlockCount() const { return blocks_.size(); }
  // How many of those hold any bytes.
  std::size_t GetFilledDataBlockCount() const;
  // The block at that index, created (zeroed) when absent; the count covers it from then on.
  DataBlock& GetOrAddDataBlock(std::uint32_t index);
  // The block, or null with a log line when the index is beyond the count or was never read.
  const DataBlock* FindDataBlock(std::uint32_t index) const;
  // The block's bytes (null when absent) and length (0 when absent).
  const std::uint8_t* GetDataBlock(std::uint32_t index) const;
  std::uint16_t GetDataBlockLength(std::uint32_t index) const;
  // Copies at most kRecordSize bytes into the block.
  void SetDataBlock(std::uint32_t index, const std::uint8_t* data, std::size_t length);
  // The count covers `count` blocks from now on; nothing is allocated for them.
  void ExpectDataBlocks(std::uint32_t count) { blockCount_ = std::max(blockCount_, count); }
  // The first run of empty (or absent) blocks at or after `from` within the count: its start,
  // with its length in `length`; `from` with length 0 when there is none.
  std::uint32_t FindEmptyDataBlockRun(std::uint32_t from, std::uint32_t& length) const;
  void CopyDataBlocksFrom(const DetectorLogReader& other);
  void FreeDataBlocks();

  // ---- the one-byte requests ----
  // "get record count" and "clear datalog" carry the log type.
  std::array<std::uint8_t, 1> LogTypeRequest() const { return {logType_}; }

 private:
  std::uint8_t logType_ = 0;
  std::uint32_t logStartIndex_ = 0;
  std::uint8_t requestedPacket_ = 0;
  std::uint32_t samplingIndex_ = 0;
  std::array<std::uint32_t, kCountSlots> counts_{};
  std::uint32_t totalLogRecords_ = 0;
  std::uint8_t totalPackets_ = 0;
  std::uint16_t packetLength_ = 0;
  std::array<std::uint8_t, kPacketSize> packet_{};
  std::uint16_t recordLength_ = 0;
  std::array<std::uint8_t, kRecordSize> record_{};
  std::uint32_t blockCount_ = 0;
  std::map<std::uint32_t, DataBlock> blocks_;
};
