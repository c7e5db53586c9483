/*
 * Fills a station page's gas-inlet table from inlet records and turns edited columns back into
 * records. The layout must be built before columns are loaded, because it sizes both the model and
 * records_; the remarks come after loading, since filling them also measures the texts and works
 * out which gases are still unused. Edits arrive through the model's hook and change only cells,
 * while records_ keeps the loaded values. Adding or deleting a gas does write records_, then
 * empties the grid and signals the page to build a new one.
 */
#include "controls/chanel_grid_ctrl.h"

#include <glog/logging.h>

#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QWheelEvent>

#include <algorithm>

#include "controls/chanel_grid_delegate.h"
#include "controls/dock_type.h"
#include "controls/gas_menu_rules.h"
#include "controls/grid_layout_store.h"
#include "protocol/measurement_unit.h"
#include "vornedlg/qt_prompt.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kLotLabelText = 850;
constexpr int kExpiryLabelText = 852;
constexpr char kLayoutSection[] = "DockType";

// A string_view need not end in a null character, so the length goes along with the pointer.
QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

const QColor CChanelGridCtrl::kErrorText(255, 0, 0);
const QColor CChanelGridCtrl::kNormalText(0, 0, 0);
const QColor CChanelGridCtrl::kCellBackground(255, 255, 255);
const QColor CChanelGridCtrl::kLabelBackground(237, 237, 237);
const QColor CChanelGridCtrl::kErrorBackground(112, 255, 255);

CChanelGridCtrl::CChanelGridCtrl(QWidget* parent) : QTableView(parent), model_(new ChanelGridModel(this)) {
  setModel(model_);
  setItemDelegate(new ChanelGridDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // Typing on a cell does not open its editor; a double click, a click on the selected cell or the
  // platform's edit key does.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::EditKeyPressed);
  setWordWrap(false);
  // Rows are addressed by number and never sorted; a row header would stay blank.
  verticalHeader()->hide();
  horizontalHeader()->setHighlightSections(false);
  // The font size at zoom 1. SetZoom scales from this value each time, so repeated zooming does
  // not add up rounding errors.
  baseFontPoints_ = font().pointSize();
  model_->SetChangeHook([this](int row, int column) { OnItemChanged(row, column); });
}

// The widths have to be read here, while the header view and layoutStore_ still exist.
CChanelGridCtrl::~CChanelGridCtrl() { SaveLayout(); }

void CChanelGridCtrl::SetDockTypeFields(int dockType) {
  dockType_ = dockType;
  readOnly_ = dock_type::IsReadOnly(dockType);
  maxGasCount_ = dock_type::MaxGasCount(dockType);
}

// The fields come first because BuildLayout reads readOnly_ for the last title and dockType_ for
// the layout store.
void CChanelGridCtrl::SetDockType(int dockType, int gasRowGroups, int inletColumns) {
  SetDockTypeFields(dockType);
  BuildLayout(gasRowGroups, inletColumns);
}

void CChanelGridCtrl::BuildLayout(int gasRowGroups, int inletColumns) {
  // The layout message carries both as unsigned 16-bit words.
  inletColumns_ = std::clamp(inletColumns, 0, 0xFFFF);
  gasRowGroups_ = std::clamp(gasRowGroups, 0, 0xFFFF);
  // Column 0 holds the row labels and has no title. Two inlets give four columns: labels, inlets 1
  // and 2, and the closing column, so inlet i sits in column i + 1.
  QStringList titles{QString()};
  for (int inlet = 1; inlet <= inletColumns_; ++inlet) titles << QStringLiteral("Gas Inlet #%1").arg(inlet);
  titles << (readOnly_ ? QStringLiteral("Read-only. Update from UDisk") : QStringLiteral("Remarks"));
  columnCount_ = static_cast<int>(titles.size());
  // Earlier records are dropped here, so each inlet has to be loaded again after a new layout.
  records_.assign(static_cast<std::size_t>(inletColumns_), GasInletRecord{});

  // The row before the name row of the group after the last one equals the row count. Two groups
  // give 4 + 4 * 2 - 1 = 11: three bottle rows and two times four gas rows; no groups give 3.
  model_->Reset(titles, NameRow(gasRowGroups_) - 1);
  model_->SetGroupRow(0, QStringLiteral("Bottle Information"));
  SetLabel(kLotRow, UiText(kLotLabelText));
  SetLabel(kExpiryRow, UiText(kExpiryLabelText));
  for (int g = 0; g < gasRowGroups_; ++g) {
    model_->SetGroupRow(NameRow(g) - 1, QStringLiteral("Gas: %1").arg(g + 1));
    SetLabel(NameRow(g), QStringLiteral("Gas Name"));
    SetLabel(ConcentrationRow(g), QStringLiteral("Concentration"));
    SetLabel(UnitRow(g), QStringLiteral("Unit"));
  }
  for (int column = 0; column < columnCount_; ++column) {
    setColumnWidth(column, column == columnCount_ - 1 ? kRemarksColumnWidth : kInletColumnWidth);
  }
  // The labels and the group titles are read whole.
  setColumnWidth(0, std::max(kInletColumnWidth, ContentWidth(0)));
  laidOut_ = true;
  layoutStore_ = std::make_unique<GridLayoutStore>(kLayoutSection, dockType_);
  // Saved widths replace the ones set above. The result also tells FillRemarks whether it may
  // still widen columns to fit their texts.
  layoutRestored_ = RestoreLayout();
  AdjustLayout();
}

void CChanelGridCtrl::SetLabel(int row, const QString& text) {
  ChanelGridCell label;
  label.kind = ChanelGridCell::Kind::kLabel;
  label.text = text;
  label.background = kLabelBackground;
  model_->SetCell(row, 0, label);
}

// The widest text of a column's ordinary rows, with the cell's margins.
int CChanelGridCtrl::ContentWidth(int column) const {
  constexpr int kMargins = 16;
  const QString title = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  int widest = horizontalHeader()->fontMetrics().horizontalAdvance(title);
  for (int row = 0; row < model_->rowCount(); ++row) {
    // Group titles span the whole table, so a long one must not widen a single column.
    if (!model_->IsGroupRow(row)) widest = std::max(widest, fontMetrics().horizontalAdvance(CellText(row, column)));
  }
  return widest + kMargins;
}

void CChanelGridCtrl::ApplySpans() {
  clearSpans();
  // A built layout has at least the label and the closing column, so this stops only a grid that
  // is not built yet.
  if (columnCount_ < 2) return;
  for (int row = 0; row < model_->rowCount(); ++row) {
    if (model_->IsGroupRow(row)) setSpan(row, 0, 1, columnCount_);
  }
}

void CChanelGridCtrl::AdjustLayout() {
  ApplySpans();
  // The cell cursor starts on the first lot cell, not on a group row.
  if (const QModelIndex current = currentIndex(); !current.isValid() || model_->IsGroupRow(current.row())) {
    // NoUpdate moves the cell cursor without selecting the cell. Without inlets the label column
    // takes the cursor.
    selectionModel()->setCurrentIndex(model_->index(kLotRow, inletColumns_ > 0 ? 1 : 0), QItemSelectionModel::NoUpdate);
  }
  updateGeometries();
  viewport()->update();
}

// The pointer leads into records_ and goes stale when BuildLayout assigns new ones. Callers that
// pass column - 1 get null for the label column, as that gives -1.
const GasInletRecord* CChanelGridCtrl::InletRecord(int inlet) const {
  if (inlet < 0 || inlet >= static_cast<int>(records_.size())) return nullptr;
  return &records_[static_cast<std::size_t>(inlet)];
}

QString CChanelGridCtrl::CellText(int row, int column) const {
  const ChanelGridCell* cell = model_->Cell(row, column);
  return cell != nullptr ? cell->text : QString();
}

// An editable cell of an inlet column, or a read-only one in a read-only grid; white either way.
void CChanelGridCtrl::SetInletCell(int row, int column, ChanelGridCell cell) {
  cell.readOnly = readOnly_;
  cell.textColour = kNormalText;
  cell.background = kCellBackground;
  model_->SetCell(row, column, std::move(cell));
}

void CChanelGridCtrl::LoadInletColumn(int inlet, GasInletRecord record) {
  if (inlet < 0 || inlet >= inletColumns_) {
    LOG(WARNING) << "gas inlet " << inlet << " is not in the layout of " << inletColumns_ << " inlets";
    return;
  }
  // Records come from instruments and files: show the gases that fit the entries and the rows.
  const int fits = std::min(GasInletRecord::kMaxGases, gasRowGroups_);
  if (record.gasCount < 0 || record.gasCount > fits) {
    // The count is a one-byte integer, which a stream would print as a character; int{} makes it
    // print as a number.
    LOG(WARNING) << "gas inlet " << inlet << " holds a gas count of " << int{record.gasCount} << "; " << fits
                 << " fit the layout";
    // The count is trimmed before the record is stored, so later loops over the copy stay inside
    // the entries and the rows. With two row groups a count of 3 is cut to 2 at most, and a
    // negative one becomes 0.
    record.gasCount = static_cast<std::int8_t>(std::clamp<int>(record.gasCount, 0, fits));
  }
  records_[static_cast<std::size_t>(inlet)] = record;
  const int column = inlet + 1;

  ChanelGridCell lot;
  lot.kind = ChanelGridCell::Kind::kText;
  lot.text = QString::fromStdU16String(LotText(record));
  SetInletCell(kLotRow, column, lot);

  ChanelGridCell expiry;
  expiry.kind = ChanelGridCell::Kind::kDate;
  expiry.date = record.expiry;
  // SetInletCell sets the normal colours, so marking a fault has to come after it.
  SetInletCell(kExpiryRow, column, expiry);
  // A bottle that could not be written back as it is shows so at once.
  if (record.gasCount > 0) MarkCell(kExpiryRow, column, ExpiryFault(record.expiry, clock_()) != 0);

  for (int g = 0; g < record.gasCount; ++g) SetGasCells(inlet, g, record.gases[static_cast<std::size_t>(g)]);
}

void CChanelGridCtrl::SetGasCells(int inlet, int g, const InletGasEntry& entry) {
  if (g < 0 || g >= gasRowGroups_ || inlet < 0 || inlet >= inletColumns_) return;
  InletGasInfo info;
  // An id that the gas table lacks leaves the three cells of the group as they are.
  if (!FindGasById(entry.gasId, info)) return;
  const std::span<const std::string_view> names = dock_type::GasNameList(dockType_);
  // Gases show in the first two inlets only.
  if (names.empty() || inlet >= 2) return;
  const int column = inlet + 1;
  const QString name = Utf8(info.name);
  // The mask keeps the id within 0 to 255 even when the stored unit is negative: -1 converts to
  // 0xFFFFFFFF and ends as 255.
  const std::uint32_t unitId = static_cast<std::uint32_t>(entry.unitId) & 0xFF;
  const QString unitName = Utf8(MeasurementUnit::GetName(unitId));

  const QString concentration = QString::fromStdString(InletConcentrationText(entry));

  // A read-only grid gets plain texts here, without option lists for name and unit.
  if (readOnly_) {
    model_->SetCellText(NameRow(g), column, name);
    model_->SetCellText(ConcentrationRow(g), column, concentration);
    model_->SetCellText(UnitRow(g), column, unitName);
    return;
  }
  ChanelGridCell nameCell;
  nameCell.kind = ChanelGridCell::Kind::kChoice;
  nameCell.text = name;
  // All names go in for now. Which gases are free is known only once every inlet is loaded, and
  // RefreshGasNameChoices then replaces these options.
  for (std::string_view option : names) nameCell.options << Utf8(option);
  SetInletCell(NameRow(g), column, nameCell);

  ChanelGridCell valueCell;
  valueCell.kind = ChanelGridCell::Kind::kText;
  valueCell.text = concentration;
  SetInletCell(ConcentrationRow(g), column, valueCell);

  ChanelGridCell unitCell;
  unitCell.kind = ChanelGridCell::Kind::kChoice;
  unitCell.text = unitName;
  for (std::uint8_t unit : GasUnits(info)) unitCell.options << Utf8(MeasurementUnit::GetName(unit));
  SetInletCell(UnitRow(g), column, unitCell);
}

void CChanelGridCtrl::FillRemarks(int inletCount, int gasRowGroups) {
  // inletCount has to match the inlet count of the layout, because the width loop below takes the
  // last column of the grid as the remarks.
  const int column = inletCount + 1;
  const auto setRemark = [&](int row, const QString& text) {
    model_->SetCellText(row, column, text);
    model_->SetCellReadOnly(row, column, true);
    model_->SetCellColours(row, column, kNormalText, kCellBackground);
  };
  switch (dock_type::RemarkHints(dockType_)) {
    case dock_type::Hints::kFull:
      setRemark(kLotRow, QStringLiteral("Length must be less than 16"));
      setRemark(kExpiryRow, QStringLiteral("Expiration date must be in 2 years"));
      break;
    // Empty hints still turn both cells into white read-only ones, whereas kNone leaves the cells
    // untouched.
    case dock_type::Hints::kEmpty:
      setRemark(kLotRow, QString());
      setRemark(kExpiryRow, QString());
      break;
    case dock_type::Hints::kNone:
      break;
  }
  for (int g = 0; g < gasRowGroups; ++g) {
    setRemark(NameRow(g), g == 0 && !readOnly_ ? QStringLiteral("Right click to add/delete gas") : QString());
    // Writing the cell's own text back keeps the text while setRemark makes the cell read-only and
    // gives it the normal colours.
    setRemark(ConcentrationRow(g), CellText(ConcentrationRow(g), column));
    setRemark(UnitRow(g), CellText(UnitRow(g), column));
  }
  // Until the user sizes the columns, lots and hints are read whole.
  if (!layoutRestored_) {
    for (int c = 1; c < columnCount_; ++c) {
      const int natural = c == columnCount_ - 1 ? kRemarksColumnWidth : kInletColumnWidth;
      // Columns only grow beyond their natural width: an inlet column whose content needs 130
      // pixels gets 130, one that needs 60 stays at 100.
      setColumnWidth(c, std::max(natural, ContentWidth(c)));
    }
  }
  RefreshGasNameChoices();
}

// Starts from the full list of the dock type and strikes out each name found in a name cell,
// reading the cells and not records_, so uncommitted records do not matter. With four listed names
// and two of them in cells, the other two remain.
QStringList CChanelGridCtrl::GetFreeGasNames() const {
  const std::span<const std::string_view> names = dock_type::GasNameList(dockType_);
  if (readOnly_ || names.empty()) return {};
  QStringList free;
  for (std::string_view name : names) free << Utf8(name);
  const int listLength = static_cast<int>(names.size());
  for (int inlet = 0; inlet < dock_type::GasInletCount(dockType_); ++inlet) {
    for (int g = 0; g < listLength; ++g) {
      const ChanelGridCell* cell = model_->Cell(NameRow(g), inlet + 1);
      // The first empty name ends the scan of an inlet, so the gases are expected to fill the
      // groups from the top.
      if (cell == nullptr || cell->text.isEmpty()) break;
      const auto used = std::find_if(free.begin(), free.end(), [&](const QString& name) {
        // Case is ignored, so a cell whose spelling differs from the list only in case still uses
        // up that gas.
        return name.compare(cell->text, Qt::CaseInsensitive) == 0;
      });
      if (used != free.end()) free.erase(used);
    }
  }
  return free;
}

void CChanelGridCtrl::RefreshGasNameChoices() {
  const std::span<const std::string_view> names = dock_type::GasNameList(dockType_);
  if (readOnly_ || names.empty()) return;
  // One list serves the whole loop, because the loop changes the options of the cells but not
  // their texts.
  const QStringList free = GetFreeGasNames();
  const int listLength = static_cast<int>(names.size());
  for (int inlet = 0; inlet < dock_type::GasInletCount(dockType_); ++inlet) {
    for (int g = 0; g < listLength; ++g) {
      const ChanelGridCell* cell = model_->Cell(NameRow(g), inlet + 1);
      if (cell == nullptr || cell->text.isEmpty()) break;
      ChanelGridCell choice;
      choice.kind = ChanelGridCell::Kind::kChoice;
      choice.text = cell->text;
      // The cell's own gas is never among the free ones, since this very cell uses it, so it is
      // put in front to keep the current value selectable.
      choice.options = QStringList{cell->text} + free;
      choice.readOnly = false;
      model_->SetCell(NameRow(g), inlet + 1, choice);
    }
  }
}

QSize CChanelGridCtrl::sizeHint() const {
  // Beyond this the grid scrolls rather than asks for more of the page.
  constexpr int kMaxHintHeight = 900;
  int width = 2 * frameWidth();
  for (int column = 0; column < columnCount_; ++column) width += columnWidth(column);
  int height = 2 * frameWidth() + horizontalHeader()->sizeHint().height();
  for (int row = 0; row < model_->rowCount(); ++row) height += rowHeight(row);
  // The width has a lower limit of 200 but no upper one. A content height of 50 gives 120, and one
  // of 1500 gives 900.
  return {std::max(width, 200), std::min(std::max(height, 120), kMaxHintHeight)};
}

void CChanelGridCtrl::SetZoom(double zoom) {
  std::vector<double> natural;
  // The old zoom has to be divided out before zoom_ changes, which keeps widths the user has set.
  // A column 150 pixels wide at zoom 1.5 is 100 at natural size and becomes 200 at zoom 2.
  for (int column = 0; column < model_->columnCount(); ++column) natural.push_back(columnWidth(column) / zoom_);
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  QFont scaled = font();
  scaled.setPointSizeF(std::max(1.0, baseFontPoints_ * zoom_));
  setFont(scaled);
  horizontalHeader()->setFont(scaled);
  // The style's minimum section size would otherwise stop columns from shrinking with the text: at
  // zoom 0.1 a column of 100 pixels is 10 wide.
  horizontalHeader()->setMinimumSectionSize(1);
  for (int column = 0; column < model_->columnCount(); ++column) {
    setColumnWidth(column, std::max(1, static_cast<int>(natural[static_cast<std::size_t>(column)] * zoom_ + 0.5)));
  }
  verticalHeader()->setMinimumSectionSize(1);
  // Row heights follow the scaled font, so this has to come after setFont.
  verticalHeader()->setDefaultSectionSize(std::max(4, fontMetrics().height() + 6));
}

void CChanelGridCtrl::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    // Qt reports 120 for one notch of a common wheel, so 240 gives two steps and changes the zoom
    // by 0.2. A smaller delta such as 60 gives 0 and leaves the zoom alone, but the event is still
    // consumed.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) SetZoom(zoom_ + 0.1 * steps);
    event->accept();
    return;
  }
  QTableView::wheelEvent(event);
}

bool CChanelGridCtrl::RestoreLayout() {
  const std::optional<GridLayoutStore::Layout> layout = layoutStore_->Load();
  if (!layout) return false;
  // The saved layout may hold more or fewer columns than this one; only those present in both are
  // restored.
  const int count = std::min(static_cast<int>(layout->columns.size()), columnCount_);
  for (int column = 0; column < count; ++column) {
    const std::optional<GridLayoutStore::Column>& saved = layout->columns[static_cast<std::size_t>(column)];
    // A column without a saved width, or with one of 0 or less, keeps the width that BuildLayout
    // gave it.
    if (saved && saved->width > 0) setColumnWidth(column, saved->width);
  }
  return true;
}

void CChanelGridCtrl::SaveLayout() {
  // A grid that was never laid out has no widths to keep, and saving it would have no store to
  // write to.
  if (!laidOut_ || !layoutStore_) return;
  std::vector<GridLayoutStore::Column> columns;
  for (int column = 0; column < columnCount_; ++column) {
    // Widths at the natural size, whatever the zoom.
    columns.push_back({column, true, static_cast<int>(columnWidth(column) / zoom_ + 0.5)});
  }
  if (!layoutStore_->Save(columns, -1, true)) LOG(WARNING) << "the gas-inlet grid layout was not saved";
}

// ---- reading back and checking -------------------------------------------------------------

void CChanelGridCtrl::MarkCell(int row, int column, bool error) {
  // Only the colours change, so the rejected text stays in the cell for the user to correct.
  model_->SetCellColours(row, column, error ? kErrorText : kNormalText, error ? kErrorBackground : kCellBackground);
}

void CChanelGridCtrl::ShowBox(int textId, bool errorIcon) {
  // The fallback is created at first use and shared by all grids that have no prompt of their own.
  static QtPrompt boxes;
  Prompt& prompt = prompt_ != nullptr ? *prompt_ : boxes;
  prompt.ShowMessage(this, UiText(textId), errorIcon ? Prompt::Icon::kError : Prompt::Icon::kNone, Prompt::Buttons::kOk);
}

InletColumnTexts CChanelGridCtrl::ColumnTexts(int inlet) const {
  InletColumnTexts texts;
  const int column = inlet + 1;
  texts.lot = CellText(kLotRow, column).toStdString();
  const ChanelGridCell* expiry = model_->Cell(kExpiryRow, column);
  // A missing cell or one of another kind yields a null date, so the expiry check judges that
  // instead of the date kept in records_.
  texts.expiry = expiry != nullptr && expiry->kind == ChanelGridCell::Kind::kDate
                     ? expiry->date
                     : OleDateTime(0.0, OleDateTime::Status::kNull);
  if (const GasInletRecord* record = InletRecord(inlet)) {
    texts.shown = *record;
    // The stored record decides how many gases are read, not the cells, so rows below its count
    // are ignored.
    for (int g = 0; g < UsableGasCount(*record) && g < gasRowGroups_; ++g) {
      texts.gases.push_back({CellText(NameRow(g), column).toStdString(),
                             CellText(ConcentrationRow(g), column).toStdString(),
                             CellText(UnitRow(g), column).toStdString()});
    }
  }
  return texts;
}

bool CChanelGridCtrl::ReadColumnIntoRecord(int inlet, bool showMessages, GasInletRecord& record,
                                           bool checkDuplicates, std::vector<std::uint16_t>& seenGasIds) {
  if (InletRecord(inlet) == nullptr) {
    LOG(WARNING) << "gas inlet " << inlet << " is not in the layout of " << inletColumns_ << " inlets";
    // The caller's record is reset even though nothing was read, so no values from an earlier
    // inlet remain in it.
    ResetInletRecord(record);
    record.gasCount = -1;
    return false;
  }
  const int column = inlet + 1;
  const InletColumnRead read = ReadInletColumn(ColumnTexts(inlet), checkDuplicates, seenGasIds, clock_());
  // Cells that passed lose the error colours of an earlier check before the one at fault gets
  // them.
  for (int row : read.passedRows) MarkCell(row, column, false);
  // The record is overwritten on failure too, so callers must look at the result before using it.
  record = read.record;
  if (!read.fault) return true;
  MarkCell(read.fault->row, column, true);
  if (showMessages) ShowBox(read.fault->textId, false);
  return false;
}

bool CChanelGridCtrl::ValidateAll() {
  // The first failing check ends the chain: with a bad lot, neither dates nor concentrations are
  // tested, and the concentration cells keep their colours.
  return ValidateLots(false) && ValidateExpiryDates(false) && ValidateConcentrations(false);
}

bool CChanelGridCtrl::ValidateLots(bool quiet) {
  const bool oneColumn = dockType_ == 0 || dockType_ == 1 || dockType_ == 5 || dockType_ == 6 || dockType_ == 11 ||
                         dockType_ == 12;
  // Lots are tested even for an inlet without gases, unlike the expiry dates. Only the result and
  // the box tell of a fault; the cells are not recoloured here.
  for (int inlet = 0; inlet < (oneColumn ? 1 : 2) && inlet < inletColumns_; ++inlet) {
    if (const int fault = LotFault(CellText(kLotRow, inlet + 1).toStdString()); fault != 0) {
      if (!quiet) ShowBox(fault, true);
      return false;
    }
  }
  return true;
}

bool CChanelGridCtrl::ValidateExpiryDates(bool quiet) {
  const bool oneColumn = dockType_ == 0 || dockType_ == 1 || dockType_ == 5 || dockType_ == 6;
  int tested = 0;
  for (int inlet = 0; inlet < (oneColumn ? 1 : 2); ++inlet) {
    const GasInletRecord* record = InletRecord(inlet);
    // InletRecord returns null beyond the layout, so the loop needs no limit of its own. Inlets
    // without gases are left out and do not count as tested.
    if (record == nullptr || UsableGasCount(*record) == 0) continue;
    if (const int fault = ExpiryFault(ColumnTexts(inlet).expiry, clock_()); fault != 0) {
      if (!quiet) ShowBox(fault, true);
      return false;
    }
    ++tested;
  }
  if (tested == 0) LOG(INFO) << "no gas inlet of the grid holds a gas; the expiry dates were not accepted";
  return tested > 0;
}

bool CChanelGridCtrl::ValidateConcentrations(bool quiet) {
  bool valid = true;
  for (int inlet = 0; inlet < 2; ++inlet) {
    const GasInletRecord* record = InletRecord(inlet);
    if (record == nullptr) continue;
    const int column = inlet + 1;
    // The loop goes on after a fault, so each concentration gets its current colours, even in a
    // quiet check, and without quiet each bad one brings its own box.
    for (int g = 0; g < UsableGasCount(*record) && g < gasRowGroups_; ++g) {
      // Only kValid passes, so a gas name missing from the table fails here, while OnItemChanged
      // leaves such a cell's colours alone.
      const bool ok = CheckConcentration(CellText(NameRow(g), column).toStdString(),
                                         CellText(ConcentrationRow(g), column).toStdString(),
                                         CellText(UnitRow(g), column).toStdString()) == ConcentrationState::kValid;
      MarkCell(ConcentrationRow(g), column, !ok);
      if (!ok) {
        valid = false;
        if (!quiet) ShowBox(inlet_text::kConcentrationInvalid, false);
      }
    }
  }
  return valid;
}

void CChanelGridCtrl::OnItemChanged(int row, int column) {
  // Labels and remarks are not checked.
  if (column < 1 || column > inletColumns_) return;
  if (row == kLotRow) {
    MarkCell(row, column, !LotFits(CellText(row, column).toStdString()));
    return;
  }
  if (row == kExpiryRow) {
    const ChanelGridCell* cell = model_->Cell(row, column);
    MarkCell(row, column, cell == nullptr || ExpiryFault(cell->date, clock_()) != 0);
    return;
  }
  if (row < 3) return;
  // Groups of four rows start at row 3. Row 8 gives 5 % 4 = 1, the name of the second group;
  // remainder 0 is a group title and 3 a unit, and both need no action.
  switch ((row - 3) % 4) {
    case 1: {  // a gas name: its units follow
      InletGasInfo gas;
      if (!FindGasByName(CellText(row, column).toStdString(), gas)) return;
      ChanelGridCell unit;
      unit.kind = ChanelGridCell::Kind::kChoice;
      for (std::uint8_t id : GasUnits(gas)) unit.options << Utf8(MeasurementUnit::GetName(id));
      // The new gas starts with its first unit, whatever unit was shown before; a gas without
      // units gets an empty text.
      unit.text = unit.options.value(0);
      SetInletCell(row + 2, column, unit);
      // The name just replaced becomes free again and the new one is taken, so the choices in the
      // other name cells have to be renewed.
      RefreshGasNameChoices();
      return;
    }
    case 2: {  // a concentration
      const ConcentrationState state =
          CheckConcentration(CellText(row - 1, column).toStdString(), CellText(row, column).toStdString(),
                             CellText(row + 1, column).toStdString());
      // Without a known gas the value cannot be judged, so the colours stay as they are.
      if (state != ConcentrationState::kUnknownGas) MarkCell(row, column, state == ConcentrationState::kInvalid);
      return;
    }
    default:
      return;
  }
}

// ---- adding and deleting gases -------------------------------------------------------------

int CChanelGridCtrl::EditableInletCount() const { return dock_type::IsTwoInletLayout(dockType_) ? 2 : 1; }

void CChanelGridCtrl::contextMenuEvent(QContextMenuEvent* event) {
  // Accepted even when no menu opens, so that the event does not pass on to the parent widget.
  event->accept();
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  ShowGasMenu();
}

void CChanelGridCtrl::ShowGasMenu() {
  const QModelIndex selected = currentIndex();
  if (!selected.isValid()) return;
  const int inlet = selected.column() - 1;
  const GasInletRecord* record = InletRecord(inlet);
  const GasMenuCell cell{readOnly_,
                         dock_type::IsTwoInletLayout(dockType_),
                         selected.row(),
                         selected.column(),
                         record != nullptr ? UsableGasCount(*record) : 0,
                         maxGasCount_};
  // The search for a free gas is handed over as a callback, so the column is read only if the
  // rules call it.
  const std::optional<GasMenuChoice> choice = GasMenuRules(cell, [&] {
    InletGasInfo gas;
    return FindFirstFreeGas(inlet, ReadOrCopy(inlet), gas);
  });
  if (!choice) return;
  auto* menu = new QMenu(this);
  // popup returns at once, so the menu has to outlive this method and deletes itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (choice->add) {
    QAction* add = menu->addAction(QStringLiteral("Add gas"));
    add->setObjectName(QString::number(kAddGasCommand));
    connect(add, &QAction::triggered, this, [this] {
      // The current cell is looked up again when the command runs, since it may have changed while
      // the menu was open.
      const QModelIndex at = currentIndex();
      if (at.isValid()) AddGas(at.column() - 1);
    });
  }
  if (choice->remove) {
    QAction* remove = menu->addAction(QStringLiteral("Delete gas"));
    remove->setObjectName(QString::number(kDeleteGasCommand));
    connect(remove, &QAction::triggered, this, [this] {
      const QModelIndex at = currentIndex();
      // Row 9 gives (9 - 3) / 4 = 1, the second gas. The test for row 3 is needed because integer
      // division rounds toward zero: row 2 would give -1 / 4 = 0 and pass for the first gas.
      if (at.isValid() && at.row() >= 3) DeleteGas(at.column() - 1, (at.row() - 3) / 4);
    });
  }
  menu->popup(QCursor::pos());
}

bool CChanelGridCtrl::FindFirstFreeGas(int /*inlet*/, const GasInletRecord& record, InletGasInfo& info) const {
  for (const QString& name : GetFreeGasNames()) {
    InletGasInfo gas;
    // A listed name that the gas table lacks ends the search without a result.
    if (!FindGasByName(name.toStdString(), gas)) return false;
    const auto used = record.gases.begin() + UsableGasCount(record);
    // The names are free according to the cells, but the record may be the stored copy and still
    // hold a gas that the cells no longer show, so its used entries are compared as well.
    if (std::none_of(record.gases.begin(), used, [&](const InletGasEntry& e) { return e.gasId == gas.gasId; })) {
      info = gas;
      return true;
    }
  }
  return false;
}

GasInletRecord CChanelGridCtrl::ReadOrCopy(int inlet) {
  GasInletRecord scratch;
  std::vector<std::uint16_t> unused;
  // The read opens no box, but it still recolours the cells it checks.
  if (ReadColumnIntoRecord(inlet, false, scratch, false, unused)) return scratch;
  // The column's edits are lost then.
  const GasInletRecord* copy = InletRecord(inlet);
  return copy != nullptr ? *copy : GasInletRecord{};
}

void CChanelGridCtrl::AddGas(int inlet) {
  if (readOnly_ || inlet < 0 || inlet >= EditableInletCount() || InletRecord(inlet) == nullptr) return;
  GasInletRecord scratch = ReadOrCopy(inlet);
  InletGasInfo gas;
  // Both limits count: what the dock type allows and what the record's array can hold.
  if (scratch.gasCount >= maxGasCount_ || scratch.gasCount >= GasInletRecord::kMaxGases ||
      !FindFirstFreeGas(inlet, scratch, gas)) {
    return;
  }
  const std::uint8_t unit = GasUnits(gas).empty() ? 2 : GasUnits(gas).front();
  const double value = gas.gasId == kGasIdCh4 ? 2.5 : (gas.gasId == kGasIdO2 ? 18.0 : 50.0);
  // The new gas goes into the first unused entry, so the count is raised only afterwards. A start
  // value that cannot be encoded with this unit and these decimals is stored as 0.
  scratch.gases[static_cast<std::size_t>(scratch.gasCount)] = InletGasEntry{
      gas.gasId, EncodeInletConcentration(value, unit, gas.defaultDecimals).value_or(0), gas.defaultDecimals, unit};
  ++scratch.gasCount;
  FinishGasEdit(inlet, scratch);
}

void CChanelGridCtrl::DeleteGas(int inlet, int gasIndex) {
  if (readOnly_ || gasIndex < 0 || gasIndex > maxGasCount_ || inlet < 0 || inlet >= EditableInletCount() ||
      InletRecord(inlet) == nullptr) {
    return;
  }
  GasInletRecord scratch = ReadOrCopy(inlet);
  const int count = UsableGasCount(scratch);
  if (count == 0 || gasIndex >= count) return;
  // The later gases move up by one. With four gases and index 1, entries 2 and 3 go to 1 and 2,
  // entry 3 is blanked and the count becomes 3. The forward copy may overlap because its target
  // starts before its source.
  std::copy(scratch.gases.begin() + gasIndex + 1, scratch.gases.begin() + count, scratch.gases.begin() + gasIndex);
  scratch.gases[static_cast<std::size_t>(count - 1)] = InletGasEntry{};
  scratch.gasCount = static_cast<std::int8_t>(count - 1);
  FinishGasEdit(inlet, scratch);
}

void CChanelGridCtrl::FinishGasEdit(int inlet, const GasInletRecord& edited) {
  records_[static_cast<std::size_t>(inlet)] = edited;
  // Swaps 0 and 1. The value is used only with two editable inlets, where callers let no other
  // inlet through.
  const int other = 1 - inlet;
  // Unsaved edits of the other inlet survive the rebuild.
  if (EditableInletCount() == 2 && InletRecord(other) != nullptr) {
    records_[static_cast<std::size_t>(other)] = ReadOrCopy(other);
  }
  // Both inlets must be in records_ by now, because the cells that ReadOrCopy reads are gone after
  // this.
  model_->RemoveAllRows();
  clearSpans();
  const int sent = std::min(EditableInletCount(), inletColumns_);
  // Both inlets are sent, as the other one may have taken over edits too. This comes before the
  // rebuild request so that the page builds from current records.
  for (int i = 0; i < sent; ++i) emit InletRecordChanged(i, records_[static_cast<std::size_t>(i)]);
  // Queued: the page replaces this grid, which must not be inside its own call then.
  QMetaObject::invokeMethod(this, &CChanelGridCtrl::RebuildRequested, Qt::QueuedConnection);
}
