/*
 * Turns the record lists of an event page into CSV lines and hands them to a sink one at a time.
 * The page kind picks one writer, which puts out header lines, captions and then a row per record.
 * The writers share a CsvOut that converts interface texts to the legacy code page and remembers a
 * failed write, so the result is known at the end without checking each line.
 */
#include "datalog/event_page_csv.h"

#include "datalog/calibration_type.h"
#include "platform/legacy_code_page.h"

namespace {

// UI text ids.
constexpr int kProductName = 545;
constexpr int kLogTypeAlarm = 755;
constexpr int kLogTypeBump = 667;
constexpr int kLogTypeCalibration = 668;
constexpr int kSerialNo = 400;
constexpr int kFirmwareVersion = 396;
constexpr int kTotalNumber = 550;
constexpr int kNumber = 277;
constexpr int kAlarmSensor = 425;
constexpr int kType = 278;
constexpr int kStartTime = 188;
constexpr int kEndTime = 751;
constexpr int kReading = 282;
constexpr int kUserId = 284;
constexpr int kEventSerial = 383;
constexpr int kEventDate = 553;
constexpr int kTime = 281;
constexpr int kResult = 279;
constexpr int kSensor = 685;
constexpr int kReadingAfterCal = 280;

// Stands in the reading column of a calibration that did not pass.
constexpr char kNotAvailable[] = "N/A";

using TextSource = std::function<std::string(int id)>;

// The page kinds.
constexpr int kAlarmsWithUser = 0;
constexpr int kBumps = 1;
constexpr int kCalibrations = 2;
constexpr int kAlarms = 3;

// For UTF-8 texts only: the instrument texts and serials are 8-bit already and must not pass
// through here a second time.
std::string Ansi(std::string_view utf8) { return LegacyCodePage::Configured().FromUtf8(utf8); }

// Writes the lines in order; the first failed write ends the export.
class CsvOut {
 public:
  // Keeps references, so the text source and the sink must outlive this object.
  CsvOut(const TextSource& text, const CsvSink& sink) : text_(text), sink_(sink) {}

  std::string Text(int id) const { return Ansi(text_(id)); }
  // Once a write has failed, the short circuit keeps the sink from being called again and ok_
  // stays false. Callers may therefore put several lines in a row without testing each.
  bool Put(const std::string& line) { return ok_ && (ok_ = sink_(line)); }
  bool ok() const { return ok_; }

 private:
  const TextSource& text_;
  const CsvSink& sink_;
  bool ok_ = true;
};

// "Label,value" of the instrument's text; nothing after the comma without an instrument.
std::string InstrumentLine(const CsvOut& out, const EventPageCsvSource& source, int label,
                           const std::string EventPageCsvSource::Instrument::*field, const std::string& fallback = {}) {
  // The member pointer selects which instrument text is written; the fallback counts only when no
  // instrument is present.
  return JoinCsvLine({out.Text(label), source.instrument ? (*source.instrument).*field : fallback});
}

// H1 to H5. withVersion: whether the firmware line is written.
void Headers(CsvOut& out, const EventPageCsvSource& source, int logType, const std::string& serialFallback,
             bool withVersion, std::size_t count) {
  using I = EventPageCsvSource::Instrument;
  out.Put(InstrumentLine(out, source, kProductName, &I::productName));
  // Bypasses JoinCsvLine, which would quote the separator held in this text, and so has to add its
  // own line end.
  out.Put(out.Text(logType) + "\r\n");
  out.Put(InstrumentLine(out, source, kSerialNo, &I::serialNumber, serialFallback));
  if (withVersion) out.Put(InstrumentLine(out, source, kFirmwareVersion, &I::versionNumber));
  out.Put(JoinCsvLine({out.Text(kTotalNumber), std::to_string(count)}));
}

// The unit is part of the reading, as in "value (unit)", so the two share one column.
std::string Reading(const DatalogAlarmRecord& record) {
  return Ansi(record.GetPeakReadingText() + " (" + record.GetUnitName() + ")");
}

void WriteAlarms(CsvOut& out, const EventPageCsvSource& source, bool withUser) {
  // The layout with users keeps its firmware line even without an instrument, with an empty value;
  // the other layout then drops the line. No serial fallback is given, so the serial is empty too
  // in that case.
  Headers(out, source, kLogTypeAlarm, {}, withUser || source.instrument.has_value(), source.alarms.size());
  if (withUser) {
    out.Put(JoinCsvLine({out.Text(kNumber), out.Text(kUserId), out.Text(kAlarmSensor), out.Text(kType),
                     out.Text(kStartTime), out.Text(kEndTime), out.Text(kReading)}));
  } else {
    out.Put(JoinCsvLine({out.Text(kNumber), out.Text(kAlarmSensor), out.Text(kType), out.Text(kStartTime),
                     out.Text(kEndTime), out.Text(kReading)}));
  }
  // Rows are numbered from 1 in list order; the number is not stored in the record.
  std::size_t number = 0;
  for (const DatalogAlarmRecord& r : source.alarms) {
    const std::string n = std::to_string(++number);
    if (withUser) {
      // The field indexes follow the captions: 7 user id, 0 sensor, 1 type, 2 start time, 5 end
      // time. A column moved here must move in the caption line as well.
      out.Put(JoinCsvLine({n, Ansi(r.GetFieldText(7)), Ansi(r.GetFieldText(0)), Ansi(r.GetFieldText(1)),
                       Ansi(r.GetFieldText(2)), Ansi(r.GetFieldText(5)), Reading(r)}));
    } else {
      out.Put(JoinCsvLine({n, Ansi(r.GetFieldText(0)), Ansi(r.GetFieldText(1)), Ansi(r.GetFieldText(2)),
                       Ansi(r.GetFieldText(5)), Reading(r)}));
    }
    // Later writes would be dropped anyway; returning saves formatting the remaining rows.
    if (!out.ok()) return;
  }
}

// These events can come from different instruments, so there are no instrument lines on top and
// each row ends with its own serial, written without conversion.
void WriteGeneral(CsvOut& out, const EventPageCsvSource& source) {
  out.Put(out.Text(kLogTypeAlarm) + "\r\n");
  out.Put(JoinCsvLine({out.Text(kTotalNumber), std::to_string(source.general.size())}));
  out.Put(JoinCsvLine({out.Text(kNumber), out.Text(kUserId), out.Text(kAlarmSensor), out.Text(kType),
                   out.Text(kStartTime), out.Text(kEndTime), out.Text(kReading), out.Text(kEventSerial)}));
  std::size_t number = 0;
  for (const DatalogGeneralEvent& event : source.general) {
    const DatalogAlarmRecord& r = event.record;
    out.Put(JoinCsvLine({std::to_string(++number), Ansi(r.GetFieldText(7)), Ansi(r.GetFieldText(0)),
                     Ansi(r.GetFieldText(1)), Ansi(r.GetFieldText(2)), Ansi(r.GetFieldText(5)), Reading(r),
                     event.serial}));
    if (!out.ok()) return;
  }
}

void WriteBumps(CsvOut& out, const EventPageCsvSource& source) {
  // The records' own serial is named only when no instrument is present; the firmware line is then
  // left out.
  Headers(out, source, kLogTypeBump, source.recordSerial, source.instrument.has_value(), source.bumps.size());
  out.Put(JoinCsvLine({out.Text(kEventDate), out.Text(kTime), out.Text(kResult), out.Text(kSensor)}));
  for (const DatalogBumpRecord& r : source.bumps) {
    out.Put(JoinCsvLine({Ansi(r.GetDateText()), Ansi(r.GetTimeText()), Ansi(r.GetResultText(r.IsPassed() ? 1 : 0)),
                     Ansi(r.GetFieldText(3))}));
    if (!out.ok()) return;
  }
}

// Gives a text id, not a text; the sensor id takes part in the choice beside the type.
int CalibrationTypeText(const DatalogCalibrationRecord& record) {
  std::uint8_t type = record.GetType();
  // The page types every record it shows; one it has not is classified without the
  // instrument's zero-gas tests.
  if (record.IsUntyped()) type = static_cast<std::uint8_t>(ClassifyCalibrationType(record.GetSensorId(), record.GetValue32(), {}, {}));
  return CalibrationTypeTextId(type, record.GetSensorId());
}

void WriteCalibrations(CsvOut& out, const EventPageCsvSource& source) {
  Headers(out, source, kLogTypeCalibration, source.recordSerial, source.instrument.has_value(),
          source.calibrations.size());
  out.Put(JoinCsvLine({out.Text(kEventDate), out.Text(kTime), out.Text(kReadingAfterCal), out.Text(kResult),
                   out.Text(kSensor), out.Text(kType)}));
  for (const DatalogCalibrationRecord& r : source.calibrations) {
    // Only a passed calibration shows its gas reading. The result name is looked up by 1 for
    // passed and 0 for failed.
    out.Put(JoinCsvLine({Ansi(r.GetDateText()), Ansi(r.GetTimeText()), r.IsPassed() ? Ansi(r.GetGasText()) : kNotAvailable,
                     Ansi(r.GetNameByIndex(r.IsPassed() ? 1 : 0)), Ansi(r.GetFieldName(0)),
                     out.Text(CalibrationTypeText(r))}));
    if (!out.ok()) return;
  }
}

}  // namespace

// An empty list or an unknown page kind never reaches the sink and still returns true, since
// nothing failed.
bool WriteEventPageCsv(const EventPageCsvSource& source, const TextSource& text, const CsvSink& sink) {
  CsvOut out(text, sink);
  switch (source.pageKind) {
    case kAlarmsWithUser:
      // General events take precedence: when both lists are filled, the alarms are not exported.
      if (!source.general.empty()) {
        WriteGeneral(out, source);
      } else if (!source.alarms.empty()) {
        WriteAlarms(out, source, true);
      }
      break;
    case kAlarms:
      if (!source.alarms.empty()) WriteAlarms(out, source, false);
      break;
    case kBumps:
      if (!source.bumps.empty()) WriteBumps(out, source);
      break;
    case kCalibrations:
      if (!source.calibrations.empty()) WriteCalibrations(out, source);
      break;
    default:
      break;
  }
  return out.ok();
}
