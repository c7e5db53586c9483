// The station's test log and log files: downloading them into the object, clearing the test
// log, and handing out what was downloaded.
#include <glog/logging.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "model/station/cal_station.h"
#include "protocol/byte_reader.h"

namespace {

// Downloads the station's test records and log file names by first asking for a count and then
// fetching one record or one page of names at a time. The loops put the wanted index into member
// fields, the send actions copy it into the request, and the response actions append the answer to
// testRecords_ or logFileNames_. A single file is read by a name from that list, so the names have
// to be downloaded first. The getters at the end hand out pointers into these containers, which a
// new download invalidates.
constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
// This is bit 2, which is why the outcome of clearing the test log is found in slot 2 of
// stationClearResults_.
constexpr std::uint8_t kTestLogBit = 0x04;
// A record or name page is asked for this many times before the download gives up, unless the
// station is lost first.
constexpr int kTries = 11;

constexpr std::uint32_t kUidRecordCount = 0x10FFF300;
constexpr std::uint32_t kUidLogData = 0x10FFF301;
constexpr std::uint32_t kUidClear = 0x10FFF302;
constexpr std::uint32_t kUidNameList = 0x10FFF309;
constexpr std::uint32_t kUidFileData = 0x10FFF30A;

}  // namespace

std::uint8_t CalStation::RunWithRetries(std::uint32_t uid, const char* name) {
  // Starting from a failure code lets the loop begin, and it is also what the caller gets if the
  // link is already lost before the first attempt.
  std::uint8_t result = kProductRespWrong;
  // The first attempt ignores a stop request because both download loops test for it just before
  // calling; later attempts test it here, so a stop is noticed between retries.
  for (int attempt = 0; attempt < kTries && result != kProductOk && !LinkLost() && (attempt == 0 || !DownloadStopAsked());
       ++attempt) {
    // ParseLogData adds to this counter, so without the reset the bytes of an earlier attempt
    // would be counted again.
    receivedBytes_ = 0;
    result = RunOne(uid, name);
  }
  return result;
}

// Every exit after a successful OpenPort closes the port again. A failure partway returns false
// but leaves the records received so far in testRecords_.
bool CalStation::ReadDatalog() {
  if (!OpenPort()) return false;
  logType_ = kStationLogType;
  if (RunOne(kUidRecordCount, "datalog command - get record count") != kProductOk) {
    ClosePort();
    return false;
  }
  // The old records go only once the count has been read, so a station that does not answer leaves
  // the previous download in place.
  testRecords_.clear();
  testRecordCounter_ = 0;
  // The arguments are the total and the number done; this first call announces the total with
  // nothing done yet.
  if (progress_) progress_(logRecordCount_, 0);
  for (std::uint32_t i = 0; i < logRecordCount_; ++i) {
    // SendLogDataQuery reads this field, so it must be set before the command runs; retries then
    // ask for the same record.
    logRecordIndex_ = i;
    if (DownloadStopAsked() || RunWithRetries(kUidLogData, "datalog command - get log data") != kProductOk) {
      ClosePort();
      return false;
    }
    if (progress_) progress_(logRecordCount_, i + 1);
  }
  ClosePort();
  return true;
}

bool CalStation::ReadLogFileNames() {
  if (!OpenPort()) return false;
  logType_ = kStationLogType;
  if (RunOne(kUidRecordCount, "datalog command - get record count") != kProductOk) {
    ClosePort();
    return false;
  }
  logFileNames_.clear();
  for (std::uint32_t first = 0; first < logRecordCount_; first += kNamePage) {
    firstNameIndex_ = first;
    // The last page may be short: with a page size of 10, 25 names would be asked for as 10, 10
    // and 5. ParseLogFileNameList checks the answer against this number.
    nameCount_ = static_cast<std::uint8_t>(std::min<std::uint32_t>(kNamePage, logRecordCount_ - first));
    if (DownloadStopAsked() || RunWithRetries(kUidNameList, "datalog command - get log file name list") != kProductOk) {
      ClosePort();
      return false;
    }
  }
  ClosePort();
  return true;
}

// The index refers to the list filled by ReadLogFileNames; one outside it returns false before
// anything is sent.
bool CalStation::ReadLogFile(std::uint32_t index) {
  const char* name = GetLogFileName(index);
  if (name == nullptr) return false;
  fileNameToRead_.fill(0);
  // At most kLogFileNameSize - 1 characters are copied over the zeroed array, so a terminator
  // remains for the strnlen in SendLogFileName.
  std::memcpy(fileNameToRead_.data(), name, strnlen(name, kLogFileNameSize - 1));
  return RunOne(kUidFileData, "datalog command - read log file data") == kProductOk;
}

bool CalStation::ClearDatalog() {
  logType_ = kStationLogType;
  // Without this reset, a 1 left from an earlier clear could be taken for the outcome of this one.
  stationClearResults_.fill(0);
  if (RunOne(kUidClear, "datalog command - clear datalog") != kProductOk) return false;
  return stationClearResults_[2] == 1;
}

std::uint8_t CalStation::GetStationClearResult(int bit) const {
  // The sign is tested before the cast, since a negative int would turn into a huge index. A 0 can
  // mean an invalid bit, a result not received, or a 0 sent by the station.
  return bit >= 0 && bit < 3 ? stationClearResults_[static_cast<std::size_t>(bit)] : 0;
}

// ---- send actions ----

std::uint8_t CalStation::SendLogChannel(int index) { return Transact(index, &logType_, 1); }

std::uint8_t CalStation::SendLogDataQuery(int index) {
  // The record index takes bytes 1 to 4, high byte first, so index 258 is sent as 00 00 01 02
  // between the log type and the two fixed bytes.
  std::uint8_t data[7] = {logType_, 0, 0, 0, 0, 1, 0};
  WriteU32Be(&data[1], logRecordIndex_);
  return Transact(index, data, sizeof data);
}

std::uint8_t CalStation::SendLogFileNameListQuery(int index) {
  std::uint8_t data[5] = {0, 0, 0, 0, nameCount_};
  WriteU32Be(data, firstNameIndex_);
  return Transact(index, data, sizeof data);
}

std::uint8_t CalStation::SendLogFileName(int index) {
  const std::size_t length = strnlen(fileNameToRead_.data(), kLogFileNameSize - 1);
  // The terminator is sent as part of the name: a six-character name makes a seven-byte payload.
  return Transact(index, reinterpret_cast<const std::uint8_t*>(fileNameToRead_.data()),
                  static_cast<std::uint16_t>(length + 1));
}

// ---- response actions ----

std::uint8_t CalStation::ParseLogRecordCount(Payload payload, std::uint16_t length) {
  // The smallest answer has the mask in byte 3 and a four-byte count in bytes 4 to 7.
  if (length < 8) {
    LOG(INFO) << "the length of payload is " << length << " should be more than 7 for command get log record count";
    return kReject;
  }
  const std::uint8_t mask = payload[3];
  // A bit for another log type would mean further counts that are not decoded here, so the answer
  // is refused.
  if ((mask & ~kTestLogBit) != 0) return kReject;
  if ((mask & kTestLogBit) != 0) {
    if (length != 8) {
      LOG(INFO) << "the length of payload is " << length << " but log type number is " << std::popcount(mask)
                << " for command get log record count";
      return kReject;
    }
    logRecordCount_ = ReadU32Be(payload + 4);
  }
  return kAccept;
}

std::uint8_t CalStation::ParseLogData(Payload payload, std::uint16_t length) {
  if (length < 4) {
    LOG(INFO) << "the length of payload is " << length << " should be more than 3 for command get log data";
    return kReject;
  }
  const std::size_t records = payload[3];
  // Besides refusing an empty answer, this keeps the division below from dividing by zero.
  if (records == 0) {
    LOG(INFO) << "event, count is 0";
    return kReject;
  }
  // Bytes 4-5 are not used; a shorter answer holds no record bytes at all.
  const std::size_t size = length >= 6 ? (length - 6u) / records : 0;
  // The bytes after the first six are shared equally: 206 bytes with two records give 100 each,
  // and a remainder is ignored. The test comes before the loop, so a refused answer stores
  // nothing.
  if (size > kMaxRecordBytes) {
    LOG(INFO) << "the length of event data is more than 2048 bytes.";
    return kReject;
  }
  for (std::size_t k = 0; k < records; ++k) {
    StationTestRecord record;
    // The counter restarts with each download, so records are numbered from 0 in the order they
    // arrive, across answers.
    record.number = testRecordCounter_++;
    const std::uint8_t* bytes = payload + 6 + k * size;
    record.data.assign(bytes, bytes + size);
    // The added zero lets the record be read as text, and makes the stored vector one byte longer
    // than what was received.
    record.data.push_back(0);
    testRecords_.push_back(std::move(record));
    receivedBytes_ = static_cast<std::uint16_t>(receivedBytes_ + size);
  }
  return kAccept;
}

std::uint8_t CalStation::ParseClearDatalog(Payload payload, std::uint16_t length) {
  // One result byte per requested log type follows the first four, so a type with one bit set
  // expects five bytes.
  const std::size_t expected = 4u + static_cast<std::size_t>(std::popcount(logType_));
  if (length != expected) {
    LOG(INFO) << "the length of payload is " << length << " but expected " << expected
              << " for command clear datalog";
    return kReject;
  }
  std::size_t at = 4;
  for (std::size_t bit = 0; bit < 3; ++bit) {
    // Results are packed, so the read position moves only for requested types: with type 0x04,
    // payload[4] goes to slot 2.
    if ((logType_ >> bit & 1u) != 0) stationClearResults_[bit] = payload[at++];
  }
  return kAccept;
}

std::uint8_t CalStation::ParseLogFileNameList(Payload payload, std::uint16_t length) {
  if (length < 4) {
    LOG(INFO) << "the length of payload is " << length << " too short for command get log file name list";
    return kReject;
  }
  if (payload[3] != nameCount_) {
    LOG(INFO) << "the log count error!";
    return kReject;
  }
  std::size_t at = 4;
  // Names are gathered here and appended only when the whole page is good; otherwise a retry would
  // add the same names twice.
  std::vector<std::array<char, kLogFileNameSize>> names;
  for (std::size_t n = 0; n < nameCount_; ++n) {
    const std::size_t left = at < length ? length - at : 0;
    const auto* text = reinterpret_cast<const char*>(payload + at);
    // The search stops at the end of the payload. A result equal to left means that no terminator
    // was found, which also covers a page with no bytes left.
    const std::size_t size = strnlen(text, left);
    // A page that ends before its last name keeps none of it: a retry asks for it again.
    if (size == left || size >= kLogFileNameSize) {
      LOG(INFO) << "the log file name " << n << " of the page is incomplete or too long";
      return kReject;
    }
    std::array<char, kLogFileNameSize> name{};
    std::memcpy(name.data(), text, size);
    names.push_back(name);
    // The extra one steps over the terminator: a one-character name at byte 4 puts the next name
    // at byte 6.
    at += size + 1;
  }
  logFileNames_.insert(logFileNames_.end(), names.begin(), names.end());
  return kAccept;
}

std::uint8_t CalStation::ParseLogFileData(Payload payload, std::uint16_t length) {
  if (length < 3) {
    LOG(INFO) << "the length of payload is " << length << " too short for command read log file data";
    return kReject;
  }
  logFileText_.fill(0);
  const std::size_t available = length > 3 ? length - 3u : 0;
  const auto* text = reinterpret_cast<const char*>(payload + 3);
  // The text ends at its first zero byte, at the end of the payload or at the buffer's limit,
  // whichever comes first. The last byte of the zeroed buffer is never written, so the text stays
  // terminated.
  std::memcpy(logFileText_.data(), text, std::min(strnlen(text, available), kLogFileTextSize - 1));
  return kAccept;
}

// ---- what was downloaded ----

const StationTestRecord* CalStation::GetTestRecord(std::size_t index) const {
  if (index >= testRecords_.size()) {
    LOG(INFO) << "the test index " << index << " beyond test count " << testRecords_.size();
    return nullptr;
  }
  return &testRecords_[index];
}

const std::uint8_t* CalStation::GetTestRecordData(std::size_t index) const {
  const StationTestRecord* record = GetTestRecord(index);
  return record != nullptr ? record->data.data() : nullptr;
}

std::uint16_t CalStation::GetTestRecordLength(std::size_t index) const {
  const StationTestRecord* record = GetTestRecord(index);
  // Fewer than three stored bytes means that fewer than two were received, because one of them is
  // the added terminator.
  if (record == nullptr || record->data.size() < 3) return 0;
  // Kind and CRC bytes, then a text that the stored terminator always ends.
  const auto* text = reinterpret_cast<const char*>(record->data.data() + 2);
  // Counts up to the text's end, not the stored size: two leading bytes, "PASS", a zero and the
  // added terminator are eight bytes stored, but the length is 6.
  return static_cast<std::uint16_t>(2 + strnlen(text, record->data.size() - 2));
}

const char* CalStation::GetLogFileName(std::size_t index) const {
  if (index >= logFileNames_.size()) {
    LOG(INFO) << "the name index " << index << " beyond name count " << logFileNames_.size();
    return nullptr;
  }
  return logFileNames_[index].data();
}
