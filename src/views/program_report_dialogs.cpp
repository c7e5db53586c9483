/*
 * Runs the certificate dialogs modally through the shared prompt and turns their outcome into the
 * opener's codes, 1 for accepted and 2 for anything else. Both record overloads go through one
 * template, which hands the instrument's fields to the dialog one by one. The summary is only
 * built here; the caller owns it and runs it.
 */
#include "views/program_report_dialogs.h"

#include "views/dlg_9xx_certificates.h"
#include "views/dlg_certificates.h"
#include "views/dlg_datalog_summary.h"
#include "vornedlg/prompt.h"

namespace {

constexpr int kClosedOk = 1;
constexpr int kClosedCancel = 2;

}  // namespace

int ProgramReportDialogs::RunCertificate(int kind, const std::string& reportText, QWidget* parent) {
  CDlgCertificates dialog(kind, reportText, &prompt_, parent);
  return prompt_.RunModal(dialog) == QDialog::Accepted ? kClosedOk : kClosedCancel;
}

std::unique_ptr<DatalogSummaryDialog> ProgramReportDialogs::MakeSummary(std::int16_t days, std::int16_t filterId,
                                                                        QWidget* parent) {
  return std::make_unique<CDlgDatalogSummary>(days, filterId, &prompt_, parent);
}

// The definition can stay in this .cpp because its two callers follow below and instantiate it,
// once for bump records and once for calibration records.
template <typename Records>
int ProgramReportDialogs::RunRecords(int kind, Records records, const RecordCertificateInstrument& instrument,
                                     QWidget* parent) {
  CDlg9XXCertificates dialog(kind, std::move(records), instrument.serial, instrument.model, instrument.sensors,
                             instrument.gasLibraryVersion, &prompt_, parent);
  return prompt_.RunModal(dialog) == QDialog::Accepted ? kClosedOk : kClosedCancel;
}

int ProgramReportDialogs::RunRecordCertificate(int kind, std::vector<DatalogBumpRecord> records,
                                               const RecordCertificateInstrument& instrument, QWidget* parent) {
  return RunRecords(kind, std::move(records), instrument, parent);
}

int ProgramReportDialogs::RunRecordCertificate(int kind, std::vector<DatalogCalibrationRecord> records,
                                               const RecordCertificateInstrument& instrument, QWidget* parent) {
  return RunRecords(kind, std::move(records), instrument, parent);
}
