// The datalog page's station sources: a station's log files or text records, or the report
// files of a folder, each listed through the page's two filters, and the text a selection shows.
#include <glog/logging.h>

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>

#include <cerrno>
#include <cstring>
#include <stop_token>

#include "model/station/cal_station.h"
#include "platform/legacy_code_page.h"
#include "views/pages/dlg_device_datalog.h"
#include "views/unread_files_text.h"
#include "views/view_host.h"
#include "vornedlg/prompt.h"
#include "vornedlg/revolv_dlg.h"
#include "vornedlg/ui_text.h"

namespace {

// A family-16 station keeps its log files for 30 days: the Last-days combo ends there.
constexpr int kLogFileDaysRows = 10;

bool IsRecordFamily(int family) { return family == 5 || family == 12 || family == 15; }

bool ListsFromStation(int family) { return IsRecordFamily(family) || family == kLogFileStationFamily; }

QString FromLegacy(const std::string& text) { return QString::fromStdString(LegacyCodePage::Configured().ToUtf8(text)); }

}  // namespace

int CDlgDeviceDatalog::StationFamily() const { return stationFamily_; }

CalStation* CDlgDeviceDatalog::LogFileStation() const {
  return StationFamily() == kLogFileStationFamily ? dynamic_cast<CalStation*>(station_) : nullptr;
}

std::vector<DatalogTextLine>* CDlgDeviceDatalog::StationRecords() const {
  auto* station = dynamic_cast<CalStation*>(station_);
  return station != nullptr ? &station->StationLogRecords() : nullptr;
}

int CDlgDeviceDatalog::SelectedItemIndex() const {
  const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
  return selected.isEmpty() ? -1 : selected.front()->data(0, Qt::UserRole).toInt();
}

void CDlgDeviceDatalog::AddStationItem(int index, const std::string& label) {
  auto* item = new QTreeWidgetItem(QStringList{QString::number(index + 1) + QLatin1Char(' ') + FromLegacy(label)});
  item->setData(0, Qt::UserRole, index);
  tree_->addTopLevelItem(item);
}

// The filter handlers: the station's own lists, or the folder listed last.
void CDlgDeviceDatalog::RefillStationList() {
  if (station_ == nullptr) return;
  if (ListsFromStation(StationFamily())) {
    FillTreeFromStation();
  } else {
    ListStationReports(reportFolder_);
  }
}

void CDlgDeviceDatalog::FillTreeFromStation() {
  tree_->setUpdatesEnabled(false);
  tree_->clearSelection();
  tree_->clear();
  selectedIndex_ = -1;
  text_->clear();
  summary_->setEnabled(false);
  if (station_ == nullptr) {
    tree_->setUpdatesEnabled(true);
    ApplyVisibility();
    return;
  }
  const int family = StationFamily();
  CalStation* logFiles = LogFileStation();
  std::vector<DatalogTextLine>* records = StationRecords();
  std::size_t count = 0;
  // Refilled at every fill, so that a station shown after a family-16 one has every row.
  const int rows = family == kLogFileStationFamily ? kLogFileDaysRows : static_cast<int>(LastDaysTable().size());
  lastDaysCombo_->clear();
  for (int row = 0; row < rows; ++row) lastDaysCombo_->addItem(QString::fromLatin1(LastDaysTable()[static_cast<std::size_t>(row)].text));
  if (logFiles != nullptr) {
    count = logFiles->GetLogRecordCount();
  } else if (records != nullptr) {
    count = records->size();
  }
  const bool combos = !ListsFromStation(family) || count > 0;
  lastDaysCombo_->setEnabled(combos);
  filterCombo_->setEnabled(combos);
  certificate_->setEnabled(false);
  export_->setEnabled(false);
  ReadFilterSettings();
  const LocalTime now = clock_();
  for (std::size_t k = 0; k < count; ++k) {
    const int index = static_cast<int>(k);
    if (logFiles != nullptr) {
      // A count above the names the station gave leaves the missing ones out.
      const char* found = k < logFiles->GetLogFileNameCount() ? logFiles->GetLogFileName(k) : nullptr;
      if (found == nullptr) continue;
      const std::string name(found, strnlen(found, CalStation::kLogFileNameSize));
      if (!StationLogPassesFilter(name, lastDays_, filterId_, now)) continue;
      const std::string shown = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string{};
      AddStationItem(index, FormatSessionTime(shown, dateLocale_));
    } else if (records != nullptr) {
      const DatalogTextLine& record = (*records)[k];
      if (!StationRecordPassesFilter(record.header, record.body, family, lastDays_, filterId_, now)) continue;
      AddStationItem(index, FormatSessionTime(record.header, dateLocale_));
    }
  }
  summary_->setEnabled(count > 0);
  tree_->setUpdatesEnabled(true);
  ApplyVisibility();
}

void CDlgDeviceDatalog::ListStationReports(const std::filesystem::path& folder) {
  reportFolder_ = folder;
  std::size_t unreadable = 0;
  reportList_ = ListStationReportFiles(folder, dateLocale_, &unreadable);
  const int family = StationFamily();
  if (!ListsFromStation(family)) {
    certificate_->setEnabled(false);
    export_->setEnabled(false);
    lastDaysCombo_->setEnabled(true);
    filterCombo_->setEnabled(true);
  }
  ClearView();
  ReadFilterSettings();
  const LocalTime now = clock_();
  int listed = 0;
  tree_->setUpdatesEnabled(false);
  for (std::size_t n = 0; n < reportList_.size(); ++n) {
    std::string text;
    if (!ReadReportFile(reportList_[n].path, text) || !TextReportPassesFilter(text, lastDays_, filterId_, now)) continue;
    auto* item = new QTreeWidgetItem(QStringList{FromLegacy(reportList_[n].label)});
    item->setData(0, Qt::UserRole, static_cast<int>(n));
    tree_->addTopLevelItem(item);
    ++listed;
  }
  tree_->setUpdatesEnabled(true);
  summary_->setEnabled(listed > 0);
  ApplyVisibility();
  if (unreadable > 0 && host_ != nullptr) host_->ShowStatusText(UnreadFilesText(unreadable));
}

// ---- the text a selection shows ----

void CDlgDeviceDatalog::ShowStationText(const std::string& text) {
  list_->setEnabled(false);
  list_->hide();
  text_->setEnabled(true);
  text_->show();
  text_->setPlainText(FromLegacy(text));
}

bool CDlgDeviceDatalog::ReadListedReport(int index, std::string& text) {
  if (index < 0 || static_cast<std::size_t>(index) >= reportList_.size()) return false;
  errno = 0;
  if (!ReadReportFile(reportList_[static_cast<std::size_t>(index)].path, text)) {
    if (host_ != nullptr) host_->ShowErrorCode(12, static_cast<std::uint32_t>(errno));
    return false;
  }
  return true;
}

void CDlgDeviceDatalog::ShowReportEntry(int index) {
  std::string text;
  if (!ReadListedReport(index, text)) return;
  // The files begin with two bytes the page does not show.
  ShowStationText(reportList_[static_cast<std::size_t>(index)].label + (text.size() > 2 ? text.substr(2) : std::string{}));
  summary_->setEnabled(true);
  summary_->show();
  certificate_->setEnabled(true);
}

// The record's text as the page shows it; empty for a family whose records are not shaped.
std::string CDlgDeviceDatalog::ShapedRecordText(int index) const {
  const std::vector<DatalogTextLine>* records = StationRecords();
  if (records == nullptr || index < 0 || static_cast<std::size_t>(index) >= records->size()) return {};
  const std::string& text = (*records)[static_cast<std::size_t>(index)].body;
  switch (StationFamily()) {
    case 5:
    case 7: return StripRawCountLines(text, IsBumpReport(text));
    case 12:
    case 15: return BumpResultBeforeSensors(text) ? StripBumpCountLines(text) : StripRawCountLines(text, false);
    default: return {};
  }
}

void CDlgDeviceDatalog::ShowStationRecord(int index) {
  const std::vector<DatalogTextLine>* records = StationRecords();
  if (records == nullptr || index < 0 || static_cast<std::size_t>(index) >= records->size()) return;
  const int family = StationFamily();
  if (family == 5 || family == 7 || family == 12 || family == 15) {
    ShowStationText(ShapedRecordText(index));
  } else {
    list_->setEnabled(false);
    list_->hide();
    text_->setEnabled(true);
    text_->show();
  }
  summary_->setEnabled(true);
  summary_->show();
  certificate_->setEnabled(true);
}

// A family-16 station's log file, and its summary, are read from the station: while an
// operation holds the main window, the tree that picks the file and the Summary are off.
void CDlgDeviceDatalog::ApplyHold() {
  const bool readsStation = driveLetter_ == '\xFF' && LogFileStation() != nullptr;
  const bool off = hold_.Held() && readsStation;
  tree_->setEnabled(browsing_ && !off);
  summaryHold_->setEnabled(!off);
}

// The file is read as an operation of the main window, on one of its workers, with the busy
// window over the main window; the worker shows what it read before it ends.
void CDlgDeviceDatalog::StartLogFileRead(int index) {
  if (host_ != nullptr) host_->Press([this, index] { ReadLogFile(index); });
}

void CDlgDeviceDatalog::ReadLogFile(int index) {
  CalStation* station = LogFileStation();
  if (station == nullptr || logFileReading_) return;
  logFileReading_ = true;
  certificate_->setEnabled(false);
  CenterBusyWindow();
  QPointer<CDlgDeviceDatalog> self(this);
  ViewHost* host = host_;
  const int texts = stationTexts_;
  const bool started = host_->StartWorker([self, host, station, index, texts](std::stop_token stop) {
    const bool read = !stop.stop_requested() && station->ReadLogFile(static_cast<std::uint32_t>(index));
    const char* buffer = station->GetLogFileBuffer();
    std::string text = read ? std::string(buffer, strnlen(buffer, CalStation::kLogFileTextSize)) : std::string{};
    host->CallOnUi([&] {
      if (self) self->OnLogFileRead(index, read, std::move(text), texts);
    });
  });
  if (!started) OnLogFileRead(index, false, {}, texts);
}

void CDlgDeviceDatalog::OnLogFileRead(int index, bool read, std::string text, int texts) {
  logFileReading_ = false;
  busy_->hide();
  if (texts != stationTexts_) {  // the station it was read from has been let go since
    ApplyVisibility();
    return;
  }
  if (!read) {
    LOG(INFO) << "log file " << index << " could not be read from the station";
    ApplyVisibility();
    return;
  }
  logFileIndex_ = index;
  logFileText_ = CsvReportToText(text);
  // The selection may have moved on while the file was read; the text is kept for its own item.
  if (SelectedItemIndex() == index) {
    ShowStationText(logFileText_);
    certificate_->setEnabled(true);
  }
  ApplyVisibility();
}
