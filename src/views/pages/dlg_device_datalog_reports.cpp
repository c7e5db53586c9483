// Certificates and the summary from the datalog page: which report text and which certificate
// kind go to the dialogs.
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

#include <cerrno>

#include "model/station/cal_station.h"
#include "platform/legacy_code_page.h"
#include "views/pages/dlg_device_datalog.h"
#include "views/report_dialog_opener.h"
#include "views/view_host.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kSummaryErrorText = 5300;
constexpr int kNoKind = -1;

// The kind of a station report file's certificate by the station's family.
int ReportFileKind(int family) {
  if (family == 5 || family == 7) return 0;
  if (family == 12 || family == 15) return 1;
  return kNoKind;
}

// The kind of a station text record's certificate.
int RecordKind(int family) {
  if (family == 5 || family == 7) return 0;
  if (family == 12) return 1;
  if (family == 15) return 2;
  return kNoKind;
}

constexpr int kLogFileKind = 2;
constexpr int kDiskReportsKind = 6;
constexpr int kStationDiskButtonKind = 0;

bool ClosedNormally(int result) { return result == 1 || result == 2 || result == 8; }

}  // namespace

void CDlgDeviceDatalog::OpenCertificate(int kind, const std::string& text) {
  if (kind == kNoKind || host_ == nullptr) return;
  host_->DialogOpener().RunCertificate(kind, text, this);
}

// A disk entry's report, read again as the dialog gets it; the pane shows what is certified.
void CDlgDeviceDatalog::OpenDiskCertificate(bool command) {
  const int index = SelectedItemIndex();
  if (index < 0 || static_cast<std::size_t>(index) >= diskEntries_.size() || diskKind_ == ReportDiskKind::kNone) return;
  std::string text;
  errno = 0;
  if (!ReadReportFile(ReportFilePath(entriesFolder_, diskKind_, diskEntries_[static_cast<std::size_t>(index)]), text)) {
    if (host_ != nullptr) host_->ShowErrorCode(12, static_cast<std::uint32_t>(errno));
    return;
  }
  const bool station = diskKind_ == ReportDiskKind::kStation;
  const std::string label = station ? ReportLabel(text, dateLocale_) : std::string{};
  text_->setPlainText(QString::fromStdString(
      LegacyCodePage::Configured().ToUtf8(label + (text.size() > 2 ? text.substr(2) : std::string{}))));
  OpenCertificate(command || !station ? kDiskReportsKind : kStationDiskButtonKind, text);
}

void CDlgDeviceDatalog::OnBnClickedCertificate() {
  if (driveLetter_ != '\xFF') {
    OpenDiskCertificate(false);
    return;
  }
  if (reportList_.empty()) {
    OnGenerateCertificate();
    return;
  }
  const int index = SelectedItemIndex();
  std::string text;
  if (!ReadListedReport(index, text)) return;
  ShowStationText(reportList_[static_cast<std::size_t>(index)].label + (text.size() > 2 ? text.substr(2) : std::string{}));
  OpenCertificate(ReportFileKind(StationFamily()), text);
}

// The certificate of the clicked entry: its own index, checked against the list shown now.
void CDlgDeviceDatalog::OnGenerateCertificate() {
  if (driveLetter_ != '\xFF') {
    OpenDiskCertificate(true);
    return;
  }
  if (station_ == nullptr) return;
  const int index = SelectedItemIndex();
  if (LogFileStation() != nullptr) {
    // Only the text read for this very selection: a failed read certifies nothing.
    if (index >= 0 && index == logFileIndex_) OpenCertificate(kLogFileKind, logFileText_);
    return;
  }
  const std::vector<DatalogTextLine>* records = StationRecords();
  if (records == nullptr || index < 0 || static_cast<std::size_t>(index) >= records->size()) return;
  OpenCertificate(RecordKind(StationFamily()), ShapedRecordText(index));
}

// The summary of a family-16 station reads its log files from the station: an operation of the
// main window, held while the dialog is open and until the reads have ended.
void CDlgDeviceDatalog::OnBnClickedSummary() {
  if (host_ == nullptr) return;
  if (driveLetter_ == '\xFF' && LogFileStation() != nullptr) {
    host_->Press([this] { RunSummary(); });
    return;
  }
  RunSummary();
}

void CDlgDeviceDatalog::RunSummary() {
  // The filter id is a signed byte, widened with its sign.
  const auto filterId = static_cast<std::int16_t>(static_cast<std::int8_t>(filterId_));
  std::unique_ptr<DatalogSummaryDialog> summary = host_->DialogOpener().MakeSummary(lastDays_, filterId, this);
  if (summary == nullptr) return;
  if (driveLetter_ != '\xFF') {
    summary->SetSource(diskFolder_);
  } else {
    summary->SetProduct(station_);
    summary->SetViewHost(host_);
    if (StationFamily() == 7) summary->SetFolder(reportFolder_.string());
  }
  if (!ClosedNormally(summary->DoModal())) {
    host_->GetPrompt().ShowMessage(this, UiText(kSummaryErrorText), Prompt::Icon::kWarning, Prompt::Buttons::kOk);
  }
}
