#pragma once

#include <memory>
#include <string>

#include "views/report_dialog_opener.h"

class Prompt;

// The program's own dialogs behind the pages' opener: the certificates and the bump and
// calibration summary, run modally through the prompt.
class ProgramReportDialogs final : public ReportDialogOpener {
 public:
  explicit ProgramReportDialogs(Prompt& prompt) : prompt_(prompt) {}

  // 1 when the certificate was printed, 2 when it was closed otherwise.
  int RunCertificate(int kind, const std::string& reportText, QWidget* parent) override;
  std::unique_ptr<DatalogSummaryDialog> MakeSummary(std::int16_t days, std::int16_t filterId,
                                                    QWidget* parent) override;
  int RunRecordCertificate(int kind, std::vector<DatalogBumpRecord> records,
                           const RecordCertificateInstrument& instrument, QWidget* parent) override;
  int RunRecordCertificate(int kind, std::vector<DatalogCalibrationRecord> records,
                           const RecordCertificateInstrument& instrument, QWidget* parent) override;

 private:
  template <typename Records>
  int RunRecords(int kind, Records records, const RecordCertificateInstrument& instrument, QWidget* parent);

  Prompt& prompt_;
};
