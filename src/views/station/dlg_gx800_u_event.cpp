/*
 * Shows the alarms of a station disk in an eight-column table and exports them as a CSV file.
 * LoadEvents scans the LOGS folder; when it holds event files they are read into events_, sorted,
 * formatted and handed to the table model by pointer. Because the model works on events_ itself,
 * it is detached with a null pointer before events_ is read anew or cleared. The export button is
 * enabled after a read and disabled by ClearView. Column widths are fixed shares of the list's
 * viewport, set again whenever that is resized.
 */
#include "views/station/dlg_gx800_u_event.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "protocol/check_valid.h"
#include "utils/kivrel/kvcommon.h"
#include "views/csv_export.h"
#include "views/station/alarm_event_list_model.h"
#include "views/station/disk_view_background.h"
#include "views/unread_files_text.h"
#include "views/view_host.h"
#include "vornedlg/qt_prompt.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kExportText = 703;
constexpr int kAlarmText = 653;
constexpr int kTypeText = 278;
// Titles and shares of the list's width of the eight columns; column 3 is "Alarm" and "Type"
// joined.
constexpr int kColumnTexts[AlarmEventListModel::kColumnCount] = {277, 284, 425, 0, 879, 188, 283, 383};
// The shares add up to 0.88. The last column is stretched in the constructor and takes the
// remaining 0.12 as well, so the row has no empty strip at its right.
constexpr double kColumnShares[AlarmEventListModel::kColumnCount] = {0.05, 0.10, 0.08, 0.09, 0.10, 0.155, 0.155, 0.15};
constexpr int kRadioTexts[] = {652, 653, 654, 655};
// Typical cells, so that each column's share of the least width holds its title and them.
constexpr const char* kSampleCells[AlarmEventListModel::kColumnCount] = {
    "9999", "0000000000", "CH4", "High", "100.0 (%LEL)", "00/00/0000 00:00:00", "00:00:00", "ABCD12345678"};
constexpr int kCellPadding = 16;

// Gives the default for systemLanguage_. Only equality with kChineseLanguage matters to the
// export, so 0 stands for every other language.
int PrimaryLanguageFromLocale() {
  return IsChineseDateLocale(DateLocaleFromEnvironment()) ? CDlgGX800UEvent::kChineseLanguage : 0;
}

}  // namespace

CDlgGX800UEvent::CDlgGX800UEvent(QWidget* parent)
    : QWidget(parent),
      list_(new QTableView(this)),
      model_(new AlarmEventListModel(this)),
      export_(new QPushButton(UiText(kExportText), this)),
      systemLanguage_(PrimaryLanguageFromLocale()) {
  setObjectName(QStringLiteral("CDlgGX800UEvent"));
  UseDiskViewBackground(this);

  // Controls carry their numeric id as object name, so findChild can look them up by number.
  list_->setObjectName(QString::number(kListId));
  list_->setModel(model_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Takes up the width that the column shares leave over.
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->setWordWrap(false);
  export_->setObjectName(QString::number(kExportButton));
  export_->setEnabled(false);
  connect(export_, &QPushButton::clicked, this, &CDlgGX800UEvent::OnBnClickedExport);

  // The event page's filters and user-gas button are not used here.
  for (std::size_t i = 0; i < kRadioIds.size(); ++i) {
    auto* radio = new QRadioButton(UiText(kRadioTexts[i]), this);
    radio->setObjectName(QString::number(kRadioIds[i]));
    radio->hide();
  }
  auto* saveUserGas = new QPushButton(this);
  saveUserGas->setObjectName(QString::number(kSaveUserGasButton));
  saveUserGas->hide();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(export_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  setMinimumHeight(260);
  // Key presses go to the child that has the focus, not to the page, so both focusable children
  // need the filter that swallows Enter, Escape and Tab.
  for (QWidget* child : {static_cast<QWidget*>(list_), static_cast<QWidget*>(export_)}) child->installEventFilter(this);
  // The shares follow the list's client width, whenever it changes.
  list_->viewport()->installEventFilter(this);
  // Comes after the model is set, as setColumnWidth needs the header to know its columns.
  InitEventColumns();
}

CDlgGX800UEvent::~CDlgGX800UEvent() = default;

void CDlgGX800UEvent::InitEventColumns() {
  QStringList titles;
  // Id 0 marks the column without a text of its own; its title is built from two other texts.
  for (int id : kColumnTexts) titles << (id == 0 ? UiText(kAlarmText) + UiText(kTypeText) : UiText(id));
  model_->SetTitles(titles);
  const QFontMetrics metrics(list_->font());
  int least = 0;
  for (int column = 0; column < AlarmEventListModel::kColumnCount; ++column) {
    const int needed = std::max(metrics.horizontalAdvance(titles[column]),
                                metrics.horizontalAdvance(QString::fromLatin1(kSampleCells[column]))) +
                       kCellPadding;
    // The list must be wide enough for its most demanding column. A column that needs 66 pixels at
    // a share of 0.155 asks for 425.8, so 426 pixels; the largest such demand wins.
    least = std::max(least, static_cast<int>(std::ceil(needed / kColumnShares[column])));
  }
  // The shares apply to the viewport, which excludes frame and scroll bar, so both are added to
  // reach the widget's own width.
  list_->setMinimumWidth(least + 2 * list_->frameWidth() + list_->verticalScrollBar()->sizeHint().width());
  ApplyColumnWidths();
}

void CDlgGX800UEvent::ApplyColumnWidths() {
  const int width = list_->viewport()->width();
  for (int column = 0; column < AlarmEventListModel::kColumnCount; ++column) {
    // Adding 0.5 before the cast rounds to the nearest pixel: 810 * 0.155 is 125.55, which gives
    // 126 instead of 125.
    list_->setColumnWidth(column, static_cast<int>(width * kColumnShares[column] + 0.5));
  }
}

std::filesystem::path CDlgGX800UEvent::GetDrivePath() const {
  return StationEventFiles::LogsFolder(mountFolder_);
}

bool CDlgGX800UEvent::ScanEventFiles() {
  // Without a disk there is nothing to read (and no LOGS folder to make).
  if (mountFolder_.empty()) return false;
  return events_.Scan(GetDrivePath());
}

void CDlgGX800UEvent::LoadEvents() {
  // Without event files the export button keeps its state too, since ShowEvents is what enables
  // it.
  if (ScanEventFiles()) ShowEvents();
}

// Expects a mount folder to be set; the test for an empty one sits in ScanEventFiles. The button
// is enabled whatever the read brought, even when the list stays empty.
void CDlgGX800UEvent::ShowEvents() {
  ReadEventFiles();
  export_->setEnabled(true);
}

void CDlgGX800UEvent::ReadEventFiles() {
  // The model must not look at events_ while Read changes its entries; FillEventList attaches it
  // again.
  model_->SetEvents(nullptr);
  events_.Read(GetDrivePath());
  FillEventList();
  if (events_.Unreadable() > 0 && host_ != nullptr) host_->ShowStatusText(UnreadFilesText(events_.Unreadable()));
}

void CDlgGX800UEvent::FillEventList() {
  // Sorting and formatting both work on events_ in place, so they are finished before the model
  // gets the pointer.
  events_.SortNewestFirst();
  events_.FormatEntries();
  model_->SetEvents(&events_);
  ApplyColumnWidths();
}

void CDlgGX800UEvent::ClearView() {
  // Detached first, or the table could still ask for rows that Clear has just removed.
  model_->SetEvents(nullptr);
  events_.Clear();
  export_->setEnabled(false);
}

void CDlgGX800UEvent::OnBnClickedExport() {
  // The CSV text is built inside the lambda, once a sink is there to take it, from the entries as
  // they are at that moment. The Chinese flag comes from systemLanguage_, and the sink's own
  // result is passed back.
  RunCsvExport(Boxes(), this, EventFolderExport([this](const CsvSink& sink) {
                 return sink(AlarmEventCsv(events_.Entries(), events_.Tables(), systemLanguage_ == kChineseLanguage,
                                           [](int id) { return GetCommonUtils().LoadUiText(static_cast<unsigned>(id)); }));
               }));
}

Prompt& CDlgGX800UEvent::Boxes() const {
  // One fallback prompt shared by all pages without a host; being static, it outlives the returned
  // reference's use.
  static QtPrompt boxes;
  return host_ != nullptr ? host_->GetPrompt() : boxes;
}

bool CDlgGX800UEvent::eventFilter(QObject* watched, QEvent* event) {
  // The resize is not consumed: it falls through to the base class, so the viewport still handles
  // it.
  if (watched == list_->viewport() && event->type() == QEvent::Resize) ApplyColumnWidths();
  // Enter, Escape and Tab do nothing on this page: they neither end the main window nor move on.
  if (event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        event->accept();
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool CDlgGX800UEvent::event(QEvent* event) {
  // A filter installed on the children does not see keys sent to the page itself, so the page runs
  // them through the same function. This must precede QWidget::event, which would move the focus
  // on Tab. Other keys return false and go on as usual.
  if (event->type() == QEvent::KeyPress && eventFilter(this, event)) return true;
  return QWidget::event(event);
}

void CDlgGX800UEvent::mousePressEvent(QMouseEvent* event) {
  // With no focused widget in the application, key presses would not reach this page; a click on
  // it takes the focus then, but never away from another widget.
  if (event->button() == Qt::LeftButton && QApplication::focusWidget() == nullptr) setFocus();
  QWidget::mousePressEvent(event);
}
