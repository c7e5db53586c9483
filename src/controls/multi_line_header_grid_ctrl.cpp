/*
 * Shows datalog sessions in a grid whose columns are rebuilt from the session's sensors.
 * BuildHeader turns the sensor list into model columns, base widths and header groups, reading
 * decimals from the records given to SetChannelValue, which therefore has to come first. Rows go
 * straight to the model, and AdjustLayout then shows them and lays the kept layout over newly
 * built columns. That layout outlives the sessions: changes of width and sorting are written into
 * it, and the destructor saves it if no columns are left.
 */
#include "controls/multi_line_header_grid_ctrl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPalette>

#include "controls/multi_line_header_view.h"
#include "datalog/multi_gas_channel_layout.h"
#include "model/multi_gas/multi_gas_record.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr double kMinScale = 0.2;
constexpr double kMaxScale = 2.0;
constexpr int kStartTimeWidth = 130;
constexpr int kTimeMargin = 12;
constexpr int kSingleReadingWidth = 80;
constexpr int kReadingWidth = 60;
constexpr int kAverageWidth = 50;

}  // namespace

CMultiLineHeaderGridCtrl::CMultiLineHeaderGridCtrl(QWidget* parent, const std::filesystem::path& registryFile)
    : CGridCtrl(parent), model_(new DatalogGridModel(this)), header_(new MultiLineHeaderView(this)) {
  setObjectName(QString::number(kControlId));
  SetHeader(header_);
  connect(header_, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
    // With no columns in the model, a change of the indicator leaves the kept sorting alone, so it
    // is still there for the next session or the destructor.
    if (model_->columnCount() == 0) return;
    // A section outside the model's columns is kept as −1.
    KeptLayout().sortColumn = column < model_->columnCount() ? column : -1;
    KeptLayout().ascending = order == Qt::AscendingOrder;
  });
  setModel(model_);
  EnableMarkSortedColumn(true);
  SetScalingRange(kMinScale, kMaxScale);
  SetHeaderLineCount(2);
  // The menu bar's colour of the palette in use.
  model_->SetReadingBackground(QApplication::palette().color(QPalette::Window));
  SetLayoutStore(kLayoutSection, 0, registryFile);
  // Restored once; the columns it applies to come with the first session.
  layout_ = StoredLayout();
}

// Without columns the kept layout is saved, so that clearing the grid before closing loses
// nothing.
CMultiLineHeaderGridCtrl::~CMultiLineHeaderGridCtrl() {
  if (model_->columnCount() > 0) {
    SaveState();
  } else if (layout_) {
    (void)SaveLayout(*layout_);
  }
}

GridLayoutStore::Layout& CMultiLineHeaderGridCtrl::KeptLayout() {
  if (!layout_) layout_.emplace();
  return *layout_;
}

// The kept list is indexed by column and grows as needed: a width for column 4 in a list of two
// makes it five long, with default entries at 2 and 3. Entries beyond the present session's
// columns stay for a later one.
void CMultiLineHeaderGridCtrl::OnUserColumnWidth(int column, int baseWidth) {
  auto& columns = KeptLayout().columns;
  if (static_cast<std::size_t>(column) >= columns.size()) columns.resize(column + 1);
  columns[static_cast<std::size_t>(column)] = GridLayoutStore::Column{column, true, baseWidth};
}

void CMultiLineHeaderGridCtrl::SetChannelValue(const MultiGasSensorRecord* records, int count) {
  // Only the pointer is kept, so the records must stay alive while GetSensorDecimals or
  // BuildHeader may read them. A null pointer or negative count gives zero records.
  records_ = records;
  recordCount_ = records != nullptr ? std::max(0, count) : 0;
}

// The first record with the id decides; without a match the result is kDefaultDecimals.
std::uint16_t CMultiLineHeaderGridCtrl::GetSensorDecimals(std::uint32_t instrumentId) const {
  for (int i = 0; i < recordCount_; ++i) {
    if (records_[i].sensorId == instrumentId) return records_[i].decimals;
  }
  return kDefaultDecimals;
}

std::uint32_t CMultiLineHeaderGridCtrl::GetSensorUnit(std::uint32_t instrumentId) {
  return MultiGasSensorUnit(instrumentId);
}

std::uint32_t CMultiLineHeaderGridCtrl::SensorClassId(std::uint16_t code) { return MultiGasSensorClassId(code); }

void CMultiLineHeaderGridCtrl::SetHeaderLineCount(int lines) { header_->SetHeaderLineCount(lines); }

void CMultiLineHeaderGridCtrl::RemoveAll() { model_->RemoveAll(); }

void CMultiLineHeaderGridCtrl::DeleteAllColumns() {
  model_->RemoveAllColumns();
}

void CMultiLineHeaderGridCtrl::RemoveAllHeaderItems() { header_->RemoveAllHeaderItems(); }

void CMultiLineHeaderGridCtrl::BuildHeader(std::vector<DatalogSessionChannel> sensors) {
  sensors_ = std::move(sensors);
  header_->RemoveAllHeaderItems();
  std::vector<DatalogGridModel::Column> columns;
  std::vector<int> widths;
  // The time column belongs to no sensor, hence −1. From here on widths gets one entry for each
  // entry in columns, as the loop below pairs them by index.
  columns.push_back({DatalogGridModel::Kind::kTime, -1, 0, 0, UiText(kStartTimeText)});
  // Widened where the font in use needs more for a whole date and time.
  widths.push_back(std::max(kStartTimeWidth, QFontMetrics(font()).horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) +
                                                 kTimeMargin));
  for (std::size_t i = 0; i < sensors_.size(); ++i) {
    const MultiGasChannelLayout layout = MultiGasChannelLayoutOf(sensors_[i].sensorId);
    const std::uint32_t unit = layout.unit;
    const int decimals = GetSensorDecimals(layout.instrumentId);
    const int sensor = static_cast<int>(i);
    // The group starts at the next free column and spans what this pass adds. A sensor with
    // averages followed by one without gives groups {1, 3} and {4, 1}, after the time column at 0.
    const int first = static_cast<int>(columns.size());
    columns.push_back({DatalogGridModel::Kind::kReading, sensor, unit, decimals, QStringLiteral("READING")});
    if (layout.averages) {
      columns.push_back({DatalogGridModel::Kind::kStel, sensor, unit, decimals, QStringLiteral("STEL")});
      columns.push_back({DatalogGridModel::Kind::kTwa, sensor, unit, decimals, QStringLiteral("TWA")});
      widths.insert(widths.end(), {kReadingWidth, kAverageWidth, kAverageWidth});
    } else {
      widths.push_back(kSingleReadingWidth);
    }
    const QString label = QString::fromStdString(layout.label);
    header_->AddHeaderItem({first, static_cast<int>(columns.size()) - first, label});
  }
  model_->SetColumns(std::move(columns), static_cast<int>(sensors_.size()));
  // The widths follow SetColumns because the columns have to exist before they can be sized.
  for (std::size_t column = 0; column < widths.size(); ++column) SetColumnBaseWidth(static_cast<int>(column), widths[column]);
  // RemoveAllHeaderItems above also cleared this mark, so it is set again for each build.
  header_->SetHeaderMultiLine(0, true);
  columnsNew_ = true;
}

void CMultiLineHeaderGridCtrl::AddDatalogRow(const DatalogSampleRow& row) { model_->Append(row); }

void CMultiLineHeaderGridCtrl::AddSessionRows(const DatalogSampleColumns& samples) { model_->AppendSession(samples); }

void CMultiLineHeaderGridCtrl::AdjustLayout() {
  // The kept layout is applied once per build, over the default widths; further calls for the same
  // columns only show added rows and repaint the header.
  if (columnsNew_ && layout_) ApplyLayout(*layout_);
  columnsNew_ = false;
  model_->ShowAddedRows();
  header_->viewport()->update();
}

void CMultiLineHeaderGridCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    // The event's position is relative to the viewport, which lies inside the grid, while the
    // signal reports grid coordinates.
    const QPoint at = viewport()->mapTo(this, event->position().toPoint());
    emit RightClicked(at.x(), at.y());
  }
  CGridCtrl::mousePressEvent(event);
}
