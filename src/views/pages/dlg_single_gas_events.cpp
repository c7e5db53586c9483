/*
 * Shows the alarms or the bump tests and calibrations of a single-gas instrument as list rows and
 * exports them as CSV. UpdateColumnWidths picks the layout and must run before rows are added,
 * because the row methods place their cells by it. Each Add method writes its record's texts into
 * a row, stores the record and counts the row; alarm rows can later be made again from the stored
 * records in another unit. The export works from the stored records and the row count, not from
 * the list's cells, so the records, the kinds and the count have to change together.
 */
#include "views/pages/dlg_single_gas_events.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/list_ctrl.h"
#include "model/product/user_table.h"
#include "model/single_gas/single_gas.h"
#include "platform/legacy_code_page.h"
#include "utils/kivrel/kvcommon.h"
#include "views/csv_export.h"
#include "views/view_host.h"
#include "vornedlg/qt_prompt.h"
#include "vornedlg/ui_text.h"

namespace {

// UI texts of the columns and rows.
constexpr int kNumberText = 277;
constexpr int kTypeText = 278;
constexpr int kResultText = 279;
constexpr int kReadingAfterCalText = 280;
constexpr int kTimeText = 281;
constexpr int kReadingText = 282;
constexpr int kDurationText = 283;
constexpr int kUserIdText = 284;
constexpr int kBumpTestText = 389;
constexpr int kCalibrationText = 286;

// The dialog template's size in dialog units; only a minimum size here.
constexpr int kTemplateWidthDu = 491;
constexpr int kTemplateHeightDu = 130;
// Reading texts are cut to this many characters.
constexpr int kReadingMaxChars = 63;
constexpr std::size_t kUserIdMax = 10;
constexpr std::size_t kSerialMax = 12;

// Adding one half before the cast, which drops the fraction, rounds widths of zero or more to the
// nearest pixel: 333 * 0.15 = 49.95 gives 50.
int Round(int width, double fraction) { return static_cast<int>(width * fraction + 0.5); }

// The cut comes after the conversion, so the limit counts UTF-16 units and not UTF-8 bytes.
QString Cut(const std::string& utf8) { return QString::fromStdString(utf8).left(kReadingMaxChars); }

template <std::size_t N>
void CopyText(std::array<char, N>& to, std::string_view text, std::size_t max) {
  // N - 1 keeps room for the terminator even if max is larger than the array. With max 10, a
  // 14-byte id in an array of 11 keeps 10 bytes and the zero goes to index 10. Bytes behind the
  // zero are left as they were.
  const std::size_t n = std::min({text.size(), max, N - 1});
  std::memcpy(to.data(), text.data(), n);
  to[n] = '\0';
}

}  // namespace

CDlgSingleGasEvents::CDlgSingleGasEvents(QWidget* parent)
    : SingleGasEventsPage(parent), list_(new CListCtrl(this)), gasLibrary_([] {
        GasLib library;
        library.SetDefaultType();
        return library;
      }()),
      clock_([] { return LocalNow(); }) {
  list_->setObjectName(QString::number(kListId));
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->setFocusPolicy(Qt::StrongFocus);
  connect(list_, &QWidget::customContextMenuRequested, this, &CDlgSingleGasEvents::ShowContextMenu);
  // The filter sits on the viewport because the column widths follow its width, which also changes
  // when a scroll bar comes or goes.
  list_->viewport()->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
  // Dialog units as Windows counts them: a quarter of the mean width of the 52 letters
  // (rounded to whole pixels), an eighth of the line height.
  const QFontMetrics metrics(font());
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Integer form of letters / 52, rounded. A sum of 364 pixels gives 14, then 15 / 2 = 7; the
  // minimum width is then 491 * 7 / 4 = 859 pixels.
  const int baseX = (letters / 26 + 1) / 2;
  setMinimumSize(kTemplateWidthDu * baseX / 4, kTemplateHeightDu * metrics.height() / 8);
}

CDlgSingleGasEvents::~CDlgSingleGasEvents() = default;

// Takes a fixed-size name field that may lack a terminator: at most kUserNameBytes are read, then
// the text ends at the first zero byte, so padding or leftovers behind it never reach the export.
void CDlgSingleGasEvents::StoreUserName(std::string_view name) {
  userName_ = std::string(name.substr(0, std::min(name.size(), kUserNameBytes)));
  const std::size_t end = userName_.find('\0');
  if (end != std::string::npos) userName_.resize(end);
}

std::vector<int> CDlgSingleGasEvents::ColumnWidths(int layout, int w) const {
  const int number = Round(w, 0.10);
  if (layout == kAlarmWithUserLayout) {
    const int a = Round(w, 0.15);
    const int b = Round(w, 0.18);
    const int c = Round(w, 0.15);
    // For w = 1000 this is 1000 - 100 - 200 - 180 - 150 = 370, and the six widths add up to 1100,
    // so this layout scrolls sideways too.
    const int last = w - number - Round(w, 0.20) - b - c;
    return {number, a, a, c, b, last};
  }
  const int a = Round(w, 0.20);
  const int b = Round(w, 0.20);
  const int c = Round(w, 0.15);
  // The Type column is not deducted: the columns span 120 % of the width and scroll.
  const int last = w - number - b - c;
  return {number, a, c, b, last};
}

// Rebuilds the header for a layout and empties the list, but keeps the stored records. Drawing is
// still off on return; RedrawList turns it on once the rows are in.
void CDlgSingleGasEvents::UpdateColumnWidths(int layout) {
  list_->SetRedraw(false);
  while (list_->GetColumnCount() > 0) list_->DeleteColumn(0);
  list_->DeleteAllItems();
  // Has to be set before ApplyColumnWidths, which reads the layout from this field.
  layout_ = layout;
  std::vector<int> titles;
  if (layout == kBumpCalibrationLayout) {
    titles = {kNumberText, kTypeText, kResultText, kReadingAfterCalText, kTimeText};
  } else if (layout == kAlarmWithUserLayout) {
    // The order of the titles must match the order of the cells in AddAlarmRow, which tests the
    // same layout and DurationBeforeTime; change both together, or values land under the wrong
    // title.
    titles = {kNumberText, kUserIdText, kTypeText, kReadingText, kTimeText, kDurationText};
  } else if (DurationBeforeTime()) {
    titles = {kNumberText, kTypeText, kReadingText, kDurationText, kTimeText};
  } else {
    titles = {kNumberText, kTypeText, kReadingText, kTimeText, kDurationText};
  }
  for (int column = 0; column < static_cast<int>(titles.size()); ++column) {
    list_->InsertColumn(column, UiText(titles[static_cast<std::size_t>(column)]));
  }
  ApplyColumnWidths();
}

void CDlgSingleGasEvents::ApplyColumnWidths() {
  const std::vector<int> widths = ColumnWidths(layout_, list_->viewport()->width());
  for (int column = 0; column < list_->GetColumnCount() && column < static_cast<int>(widths.size()); ++column) {
    list_->SetColumnWidth(column, widths[static_cast<std::size_t>(column)]);
  }
}

// The columns stay the same fractions of the list's client width, however it changes (the
// page resized, laid out when first shown, a scroll bar coming or going).
bool CDlgSingleGasEvents::eventFilter(QObject* watched, QEvent* event) {
  // Without columns there is nothing to size yet. The event is still passed on, so the viewport
  // handles its own resize.
  if (watched == list_->viewport() && event->type() == QEvent::Resize && list_->GetColumnCount() > 0) {
    ApplyColumnWidths();
  }
  return SingleGasEventsPage::eventFilter(watched, event);
}

// Empties the rows and everything the export reads per row in one go. The columns, the layout and
// the user name stay.
void CDlgSingleGasEvents::ClearEvents() {
  list_->SetRedraw(false);
  list_->DeleteAllItems();
  list_->SetRedraw(true);
  rowCount_ = 0;
  rowKinds_.clear();
  alarms_.clear();
  bumps_.clear();
  calibrations_.clear();
}

// Text of the user column: the name found in the user table, or the bare id when there is no table
// or no matching user. An alarm without an id gives an empty cell.
QString CDlgSingleGasEvents::UserCell(const DatalogAlarmRecord& record) const {
  const std::string id = record.GetFieldText(7);
  if (id.empty()) return {};
  const QString idText = QString::fromStdString(id);
  const UserTableFactory factory = host_ != nullptr ? host_->UserTables() : UserTableFactory();
  std::unique_ptr<UserTable> table = factory ? factory() : nullptr;
  if (!table) return idText;
  UserRecord wanted = table->MakeEmptyRecord();
  // The id is looked up in the legacy code page, so the limit of 10 counts bytes of that encoding;
  // the name found is converted back to UTF-8 below.
  CopyText(wanted.userId, LegacyCodePage::Configured().FromUtf8(id), kUserIdMax);
  if (product_ != nullptr) CopyText(wanted.instrumentSn, product_->GetProductSn(), kSerialMax);
  wanted.deviceKind = 1;
  wanted.productModel = 1;
  if (!table->ExistsById(wanted)) return idText;
  // ReadCurrent takes no key, so it is called only after ExistsById has found the user.
  const UserRecord found = table->ReadCurrent();
  return QString::fromStdString(LegacyCodePage::Configured().ToUtf8(found.userName.data()));
}

// With keep false the row is made without storing the record. LoadEvents needs this: it walks
// alarms_ while calling here, and a push_back would double the records and could invalidate its
// iterators.
void CDlgSingleGasEvents::AddAlarmRow(DatalogAlarmRecord record, bool keep) {
  const int row = list_->InsertItem(rowCount_, QStringLiteral("tttt"));
  list_->SetItemText(row, 0, QString::number(rowCount_ + 1));
  const QString reading = Cut(record.GetPeakReadingText() + " (" + record.GetUnitName() + ")");
  const QString type = QString::fromStdString(record.GetFieldText(1));
  const QString start = QString::fromStdString(record.GetFieldText(2));
  const QString duration = QString::fromStdString(record.GetDurationText());
  QStringList cells;
  if (layout_ == kAlarmWithUserLayout) {
    cells = {UserCell(record), type, reading, start, duration};
  } else if (DurationBeforeTime()) {
    cells = {type, reading, duration, start};
  } else {
    cells = {type, reading, start, duration};
  }
  // Column 0 already holds the row number, so the cells start at column 1.
  for (int i = 0; i < cells.size(); ++i) list_->SetItemText(row, i + 1, cells[i]);
  // Read before the move below, which may leave the record empty. The last row added decides the
  // unit given to the export.
  unitId_ = record.GetUnitId();
  if (keep) alarms_.push_back(std::move(record));
  ++rowCount_;
}

void CDlgSingleGasEvents::AddBumpRow(DatalogBumpRecord record) {
  const int row = list_->InsertItem(rowCount_, QStringLiteral("tttt"));
  // The gas library is set before the texts of the record are asked for.
  record.SetGasLibrary(&gasLibrary_);
  list_->SetItemText(row, 0, QString::number(rowCount_ + 1));
  list_->SetItemText(row, 1, UiText(kBumpTestText));
  list_->SetItemText(row, 2, QString::fromStdString(record.GetFieldText(4)));
  list_->SetItemText(row, 3, Cut(record.GetFieldText(6)));
  list_->SetItemText(row, 4, QString::fromStdString(record.GetFieldName(2)));
  // Bumps and calibrations are stored in separate lists, and rowKinds_ keeps their common order.
  // Rows bump, calibration, bump give 1, 2, 1 with two entries in bumps_ and one in calibrations_.
  rowKinds_.push_back(1);
  unitId_ = record.GetUnitId();
  bumps_.push_back(std::move(record));
  ++rowCount_;
}

void CDlgSingleGasEvents::AddCalibrationRow(DatalogCalibrationRecord record) {
  const int row = list_->InsertItem(rowCount_, QStringLiteral("tttt"));
  record.SetGasLibrary(&gasLibrary_);
  list_->SetItemText(row, 0, QString::number(rowCount_ + 1));
  list_->SetItemText(row, 1, UiText(kCalibrationText));
  list_->SetItemText(row, 2, QString::fromStdString(record.GetFieldText(3)));
  list_->SetItemText(row, 3, Cut(record.GetFieldText(8)));
  list_->SetItemText(row, 4, QString::fromStdString(record.GetFieldName(2)));
  rowKinds_.push_back(2);
  unitId_ = record.GetUnitId();
  calibrations_.push_back(std::move(record));
  ++rowCount_;
}

// The hosts refill the Bump/Calibration page themselves, so layout 1 is left alone.
void CDlgSingleGasEvents::LoadEvents(std::uint8_t unitId, std::uint16_t decimals, std::uint16_t gasId) {
  if (layout_ == kBumpCalibrationLayout) return;
  unitId_ = unitId;
  list_->DeleteAllItems();
  // Restarts the numbering, since AddAlarmRow takes both the position and the number of a row from
  // this count.
  rowCount_ = 0;
  list_->SetRedraw(false);
  // By reference, so the new format stays in the stored record and the export uses it as well;
  // AddAlarmRow gets a copy.
  for (DatalogAlarmRecord& kept : alarms_) {
    kept.SetFormat(unitId, decimals, gasId);
    AddAlarmRow(kept, false);
  }
  list_->SetRedraw(true);
  AfterLoadEvents();
}

void CDlgSingleGasEvents::RedrawList() {
  list_->SetRedraw(true);
  list_->viewport()->update();
}

void CDlgSingleGasEvents::ShowContextMenu(const QPoint& position) {
  if (list_->GetItemCount() <= 0) return;
  // popup returns at once, so the menu has to outlive this call. It deletes itself when closed,
  // and one still open is closed before the next is made.
  if (menu_) menu_->close();
  menu_ = new QMenu(this);
  menu_->setAttribute(Qt::WA_DeleteOnClose);
  QAction* action = menu_->addAction(UiText(kExportCommand));
  action->setObjectName(QString::number(kExportCommand));
  connect(action, &QAction::triggered, this, &CDlgSingleGasEvents::OnExportEventLog);
  menu_->popup(list_->viewport()->mapToGlobal(position));
}

Prompt& CDlgSingleGasEvents::Boxes() const {
  // Static, so the reference returned without a host stays valid after the call; pages without a
  // host share this one object.
  static QtPrompt boxes;
  return host_ != nullptr ? host_->GetPrompt() : boxes;
}

EventLogSource CDlgSingleGasEvents::Source() const {
  return product_ != nullptr ? MakeEventLogSource(*product_) : EventLogSource{};
}

EventLogPage CDlgSingleGasEvents::PageData() const {
  EventLogPage page;
  page.variant = layout_ == kBumpCalibrationLayout ? EventLogPage::Variant::kBumpCalibration
                                                   : EventLogPage::Variant::kAlarm;
  page.fiveColumns = FiveColumnExport();
  page.rowCount = rowCount_;
  page.unitId = unitId_;
  page.gasId = gasId_;
  page.userName = userName_;
  page.rowKinds = rowKinds_;
  page.bumps = bumps_;
  page.calibrations = calibrations_;
  return page;
}

void CDlgSingleGasEvents::OnExportEventLog() {
  // The whole CSV text is built before the export dialog runs, from one reading of the clock. The
  // sink callback holds bytes by reference and is usable only until this method returns.
  const std::string bytes = WriteEventLogCsv(Source(), PageData(), clock_(), tables_,
                                             [](int id) { return GetCommonUtils().LoadUiText(static_cast<unsigned>(id)); });
  RunCsvExport(Boxes(), this, EventFolderExport([&bytes](const CsvSink& sink) { return sink(bytes); }));
}
