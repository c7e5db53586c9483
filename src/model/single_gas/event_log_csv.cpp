/*
 * Builds the event log export in one of two variants, alarms or bump tests and calibrations, and
 * supplies the life and alarm time calculations that the datalog export also uses.
 * MakeEventLogSource first copies what is needed out of the instrument model; the page adds its
 * own row count, user name and layout. Both variants start with the same header block and assemble
 * their lines through CsvLine. The alarm variant decodes raw 32-byte records with a DatalogParser,
 * while the other walks the page's rows over records that are already decoded.
 */
#include "model/single_gas/event_log_csv.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "datalog/datalog_parser.h"
#include "model/single_gas/single_gas.h"
#include "model/single_gas/log_csv_texts.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/tool/csv_field.h"

namespace {

using namespace log_csv;

// UI text ids of this export's own lines.
constexpr int kProductName = 545;
constexpr int kLogTypeEvent = 546;
constexpr int kLogTypeBumpCal = 643;
constexpr int kSerialNo = 400;
constexpr int kReadingAfterCal = 280;
constexpr int kResult = 279;
constexpr int kType = 278;
constexpr int kBumpTest = 389;
constexpr int kCalibration = 286;

constexpr std::uint8_t kAlarmKind = 1;
constexpr std::uint8_t kUserAlarmKind = 9;
constexpr std::uint8_t kUserAlarmKind10 = 10;

// One line of fields (code page bytes), each quoted where it must be.
class CsvLine {
 public:
  // Takes bytes already in the legacy code page; UTF-8 must go through Text instead, or it would
  // be written unconverted.
  CsvLine& Field(std::string_view bytes) {
    // A flag tells the first field, not an empty line_: an empty first field followed by "a" must
    // give ",a" and keep its column.
    if (!first_) line_.push_back(',');
    first_ = false;
    AppendCsvField(line_, bytes);
    return *this;
  }
  CsvLine& Text(std::string_view utf8) { return Field(Ansi(utf8)); }
  std::string End() { return line_ + kLineEnd; }

 private:
  std::string line_;
  bool first_ = true;
};

// Decides by model family whether the export has a remaining life line. Family 17 depends on the
// caller: the alarm variant passes true when the User ID column is shown, the bump/calibration
// variant passes false.
bool LifeLineFor(int family, bool withFamily17) {
  switch (family) {
    case 2: case 3: case 4: case 18: case 19: case 20: return true;
    case 17: return withFamily17;
    default: return false;
  }
}

std::string HeaderBlock(const EventLogSource& source, int logTypeText, const UiTextSource& text) {
  std::string out = CsvLine().Text(text(kProductName)).Field(source.productName).End();
  // The text holds its own separator.
  out += Ansi(text(logTypeText)) + kLineEnd;
  // The label is UTF-8 and is converted, while the serial number is instrument bytes and is
  // written as it is.
  out += CsvLine().Text(text(kSerialNo)).Field(source.serialNumber).End();
  out += CsvLine().Text(text(kFirmwareVersion)).Field(source.firmwareVersion).End();
  return out;
}

std::string PaddedDate(int month, int day, int year) {
  char date[40];
  // Three ints of at most 11 characters, two slashes and the terminator need 36 bytes, so the
  // buffer holds any values.
  std::snprintf(date, sizeof date, "%02d/%02d/%d", month, day, year);
  return date;
}

std::string AlarmVariant(const EventLogSource& source, const EventLogPage& page, LocalTime now,
                         const DatalogTables& tables, const UiTextSource& text) {
  std::string out = HeaderBlock(source, kLogTypeEvent, text);
  CsvLine id;
  id.Field("ID").Field(source.userId);
  // The name is already in the legacy code page, so it goes through Field; without a name the line
  // ends after the id.
  if (!page.userName.empty()) id.Field("(" + page.userName + ")");
  out += id.End();
  if (LifeLineFor(source.modelFamily, !page.fiveColumns)) {
    out += RemainingLifeLine(ComputeRemainingLife(now, source.remainLifeSeconds), text);
  }
  // The number comes from the page and is not counted from the lines written below.
  out += CsvLine().Text(text(kTotalNumber)).Field(std::to_string(page.rowCount)).End();
  out += CsvLine()
             .Text(text(kTotalAlarmingTime))
             .Field(FormatTotalAlarmTime(TotalAlarmSeconds(source.records, tables, {kAlarmKind, kUserAlarmKind})))
             .End();
  out += std::string(kLineEnd) + kLineEnd;
  CsvLine titles;
  // This title and the user field of each line depend on the same flag; changing only one would
  // shift the columns.
  if (!page.fiveColumns) titles.Text(text(kUserId));
  out += titles.Text(text(kEventDate)).Text(text(kTime)).Text(text(kDuration)).Text(text(kReading)).Text(text(kAlarm)).End();

  DatalogParser parser(tables);
  for (const auto& record : source.records) {
    if (parser.ParseRecord(record.data(), record.size(), kParseMode) != DatalogParser::kEventDecoded) continue;
    // Applied anew after each parse and before the peak and unit texts are read, since those
    // depend on the unit and decimals.
    parser.SetSensorFormat(page.unitId, source.decimals, page.gasId);
    const std::uint8_t kind = parser.GetKind();
    const bool listed = kind == kAlarmKind || kind == kUserAlarmKind || (kind == kUserAlarmKind10 && !page.fiveColumns);
    if (!listed) continue;
    CsvLine line;
    // Kind 1 leaves the user column empty; the other listed kinds take field 7 of their alarm
    // record.
    if (!page.fiveColumns) line.Text(kind == kAlarmKind ? std::string() : parser.GetAlarmRecord().GetFieldText(7));
    line.Text(parser.GetStartDateText().value_or(""))
        .Text(parser.GetStartTimeText().value_or(""))
        .Text(parser.GetDurationText().value_or(""))
        .Text(parser.GetPeakText().value_or("") + " (" + parser.GetUnitText() + ")")
        .Text(parser.GetEventNameText());
    out += line.End();
  }
  return out;
}

std::string BumpCalibrationVariant(const EventLogSource& source, const EventLogPage& page, LocalTime now,
                                   const UiTextSource& text) {
  std::string out = HeaderBlock(source, kLogTypeBumpCal, text);
  if (LifeLineFor(source.modelFamily, false)) {
    out += RemainingLifeLine(ComputeRemainingLife(now, source.remainLifeSeconds), text);
  }
  out += CsvLine().Text(text(kTotalNumber)).Field(std::to_string(page.rowCount)).End();
  out += CsvLine()
             .Text(text(kEventDate))
             .Text(text(kTime))
             .Text(text(kReadingAfterCal))
             .Text(text(kResult))
             .Text(text(kType))
             .End();
  // Each list has its own cursor, so the page's mixed order is kept: row kinds 1, 2, 1 write
  // bumps[0], calibrations[0], bumps[1]. A row whose list is used up writes nothing.
  std::size_t bump = 0;
  std::size_t calibration = 0;
  for (const int kind : page.rowKinds) {
    if (kind == 1 && bump < page.bumps.size()) {
      const DatalogBumpRecord& r = page.bumps[bump++];
      out += CsvLine()
                 .Text(r.GetDateText())
                 .Text(r.GetTimeText())
                 .Text(r.GetFieldText(6))
                 .Text(r.GetFieldText(4))
                 .Text(text(kBumpTest))
                 .End();
    } else if (kind == 2 && calibration < page.calibrations.size()) {
      const DatalogCalibrationRecord& r = page.calibrations[calibration++];
      out += CsvLine()
                 .Text(r.GetDateText())
                 .Text(r.GetTimeText())
                 .Text(r.GetFieldText(8))
                 .Text(r.GetFieldText(3))
                 .Text(text(kCalibration))
                 .End();
    }
  }
  return out;
}

}  // namespace

// Works on calendar fields, not on a fixed month length. From 01/20/2025, a span of 100 days ends
// on 04/30/2025: months are 4 - 1 = 3 and days 30 - 20 = 10. The span is unsigned, so the expiry
// is not before today and the borrow below cannot make the months negative.
RemainingLife ComputeRemainingLife(LocalTime now, std::uint32_t seconds) {
  using namespace std::chrono;
  const LocalTime expiry = now + std::chrono::seconds(seconds);
  // Both moments are cut to their date, so 23:00 plus two hours already counts as one day.
  const year_month_day today(floor<days>(now));
  const year_month_day end(floor<days>(expiry));
  RemainingLife life;
  life.expiryYear = static_cast<int>(end.year());
  life.expiryMonth = static_cast<int>(static_cast<unsigned>(end.month()));
  life.expiryDay = static_cast<int>(static_cast<unsigned>(end.day()));
  const int todayDay = static_cast<int>(static_cast<unsigned>(today.day()));
  // Counting months from year 0 carries over the year's end: December 2025 to February 2026 is
  // 24314 - 24312 = 2.
  life.months = (life.expiryYear * 12 + life.expiryMonth) -
                (static_cast<int>(today.year()) * 12 + static_cast<int>(static_cast<unsigned>(today.month())));
  if (life.expiryDay >= todayDay) {
    life.days = life.expiryDay - todayDay;
  } else {
    // Counted from today's day in the month before the expiry month; a day that month does
    // not have counts as its last.
    life.months -= 1;
    const int previous = CommonUtils::DaysInPrevMonth(life.expiryYear, life.expiryMonth);
    // From 01/20/2025 to 03/05/2025 the months drop from 2 to 1 and the days are 28 - 20 + 5 = 13.
    // From 01/31 to 03/01 the min turns 31 into 28, giving 28 - 28 + 1 = 1 day instead of a
    // negative number.
    life.days = previous - std::min(todayDay, previous) + life.expiryDay;
  }
  return life;
}

std::string RemainingLifeLine(const RemainingLife& life, const UiTextSource& text) {
  const std::string expires = text(kExpires) + " " + PaddedDate(life.expiryMonth, life.expiryDay, life.expiryYear);
  const std::string span = life.months == 0 ? std::to_string(life.days) + text(kDays)
                                            : std::to_string(life.months) + " " + text(kMonths) + " " +
                                                  std::to_string(life.days) + " " + text(kDays);
  // The three parts are put together in UTF-8 and converted once, by Text.
  return CsvLine().Text(text(kLifeRemaining)).Text(span).Text("(" + expires + ")").End();
}

std::uint32_t TotalAlarmSeconds(const std::vector<std::array<std::uint8_t, 32>>& records, const DatalogTables& tables,
                                std::initializer_list<std::uint8_t> kinds) {
  DatalogParser parser(tables);
  std::uint32_t sum = 0;
  for (const auto& record : records) {
    // A record that does not decode is passed over before its kind or duration is read, so it adds
    // nothing to the sum.
    if (parser.ParseRecord(record.data(), record.size(), kParseMode) != DatalogParser::kEventDecoded) continue;
    if (std::find(kinds.begin(), kinds.end(), parser.GetKind()) == kinds.end()) continue;
    sum += parser.GetEventDuration();
  }
  return sum;
}

std::string FormatTotalAlarmTime(std::uint32_t seconds) {
  char text[32];
  // 3725 seconds give 1:02:05. Hours have no upper cut and reach 1193046 for the largest value,
  // which still fits the buffer.
  std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
  return text;
}

std::string WriteEventLogCsv(const EventLogSource& source, const EventLogPage& page, LocalTime now,
                             const DatalogTables& tables, const UiTextSource& text) {
  if (page.variant == EventLogPage::Variant::kBumpCalibration) {
    return page.rowCount > 0 ? BumpCalibrationVariant(source, page, now, text) : std::string();
  }
  // Only the presence of records is tested: when none of them is of a listed kind, the header and
  // column titles are still written.
  return source.records.empty() ? std::string() : AlarmVariant(source, page, now, tables, text);
}

EventLogSource MakeEventLogSource(SingleGas& product) {
  EventLogSource source;
  source.productName = product.GetProductName();
  source.serialNumber = product.GetProductSn();
  source.firmwareVersion = product.GetVersionNumber();
  source.userId = product.FormatUserId();
  source.modelFamily = product.GetModelFamily();
  source.remainLifeSeconds = product.GetRemainLifeTime();
  source.decimals = product.GetDecimalPlaces();
  for (std::uint16_t i = 0; i < product.GetAlarmEventCount(); ++i) {
    // Starts zeroed for each event, so bytes the model does not fill stay 0 and nothing carries
    // over from the previous event.
    std::array<std::uint8_t, 32> record{};
    product.GetAlarmEvent(i, record.data());
    source.records.push_back(record);
  }
  return source;
}
