/*
 * Answers the report requests when there is no dialog to open. Each certificate request is logged
 * with its kind and size and returns 1, as a dialog closed normally may. A summary request gets a
 * real object, so the caller can set it up and run it without a special case.
 */
#include "views/report_dialog_opener.h"

#include <glog/logging.h>

namespace {

// SetViewHost keeps the base class's empty body, so every setter drops its argument; the log line
// comes only when DoModal runs.
class UnavailableSummary final : public DatalogSummaryDialog {
 public:
  void SetSource(std::optional<std::filesystem::path>) override {}
  void SetProduct(Product*) override {}
  void SetFolder(const std::string&) override {}
  int DoModal() override {
    LOG(INFO) << "no summary dialog is available";
    return 1;
  }
};

}  // namespace

int UnavailableReportDialogs::RunCertificate(int kind, const std::string& reportText, QWidget*) {
  LOG(INFO) << "no certificate dialog is available (kind " << kind << ", " << reportText.size() << " bytes)";
  return 1;
}

std::unique_ptr<DatalogSummaryDialog> UnavailableReportDialogs::MakeSummary(std::int16_t, std::int16_t, QWidget*) {
  return std::make_unique<UnavailableSummary>();
}

int UnavailableReportDialogs::RunRecordCertificate(int kind, std::vector<DatalogBumpRecord> records,
                                                   const RecordCertificateInstrument&, QWidget*) {
  LOG(INFO) << "no certificate dialog is available (kind " << kind << ", " << records.size() << " bump tests)";
  return 1;
}

int UnavailableReportDialogs::RunRecordCertificate(int kind, std::vector<DatalogCalibrationRecord> records,
                                                   const RecordCertificateInstrument&, QWidget*) {
  LOG(INFO) << "no certificate dialog is available (kind " << kind << ", " << records.size() << " calibrations)";
  return 1;
}
