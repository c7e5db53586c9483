/*
 * Builds a table of summary lines from reports or station logs and exports the same lines as CSV.
 * The first DoModal runs OnInitDialog and through it OnRebuild, which picks one source, so disk
 * folder, product and report folder have to be set before. Disk, station records and report folder
 * give their rows at once; a station's log files are read by a worker of the host, and the result
 * comes back through CallOnUi to OnLogFilesRead. These paths end in ShowRows, which replaces
 * rows_, the lines that both the model and the export use.
 */
#include "views/dlg_datalog_summary.h"

#include <glog/logging.h>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <stop_token>

#include "model/station/cal_station.h"
#include "platform/legacy_code_page.h"
#include "report/summary_csv.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/settings_store.h"
#include "views/csv_export.h"
#include "views/dialog_keys.h"
#include "views/summary_list_model.h"
#include "views/unread_files_text.h"
#include "views/view_host.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kTitleText = 347;
constexpr int kExitText = 519;
constexpr int kExportText = 703;
constexpr int kSensorText = 425;
constexpr int kResultText = 279;
constexpr int kExportedText = 6300;
constexpr int kReadingLogsText = 6301;
// Index, Date, Time, Operation, Dock S/N, Location, Dock FW, Gas Lot., Detector S/N, Detector FW,
// Sensor, Result, (SensorResult), Buzzer, LED; "Last Record" (728) is no column.
constexpr int kCaptionTexts[] = {724, 725, 726, 727, 729, 730, 731, 732, 733, 734, 685, 279, -1, 735, 736};
constexpr int kColumnDivisor = 16;
constexpr int kClosedOk = 1;
constexpr int kClosedCancel = 2;
constexpr int kMinimumWidth = 900;
constexpr int kMinimumHeight = 360;

QStringList Captions() {
  QStringList captions;
  // The entry -1 has no text of its own: its caption is the sensor text with the result text
  // appended directly.
  for (const int id : kCaptionTexts) captions << (id < 0 ? UiText(kSensorText) + UiText(kResultText) : UiText(id));
  return captions;
}

bool IsStationRecordFamily(int family) { return family == 5 || family == 6 || family == 12 || family == 15; }

// Reads each file's text until stopped; the files not read keep an empty text.
void ReadLogFiles(CalStation& station, std::vector<SummaryLogFile>& files, const std::function<bool()>& stopped) {
  // With a host this runs on a worker, so it must not touch widgets. The stop test comes before
  // each read, so a read already under way is finished first.
  for (SummaryLogFile& file : files) {
    if (stopped()) break;
    if (station.ReadLogFile(static_cast<std::uint32_t>(file.index))) {
      const char* buffer = station.GetLogFileBuffer();
      // strnlen limits the text to the buffer size in case no terminator is found within it.
      file.text = CsvReportToText(std::string_view(buffer, strnlen(buffer, CalStation::kLogFileTextSize)));
    } else {
      LOG(INFO) << "log file " << file.index << " could not be read from the station";
    }
  }
}

}  // namespace

// The casts wrap instead of clamping: a lastDays of -1 becomes 65535 and a filterId of -1 becomes
// 255. filter_ and rowReader_ are built from lastDays_ and resultFilter_, so those two have to be
// declared before them in the class.
CDlgDatalogSummary::CDlgDatalogSummary(std::int16_t lastDays, std::int16_t filterId, Prompt* prompt, QWidget* parent,
                                       Options options)
    : QDialog(parent),
      prompt_(prompt),
      lastDays_(static_cast<std::uint16_t>(lastDays)),
      resultFilter_(static_cast<std::uint8_t>(filterId)),
      filter_(lastDays_, resultFilter_, options.clock ? std::move(options.clock) : std::function<LocalTime()>(LocalNow)),
      rowReader_(resultFilter_, options.localeName),
      list_(new QTableView(this)),
      model_(new SummaryListModel(Captions(), this)),
      status_(new QLabel(this)),
      export_(new QPushButton(this)),
      exit_(new QPushButton(this)) {
  (void)GetSettingsStore().GetSummaryFilePath(summaryFilePath_);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  resize(kMinimumWidth + 220, kMinimumHeight + 120);
  setSizeGripEnabled(true);

  auto* group = new QGroupBox(this);
  auto* groupLayout = new QVBoxLayout(group);
  list_->setModel(model_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setWordWrap(false);
  list_->verticalHeader()->hide();
  list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  groupLayout->addWidget(list_);
  status_->hide();
  groupLayout->addWidget(status_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(export_);
  buttons->addWidget(exit_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group, 1);
  layout->addLayout(buttons);

  list_->setObjectName(QString::number(kListId));
  export_->setObjectName(QString::number(kExportId));
  exit_->setObjectName(QString::number(kExitId));
  // The exit button is kept but not shown: the caption's close box ends the dialog.
  exit_->hide();
  setTabOrder(list_, export_);
  setTabOrder(export_, exit_);
  connect(export_, &QPushButton::clicked, this, &CDlgDatalogSummary::OnExport);
  connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
}

// The worker's lambda holds its own copy of closed_ and tests it between files, so the reading
// ends soon after the dialog is gone.
CDlgDatalogSummary::~CDlgDatalogSummary() { *closed_ = true; }

void CDlgDatalogSummary::SetSource(std::optional<std::filesystem::path> diskFolder) { diskFolder_ = std::move(diskFolder); }

void CDlgDatalogSummary::SetProduct(Product* station) { attachedProduct_ = station; }

void CDlgDatalogSummary::SetFolder(const std::string& folder) { folder_ = folder; }

// The rows are built on the first call only; a later call shows what is there. Without a prompt
// the rows are still built, but nothing is shown and the result is cancel.
int CDlgDatalogSummary::DoModal() {
  if (!initialised_) OnInitDialog();
  if (prompt_ == nullptr) return kClosedCancel;
  return prompt_->RunModal(*this) == QDialog::Accepted ? kClosedOk : kClosedCancel;
}

void CDlgDatalogSummary::OnInitDialog() {
  initialised_ = true;
  setWindowTitle(UiText(kTitleText));
  exit_->setText(UiText(kExitText));
  export_->setText(UiText(kExportText));
  FitColumns();
  OnRebuild();
}

// Every column is at least a sixteenth of the list's width and wide enough for its caption and
// the texts of the rows shown, so that nothing is cut; the list scrolls sideways when needed.
void CDlgDatalogSummary::FitColumns() {
  // Before the dialog is visible the list has no final width, so the dialog's own is used. At the
  // initial width of 900 + 220 = 1120 the minimum is 1120 / 16 = 70: a column whose content needs
  // 95 gets 95, one that needs 40 gets 70.
  const int listWidth = list_->isVisible() ? list_->viewport()->width() : width();
  columnWidth_ = static_cast<std::uint16_t>(std::max(0, listWidth / kColumnDivisor));
  for (int column = 0; column < SummaryListModel::kColumnCount; ++column) {
    const int content = static_cast<std::size_t>(column) < contentWidths_.size() ? contentWidths_[static_cast<std::size_t>(column)] : 0;
    list_->setColumnWidth(column, std::max<int>(columnWidth_, content));
  }
}

void CDlgDatalogSummary::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (initialised_) FitColumns();
}

void CDlgDatalogSummary::keyPressEvent(QKeyEvent* event) {
  // QDialog itself would reject on Escape and click the default button on Enter, so those keys
  // must not reach it.
  if (!SwallowDialogEndKey(event)) QDialog::keyPressEvent(event);
}

void CDlgDatalogSummary::ShowRows(std::vector<SummaryLine> rows) {
  rows_ = std::move(rows);
  // The model is given the address of rows_, not a copy, so a change to rows_ has to be followed
  // by SetLines.
  model_->SetLines(&rows_);
  contentWidths_.clear();
  for (int column = 0; column < SummaryListModel::kColumnCount; ++column) {
    // The column is sized to its contents only to measure it. FitColumns then sets the real
    // widths, and a later resize reuses the measurements.
    list_->resizeColumnToContents(column);
    contentWidths_.push_back(list_->columnWidth(column));
  }
  FitColumns();
}

void CDlgDatalogSummary::OnRebuild() {
  // Emptying the list first means that a path which returns early, such as one without a product
  // or a wanted log file, shows no rows of an earlier build.
  ShowRows({});
  status_->hide();
  unreadable_ = 0;
  const SummaryReports reports(filter_, rowReader_);
  std::size_t unreadable = 0;
  // A disk folder takes precedence over an attached product. An identity error is reported, but
  // the rows that FromDisk returned are still shown.
  if (IsDiskSource()) {
    std::string identityError;
    std::vector<SummaryLine> rows = reports.FromDisk(*diskFolder_, &identityError, &unreadable);
    if (!identityError.empty() && prompt_ != nullptr) {
      prompt_->ShowMessage(this, QString::fromStdString(identityError), Prompt::Icon::kError, Prompt::Buttons::kOk);
    }
    ShowRows(std::move(rows));
    ShowUnreadable(unreadable);
    return;
  }
  if (attachedProduct_ == nullptr) return;
  const int family = attachedProduct_->GetModelFamily();
  auto* station = dynamic_cast<CalStation*>(attachedProduct_);
  // The family number alone is not enough: the cast gives null when the product is no CalStation,
  // and the list then stays empty. Family 7 reads folder_ and needs no station object.
  if (IsStationRecordFamily(family) && station != nullptr) {
    ShowRows(reports.FromStationRecords(station->StationLogRecords(), family));
  } else if (family == kLogFileStationFamily && station != nullptr) {
    StartLogFileReads(*station);
  } else if (family == 7) {
    ShowRows(reports.FromTxtFolder(folder_, &unreadable));
    ShowUnreadable(unreadable);
  }
}

void CDlgDatalogSummary::ShowUnreadable(std::size_t count) {
  // The count is kept for the export, which passes it to SummaryCsvText. With a count of 0 the
  // status line stays hidden, as OnRebuild left it.
  unreadable_ = count;
  if (count == 0) return;
  status_->setText(UnreadFilesText(count));
  status_->show();
}

// The files the filter wants are read one by one as an operation of the main window; a file
// that cannot be read still makes a line from its name.
void CDlgDatalogSummary::StartLogFileReads(CalStation& station) {
  if (reading_) return;
  std::vector<SummaryLogFile> wanted;
  // The smaller count bounds the loop: with 12 records and 10 names, k runs from 0 to 9.
  const std::size_t count = std::min<std::size_t>(station.GetLogRecordCount(), station.GetLogFileNameCount());
  for (std::size_t k = 0; k < count; ++k) {
    const char* name = station.GetLogFileName(k);
    if (name == nullptr) continue;
    // The station's own index is stored with the name because the filter leaves gaps. If only
    // files 0, 3 and 7 are wanted, the second entry must still ask the station for file 3, not 1.
    SummaryLogFile file{static_cast<int>(k), std::string(name, strnlen(name, CalStation::kLogFileNameSize)), {}};
    if (filter_.IsLogFileWanted(file.name)) wanted.push_back(std::move(file));
  }
  if (wanted.empty()) return;
  if (host_ == nullptr) {
    LOG(WARNING) << "no host to read the station's log files on";
    // Without a host the texts stay empty and the lines come from the file names alone.
    OnLogFilesRead(std::move(wanted));
    return;
  }
  // Set before the worker starts, as OnLogFilesRead resets it. Export stays disabled meanwhile,
  // since rows_ is empty until the files are in.
  reading_ = true;
  export_->setEnabled(false);
  status_->setText(UiText(kReadingLogsText));
  status_->show();
  QPointer<CDlgDatalogSummary> self(this);
  ViewHost* host = host_;
  // The worker gets a copy of wanted, which leaves the original for the fallback below. It uses
  // the copied host and station pointers instead of the dialog's members, because the dialog may
  // be gone; both objects have to outlive the worker.
  const bool started = host_->StartWorker(
      [self, host, station = &station, files = wanted, closed = closed_](std::stop_token stop) mutable {
        ReadLogFiles(*station, files, [&] { return stop.stop_requested() || closed->load(); });
        // self is tested inside the UI call, where the dialog cannot be destroyed between the test
        // and its use. The lambda captures files by reference, so it relies on CallOnUi returning
        // only after the call has run.
        host->CallOnUi([&] {
          if (self) self->OnLogFilesRead(std::move(files));
        });
      });
  // No worker means no later call, so the state is reset here and the lines are made from the
  // names.
  if (!started) OnLogFilesRead(std::move(wanted));
}

// Ends the reading state for the three ways in: worker done, no host, or worker not started. Files
// without text, for instance after a stop, are passed on as well.
void CDlgDatalogSummary::OnLogFilesRead(std::vector<SummaryLogFile> files) {
  reading_ = false;
  status_->hide();
  export_->setEnabled(true);
  ShowRows(SummaryReports(filter_, rowReader_).FromLogFiles(files));
}

void CDlgDatalogSummary::OnExport() {
  if (prompt_ == nullptr) return;
  CsvExport request;
  // A disk's summary is offered in the event folder; the station's in the dialog's own.
  if (IsDiskSource() && ReadReportDiskKind(*diskFolder_) != ReportDiskKind::kNone) {
    if (!GetSettingsStore().GetEventFolder(request.lastFolder)) request.lastFolder.clear();
    request.defaultFolder = GetCommonUtils().EventFolder();
  }
  request.filters = QStringLiteral("Data export Files (*.csv);;All Files (*.*)");
  request.absolutePathOnly = true;
  request.write = [this](const CsvSink& sink) {
    // The note is converted from UTF-8 to the configured legacy code page before it goes into the
    // CSV text.
    const std::string note = LegacyCodePage::Configured().FromUtf8(UnreadFilesNote().toStdString());
    return sink(SummaryCsvText(rows_, unreadable_, note));
  };
  request.storePath = [this](const std::string& path) {
    // The path is kept in the dialog as well, so it holds here even if storing it in the settings
    // fails.
    summaryFilePath_ = path;
    (void)GetSettingsStore().SetSummaryFilePath(path);
  };
  request.doneTextId = kExportedText;
  (void)RunCsvExport(*prompt_, this, request);
}
