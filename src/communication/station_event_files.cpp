#include "communication/station_event_files.h"

#include <glog/logging.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "communication/udisk_event_file.h"
#include "communication/udisk_report_files.h"
#include "datalog/datalog_fields.h"
#include "datalog/datalog_parser.h"
#include "datalog/datalog_tables.h"
#include "datalog/event_file_image.h"
#include "platform/legacy_code_page.h"
#include "protocol/check_valid.h"
#include "protocol/instrument_id.h"
#include "protocol/rtc_years.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/tool/csv_field.h"

namespace {

namespace fs = std::filesystem;

constexpr int kParseAnyModel = 255;
// Single-gas instruments write these files; other families' records mean other things.
constexpr int kFirstFamily = 1;
constexpr int kLastFamily = 4;
constexpr std::uint8_t kAlarmKinds[] = {1, 9, 10};

using datalog_unit::kPercent;
using datalog_unit::kPercentLel;
using datalog_unit::kPpm;

// Texts of the CSV file.
constexpr int kLogTypeLine = 755;
constexpr int kTotalNumber = 550;
constexpr int kNumber = 277;
constexpr int kUserId = 284;
constexpr int kSensor = 425;
constexpr int kAlarm = 653;
constexpr int kType = 278;
constexpr int kPeakReading = 879;
constexpr int kStartTime = 188;
constexpr int kDuration = 283;
constexpr int kSerialNo = 383;

std::uint32_t FullSensorId(std::uint16_t sensorId) { return InstrumentId::kBareSensorBase | sensorId; }

// An alarm's place in the newest-first order by its start alone: the start in mixed-radix
// seconds counted back from the last second a clock record can hold, so that a newer start
// ranks lower; a start that is no valid date ranks after every date.
constexpr std::uint64_t kRankedSeconds =
    std::uint64_t{kLastRtcYear - kFirstRtcYear + 1} * 12 * 31 * 24 * 60 * 62;
static_assert(kRankedSeconds < std::numeric_limits<std::uint32_t>::max());
constexpr std::uint32_t kNoDateRank = std::numeric_limits<std::uint32_t>::max();

std::uint32_t NewestFirstRank(const DatalogRawTime& start) {
  if (CheckRtcRecord(start) != 0) return kNoDateRank;
  const DatalogDateTime t = ToDateTime(start);
  const std::uint64_t seconds =
      ((((std::uint64_t{t.year - kFirstRtcYear} * 12 + (t.month - 1)) * 31 + (t.day - 1)) * 24 + t.hour) * 60 + t.minute) *
          62 + t.second;
  return static_cast<std::uint32_t>(kRankedSeconds - 1 - seconds);
}

// The sort keys hold an entry's index in their low 32 bits.
constexpr std::uint64_t kMaxKeyedIndex = std::numeric_limits<std::uint32_t>::max();

// Sorts keys made in index order by their high half, digit by digit from the lowest; each pass
// is stable, so equal ranks keep their index order, as a sort of the whole keys would give.
void SortByRank(std::vector<std::uint64_t>& keys) {
  constexpr int kDigitBits = 11;
  constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
  std::vector<std::uint64_t> sorted(keys.size());
  for (int shift = 32; shift < 64; shift += kDigitBits) {
    std::vector<std::size_t> place(kDigits);
    for (const std::uint64_t key : keys) ++place[key >> shift & (kDigits - 1)];
    // A digit that every key shares leaves the order as it is.
    if (std::find(place.begin(), place.end(), keys.size()) != place.end()) continue;
    std::size_t next = 0;
    for (std::size_t& count : place) next += std::exchange(count, next);
    for (const std::uint64_t key : keys) sorted[place[key >> shift & (kDigits - 1)]++] = key;
    keys.swap(sorted);
  }
}

}  // namespace

static_assert(sizeof(StationEventFiles::Entry) <= 32, "a full station disk lists millions of alarms");

fs::path StationEventFiles::LogsFolder(const fs::path& mountFolder) {
  const fs::path folder = mountFolder / kLogsFolder;
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    fs::create_directory(folder, error);
    if (error) LOG(INFO) << "cannot make the event folder " << folder << ": " << error.message();
  }
  return folder;
}

bool StationEventFiles::Scan(const fs::path& logsFolder) {
  files_.clear();
  const CommonUtils& utils = GetCommonUtils();
  for (const std::string& first : ReportFolderEntries(logsFolder, true)) {
    for (const std::string& second : ReportFolderEntries(logsFolder / first, true)) {
      for (const std::string& name : ReportFolderEntries(logsFolder / first / second, false, ".EVT")) {
        FileRef ref{first + second, first, second, name};
        if (utils.IsValidEventFileName(ref.key, ref.name)) files_.push_back(std::move(ref));
      }
    }
  }
  return !files_.empty();
}

void StationEventFiles::Read(const fs::path& logsFolder) {
  entries_.clear();
  serials_.clear();
  // Room for every record the files can hold, so that a full disk's millions of alarms are not
  // copied as the list grows.
  std::size_t records = 0;
  for (const FileRef& ref : files_) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(logsFolder / ref.first / ref.second / ref.name, error);
    if (!error && size > EventFileImage::kHeaderSize) {
      records += (std::min<std::uintmax_t>(size, EventFileImage::kMaxBytes) - EventFileImage::kHeaderSize) /
                 EventFileImage::kRecordSize;
    }
  }
  entries_.reserve(records);
  unreadable_ = 0;
  for (const FileRef& ref : files_) {
    const std::optional<DiskEventFile> read = ReadDiskEventFile(logsFolder / ref.first / ref.second / ref.name);
    if (!read || read->cut) ++unreadable_;
    if (!read) continue;
    const std::optional<EventFileImage> file = ReadEventFileImage(read->image);
    if (!file) continue;
    const int family = InstrumentIdToFamily(file->instrumentId);
    if (family < kFirstFamily || family > kLastFamily) continue;
    DecodeEventFile(read->image);
  }
}

void StationEventFiles::DecodeEventFile(std::span<const std::uint8_t> image) {
  const std::optional<EventFileImage> file = ReadEventFileImage(image);
  if (!file) return;
  DatalogParser parser(*tables_);
  parser.SetGasLibrary(&tables_->DefaultGasLibrary());
  const char* serial = serials_.insert(file->serial).first->c_str();
  for (std::size_t i = 0; i < file->Count(); ++i) {
    const std::span<const std::uint8_t> record = file->Record(i);
    if (parser.ParseRecord(record.data(), record.size(), kParseAnyModel) != DatalogParser::kEventDecoded) continue;
    const Format format = ClassifySensor(parser.GetSensorId());
    parser.SetBumpCalFormat(format.unit, format.decimals);
    if (std::find(std::begin(kAlarmKinds), std::end(kAlarmKinds), parser.GetKind()) != std::end(kAlarmKinds)) {
      entries_.push_back({StationAlarm(parser.GetAlarmRecord()), serial});
    }
  }
}

StationEventFiles::Format StationEventFiles::ClassifySensor(std::uint16_t sensorId) {
  const std::uint32_t id = FullSensorId(sensorId);
  if (InstrumentId::IsLelSensor(id)) return {kPercentLel, 1};
  if (InstrumentId::IsO2Sensor(id)) return {kPercent, 1};
  return {kPpm, 0};
}

void StationEventFiles::SortNewestFirst() {
  // A disk may hold millions of alarms: the entries are ordered through one 64-bit key each,
  // sorted in a few linear passes, and then gathered once each into a new list in their order.
  // Reading the old list at random is what costs; the reads are asked for a few entries ahead.
  if (entries_.size() > kMaxKeyedIndex) {
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      return NewestFirstRank(a.record.GetStart()) < NewestFirstRank(b.record.GetStart());
    });
    return;
  }
  std::vector<std::uint64_t> keys(entries_.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    keys[i] = std::uint64_t{NewestFirstRank(entries_[i].record.GetStart())} << 32 | i;
  }
  SortByRank(keys);
  constexpr std::size_t kReadAhead = 16;
  std::vector<Entry> sorted;
  sorted.reserve(keys.size());
  for (std::size_t at = 0; at < keys.size(); ++at) {
    if (at + kReadAhead < keys.size()) __builtin_prefetch(&entries_[keys[at + kReadAhead] & kMaxKeyedIndex]);
    sorted.push_back(entries_[keys[at] & kMaxKeyedIndex]);
  }
  entries_ = std::move(sorted);
}

void StationEventFiles::FormatEntries() {
  for (Entry& entry : entries_) {
    const std::uint32_t id = FullSensorId(entry.record.GetSensorId());
    entry.record.SetUnit(InstrumentId::IsCombustibleSensor(id) || InstrumentId::IsLelSensor(id) ? kPercentLel
                         : InstrumentId::IsO2Sensor(id)                                         ? kPercent
                                                                                                : kPpm);
  }
}

void StationEventFiles::Clear() {
  files_.clear();
  entries_.clear();
  serials_.clear();
}

std::string StationEventFiles::PeakText(const DatalogTables& tables, const StationAlarm& record) {
  return record.GetPeakReadingText(tables) + " (" + record.GetUnitName(tables) + ")";
}

std::string AlarmEventCsv(const std::vector<StationEventFiles::Entry>& entries, const DatalogTables& tables, bool chinese,
                          const std::function<std::string(int)>& text) {
  if (entries.empty()) return {};
  const LegacyCodePage& page = LegacyCodePage::Configured();
  std::string csv = text(kLogTypeLine) + "\r\n";
  csv += JoinCsvLine({text(kTotalNumber), std::to_string(entries.size())});
  csv += JoinCsvLine({text(kNumber), text(kUserId), text(kSensor), text(kAlarm) + (chinese ? "" : " ") + text(kType),
                      text(kPeakReading), text(kStartTime), text(kDuration), text(kSerialNo)});
  std::size_t n = 0;
  for (const StationEventFiles::Entry& entry : entries) {
    const StationAlarm& record = entry.record;
    csv += JoinCsvLine({std::to_string(++n), record.GetFieldText(tables, 7), record.GetFieldText(tables, 0),
                        record.GetFieldText(tables, 1), StationEventFiles::PeakText(tables, record),
                        record.GetFieldText(tables, 2), record.GetDurationText(),
                        page.ToUtf8(entry.serial)});
  }
  return page.FromUtf8(csv);
}
