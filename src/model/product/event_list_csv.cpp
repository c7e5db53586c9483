/*
 * Composes the event export as one UTF-8 string and converts it to the legacy code page in a
 * single step at the end. WriteEventListCsv walks the entries in the order given, asks
 * EventFilterSelects about each and takes the kind's wording from the caller's text lookup.
 * Nothing is kept between calls.
 */
#include "model/product/event_list_csv.h"

#include "platform/legacy_code_page.h"
#include "protocol/check_valid.h"
#include "utils/tool/csv_field.h"

namespace {

constexpr int kMonitorTitle = 177;
constexpr int kExportAllText = 556;
constexpr int kExportSelectedText = 557;

}  // namespace

// Filter kinds 1 to 3 sit one above the entry kind they pick, so filter 2 takes entries of kind 1.
// A data snapshot (kind 4) therefore passes filters 0 and 4 alone.
bool EventFilterSelects(int filterKind, std::int32_t entryKind) {
  switch (filterKind) {
    case 0:
    case 4:
      return true;
    case 1:
      return entryKind == 0;
    case 2:
      return entryKind == 1;
    case 3:
      return entryKind == 2;
    default:
      return false;
  }
}

std::string EventKindText(std::int32_t kind, const EventUiText& text) {
  switch (kind) {
    case 0:
      return text(386);
    case 1:
      return text(387);
    case 2:
      return text(388);
    case 4:
      return text(391);
    default:
      return {};
  }
}

std::string LocaleDateTimeText(LocalTime when, std::string_view localeName) {
  using namespace std::chrono;
  // Rounding down keeps the time of day from going negative: one second before the epoch becomes
  // 23:59:59 of the day before.
  const auto day = floor<days>(when);
  const year_month_day date(day);
  const hh_mm_ss time(floor<seconds>(when - day));
  return FormatDateTimeByLocale(static_cast<int>(date.year()), static_cast<int>(unsigned(date.month())),
                                static_cast<int>(unsigned(date.day())), static_cast<int>(time.hours().count()),
                                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                                localeName.empty() ? DateLocaleFromEnvironment() : localeName);
}

std::string WriteEventListCsv(const std::optional<std::string>& multiGasSerial, int filterKind,
                              LocalTime now, const std::vector<EventEntry>& entries,
                              const EventUiText& text) {
  std::string out;
  if (multiGasSerial) {
    // One field: quotes around the serial alone would stand mid-field, which CSV readers keep.
    out += CsvField(text(kMonitorTitle) + " \tSN: " + *multiGasSerial) + "\r\n";
    out += text(filterKind == 0 ? kExportAllText : kExportSelectedText) + " " + LocaleDateTimeText(now) +
           "\r\n\r\n";
  }
  for (const EventEntry& entry : entries) {
    if (!EventFilterSelects(filterKind, entry.kind)) continue;
    // Widened before the addition, so the largest 32-bit index does not overflow; index 0 is
    // written as 1.
    out += std::to_string(static_cast<std::int64_t>(entry.index) + 1) + ",";
    AppendCsvField(out, EventKindText(entry.kind, text));
    out += ",";
    AppendCsvField(out, entry.text);
    out += "\r\n";
  }
  return LegacyCodePage::Configured().FromUtf8(out);
}
