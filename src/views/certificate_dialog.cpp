/*
 * Builds the calibration certificate dialog, fills it with content and prints it. The constructor
 * creates the controls and registers them by number in controls_, and the later methods find them
 * there. Content goes into the widgets first, and the printed page is read back from them, so it
 * carries what the user sees and has typed. List columns are kept as shares of the width in
 * shares_, keyed by viewport, and are worked out again whenever a viewport is resized.
 */
#include "views/certificate_dialog.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "report/certificate_text_ids.h"
#include "controls/edit_list_ctrl.h"
#include "controls/grid_list_ctrl_ex.h"
#include "platform/atomic_file.h"
#include "platform/legacy_code_page.h"
#include "protocol/check_valid.h"
#include "utils/kivrel/settings_store.h"
#include "utils/kivrel/temporary_sweep.h"
#include "views/dialog_keys.h"
#include "vornedlg/prompt.h"
#include "views/logo_box.h"
#include "vornedlg/ui_text.h"

namespace {

using namespace certificate_text;

// Control ids of the page.
enum ControlId : int {
  kIdCalibratedBy = 1270,
  kIdApprovedBy = 1273,
  kIdAsset = 1277,
  kIdBrand = 1280,
  kIdModel = 1282,
  kIdSerial = 1284,
  kIdNextCalDue = 1286,
  kIdCalibratedTitle = 1303,
  kIdApprovedTitle = 1307,
  kIdResultHeading = 1309,
  kIdResult = 1311,
  kIdTitle = 1393,
  kIdPeopleHeading = 1451,
  kIdPrint = 1458,
  kIdSensorList = 1460,
  kIdInformation = 1461,
  kIdSignature = 1463,
  kIdDate = 1467,
  kIdExit = 1269,
};

constexpr int kStatusPaneMargin = 20;
constexpr int kStatusPaneLeast = 50;
// Gas bottle lists show four rows.
constexpr int kBottleListRows = 4;

// The number that keys a control in controls_ also serves, as text, as its Qt object name.
QString Id(int id) { return QString::number(id); }

}  // namespace

// The first pane keeps a third of the window, but at least 50 pixels. A window of 900 gives 900 -
// 300 - 20 = 580; one of 60 gives 60 - 50 - 20 = -10, so the caller has to clamp the result.
int CCertificateDialog::StatusPaneWidth(int windowWidth) {
  return windowWidth - std::max(windowWidth / 3, kStatusPaneLeast) - kStatusPaneMargin;
}

// An empty locale name means the one from the environment. The language chosen here decides the
// date order, both in the date field and on the printed page.
CCertificateDialog::CCertificateDialog(int kind, bool withResultRows, Prompt* prompt, const std::string& localeName,
                                       QWidget* parent)
    : QDialog(parent),
      kind_(kind),
      languageId_(IsChineseDateLocale(localeName.empty() ? DateLocaleFromEnvironment() : localeName)
                      ? kChineseLanguage
                      : 0),
      prompt_(prompt) {
  setWindowTitle(UiText(kCaption));
  setSizeGripEnabled(true);
  auto* page = new QVBoxLayout(this);
  BuildTitleRow(page);
  BuildUpperBlock(page, withResultRows);
  BuildLists(page, withResultRows);
  BuildButtons(page);
  BuildStatusBar(page);
  // The buttons are looked up by id, so these connections have to come after BuildButtons; before
  // it the lookup would give null.
  connect(static_cast<QPushButton*>(Control(kIdExit)), &QPushButton::clicked, this, &CCertificateDialog::OnExitButton);
  connect(static_cast<QPushButton*>(Control(kIdPrint)), &QPushButton::clicked, this,
          &CCertificateDialog::OnPrintCertificate);
}

// The dialog is the label's parent and deletes it; controls_ only refers to it. A second control
// under the same id would take the first one's place in the lookup.
QLabel* CCertificateDialog::AddLabel(int id, int textId) {
  auto* label = new QLabel(UiText(textId), this);
  label->setObjectName(Id(id));
  controls_[id] = label;
  return label;
}

QLineEdit* CCertificateDialog::AddEdit(int id) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(Id(id));
  controls_[id] = edit;
  return edit;
}

void CCertificateDialog::BuildTitleRow(QVBoxLayout* page) {
  auto* row = new QHBoxLayout;
  logo_ = new LogoBox(this);
  logo_->setObjectName(QStringLiteral("logo"));
  logo_->SetPrompt(prompt_);
  // The status pane is created later, in BuildStatusBar. The lambda reads the member only when the
  // signal arrives, so no hint may be sent before construction has got that far.
  connect(logo_, &LogoBox::HintChanged, this, [this](const QString& hint) { statusPane1_->setText(hint); });
  QLabel* title = AddLabel(kIdTitle, kTitleCalibration);
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.2);
  title->setFont(font);
  // A spacer as wide as the logo box keeps the title centred on the dialog.
  row->addWidget(logo_, 0, Qt::AlignTop);
  row->addWidget(title, 1);
  row->addSpacing(logo_->sizeHint().width());
  page->addItem(row);
}

void CCertificateDialog::BuildUpperBlock(QVBoxLayout* page, bool withResultRows) {
  auto* frame = new QGroupBox(this);
  upperGrid_ = new QGridLayout(frame);
  QGridLayout* grid = upperGrid_;
  // Puts a label and its field side by side in two neighbouring grid columns, so column is 0 for
  // the left half and 2 for the right. The buddy link lets a mnemonic in the label move the focus
  // to the field.
  const auto pair = [&](int row, int column, int labelId, int textId, QWidget* field) {
    QLabel* label = AddLabel(labelId, textId);
    label->setBuddy(field);
    grid->addWidget(label, row, column);
    grid->addWidget(field, row, column + 1);
  };
  datePicker_ = new QDateTimeEdit(QDate::currentDate(), this);
  datePicker_->setObjectName(Id(kIdDate));
  datePicker_->setDisplayFormat(languageId_ == kChineseLanguage ? QStringLiteral("yyyy/MM/dd")
                                                                  : QStringLiteral("MM/dd/yyyy"));
  controls_[kIdDate] = datePicker_;
  pair(0, 0, 1278, kDateLabel, datePicker_);
  pair(0, 2, 1288, kAssetId, AddEdit(kIdAsset));
  // This label and the result heading below are registered under named ids because
  // ShowCommonContent may replace their texts.
  pair(1, 0, kIdPeopleHeading, kCalibratedBy, AddEdit(kIdCalibratedBy));
  pair(1, 2, 1294, kTitleLabel, AddEdit(kIdCalibratedTitle));
  pair(2, 0, 1453, kApprovedBy, AddEdit(kIdApprovedBy));
  pair(2, 2, 1298, kTitleLabel, AddEdit(kIdApprovedTitle));
  pair(3, 0, 1462, kSignature, AddEdit(kIdSignature));

  QLabel* information = AddLabel(kIdInformation, kInstrumentInformation);
  QFont bold = information->font();
  bold.setBold(true);
  information->setFont(bold);
  grid->addWidget(information, 4, 0, 1, 2);
  pair(4, 2, kIdResultHeading, kCalibrationResultHeading, AddEdit(kIdResult));
  pair(5, 0, 1454, kBrandLabel, AddEdit(kIdBrand));
  pair(6, 0, 1456, kSerialLabel, AddEdit(kIdSerial));
  pair(7, 0, 1455, kModelLabel, AddEdit(kIdModel));
  pair(8, 0, 1457, kNextCalDue, AddEdit(kIdNextCalDue));
  // These two fields exist only with result rows; without them, Edit returns null for 1315 and
  // 1487.
  if (withResultRows) {
    pair(5, 2, 1313, kBuzzerResult, AddEdit(1315));
    pair(6, 2, 1486, kLedResult, AddEdit(1487));
  }
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  page->addWidget(frame);
}

void CCertificateDialog::BuildLists(QVBoxLayout* page, bool withResultRows) {
  sensorList_ = new CListCtrl(this);
  sensorList_->setObjectName(Id(kIdSensorList));
  controls_[kIdSensorList] = sensorList_;
  // Room for the header and six rows at the least; the stretch factor lets this list take the
  // spare height of the page.
  sensorList_->setMinimumHeight(sensorList_->horizontalHeader()->sizeHint().height() +
                                6 * sensorList_->verticalHeader()->defaultSectionSize());
  page->addWidget(sensorList_, 1);

  auto* row = new QHBoxLayout;
  // Creates one list of fixed height without header or scroll bars. With a row height of 30 and a
  // frame of 1 it is 4 * 30 + 2 + 2 = 124 pixels high.
  const auto bottleList = [&](int id) {
    auto* list = new CEditListCtrl(this);
    list->setObjectName(Id(id));
    list->SetPrompt(prompt_);
    list->horizontalHeader()->hide();
    list->setFixedHeight(kBottleListRows * list->verticalHeader()->defaultSectionSize() + 2 * list->frameWidth() + 2);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    controls_[id] = list;
    row->addWidget(list, 1);
    return list;
  };
  // Both layouts have 1468 and 1469. Result rows add 1465 in front and the column with 1464 and
  // 1466 behind; the other layout adds 1473 instead. Code that looks up one of the varying lists
  // must expect null.
  if (withResultRows) bottleList(1465);
  bottleList(1468);
  bottleList(1469);
  if (!withResultRows) bottleList(1473);
  if (withResultRows) {
    auto* column = new QVBoxLayout;
    auto* kit = new CGridListCtrlEx(this);
    kit->setObjectName(Id(1464));
    kit->horizontalHeader()->hide();
    kit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit->setFixedHeight(kit->verticalHeader()->defaultSectionSize() + 2 * kit->frameWidth() + 2);
    controls_[1464] = kit;
    auto* missing = new CEditListCtrl(this);
    missing->setObjectName(Id(1466));
    missing->horizontalHeader()->hide();
    missing->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    controls_[1466] = missing;
    // The kit list's fixed height was set above and is read back here as its maximum, so that has
    // to happen first. With a row height of 30 and a frame of 1 the kit is 34 high, leaving 120 -
    // 34 - 6 = 80.
    missing->setFixedHeight(kBottleListRows * missing->verticalHeader()->defaultSectionSize() -
                            kit->maximumHeight() - 6);
    column->addWidget(kit);
    column->addWidget(missing);
    row->addLayout(column, 1);
  }
  // Spare lists the page never fills.
  auto* spareGrid = new CGridListCtrlEx(this);
  spareGrid->setObjectName(Id(1470));
  controls_[1470] = spareGrid;
  auto* spareList = new CEditListCtrl(this);
  spareList->setObjectName(Id(1471));
  controls_[1471] = spareList;
  for (QWidget* spare : {static_cast<QWidget*>(spareGrid), static_cast<QWidget*>(spareList)}) {
    spare->setEnabled(false);
    spare->hide();
    row->addWidget(spare);
  }
  page->addItem(row);
}

void CCertificateDialog::BuildButtons(QVBoxLayout* page) {
  auto* row = new QHBoxLayout;
  for (const int id : {kIdPrint, kIdExit}) {
    // Created without a caption; SetButtonTexts supplies it and relies on both buttons being
    // registered.
    auto* button = new QPushButton(this);
    button->setObjectName(Id(id));
    // Enter never presses a button: it never ends the dialog.
    button->setAutoDefault(false);
    button->setMinimumWidth(120);
    controls_[id] = button;
    row->addStretch(1);
    row->addWidget(button);
  }
  row->addStretch(1);
  page->addItem(row);
}

void CCertificateDialog::BuildStatusBar(QVBoxLayout* page) {
  statusBar_ = new QStatusBar(this);
  // The dialog has a size grip of its own, so the bar's is turned off.
  statusBar_->setSizeGripEnabled(false);
  statusPane0_ = new QLabel(UiText(kVersionPane), statusBar_);
  statusPane1_ = new QLabel(UiText(kBootloaderPane), statusBar_);
  statusPane1_->setObjectName(QStringLiteral("statusPane1"));
  // The first pane stretches over whatever the second leaves; resizeEvent fixes the width of the
  // second.
  statusBar_->addWidget(statusPane0_, 1);
  statusBar_->addWidget(statusPane1_);
  page->addWidget(statusBar_);
}

void CCertificateDialog::SetButtonTexts() {
  static_cast<QPushButton*>(Control(kIdPrint))->setText(UiText(kPrintButton));
  static_cast<QPushButton*>(Control(kIdExit))->setText(UiText(kCancelButton));
}

QString CCertificateDialog::StatusHint() const { return statusPane1_->text(); }

void CCertificateDialog::LoadUserFields() {
  const SettingsStore& store = GetSettingsStore();
  // Pairs each edit field with the store getter that supplies it, so another remembered field
  // needs only another row here and a matching setter in SavePeopleFields.
  const std::pair<int, bool (SettingsStore::*)(std::string&) const> fields[] = {
      {kIdCalibratedBy, &SettingsStore::GetCalibratedBy},
      {kIdCalibratedTitle, &SettingsStore::GetCalibratedTitle},
      {kIdApprovedBy, &SettingsStore::GetApprovedBy},
      {kIdApprovedTitle, &SettingsStore::GetApprovedTitle},
  };
  for (const auto& [id, getter] : fields) {
    // A fresh string for each field: the getter's result is not checked, and a getter that writes
    // nothing then leaves the field empty instead of repeating the previous one's text.
    std::string text;
    (store.*getter)(text);
    Edit(id)->setText(QString::fromStdString(text));
  }
}

// Leaves without storing the name fields; only the print path saves them.
void CCertificateDialog::OnExitButton() { reject(); }

void CCertificateDialog::keyPressEvent(QKeyEvent* event) {
  // A key that the helper swallows never reaches QDialog, whose own handling would close the
  // dialog on Escape.
  if (!SwallowDialogEndKey(event)) QDialog::keyPressEvent(event);
}

void CCertificateDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Uses the width including the window frame. StatusPaneWidth goes negative for very narrow
  // windows, hence the lower bound of 0.
  statusPane1_->setFixedWidth(std::max(0, StatusPaneWidth(frameGeometry().width())));
}

bool CCertificateDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    // Only viewports registered by FillList are in the map. The event is still passed on below, so
    // the list handles its own resize as usual.
    if (const auto it = shares_.find(watched); it != shares_.end()) ApplyColumnShares(*it->second.first);
  }
  return QDialog::eventFilter(watched, event);
}

// Only the names and titles of the two people are opened for typing here; the fields that
// ShowCommonContent fills are locked, and the next-due field is hidden together with its label.
void CCertificateDialog::ApplyCommonLayout() {
  DatePicker()->setEnabled(false);
  for (const int id : {kIdCalibratedBy, kIdCalibratedTitle, kIdApprovedBy, kIdApprovedTitle}) Edit(id)->setEnabled(true);
  for (const int id : {kIdSignature, kIdResult, kIdBrand, kIdModel, kIdSerial}) Edit(id)->setEnabled(false);
  Label(1457)->hide();
  Edit(kIdNextCalDue)->hide();
}

// Each part is optional: a text id of 0 or an empty optional leaves the control as it was. Calling
// this again with less content therefore does not clear earlier values.
void CCertificateDialog::ShowCommonContent(const CertificateContent& content) {
  if (content.date) {
    const QDate date(content.date->year, content.date->month, content.date->day);
    DatePicker()->setDateTime(QDateTime(date, QTime(1, 1, 1)));
  }
  if (content.titleId != 0) Label(kIdTitle)->setText(UiText(content.titleId));
  if (content.peopleHeadingId != 0) Label(kIdPeopleHeading)->setText(UiText(content.peopleHeadingId));
  if (content.resultHeadingId != 0) Label(kIdResultHeading)->setText(UiText(content.resultHeadingId));
  if (content.result) Edit(kIdResult)->setText(CellText(*content.result));
  if (content.brandId != 0) Edit(kIdBrand)->setText(UiText(content.brandId));
  if (content.model) Edit(kIdModel)->setText(FromAnsi(*content.model));
  if (content.serialNumber) Edit(kIdSerial)->setText(FromAnsi(*content.serialNumber));
}

// Converts text in the configured legacy code page by way of UTF-8, which is what fromStdString
// expects. Passing such text to it directly would garble characters outside ASCII.
QString CCertificateDialog::FromAnsi(const std::string& text) {
  return QString::fromStdString(LegacyCodePage::Configured().ToUtf8(text));
}

QString CCertificateDialog::CellText(const ContentCell& cell) const {
  // The translated part comes first, then the cell's own text. Upper case is applied to the joined
  // result, so it affects both parts.
  QString text = (cell.textId != 0 ? UiText(cell.textId) : QString()) + FromAnsi(cell.text);
  return cell.upperCase ? text.toUpper() : text;
}

// Rebuilds a list from scratch: old rows and columns go first, then come columns, rows and widths,
// with redrawing off until the end. It can be called again for the same list. Traits matter only
// to grid lists and are matched by column position; columns beyond the end of the vector get a
// null trait.
void CCertificateDialog::FillList(CListCtrl& list, const ContentList& content, std::vector<CGridColumnTrait*> traits) {
  list.setShowGrid(true);
  list.SetRedraw(false);
  list.DeleteAllItems();
  while (list.GetColumnCount() > 0) list.DeleteColumn(0);
  // A grid list keeps a hidden first column, so that its visible columns may align as they like.
  auto* grid = qobject_cast<CGridListCtrlEx*>(&list);
  // All columns were removed just before, so the hidden one is the first and content starts at 1.
  // KeepColumnsWhole and ApplyColumnShares count on the same offset.
  const int first = grid != nullptr ? grid->InsertHiddenLabelColumn() + 1 : 0;
  std::vector<double> shares;
  for (std::size_t c = 0; c < content.columns.size(); ++c) {
    const ContentColumn& column = content.columns[c];
    const QString caption = column.textId != 0 ? UiText(column.textId) : QString();
    const CListCtrl::Align align = column.centred ? CListCtrl::Align::kCenter : CListCtrl::Align::kLeft;
    if (grid != nullptr) {
      grid->InsertColumnTrait(first + static_cast<int>(c), caption, align, -1, c < traits.size() ? traits[c] : nullptr);
    } else {
      list.InsertColumn(first + static_cast<int>(c), caption, align);
    }
    shares.push_back(column.fraction);
  }
  for (std::size_t r = 0; r < content.rows.size(); ++r) {
    // The row is created empty and its cells are set one by one, because in a grid list the first
    // cell is the hidden column and content starts one further on.
    const int row = list.InsertItem(static_cast<int>(r), QString());
    for (std::size_t c = 0; c < content.rows[r].size(); ++c) {
      list.SetItemText(row, first + static_cast<int>(c), CellText(content.rows[r][c]));
    }
  }
  QWidget* viewport = list.viewport();
  // The filter is installed at the first fill only, while the shares are replaced at each fill.
  // The map holds a plain pointer to the list, so the list must live as long as its entry.
  if (shares_.find(viewport) == shares_.end()) viewport->installEventFilter(this);
  shares_[viewport] = {&list, std::move(shares)};
  ApplyColumnShares(list);
  // Reads the shares stored above and throws if the entry is missing, so it cannot be moved before
  // that assignment. A larger minimum width may resize the viewport, and the event filter then
  // spreads the columns again.
  KeepColumnsWhole(list);
  list.SetRedraw(true);
}

// The list is never narrower than the client width at which each column, at its share, shows its
// caption and its cells whole: the dialog opens, and stays, wide enough for them.
void CCertificateDialog::KeepColumnsWhole(CListCtrl& list) {
  const std::vector<double>& shares = shares_.at(list.viewport()).second;
  const int first = qobject_cast<CGridListCtrlEx*>(&list) != nullptr ? 1 : 0;
  double fixedShares = 0.0;
  for (const double share : shares) fixedShares += share == ContentColumn::kRestOfWidth ? 0.0 : share;
  // An item view leaves a focus margin and a pixel each side of a cell's text, and a grid line.
  const int cellMargin = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1) + 1;
  const bool captions = !list.horizontalHeader()->isHidden();
  int least = 0;
  for (std::size_t c = 0; c < shares.size(); ++c) {
    // The rest column gets what the fixed shares leave: with 0.3 and 0.3 fixed it counts as 0.4. A
    // share of zero or less is skipped, which also avoids dividing by zero below.
    const double share = shares[c] == ContentColumn::kRestOfWidth ? 1.0 - fixedShares : shares[c];
    if (share <= 0.0) continue;
    const int column = first + static_cast<int>(c);
    int text = captions ? list.horizontalHeader()->sectionSizeHint(column) : 0;
    for (int row = 0; row < list.GetItemCount(); ++row) {
      text = std::max(text, list.fontMetrics().horizontalAdvance(list.GetItemText(row, column)) + cellMargin);
    }
    // The width at which this column's share just holds its widest text: 80 pixels at a share of
    // 0.25 need 320. The most demanding column decides.
    least = std::max(least, static_cast<int>(std::ceil(text / share)));
  }
  // Each rounded share may give its column up to a pixel less than its exact share.
  least += static_cast<int>(shares.size());
  // Unless the scroll bar is switched off for good, its width is reserved even while it is hidden,
  // so the columns still fit once enough rows make it appear.
  const int scrollBar =
      list.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : list.verticalScrollBar()->sizeHint().width();
  list.setMinimumWidth(least + 2 * list.frameWidth() + scrollBar);
}

// Each column but the last "rest" one takes its share of the client width, rounded and kept in
// 16 bits; the rest goes to the last.
void CCertificateDialog::ApplyColumnShares(CListCtrl& list) {
  const auto it = shares_.find(list.viewport());
  // A list that FillList has not filled yet has no shares, and its columns are left alone.
  if (it == shares_.end()) return;
  const int width = list.viewport()->width();
  const int first = qobject_cast<CGridListCtrlEx*>(&list) != nullptr ? 1 : 0;
  int used = 0;
  const std::vector<double>& shares = it->second.second;
  for (std::size_t c = 0; c < shares.size(); ++c) {
    int columnWidth = 0;
    // A width of 303 with shares 0.25, 0.25 and rest gives 76, 76 and 151: the rest column absorbs
    // the rounding. It is held at 0 should the earlier columns already use up the width.
    if (shares[c] == ContentColumn::kRestOfWidth) {
      columnWidth = std::max(0, width - used);
    } else {
      columnWidth = static_cast<std::int16_t>(static_cast<int>(width * shares[c] + 0.5));
    }
    list.SetColumnWidth(first + static_cast<int>(c), columnWidth);
    used += columnWidth;
  }
}

// Marks cells in column 1, the same column that ListValue reads back. The number of marks is
// announced before the marks are added.
void CCertificateDialog::MarkEditableRows(CEditListCtrl& list, std::initializer_list<int> rows) {
  list.InitCellMarks(static_cast<int>(rows.size()));
  for (const int row : rows) list.AddCellMark(row, 1);
}

QWidget* CCertificateDialog::Control(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

// These typed lookups give null both for an unknown id and for a control of another type, so a
// caller must use an id that its layout really has.
QLineEdit* CCertificateDialog::Edit(int id) const { return qobject_cast<QLineEdit*>(Control(id)); }
QLabel* CCertificateDialog::Label(int id) const { return qobject_cast<QLabel*>(Control(id)); }
CEditListCtrl* CCertificateDialog::EditList(int id) const { return qobject_cast<CEditListCtrl*>(Control(id)); }

// Runs the whole print: choose a printer, save the fields, draw the page, put the file in place
// and close the dialog. Cancelling the printer choice leaves everything untouched. After a failed
// print the dialog stays open, so the user can try again.
void CCertificateDialog::OnPrintCertificate() {
  if (prompt_ == nullptr) return;
  QPrinter printer(QPrinter::HighResolution);
  // Set before the choice as the starting point for the print dialog, and again after it because
  // the user may have changed it there.
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  if (!prompt_->ChoosePrinter(this, printer)) return;
  (void)SaveFieldsToSettings();
  // One A4 portrait page, whatever the print dialog left.
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  // A file is printed beside its target and takes its place only once complete: an earlier
  // certificate of that name is never left half overwritten.
  // The temporary goes when the print ends, however it ends; one a kill leaves is found again at
  // the next start, from the record of its folder.
  std::optional<AtomicFileWriter> file;
  // An empty output name means a real printer; then there is no file, and the file checks below
  // are passed over.
  if (!printer.outputFileName().isEmpty()) {
    const std::filesystem::path target(printer.outputFileName().toStdString());
    (void)RememberTemporaryFolderOf(GetSettingsStore(), target);
    file.emplace(target);
    if (file->Open()) printer.setOutputFileName(QString::fromStdString(file->TemporaryPath()));
  }
  QPainter painter;
  // If a file is wanted but has no temporary path, painting is not begun, since the printer would
  // still point at the target itself.
  bool printed = (!file || !file->TemporaryPath().empty()) && painter.begin(&printer);
  if (printed) {
    CertificatePage::Draw(painter, PageData(), printer.logicalDpiX(), printer.logicalDpiY());
    // The order matters: end() completes the output, the printer state is checked next, and only
    // then does Commit put the file in place. Any failure on the way skips the commit.
    printed = painter.end() && printer.printerState() != QPrinter::Error && (!file || file->Commit());
  }
  if (!printed) {
    if (file && !file->Error().empty()) LOG(WARNING) << "certificate not printed: " << file->Error();
    prompt_->ShowMessage(this, UiText(kPrinterFailed), Prompt::Icon::kNone, Prompt::Buttons::kOk);
    return;
  }
  accept();
}

bool CCertificateDialog::SavePeopleFields() {
  SettingsStore& store = GetSettingsStore();
  const auto text = [this](int id) { return Edit(id)->text().toStdString(); };
  bool saved = store.SetCalibratedBy(text(kIdCalibratedBy));
  // The setter stands before && saved so that it runs even if an earlier one failed. The other way
  // round, one failure would keep the remaining fields from being stored.
  saved = store.SetCalibratedTitle(text(kIdCalibratedTitle)) && saved;
  saved = store.SetApprovedBy(text(kIdApprovedBy)) && saved;
  return store.SetApprovedTitle(text(kIdApprovedTitle)) && saved;
}

// Reads the value column of a row. A list that the current layout lacks gives an empty string, so
// callers need not know which layout was built.
std::string CCertificateDialog::ListValue(int listId, int row) const {
  const auto* list = qobject_cast<const CListCtrl*>(Control(listId));
  return list == nullptr ? std::string() : list->GetItemText(row, 1).toStdString();
}

// Copies every cell as shown, but of the header only the number of columns. Hidden columns count
// as well, so a grid list would contribute its hidden first column.
CertificatePageData::Table CCertificateDialog::TableOf(const CListCtrl& list) {
  CertificatePageData::Table table;
  table.headerCount = list.GetColumnCount();
  for (int row = 0; row < list.GetItemCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < table.headerCount; ++column) cells << list.GetItemText(row, column);
    table.rows.push_back(cells);
  }
  return table;
}

// Collects the parts taken from the shared controls. The signature and next-due fields are not
// copied, and the logo is loaded afresh rather than taken from the logo box.
CertificatePageData CCertificateDialog::CommonPageData() const {
  CertificatePageData page;
  page.kind = kind_;
  page.chinese = languageId_ == kChineseLanguage;
  page.logo = LogoBox::LoadLogo();
  page.title = Label(kIdTitle)->text();
  const QDate date = datePicker_->date();
  // Formatted by hand to the same pattern as the date field, with zero padding: 5 March gives
  // 03/05 after the year on a Chinese page and before it otherwise.
  page.date = page.chinese ? QString::asprintf("%04d/%02d/%02d", date.year(), date.month(), date.day())
                           : QString::asprintf("%02d/%02d/%04d", date.month(), date.day(), date.year());
  page.assetId = Edit(kIdAsset)->text();
  page.peopleHeading = Label(kIdPeopleHeading)->text();
  page.calibratedBy = Edit(kIdCalibratedBy)->text();
  page.calibratedTitle = Edit(kIdCalibratedTitle)->text();
  page.approvedBy = Edit(kIdApprovedBy)->text();
  page.approvedTitle = Edit(kIdApprovedTitle)->text();
  page.information = Label(kIdInformation)->text();
  page.resultHeading = Label(kIdResultHeading)->text();
  page.result = Edit(kIdResult)->text();
  page.brand = Edit(kIdBrand)->text();
  page.serial = Edit(kIdSerial)->text();
  page.model = Edit(kIdModel)->text();
  page.sensors = TableOf(*sensorList_);
  return page;
}
