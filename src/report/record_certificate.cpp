/*
 * Builds certificate content from an instrument's bump or calibration records. Both fill functions
 * return untouched default content for an empty vector. Otherwise they take the date from the last
 * record and the overall result from all records, then add a sensor table with one row per record
 * and the gas bottle tables from the settings. The calibration path also chooses how many bottle
 * tables to show and which scale the %LEL readings use. Nothing is kept between calls except the
 * settings reference and the locale name.
 */
#include "report/record_certificate.h"

#include <algorithm>

#include "report/certificate_text_ids.h"
#include "model/multi_gas/multi_gas_record.h"
#include "protocol/check_valid.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/sensor_gas_table.h"

namespace {

using namespace certificate_text;

// Compared with DatalogCalibrationRecord::GetType(), so the numbers must stay equal to the step
// types the records hold.
enum StepType : std::uint8_t { kFreshAirStep = 0, kSpanStep = 1, kSecondSpanStep = 2 };
constexpr std::uint16_t kLelUnit = 4;
constexpr int kPhotoIonisationKind = 3;
constexpr double kRest = ContentColumn::kRestOfWidth;

// These three helpers build the cells: a text id with the third member set, a text id with an
// optional suffix, and a literal text under id 0.
ContentCell Upper(int textId) { return ContentCell{textId, {}, true}; }
ContentCell Id(int textId, std::string suffix = {}) { return ContentCell{textId, std::move(suffix)}; }
ContentCell Text(std::string text) { return ContentCell{0, std::move(text)}; }

// Puts 0xFFFE into the upper half of a record's 16-bit id, so 0x0002 becomes 0xFFFE0002. The gas
// table and the O2 check are both asked with this 32-bit form.
std::uint32_t FullSensorId(std::uint16_t sensorId) { return 0xFFFE0000u | sensorId; }

// A second span step is labelled by its sensor, with one text for O2 and another for the rest.
// Every type value other than 1 and 2 falls to the default and reads as fresh air.
int StepTypeText(const DatalogCalibrationRecord& record) {
  switch (record.GetType()) {
    case kSpanStep: return kSpan;
    case kSecondSpanStep: return InstrumentId::IsO2Sensor(FullSensorId(record.GetSensorId())) ? kSecondSpanO2 : kSpanHigh;
    default: return kFreshAir;
  }
}

}  // namespace

RecordCertificate::RecordCertificate(const CertificateSettings& settings, std::string localeName)
    : settings_(settings), localeName_(std::move(localeName)) {}

// One failed record fails the whole certificate. all_of is true for an empty vector, so the caller
// must rule that out first, as FillFromRecords does.
bool RecordCertificate::AllBumpRecordsPassed(const std::vector<DatalogBumpRecord>& records) {
  return std::all_of(records.begin(), records.end(), [](const auto& r) { return r.IsPassed(); });
}

bool RecordCertificate::AllCalibrationRecordsPassed(const std::vector<DatalogCalibrationRecord>& records) {
  return std::all_of(records.begin(), records.end(), [](const auto& r) { return r.IsPassed(); });
}

// Sets year, month and day only; the time fields of ReportDate stay 0.
station_report::ReportDate RecordCertificate::LastRecordDate(const DatalogGasTestRecord& record) {
  const DatalogDateTime time = ToDateTime(record.CopyDate());
  return {time.year, time.month, time.day};
}

// The first sensor with the %LEL unit wins, and its range then serves all %LEL rows of the
// certificate, whichever sensor they belong to.
std::int64_t RecordCertificate::FindLelScale(const std::vector<MultiGasSensorRecord>& sensors) {
  for (const MultiGasSensorRecord& sensor : sensors) {
    if (sensor.unit == kLelUnit) return sensor.range;
  }
  return kNoLelScale;
}

// For kind 3, a span step with flag bit 7 set counts as second span gas just as a second span step
// does. Fresh air plus a plain span step gives 1; adding either of those gives 2. For other kinds
// the records are not looked at.
int RecordCertificate::GasListCount(int kind, const std::vector<DatalogCalibrationRecord>& records) {
  if (kind != kPhotoIonisationKind) return kMaxGasLists;
  const bool secondSpan = std::any_of(records.begin(), records.end(), [](const DatalogCalibrationRecord& r) {
    return r.GetType() == kSecondSpanStep || (r.GetType() == kSpanStep && r.GetFlagBit7());
  });
  return secondSpan ? 2 : 1;
}

// An empty locale name is resolved on each call, so the environment is asked again for every row.
std::string RecordCertificate::TimeText(const DatalogGasTestRecord& record) const {
  const DatalogDateTime t = ToDateTime(record.CopyDate());
  const std::string_view locale = localeName_.empty() ? DateLocaleFromEnvironment() : std::string_view(localeName_);
  return FormatDateTimeByLocale(t.year, t.month, t.day, t.hour, t.minute, t.second, locale);
}

// The date comes from the record passed as last, which both callers take from the back of the
// vector; records must therefore be in time order for the certificate to carry the latest date.
void RecordCertificate::FillCommon(CertificateContent& content, const DatalogGasTestRecord& last, bool passed,
                                   const std::string& serial, const std::string& model) const {
  content.date = LastRecordDate(last);
  content.result = Upper(passed ? kPassed : kFailed);
  content.brandId = kBrand;
  content.serialNumber = serial;
  content.model = model;
}

CertificateContent RecordCertificate::FillFromRecords(const std::vector<DatalogBumpRecord>& records,
                                                      const std::string& serial, const std::string& model) const {
  CertificateContent content;
  // Must come before records.back(), which is undefined on an empty vector.
  if (records.empty()) return content;
  FillCommon(content, records.back(), AllBumpRecordsPassed(records), serial, model);
  content.IsBumpReport = true;
  content.sensorList = FillSensorList(records);
  for (int bottle = 0; bottle < kMaxGasLists; ++bottle) content.inletGasLists[bottle] = FillCalGasList(bottle);
  content.gasListCount = kMaxGasLists;
  return content;
}

CertificateContent RecordCertificate::FillFromRecords2(const std::vector<DatalogCalibrationRecord>& records, int kind,
                                                       const std::string& serial, const std::string& model,
                                                       const std::vector<MultiGasSensorRecord>& sensors) const {
  CertificateContent content;
  if (records.empty()) return content;
  FillCommon(content, records.back(), AllCalibrationRecordsPassed(records), serial, model);
  content.sensorList = FillSensorList2(records, kind, FindLelScale(sensors));
  content.gasListCount = GasListCount(kind, records);
  // Only the first gasListCount tables are filled; the others stay as the content was constructed.
  for (int bottle = 0; bottle < content.gasListCount; ++bottle) content.inletGasLists[bottle] = FillCalGasList(bottle);
  return content;
}

ContentList RecordCertificate::FillSensorList(const std::vector<DatalogBumpRecord>& records) const {
  ContentList list;
  // The fixed shares add up to 0.59, which leaves 0.41 of the width for the time column. Each row
  // below must give its cells in this column order.
  list.columns = {{kSensorColumn, 0.16, true}, {kTypeColumn, 0.2, true}, {kResultColumn, 0.23, true},
                  {kTimeColumn, kRest, true}};
  for (const DatalogBumpRecord& record : records) {
    list.rows.push_back({Text(std::string(SensorGasTable::SensorTypeName(FullSensorId(record.GetSensorId())))),
                         Id(kBumpTest), Upper(record.IsPassed() ? kPassed : kFailed), Text(TimeText(record))});
  }
  return list;
}

// Takes the scale as an argument rather than the sensors, so FindLelScale runs once per
// certificate and not once per row.
ContentList RecordCertificate::FillSensorList2(const std::vector<DatalogCalibrationRecord>& records, int kind,
                                               std::int64_t lelScale) const {
  ContentList list;
  list.columns = {{kSensorColumn, 0.16, true}, {kTypeColumn, 0.2, true}, {kResultColumn, 0.23, true},
                  {kReadingAfterCalColumn, 0.22, true}, {kTimeColumn, kRest, true}};
  for (const DatalogCalibrationRecord& record : records) {
    // Stays in place for a failed record; a reading is shown only after a pass.
    ContentCell reading = Id(kNotAvailable);
    if (record.IsPassed()) {
      // Kind 3 takes the plain reading even when its unit is %LEL, so lelScale matters only for
      // the other kinds. It may be kNoLelScale here when no sensor has that unit.
      const bool lel = kind != kPhotoIonisationKind && record.GetUnitId() == kLelUnit;
      reading = Text(lel ? record.GetLelReadingText(lelScale) : record.GetCalReadingText());
    }
    list.rows.push_back({Text(std::string(SensorGasTable::SensorTypeName(FullSensorId(record.GetSensorId())))),
                         Id(StepTypeText(record)), Upper(record.IsPassed() ? kPassed : kFailed), std::move(reading),
                         Text(TimeText(record))});
  }
  return list;
}

// Two columns without header texts, label and value. The bottle index counts from 0 but the lot
// label from 1, so bottle 0 gets the suffix " 1".
ContentList RecordCertificate::FillCalGasList(int bottle) const {
  ContentList list;
  list.columns = {{0, 0.42, false}, {0, kRest, false}};
  // Appended, not joined: GCC 12 takes a join of two temporaries for an overlapping copy.
  std::string lotNumber(" ");
  lotNumber += std::to_string(bottle + 1);
  list.rows = {{Id(kCalGas), Text(settings_.CalibrationGas(bottle))},
               {Id(kExpirationDate), Text(settings_.ExpireDate(bottle))},
               {Id(kLotNumber, std::move(lotNumber)), Text(settings_.Lot(bottle))},
               {Id(kManufacturer), Text(settings_.Manufacturer(bottle))}};
  return list;
}
