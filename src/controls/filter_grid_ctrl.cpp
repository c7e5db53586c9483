/*
 * Shows an instrument's events by passing them from an EventGridModel through a filtering and
 * sorting proxy to the view. A press on the header button opens a menu whose commands rewrite
 * filter_, and ApplyFilter then makes the proxy read it anew. The proxy refers to the grid's own
 * filter_ and filterEnabled_, so a change to either shows only after a refilter. Rows are added
 * first, and EnableRowFilter then loads the layout and turns the filter on. The CSV export reads
 * the model directly, so neither filter nor sort order affects it.
 */
#include "controls/filter_grid_ctrl.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QSortFilterProxyModel>

#include <algorithm>

#include "controls/filter_header_view.h"
#include "platform/legacy_code_page.h"
#include "utils/tool/csv_field.h"
#include "views/csv_export.h"
#include "vornedlg/qt_prompt.h"
#include "vornedlg/ui_text.h"

namespace {

// Widths at 96 dpi, in column order.
constexpr int kColumnWidths[EventGridModel::kColumnCount] = {50, 80, 60, 80, 80, 80, 120, 150};
// Room around a cell's text: the cell's margins and, in the header, the menu button.
constexpr int kCellPadding = 28;
constexpr double kMinScale = 0.1;
constexpr double kMaxScale = 4.0;
// The leading comma leaves the first heading blank, because WriteCsv starts each line with a row
// number. The other names must stay in the model's column order.
constexpr char kCsvHeader[] = ",Event,Date,Time,Channel,Alarm Type,Reading,S/N,Notes\r\n";
// UTF-8 gathered before one conversion to the code page and one write.
constexpr std::size_t kCsvChunk = 64 * 1024;

// Rows pass the filter held by the grid; sorting compares values.
class EventFilterProxy : public QSortFilterProxyModel {
 public:
  // Both settings are kept by reference: the grid changes its members without telling the proxy,
  // and must then call Refilter or attach the source model again.
  EventFilterProxy(const GridFilterParams& filter, const bool& enabled, QObject* parent)
      : QSortFilterProxyModel(parent), filter_(filter), enabled_(enabled) {
    setSortRole(EventGridModel::kSortRole);
  }
  // Gives the grid access to a protected member of the base. Only the filter is evaluated again;
  // the sort column and order stay.
  void Refilter() { invalidateRowsFilter(); }
  // Rows are numbered as shown.
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    // The section is a position in the proxy, so the top row is 1 whatever its source row; the
    // base class would give the source row's own header.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
    return QSortFilterProxyModel::headerData(section, orientation, role);
  }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex&) const override {
    // A column of -1, as Reset leaves it, lets every row through. showAll is not read here, so
    // whoever sets a column must set showAll to match, as SetCategoryFilter does.
    if (!enabled_ || filter_.column < 0 || filter_.column >= EventGridModel::kColumnCount) return true;
    const auto* model = static_cast<const EventGridModel*>(sourceModel());
    const std::string text = model->CellText(sourceRow, filter_.column);
    // The match is exact and case-sensitive. With a valid column and no values, every row is
    // hidden.
    return std::find(filter_.values.begin(), filter_.values.end(), text) != filter_.values.end();
  }

 private:
  const GridFilterParams& filter_;
  const bool& enabled_;
};

QString JoinValues(const std::vector<std::string>& values) {
  QStringList texts;
  for (const std::string& value : values) texts << QString::fromStdString(value);
  return texts.join(QStringLiteral(", "));
}

}  // namespace

CFilterGridCtrl::CFilterGridCtrl(QWidget* parent, const std::filesystem::path& registryFile)
    : CGridCtrl(parent), model_(new EventGridModel(this)), header_(new FilterHeaderView(this)) {
  setObjectName(QString::number(kControlId));
  // The proxy is kept in proxy_ under its base type; AdjustLayout casts it back, which holds
  // because no other kind of proxy is ever stored there.
  auto* proxy = new EventFilterProxy(filter_, filterEnabled_, this);
  proxy->setSourceModel(model_);
  proxy_ = proxy;
  SetHeader(header_);
  setModel(proxy_);
  EnableMarkSortedColumn(true);
  SetScalingRange(kMinScale, kMaxScale);
  // The widths of the table, widened where the font in use needs more for the longest text
  // the column can show (the caption and, for Event, the header button too).
  const QFontMetrics metrics(font());
  const QStringList widest[EventGridModel::kColumnCount] = {
      {QStringLiteral("No Signal Start")}, {QStringLiteral("00/00/0000")}, {QStringLiteral("00:00:00")},
      {QStringLiteral("Channel"), QStringLiteral("System")}, {QStringLiteral("High High")}, {}, {}, {}};
  for (int column = 0; column < EventGridModel::kColumnCount; ++column) {
    int width = kColumnWidths[column];
    // A text 70 pixels wide needs 70 + 28 = 98, so it widens a column of 50 but not one of 120.
    // Columns without sample texts keep the width of the table.
    for (const QString& text : widest[column]) width = std::max(width, metrics.horizontalAdvance(text) + kCellPadding);
    SetColumnBaseWidth(column, width);
  }
  // The header draws its own sort mark, so the glyph leaves it out.
  // The header draws its own sort mark, so the glyph leaves it out.
  header_->SetGlyphSource([this](int section) { return section == EventGridModel::kEvent
                                                           ? GetHeaderMenuButtonImageIndex(section, false)
                                                           : -1; });
  // Caption and description are escaped because the tip is rich text: a filter value holding < or
  // & would otherwise be read as markup.
  header_->SetTooltipSource([this](int section) {
    return QStringLiteral("<b>%1</b><br>%2")
        .arg(GetHeaderMenuButtonTooltip(section).toHtmlEscaped(),
             GetHeaderMenuButtonDescription(section).toHtmlEscaped());
  });
  connect(header_, &FilterHeaderView::MenuButtonClicked, this, &CFilterGridCtrl::OnHeaderMenuButtonClick);
  SetLayoutStore(kLayoutSection, 0, registryFile);
}

// Saved here because the header and the model are child objects, which Qt deletes only after this
// body has run.
CFilterGridCtrl::~CFilterGridCtrl() { SaveState(); }

void CFilterGridCtrl::SetWholeRowSel(bool wholeRow) {
  setSelectionBehavior(wholeRow ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

bool CFilterGridCtrl::AddEventRow(const EventGridRecord& record) {
  model_->Append(record);
  return true;
}

// The flag must be set before AdjustLayout, whose refilter reads it through the proxy's reference.
// Until then every row passes, whatever filter_ holds.
void CFilterGridCtrl::EnableRowFilter() {
  LoadState();
  filterEnabled_ = true;
  AdjustLayout();
}

// The proxy filters every row anew in one pass: told row by row, it would hand the view one
// removal for each run of hidden rows, which costs seconds over a hundred thousand events.
void CFilterGridCtrl::ApplyFilter() {
  // Rows still waiting in the model are shown first, so that the single pass below covers them
  // too.
  model_->ShowAddedRows();
  // Sort column and order are read before the model is detached, because a proxy without a source
  // has no columns and the header loses its sections.
  const int sortColumn = GetSortColumn();
  const Qt::SortOrder order = header_->sortIndicatorOrder();
  proxy_->setSourceModel(nullptr);
  // Attaching the model again makes the proxy build its row mapping from nothing, with filter_ as
  // it is now.
  proxy_->setSourceModel(model_);
  // The header's sections are new at this point, so widths and sort mark have to be put back. A
  // negative sort column means unsorted and skips the sort.
  ApplyColumnWidths();
  header_->setSortIndicator(sortColumn, order);
  if (sortColumn >= 0) proxy_->sort(sortColumn, order);
  header_->viewport()->update();
  viewport()->update();
}

// Unlike ApplyFilter, this filters in place with the model still attached, so sort order and
// column widths need no restoring.
void CFilterGridCtrl::AdjustLayout() {
  model_->ShowAddedRows();
  static_cast<EventFilterProxy*>(proxy_)->Refilter();
  header_->viewport()->update();
  viewport()->update();
}

void CFilterGridCtrl::RemoveAll() { model_->RemoveAll(); }

int CFilterGridCtrl::GetVisibleRowCount() const { return proxy_->rowCount(); }

QString CFilterGridCtrl::GetVisibleText(int row, int column) const {
  return proxy_->data(proxy_->index(row, column), Qt::DisplayRole).toString();
}

// A filtered column sorted in descending order gives 3 + 2 = 5 with sortMark and 3 without; an
// unfiltered one sorted in ascending order gives 1 and 0.
int CFilterGridCtrl::GetHeaderMenuButtonImageIndex(int column, bool sortMark) const {
  int glyph = column == filter_.column && !filter_.showAll ? 3 : 0;
  if (sortMark && column == GetSortColumn()) glyph += IsSortAscending() ? 1 : 2;
  return glyph;
}

QString CFilterGridCtrl::GetHeaderMenuButtonTooltip(int column) const {
  const QVariant caption = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole);
  return QStringLiteral("Filter by %1").arg(caption.toString());
}

QString CFilterGridCtrl::GetHeaderMenuButtonDescription(int column) const {
  if (column != filter_.column || filter_.showAll) return QStringLiteral("Click to set new filter by this column");
  return QStringLiteral("Contains \"%1\"").arg(JoinValues(filter_.values));
}

// Each pair is a command and the id of its text. The menu deletes itself when closed, which is why
// the callers hold it in a QPointer that turns null by itself.
QMenu* CFilterGridCtrl::MakeMenu(const std::vector<std::pair<int, int>>& commands) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const auto& [command, text] : commands) {
    QAction* action = menu->addAction(UiText(text));
    action->setObjectName(QString::number(command));
    // The command is copied into the handler, which runs long after the loop and its list are
    // gone.
    connect(action, &QAction::triggered, this, [this, command = command] {
      switch (command) {
        case kClearFilterCommand: OnClearFilter(); break;
        case kFilterByOperationCommand: OnFilterByOperation(); break;
        case kFilterByFaultCommand: OnFilterByFault(); break;
        case kFilterByAlarmCommand: OnFilterByAlarm(); break;
        case kExportAllCommand: ExportCsv(); break;
        default: break;
      }
    });
  }
  return menu;
}

// The column is remembered even when no menu opens, since SetCategoryFilter takes its column from
// here.
void CFilterGridCtrl::OnHeaderMenuButtonClick(int column, const QRect&) {
  menuColumn_ = column;
  if (column != EventGridModel::kEvent) return;
  if (headerMenu_) headerMenu_->close();
  // The command numbers serve as text ids as well. popup returns at once, so the choice arrives
  // later through the action's handler.
  headerMenu_ = MakeMenu({{kFilterByOperationCommand, kFilterByOperationCommand},
                          {kFilterByFaultCommand, kFilterByFaultCommand},
                          {kFilterByAlarmCommand, kFilterByAlarmCommand},
                          {kClearFilterCommand, kClearFilterCommand}});
  headerMenu_->popup(QCursor::pos());
}

void CFilterGridCtrl::SetCategoryFilter(std::vector<std::string> values) {
  filter_.Reset();
  filter_.showAll = false;
  // Without an earlier header click menuColumn_ is -1, and the filter falls on the Event column.
  filter_.column = menuColumn_ >= 0 ? menuColumn_ : EventGridModel::kEvent;
  filter_.values = std::move(values);
  clearSelection();
  ApplyFilter();
}

// The names must be spelled exactly as CellText gives them for the filtered column, or their rows
// are hidden.
void CFilterGridCtrl::OnFilterByAlarm() { SetCategoryFilter(EventGridModel::AlarmEventNames()); }
void CFilterGridCtrl::OnFilterByFault() { SetCategoryFilter(EventGridModel::FaultEventNames()); }
void CFilterGridCtrl::OnFilterByOperation() { SetCategoryFilter(EventGridModel::OperationEventNames()); }

void CFilterGridCtrl::OnClearFilter() {
  clearSelection();
  filter_.Reset();
  ApplyFilter();
}

void CFilterGridCtrl::contextMenuEvent(QContextMenuEvent* event) {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  OnShowContextMenu(mapFromGlobal(event->globalPos()));
  event->accept();
}

void CFilterGridCtrl::OnShowContextMenu(const QPoint&) {
  if (contextMenu_) contextMenu_->close();
  contextMenu_ = MakeMenu({{kExportAllCommand, kExportAllCommand}});
  contextMenu_->popup(QCursor::pos());
}

// The message goes on top of the finished grid, and only when an active filter leaves no row. An
// empty log without a filter shows a plain empty grid.
void CFilterGridCtrl::paintEvent(QPaintEvent* event) {
  CGridCtrl::paintEvent(event);
  if (!filterEnabled_ || filter_.showAll || proxy_->rowCount() > 0) return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, UiText(kNoMatchText));
}

// Grids without a prompt of their own share one QtPrompt, created on the first call.
Prompt& CFilterGridCtrl::Boxes() {
  static QtPrompt boxes;
  return prompt_ != nullptr ? *prompt_ : boxes;
}

bool CFilterGridCtrl::WriteCsv(const CsvSink& write) const {
  const LegacyCodePage& codePage = LegacyCodePage::Configured();
  // The header has a write of its own, so a log without rows still gives a file with headings.
  if (!write(codePage.FromUtf8(kCsvHeader))) return false;
  std::string chunk;
  const int rows = static_cast<int>(model_->StoredRowCount());
  for (int row = 0; row < rows; ++row) {
    chunk += std::to_string(row + 1);
    for (int column = 0; column < EventGridModel::kColumnCount; ++column) {
      chunk += ',';
      const std::string text = model_->CellText(row, column);
      // Free texts may hold separators; the others are made by the grid and never do.
      if (column == EventGridModel::kSerialNumber || column == EventGridModel::kNotes) {
        AppendCsvField(chunk, text);
      } else {
        chunk += text;
      }
    }
    chunk += "\r\n";
    // A chunk is cut only after a complete row, so no multi-byte UTF-8 character is split between
    // two conversions. The last row flushes whatever is left, however short.
    if (chunk.size() >= kCsvChunk || row + 1 == rows) {
      if (!write(codePage.FromUtf8(chunk))) return false;
      chunk.clear();
    }
  }
  return true;
}

void CFilterGridCtrl::ExportCsv() {
  CsvExport request = EventFolderExport([this](const CsvSink& sink) { return WriteCsv(sink); });
  request.doneTextId = kExportedText;
  RunCsvExport(Boxes(), this, request);
}
