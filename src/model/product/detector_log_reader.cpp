/*
 * Keeps the state of a log download and joins datalog records out of packets. A reply's payload
 * goes through ReadLogDataHead, then ParseDatalogPacket, which leaves an accepted packet in
 * packet_. ReadRecordPackets asks for packets through a callback, appends each one to record_ and
 * stores the finished record in the block map. ReadEachRecord handles logs that take one request
 * per record and sees progress through a counter that the callback lowers. The block count may run
 * ahead of the map, so an index below it can still have no block.
 */
#include "model/product/detector_log_reader.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t kLogDataHeader = 6;  // the bytes before a record's data
constexpr std::uint8_t kReject = 7;

}  // namespace

void DetectorLogReader::Reset() {
  logType_ = 0;
  logStartIndex_ = 0;
  requestedPacket_ = 0;
  samplingIndex_ = 0;
  counts_.fill(0);
  totalLogRecords_ = 0;
  totalPackets_ = 0;
  packetLength_ = 0;
  packet_.fill(0);
  recordLength_ = 0;
  record_.fill(0);
  FreeDataBlocks();
}

std::uint32_t DetectorLogReader::GetTotalLogRecords() const {
  // Three 32-bit counts cannot overflow a 64-bit sum, so the cap is applied to the true total and
  // not to a wrapped one.
  std::uint64_t total = 0;
  for (const std::uint32_t count : counts_) total += count;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max()));
}

bool DetectorLogReader::StorePacket(std::uint8_t totalPackets, const std::uint8_t* bytes,
                                    std::size_t length) {
  if (length > kPacketSize) return false;
  totalPackets_ = totalPackets;
  packetLength_ = static_cast<std::uint16_t>(length);
  if (length != 0) std::memcpy(packet_.data(), bytes, length);
  return true;
}

DetectorLogReader::LogDataHead DetectorLogReader::ReadLogDataHead(const std::uint8_t* payload,
                                                                 std::uint16_t length) {
  if (length <= 3) {
    LOG(INFO) << "the length of payload is " << length << " should be more than 3 for command get log data";
    return LogDataHead::kRefused;
  }
  const std::uint8_t count = payload[3];
  // An empty reply is recognised before the second length check, because a payload of only 4 bytes
  // is acceptable when it carries no record.
  if (count == 0) return LogDataHead::kEmpty;
  if (count != 1) {
    LOG(INFO) << "the log data count gotten is " << int{count} << " should be 1 for command get log data";
    return LogDataHead::kRefused;
  }
  if (length <= kLogDataHeader) {
    LOG(INFO) << "the length of payload is " << length << " should be more than 6 for command get log data";
    return LogDataHead::kRefused;
  }
  return LogDataHead::kRecord;
}

// Needs a payload for which ReadLogDataHead gave kRecord: bytes 4 and 5 are read here without a
// length check, and the subtraction below relies on a length above 6.
std::uint8_t DetectorLogReader::ParseDatalogPacket(const std::uint8_t* payload, std::uint16_t length) {
  const std::uint8_t total = payload[4];
  const std::uint8_t packet = payload[5];
  if (packet >= total) {
    LOG(INFO) << "the total packets " << int{total} << " are less than packet index " << int{packet}
              << " for command get log data";
    return kReject;
  }
  // Without this match, a packet with another index would be appended at the wrong place in the
  // record.
  if (packet != requestedPacket_) {
    LOG(INFO) << "the packets index is " << int{packet} << " but requested packet index is "
              << int{requestedPacket_} << " for command get log data";
    return kReject;
  }
  if (!StorePacket(total, payload + kLogDataHeader, length - kLogDataHeader)) {
    LOG(INFO) << "the length of payload is " << length << " beyond packet buffer size for command get log data";
    return kReject;
  }
  return 0;
}

// Collects the record in record_ and copies it into its block only after the last packet, so a
// failed read leaves the block as it was. With a total of 3 and packets of 400, 400 and 100 bytes,
// the block gets 900 bytes and the result is 3.
std::optional<std::uint32_t> DetectorLogReader::ReadRecordPackets(std::uint32_t index,
                                                                  const PacketRequest& request,
                                                                  const char* action) {
  recordLength_ = 0;
  logStartIndex_ = index;
  std::uint32_t packet = 0;
  int failures = 0;
  for (;;) {
    requestedPacket_ = static_cast<std::uint8_t>(packet);
    if (request() != 0) {
      if (++failures >= kPacketAttempts) {
        LOG(INFO) << "packet " << packet << " of log " << index << " not read after " << failures
                  << " attempts for action " << action;
        return std::nullopt;
      }
      continue;
    }
    failures = 0;
    if (std::size_t{recordLength_} + packetLength_ > kRecordSize) {
      LOG(INFO) << "the length of packet is " << packetLength_ << " and the length of log is "
                << recordLength_ << " beyond log buffer size for action " << action;
      return std::nullopt;
    }
    std::memcpy(record_.data() + recordLength_, packet_.data(), packetLength_);
    recordLength_ = static_cast<std::uint16_t>(recordLength_ + packetLength_);
    // An empty packet ends the record whatever total is held, since StoreEmptyPacket leaves
    // totalPackets_ from an earlier packet unchanged.
    if (packet + 1 < totalPackets_ && packetLength_ != 0) {
      ++packet;
      continue;
    }
    break;
  }
  SetDataBlock(index, record_.data(), recordLength_);
  return packet + 1;
}

// The loop advances only when request lowers the counter behind remaining, which is why that is a
// reference and is read again after each call. With count 5 and remaining 3, record 2 is asked
// for; remaining must not exceed count, or the subtraction wraps.
bool DetectorLogReader::ReadEachRecord(std::uint32_t count, const std::uint32_t& remaining,
                                       const PacketRequest& request, const RecordAsked& asked,
                                       const char* what) {
  int failures = 0;
  while (remaining > 0) {
    const std::uint32_t before = remaining;
    const std::uint32_t index = count - before;
    if (logType_ == kSampling) {
      samplingIndex_ = index;
    } else {
      logStartIndex_ = index;
    }
    requestedPacket_ = 0;
    if (asked) asked(index);
    if (request() == 0 && remaining < before) {
      failures = 0;
      continue;
    }
    if (++failures >= kPacketAttempts) {
      LOG(INFO) << what << " record " << index << " not read after " << failures << " attempts";
      return false;
    }
  }
  return true;
}

DetectorLogReader::DataBlock& DetectorLogReader::GetOrAddDataBlock(std::uint32_t index) {
  // The count only grows here: adding block 7 first makes it 8, with indexes 0 to 6 counted but
  // absent.
  if (index >= blockCount_) blockCount_ = index + 1;
  return blocks_[index];
}

std::size_t DetectorLogReader::GetFilledDataBlockCount() const {
  return static_cast<std::size_t>(std::count_if(
      blocks_.begin(), blocks_.end(), [](const auto& entry) { return entry.second.length != 0; }));
}

const DetectorLogReader::DataBlock* DetectorLogReader::FindDataBlock(std::uint32_t index) const {
  if (index >= blockCount_) {
    LOG(INFO) << "the event index " << index << " beyond event count " << blockCount_;
    return nullptr;
  }
  const auto found = blocks_.find(index);
  return found == blocks_.end() ? nullptr : &found->second;
}

const std::uint8_t* DetectorLogReader::GetDataBlock(std::uint32_t index) const {
  const DataBlock* block = FindDataBlock(index);
  return block != nullptr ? block->data.data() : nullptr;
}

std::uint16_t DetectorLogReader::GetDataBlockLength(std::uint32_t index) const {
  const DataBlock* block = FindDataBlock(index);
  return block != nullptr ? block->length : 0;
}

void DetectorLogReader::SetDataBlock(std::uint32_t index, const std::uint8_t* data,
                                     std::size_t length) {
  DataBlock& block = GetOrAddDataBlock(index);
  const std::size_t kept = std::min(length, kRecordSize);
  if (kept != 0) std::memcpy(block.data.data(), data, kept);
  block.length = static_cast<std::uint16_t>(kept);
}

std::uint32_t DetectorLogReader::FindEmptyDataBlockRun(std::uint32_t from,
                                                      std::uint32_t& length) const {
  length = 0;
  if (from >= blockCount_) {
    LOG(INFO) << "the event index " << from << " beyond event count " << blockCount_;
    return from;
  }
  // Absent and zero-length blocks both count as empty. With 6 blocks counted and 0, 1 and 4
  // filled, a search from 0 gives start 2 and length 2, and one from 4 gives start 5 and length 1.
  const auto empty = [this](std::uint32_t i) {
    const auto found = blocks_.find(i);
    return found == blocks_.end() || found->second.length == 0;
  };
  std::uint32_t i = from;
  while (i < blockCount_ && !empty(i)) ++i;
  if (i == blockCount_) return from;
  const std::uint32_t start = i;
  while (i < blockCount_ && empty(i)) ++i;
  length = i - start;
  return start;
}

void DetectorLogReader::CopyDataBlocksFrom(const DetectorLogReader& other) {
  blocks_ = other.blocks_;
  blockCount_ = other.blockCount_;
}

void DetectorLogReader::FreeDataBlocks() {
  blocks_.clear();
  blockCount_ = 0;
}
