#include "platform/local_zone.h"

#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace {

constexpr std::int64_t kDaySeconds = 86400;
constexpr char kSystemZoneFile[] = "/etc/localtime";

std::int64_t MakeTime(int year, int month, int day, int hour, int minute, int second, std::tm* normalised = nullptr) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  const std::int64_t seconds = std::mktime(&tm);
  if (normalised != nullptr) *normalised = tm;
  return seconds;
}

// The start of the day in UTC when the whole day, and the seconds either side of it, share one
// offset; none otherwise (and for a day that is not a real date).
std::optional<std::int64_t> UniformDayStart(int year, int month, int day) {
  std::tm start{};
  const std::int64_t midnight = MakeTime(year, month, day, 0, 0, 0, &start);
  if (start.tm_year != year - 1900 || start.tm_mon != month - 1 || start.tm_mday != day || start.tm_hour != 0) return {};
  if (MakeTime(year, month, day - 1, 23, 59, 59) != midnight - 1) return {};
  if (MakeTime(year, month, day, 23, 59, 59) != midnight + kDaySeconds - 1) return {};
  if (MakeTime(year, month, day + 1, 0, 0, 0) != midnight + kDaySeconds) return {};
  return midnight;
}

// The last days met, each with its start or none when mktime converts its times; emptied when
// TZ changes.
class DayCache {
 public:
  std::int64_t ToUtc(int year, int month, int day, int hour, int minute, int second) {
    const std::int64_t time = static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second;
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59) {
      return MakeTime(year, month, day, hour, minute, second);
    }
    const std::int32_t key = year * 10000 + month * 100 + day;
    std::unique_lock lock(mutex_);
    FollowZone();
    Entry& entry = entries_[static_cast<std::size_t>(key) % kEntries];
    if (entry.key != key) entry = {key, UniformDayStart(year, month, day)};
    if (entry.start) return *entry.start + time;
    lock.unlock();
    return MakeTime(year, month, day, hour, minute, second);
  }

 private:
  static constexpr std::size_t kEntries = 8;
  struct Entry {
    std::int32_t key = 0;
    std::optional<std::int64_t> start;
  };

  void FollowZone() {
    const char* zone = std::getenv("TZ");
    const bool changed = zone == nullptr ? zoneSet_ : !zoneSet_ || zone_ != zone;
    if (!changed) return;
    zoneSet_ = zone != nullptr;
    zone_ = zone != nullptr ? zone : "";
    entries_ = {};
  }

  std::mutex mutex_;
  bool zoneSet_ = false;
  std::string zone_;
  std::array<Entry, kEntries> entries_{};
};

}  // namespace

std::int64_t LocalToUtcSeconds(int year, int month, int day, int hour, int minute, int second) {
  static DayCache cache;
  return cache.ToUtc(year, month, day, hour, minute, second);
}

bool PinLocalTimeZone() {
  if (std::getenv("TZ") != nullptr) return false;
  std::error_code error;
  if (!std::filesystem::exists(kSystemZoneFile, error)) return false;
  // A leading colon: a zone file, not a rule text.
  return ::setenv("TZ", (std::string(":") + kSystemZoneFile).c_str(), 0) == 0;
}
