#pragma once

#include <string>
#include <string_view>

#include "report/certificate_content.h"
#include "report/certificate_settings.h"

struct CertificateReportKeys;

// Reads one station report into what its certificate shows. Kind 0 is a single-sensor report
// in text form, 1 and 2 multi-sensor reports in text form (2 without the sensor serial
// column), 6 a multi-sensor report in CSV form.
//
// Missing items end the reading where the certificate cannot go on (no test time, no detector
// model or serial, no sensor type, no bottle lot or expiry); what was read before stays. Over-long
// lines, sections and values are cut to the widths the certificate keeps.
class CertificateReportReader {
 public:
  // localeName decides the date order (year first for Chinese); empty: the environment's.
  explicit CertificateReportReader(const CertificateSettings& settings, std::string localeName = {});

  // Reads the report of the kind; the content starts afresh.
  const CertificateContent& ParseReport(std::string_view text, int kind);
  const CertificateContent& Content() const { return content_; }

  // The pieces, open for the dialog and for tests.
  static ReportSensorRecord ParseSensorBlock(std::string_view section, int form);
  // Appends the pairs of a "Gas info" value to ReportGasEntries; the number appended.
  int ParseGasInfoPairs(std::string_view value);
  // The gas entry of a sensor by the first word of key: an entry of exactly that name, else the
  // first whose name begins with it; empty texts when none does.
  ReportGasEntry FindGasEntry(std::string_view key) const;
  static int CountGasPairs(std::string_view value);
  void ClearReportLists();

 private:
  using Keys = CertificateReportKeys;

  void ParseReportKind0(std::string_view text);
  void ParseReportOther(std::string_view text);
  void ParseReportKind6(std::string_view text);
  // The items every kind reads; false when the reading stops there.
  bool ReadCommonItems(std::string_view text, const Keys& keys);
  void FillBumpSensorRow(std::string_view text);
  void FillCalibrationSensorRow(std::string_view text);
  void FillKind0SensorRow(std::string_view text, bool withReading);
  void FillGasListFromReport(std::string_view text);
  void FillMonitorKitList();
  void FillMissingPartsList();
  void FillSensorListFromSections(std::string_view text, bool isBump, const Keys& keys);
  void FillInletGasLists(std::string_view text, const Keys& keys);
  void BuildGasPairs(std::string_view value);
  std::string DateText(std::string_view value) const;

  const CertificateSettings& settings_;
  bool chineseDates_ = false;
  int kind_ = 0;
  CertificateContent content_;
};
