#include "views/udisk/gx483_log_loader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/legacy_code_page.h"

namespace {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The details of the records (code, channel, alarm type, serial number, note): a log holds few
// distinct ones, so each is made once, its texts converted from the code page, and then found
// by the record's bytes.
class RecordDetails {
 public:
  explicit RecordDetails(EventGridRows& rows) : rows_(rows), codePage_(LegacyCodePage::Configured()) {}

  std::uint32_t Index(const UDiskLogRecord& r) {
    // The two texts up to their first zero byte, then the channel, the alarm type and the code.
    constexpr std::size_t kSerial = sizeof(r.serialNumber) - 1;
    constexpr std::size_t kNotes = sizeof(r.notes) - 1;
    char key[kSerial + kNotes + 3] = {};
    const std::size_t serial = ::strnlen(r.serialNumber, kSerial);
    const std::size_t notes = ::strnlen(r.notes, kNotes);
    std::memcpy(key, r.serialNumber, serial);
    std::memcpy(key + kSerial, r.notes, notes);
    key[kSerial + kNotes] = static_cast<char>(r.channel);
    key[kSerial + kNotes + 1] = static_cast<char>(r.alarmType);
    key[kSerial + kNotes + 2] = static_cast<char>(r.eventCode);
    const std::string_view bytes(key, sizeof key);
    if (const auto found = known_.find(bytes); found != known_.end()) return found->second;
    const std::uint32_t index =
        rows_.DetailIndex({r.eventCode, r.channel, r.alarmType,
                           rows_.TextIndex(codePage_.ToUtf8(std::string_view(r.serialNumber, serial))),
                           rows_.TextIndex(codePage_.ToUtf8(std::string_view(r.notes, notes)))});
    known_.emplace(std::string(bytes), index);
    return index;
  }

 private:
  EventGridRows& rows_;
  const LegacyCodePage& codePage_;
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> known_;
};

}  // namespace

bool Gx483LogLoader::ReadRows(const UDiskLogFile& log, int count, EventGridRows& rows, std::string& error,
                              const std::atomic<bool>& stop, const std::function<void(int done)>& progress) {
  rows.Reserve(rows.Size() + static_cast<std::size_t>(std::max(count, 0)));
  RecordDetails details(rows);
  std::vector<UDiskLogRecord> records;
  for (int first = 0; first < count; first += kRecordsPerRead) {
    if (stop.load()) return false;
    if (!log.ReadRecords(first, std::min(kRecordsPerRead, count - first), records, &error)) return false;
    for (const UDiskLogRecord& r : records) {
      const OleDateTime time = OleDateTime::FromFields(r.year, r.month, r.day, r.hour, r.minute, r.second);
      rows.Append(EventGridRows::Row{EventGridRows::DaysOf(time), r.reading, details.Index(r)});
    }
    if (progress) progress(first + static_cast<int>(records.size()));
  }
  return true;
}

void Gx483LogLoader::Start(UDiskLogFile log, int count, Events events) {
  thread_.Start([log = std::move(log), count, events = std::move(events)](const std::atomic<bool>& stop) {
    auto last = std::chrono::steady_clock::now();
    const auto progress = [&](int done) {
      const auto at = std::chrono::steady_clock::now();
      if (at - last < std::chrono::milliseconds(kProgressPeriodMs)) return;
      last = at;
      const int percent = static_cast<int>(static_cast<std::int64_t>(done) * 100 / std::max(count, 1));
      events.post([events, percent] { events.progress(percent); });
    };
    EventGridRows rows;
    std::string error;
    const bool read = ReadRows(log, count, rows, error, stop, progress);
    const bool stopped = !read && error.empty();
    if (stopped) rows.Clear();
    // The rows move into the call and on into the grid: a million of them are never copied.
    events.post([events, rows = std::make_shared<EventGridRows>(std::move(rows)), error, stopped] {
      events.finished(std::move(*rows), error, stopped);
    });
  });
}
