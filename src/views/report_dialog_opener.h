#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datalog/datalog_bump_record.h"
#include "datalog/datalog_calibration_record.h"
#include "model/multi_gas/multi_gas_record.h"

class Product;
class QWidget;
class ViewHost;

// The bump and calibration summary as a page runs it: made with the page's Last-days value and
// result filter, told where the reports are, then run modally and dropped.
class DatalogSummaryDialog {
 public:
  virtual ~DatalogSummaryDialog() = default;
  // A USB disk's mount folder; none stands for the connected station.
  virtual void SetSource(std::optional<std::filesystem::path> diskFolder) = 0;
  // The connected station.
  virtual void SetProduct(Product* station) = 0;
  // The report folder of a station that keeps its reports as files.
  virtual void SetFolder(const std::string& folder) = 0;
  // Where reads from the connected station run: among the host's workers, their end shown
  // through it. A summary that reads nothing from a station needs none.
  virtual void SetViewHost(ViewHost* /*host*/) {}
  // Runs the dialog; 1, 2 or 8 when it was closed normally.
  virtual int DoModal() = 0;
};

// The instrument a certificate of bump tests or calibrations names.
struct RecordCertificateInstrument {
  std::string serial;  // 8-bit, as the model holds it
  std::string model;
  // The installed sensors, as many as the instrument counts.
  std::vector<MultiGasSensorRecord> sensors;
  std::uint8_t gasLibraryVersion = 0;
};

// Opens the certificate and summary dialogs for the pages. The main window hands out its own
// through the view host; tests give a recording one.
class ReportDialogOpener {
 public:
  virtual ~ReportDialogOpener() = default;
  // Runs the certificate dialog modally on a whole report text (8-bit, as read or shown). The
  // kind chooses the report parser: 0 and 6 have their own, any other takes the general one.
  // Returns the dialog's result (1 or 2 when it was closed normally).
  virtual int RunCertificate(int kind, const std::string& reportText, QWidget* parent) = 0;
  // days and filterId are the page's current Last-days value and result filter id.
  virtual std::unique_ptr<DatalogSummaryDialog> MakeSummary(std::int16_t days, std::int16_t filterId,
                                                            QWidget* parent) = 0;
  // Runs the certificate dialog modally on an instrument's bump tests or calibrations; kind 3
  // (photo-ionisation), 4 (multi-gas) or 5 (diffusion) chooses the layout. Returns the dialog's
  // result as RunCertificate does.
  virtual int RunRecordCertificate(int kind, std::vector<DatalogBumpRecord> records,
                                   const RecordCertificateInstrument& instrument, QWidget* parent) = 0;
  virtual int RunRecordCertificate(int kind, std::vector<DatalogCalibrationRecord> records,
                                   const RecordCertificateInstrument& instrument, QWidget* parent) = 0;
};

// Until the dialogs are given: nothing opens; each request leaves a log line and ends as a
// dialog closed normally would.
class UnavailableReportDialogs final : public ReportDialogOpener {
 public:
  int RunCertificate(int kind, const std::string& reportText, QWidget* parent) override;
  std::unique_ptr<DatalogSummaryDialog> MakeSummary(std::int16_t days, std::int16_t filterId,
                                                    QWidget* parent) override;
  int RunRecordCertificate(int kind, std::vector<DatalogBumpRecord> records,
                           const RecordCertificateInstrument& instrument, QWidget* parent) override;
  int RunRecordCertificate(int kind, std::vector<DatalogCalibrationRecord> records,
                           const RecordCertificateInstrument& instrument, QWidget* parent) override;
};
