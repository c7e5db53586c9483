#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datalog/datalog_bump_record.h"
#include "datalog/datalog_calibration_record.h"
#include "report/certificate_content.h"
#include "report/certificate_settings.h"

struct MultiGasSensorRecord;

// What a multi-gas or photo-ionisation instrument's bump or calibration records put on its
// certificate: the date, the overall result, the instrument fields, the sensor list and the
// gas bottle lists from the settings. Kind 3 is a photo-ionisation instrument, 4 a pumped and 5
// a diffusion multi-gas instrument.
class RecordCertificate {
 public:
  static constexpr std::int64_t kNoLelScale = -1;
  static constexpr int kMaxGasLists = 3;

  // localeName decides the date order (year first for Chinese); empty: the environment's.
  RecordCertificate(const CertificateSettings& settings, std::string localeName = {});

  // Both need a record (the dialog fills only from a vector that has one).
  CertificateContent FillFromRecords(const std::vector<DatalogBumpRecord>& records, const std::string& serial,
                                     const std::string& model) const;
  // The sensor records give the %LEL scale of kinds 4 and 5.
  CertificateContent FillFromRecords2(const std::vector<DatalogCalibrationRecord>& records, int kind,
                                      const std::string& serial, const std::string& model,
                                      const std::vector<MultiGasSensorRecord>& sensors) const;

  ContentList FillSensorList(const std::vector<DatalogBumpRecord>& records) const;
  ContentList FillSensorList2(const std::vector<DatalogCalibrationRecord>& records, int kind,
                              std::int64_t lelScale) const;
  // Bottle i's list from the settings values of index i.
  ContentList FillCalGasList(int bottle) const;

  static bool AllBumpRecordsPassed(const std::vector<DatalogBumpRecord>& records);
  static bool AllCalibrationRecordsPassed(const std::vector<DatalogCalibrationRecord>& records);
  static station_report::ReportDate LastRecordDate(const DatalogGasTestRecord& record);
  // The real range of the first %LEL sensor; kNoLelScale without one.
  static std::int64_t FindLelScale(const std::vector<MultiGasSensorRecord>& sensors);
  // Kind 3: two bottles when a step used the second span gas, else one; kinds 4 and 5: three.
  static int GasListCount(int kind, const std::vector<DatalogCalibrationRecord>& records);

 private:
  void FillCommon(CertificateContent& content, const DatalogGasTestRecord& last, bool passed,
                  const std::string& serial, const std::string& model) const;
  std::string TimeText(const DatalogGasTestRecord& record) const;

  const CertificateSettings& settings_;
  std::string localeName_;
};
