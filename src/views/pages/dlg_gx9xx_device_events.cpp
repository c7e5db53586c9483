/*
 * Shows an instrument's alarms, bump tests or calibrations, or the events of event files, in one
 * list, and exports them or starts a certificate. The list's rows hold record indexes; texts are
 * made on demand by CellText, which picks the record vector by rowSource_. Rows are built in a
 * fixed order: BeginRows names the source and empties the list, AppendRow numbers the rows, and
 * EndListUpdate measures and hands them over. Records take their unit and decimals from the
 * attached product or, without one, from the sensor id. Sorting moves row indexes while the
 * records stay in place, so an index stays good until the next fill or clear.
 */
#include "views/pages/dlg_gx9xx_device_events.h"

#include <glog/logging.h>

#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "controls/edit_grid_list_ctrl.h"
#include "datalog/calibration_type.h"
#include "datalog/datalog_tables.h"
#include "datalog/event_certificate_group.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "model/pid/pid_gas.h"
#include "platform/legacy_code_page.h"
#include "protocol/check_valid.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/kvcommon.h"
#include "views/csv_export.h"
#include "views/report_dialog_opener.h"
#include "views/view_host.h"
#include "vornedlg/qt_prompt.h"
#include "vornedlg/ui_text.h"

namespace {

// UI texts of the columns and rows.
constexpr int kNumberText = 277;
constexpr int kUserText = 353;
constexpr int kUserIdText = 284;
constexpr int kAlarmSensorText = 425;
constexpr int kTypeText = 278;
constexpr int kReadingText = 282;
constexpr int kStartTimeText = 188;
constexpr int kDurationText = 283;
constexpr int kSerialText = 383;
constexpr int kSensorText = 685;
constexpr int kResultText = 279;
constexpr int kTimeText = 281;
constexpr int kReadingAfterCalText = 280;
constexpr int kNotAvailableText = 365;
constexpr int kNotOfInstrumentText = 688;

// Units and the family codes whose alarm layout differs.
using datalog_unit::kPercent;
using datalog_unit::kPercentLel;
using datalog_unit::kPpm;
constexpr int kFamilyPid = 10;
constexpr int kFamilyMultiGas = 11;
constexpr int kFamilyDiffusion = 14;

// A page smaller than this shows too few rows to be of use.
constexpr int kMinimumWidthChars = 60;
constexpr int kMinimumHeightLines = 8;
// The default size shows every column of the widest layout whole.
constexpr int kDefaultWidthChars = 170;
// Room for the cell's padding and grid line beside the text.
constexpr int kCellMargin = 12;
// Rows whose every cell is measured for the column widths; beyond them a column is measured on
// the cells that hold its widest values.
constexpr int kMeasuredRows = 256;
constexpr int kDefaultHeightLines = 16;
// Counts the whole cell, unit suffix included, so the closing bracket is the first thing an
// overlong reading loses.
constexpr int kReadingMaxChars = 63;
constexpr std::size_t kUserIdMax = 10;

// The cast drops the fraction, so adding 0.5 rounds a non-negative width to the nearest pixel: 10
// % of 333 is 33.3 and gives 33, of 337 is 33.7 and gives 34.
int Round(int width, double fraction) { return static_cast<int>(width * fraction + 0.5); }

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// The user id as the 8-bit code page holds it: at most 10 characters.
QString UserIdCell(const DatalogAlarmRecord& record) {
  const LegacyCodePage& page = LegacyCodePage::Configured();
  // The cut is made on the narrow text, because a UTF-8 text cut at byte 10 could lose part of a
  // multi-byte character.
  std::string narrow = page.FromUtf8(record.GetFieldText(7));
  if (narrow.size() > kUserIdMax) narrow.resize(kUserIdMax);
  return Text(page.ToUtf8(narrow));
}

QString ReadingCell(const DatalogAlarmRecord& record) {
  return Text(record.GetPeakReadingText() + " (" + record.GetUnitName() + ")").left(kReadingMaxChars);
}

// The columns of an alarm row after "NO.", by the page's layout: with the user (and the serial,
// where the family has the column) or without.
enum class AlarmColumn { kUser, kSensor, kType, kReading, kStart, kDuration, kSerial, kNone };

// Maps a list column to its meaning for both the cell texts and the width keys, so the two cannot
// disagree. The order here has to match the titles in SetupColumns and the time columns in
// IsTimeColumn. With the user column, 5 is the start time; without it, 5 is the duration and 4 the
// start time.
AlarmColumn AlarmColumnAt(int layout, int column) {
  using enum AlarmColumn;
  static constexpr AlarmColumn kWithUser[] = {kUser, kSensor, kType, kReading, kStart, kDuration, kSerial};
  static constexpr AlarmColumn kWithoutUser[] = {kSensor, kType, kReading, kStart, kDuration};
  // Column 0 is "NO.", which CellText answers itself; here it becomes -1 and ends as kNone, as
  // does a column past the end of its layout.
  const int at = column - 1;
  if (layout == CDlgGX9xxDeviceEvents::kAlarmsWithUser && at >= 0 && at < static_cast<int>(std::size(kWithUser))) {
    return kWithUser[at];
  }
  if (layout == CDlgGX9xxDeviceEvents::kAlarms && at >= 0 && at < static_cast<int>(std::size(kWithoutUser))) {
    return kWithoutUser[at];
  }
  return kNone;
}

// Records carry a 16-bit sensor id, while the InstrumentId tests are given a 32-bit one with the
// bare sensor base in it.
std::uint32_t FullSensorId(std::uint16_t sensorId) { return InstrumentId::kBareSensorBase | sensorId; }

// Combustible and LEL sensors are tested separately but shown alike, in %LEL.
bool IsLelKind(std::uint16_t sensorId) {
  const std::uint32_t id = FullSensorId(sensorId);
  return InstrumentId::IsCombustibleSensor(id) || InstrumentId::IsLelSensor(id);
}

DatalogRawTime StartOf(const DatalogAlarmRecord& record) {
  // Zeroed first, so the caller gets a defined time even if the field call leaves it untouched.
  DatalogRawTime raw{};
  record.GetTimeField(0, &raw);
  return raw;
}

}  // namespace

// Each sensor's format and gas, looked up once per fill: the sensor tables are searched, and the
// alarms of one fill come from one set of tables.
class CDlgGX9xxDeviceEvents::SensorFormats {
 public:
  // The format lookup is passed in because the two users differ: event files go by the sensor id
  // alone, the attached instrument's alarms by FormatOf.
  explicit SensorFormats(std::function<Format(std::uint16_t sensorId)> formatOf) : formatOf_(std::move(formatOf)) {}

  // A record or its compact form.
  template <class Alarm>
  void Apply(Alarm& alarm, const DatalogTables& tables) {
    const std::uint16_t sensorId = alarm.GetSensorId();
    auto found = sensors_.find(sensorId);
    if (found == sensors_.end()) {
      // The gas library is set up at the first sensor met, so a fill without alarms does not pay
      // for it.
      if (!library_) {
        library_.emplace();
        library_->SetDefaultType();
      }
      // The gas is found through the sensor's name in the tables of the alarm that first names
      // this sensor; later alarms with the same id reuse the result whatever tables they bring.
      const Sensor sensor{formatOf_(sensorId), library_->FindIdByFormula(tables.SensorName(sensorId))};
      found = sensors_.emplace(sensorId, sensor).first;
    }
    const Sensor& sensor = found->second;
    alarm.SetFormat(sensor.format.unit, sensor.format.decimals, sensor.gasId);
  }

 private:
  struct Sensor {
    Format format;
    std::uint16_t gasId;
  };
  std::function<Format(std::uint16_t sensorId)> formatOf_;
  std::optional<GasLib> library_;
  std::unordered_map<std::uint16_t, Sensor> sensors_;
};

namespace {

// The one sensor of a photo-ionisation instrument in the form the certificate reads.
MultiGasSensorRecord SensorRecordOf(const SensorInfoRecord& info) {
  MultiGasSensorRecord sensor;
  sensor.enabled = 1;
  sensor.sensorId = info.sensorId;
  // The source has one id, which serves as both sensor id and module id.
  sensor.moduleId = info.sensorId;
  // std::copy checks no bounds, so the destination array must be at least as long as the source.
  // The last byte is then overwritten with a terminator, so the serial ends within the array even
  // when the source fills it.
  std::copy(info.serialNumber.begin(), info.serialNumber.end(), sensor.serialNumber.begin());
  sensor.serialNumber.back() = '\0';
  sensor.highAlarm = static_cast<std::int32_t>(info.high);
  sensor.lowAlarm = static_cast<std::int32_t>(info.low);
  sensor.stelAlarm = static_cast<std::int32_t>(info.stel);
  sensor.twaAlarm = static_cast<std::int32_t>(info.twa);
  sensor.span = static_cast<std::int32_t>(info.span);
  sensor.range = static_cast<std::int32_t>(info.range);
  sensor.decimals = info.decimalPlaces;
  sensor.unit = info.unitId;
  sensor.measurementGasId = info.measurementGasId;
  sensor.calibrationGasId = info.calibrationGasId;
  return sensor;
}

}  // namespace

// Wires the list to the page through two callbacks, one for the row order and one for the cell
// texts. The list is a child widget, destroyed after the page's own members, which is why the
// destructor takes the cell source back.
CDlgGX9xxDeviceEvents::CDlgGX9xxDeviceEvents(QWidget* parent)
    : QWidget(parent), list_(new CEditGridListCtrl(this)), gasLibrary_([] {
        // The library gets its default type before its address is given to a record.
        GasLib library;
        library.SetDefaultType();
        return library;
      }()) {
  list_->setObjectName(QString::number(kListId));
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setFocusPolicy(Qt::StrongFocus);
  list_->SetRowOrder([this](int column, bool ascending) { return SortedRows(column, ascending); });
  list_->ListModel()->SetCellSource([this](qint64 recordIndex, int column) { return CellText(recordIndex, column); });
  // The page decides the direction of a header click.
  QHeaderView* header = list_->horizontalHeader();
  // Drops the list's own handling of header clicks. If it stayed, one click would be handled
  // twice, by the list and by OnHeaderClick.
  disconnect(header, &QHeaderView::sectionClicked, list_, nullptr);
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) { OnHeaderClick(column); });
  connect(list_, &QWidget::customContextMenuRequested, this, &CDlgGX9xxDeviceEvents::OnContextMenu);
  // The filter sits on the viewport because its width also changes when a vertical scroll bar
  // comes or goes, which the list's own size does not show.
  list_->viewport()->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
  const QFontMetrics metrics(font());
  setMinimumSize(metrics.averageCharWidth() * kMinimumWidthChars, metrics.height() * kMinimumHeightLines);
}

// The list outlives the records that its rows' texts come from.
CDlgGX9xxDeviceEvents::~CDlgGX9xxDeviceEvents() { list_->ListModel()->SetCellSource({}); }

// The attach methods detach first, so at most one of the three product pointers is set and the
// order in which other methods test them does not matter. The product is not owned. Rows already
// shown keep their format until FillBumpCalEvents runs again.
void CDlgGX9xxDeviceEvents::AttachPidGas(PidGas* product) {
  DetachProduct();
  pid_ = product;
}

void CDlgGX9xxDeviceEvents::AttachMultiGas(MultiGas* product) {
  DetachProduct();
  multi_ = product;
}

void CDlgGX9xxDeviceEvents::AttachMulDiffuGas(MulDiffuGas* product) {
  DetachProduct();
  diffusion_ = product;
}

void CDlgGX9xxDeviceEvents::DetachProduct() {
  pid_ = nullptr;
  multi_ = nullptr;
  diffusion_ = nullptr;
}

// Gives the widths as shares of the client width w, in column order. The count has to agree with
// the titles of SetupColumns, since ApplyColumnWidths pairs them by position.
std::vector<int> CDlgGX9xxDeviceEvents::ColumnWidths(int pageKind, int family, int w) {
  switch (pageKind) {
    case kAlarmsWithUser: {
      std::vector<int> widths{Round(w, 0.15), Round(w, 0.10), Round(w, 0.05), Round(w, 0.09),
                              Round(w, 0.15), Round(w, 0.155), Round(w, 0.155)};
      // The first seven columns take 85 % of the width; the serial's 15 % fills the rest. The
      // condition must stay the same as the one that adds the serial title in SetupColumns.
      if (family != kFamilyPid && family != kFamilyMultiGas && family != kFamilyDiffusion) {
        widths.push_back(Round(w, 0.15));
      }
      return widths;
    }
    case kBumps:
      // The last width leaves out a share that no column takes: the four add up to 105 %.
      return {Round(w, 0.10), Round(w, 0.20), Round(w, 0.10), w - Round(w, 0.10) - Round(w, 0.15) - Round(w, 0.10)};
    case kCalibrations: {
      const int a = Round(w, 0.10);
      const int b = Round(w, 0.15);
      // For w = 1000 the columns are 100, 100, 100, 100, 150 and 1000 - 300 - 300 = 400 wide.
      return {a, a, a, a, b, w - 3 * a - 2 * b};
    }
    case kAlarms:
      return {Round(w, 0.04), Round(w, 0.10), Round(w, 0.09), Round(w, 0.15), Round(w, 0.155), Round(w, 0.155)};
    default:
      return {};
  }
}

// Rebuilds the columns for a page kind and family. The rows go but the records stay, so a fill
// call is needed to show them again in the new layout.
void CDlgGX9xxDeviceEvents::SetupColumns(int pageKind, int family) {
  list_->SetOwner(nullptr);
  list_->SetRedraw(false);
  // Rows first: a column removed under a row would make its texts kept.
  list_->DeleteAllItems();
  while (list_->GetColumnCount() > 0) list_->DeleteColumn(0);
  // Widths measured under the old columns mean nothing for the new ones.
  cellWidths_.clear();
  family_ = family;
  pageKind_ = pageKind;
  // No column counts as sorted now, so the first header click sorts ascending whichever column it
  // hits.
  sortColumn_ = -1;
  list_->horizontalHeader()->setSortIndicatorShown(false);
  std::vector<int> titles;
  switch (pageKind) {
    case kAlarmsWithUser:
      titles = {kNumberText, family == kFamilyMultiGas ? kUserText : kUserIdText, kAlarmSensorText, kTypeText,
                kReadingText, kStartTimeText, kDurationText};
      if (family != kFamilyPid && family != kFamilyMultiGas && family != kFamilyDiffusion) titles.push_back(kSerialText);
      break;
    case kBumps:
      titles = {kNumberText, kSensorText, kResultText, kTimeText};
      break;
    case kCalibrations:
      titles = {kNumberText, kSensorText, kTypeText, kResultText, kReadingAfterCalText, kTimeText};
      break;
    case kAlarms:
      titles = {kNumberText, kAlarmSensorText, kTypeText, kReadingText, kStartTimeText, kDurationText};
      break;
    default:
      break;
  }
  for (std::size_t column = 0; column < titles.size(); ++column) {
    list_->InsertColumn(static_cast<int>(column), UiText(titles[column]));
  }
  // Runs before EndListUpdate, while cellWidths_ is still empty, so the widths come from the
  // shares and the headings alone.
  ApplyColumnWidths();
  // No rows are pending here; the call serves to size cellWidths_ to the new columns and to turn
  // redrawing on again.
  EndListUpdate();
}

// A narrow list keeps every heading and cell whole and scrolls instead.
void CDlgGX9xxDeviceEvents::ApplyColumnWidths() {
  const std::vector<int> widths = ColumnWidths(pageKind_, family_, list_->viewport()->width());
  const QHeaderView* header = list_->horizontalHeader();
  for (int column = 0; column < list_->GetColumnCount() && column < static_cast<int>(widths.size()); ++column) {
    const auto at = static_cast<std::size_t>(column);
    // After BeginRows or SetupColumns the measured widths may be missing; 0 then lets the share or
    // the heading decide.
    const int cells = at < cellWidths_.size() ? cellWidths_[at].pixels : 0;
    // The greatest of share, heading and widest measured cell wins: a share of 60 pixels beside a
    // cell of 95 gives at least 95.
    list_->SetColumnWidth(column, std::max({widths[at], header->sectionSizeHint(column), cells}));
  }
}

// Tells whether a key lies outside the sizes met so far in its group, and widens the range to take
// it in. With 3 to 40 met, 25 answers false; 120 answers true and the range becomes 3 to 120. Both
// ends count because a negative number grows longer as it gets smaller.
bool CDlgGX9xxDeviceEvents::CellWidth::Widens(const WidthKey& key) {
  for (Sizes& met : sizes) {
    if (met.group != key.group) continue;
    // Has to be worked out before the two updates below, after which no key would lie outside the
    // range.
    const bool wider = key.size > met.most || key.size < met.least;
    met.most = std::max(met.most, key.size);
    met.least = std::min(met.least, key.size);
    return wider;
  }
  // The first key of a group is news by definition, so its cell gets measured.
  sizes.push_back({key.group, key.size, key.size});
  return true;
}

// Measures the pending rows' cells: every one of the first rows; beyond them, in each group of
// cells, those at the smallest and greatest size that are beyond any met before, and a text
// without a width key when it is longer than any measured in its column. A list of 65 535 rows
// is so measured on a few cells per column, without making the others' texts.
void CDlgGX9xxDeviceEvents::WidenForRows(int firstRow) {
  // The list's font is used here, not the page's, since the list draws the cells.
  const QFontMetrics metrics(list_->font());
  const int count = list_->GetColumnCount();
  // Grows but does not clear, so the widths of rows already in the list stay valid and adding one
  // record measures that record alone.
  if (static_cast<int>(cellWidths_.size()) < count) cellWidths_.resize(static_cast<std::size_t>(count));
  // Names, types and serials repeat from row to row: each text is laid out once.
  QHash<QString, int> advances;
  // Makes the cell's text and raises the column's widest pixel and character counts; neither is
  // lowered here.
  const auto measure = [&](CellWidth& widest, std::size_t recordIndex, int column) {
    const QString text = CellText(static_cast<qint64>(recordIndex), column);
    auto advance = advances.constFind(text);
    if (advance == advances.constEnd()) advance = advances.insert(text, metrics.horizontalAdvance(text));
    widest.characters = std::max(widest.characters, text.size());
    widest.pixels = std::max(widest.pixels, *advance + kCellMargin);
  };
  // The rows of each group at its smallest and greatest size among the pending rows.
  struct Extremes {
    std::uint64_t group;
    std::int64_t least;
    std::size_t leastRecord;
    std::int64_t most;
    std::size_t mostRecord;
  };
  std::vector<std::vector<Extremes>> extremes(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < pendingRows_.size(); ++i) {
    // Counts from the top of the list, not of this batch: with 250 rows present, pending rows 0 to
    // 5 are still measured in full and row 6 is not.
    const bool sampled = firstRow + static_cast<int>(i) < kMeasuredRows;
    const auto recordIndex = static_cast<std::size_t>(pendingRows_[i]);
    for (int column = 0; column < count; ++column) {
      CellWidth& widest = cellWidths_[static_cast<std::size_t>(column)];
      const std::optional<WidthKey> key = CellWidthKey(recordIndex, column);
      if (sampled) {
        // The answer is not needed, as the cell is measured anyway; the call records the size, so
        // that later rows within the range can be skipped.
        if (key) widest.Widens(*key);
        measure(widest, recordIndex, column);
      } else if (!key) {
        const QString text = CellText(static_cast<qint64>(recordIndex), column);
        // The text is needed to know its length, but laying it out is the costly part and is done
        // for a longer text alone.
        if (text.size() > widest.characters) measure(widest, recordIndex, column);
      } else {
        std::vector<Extremes>& groups = extremes[static_cast<std::size_t>(column)];
        auto found = std::find_if(groups.begin(), groups.end(), [&](const Extremes& e) { return e.group == key->group; });
        if (found == groups.end()) {
          // The group's first row is both its smallest and its greatest, so a later row can pass
          // at most one of the two ends and the tests below may exclude each other.
          groups.push_back({key->group, key->size, recordIndex, key->size, recordIndex});
        } else if (key->size < found->least) {
          found->least = key->size;
          found->leastRecord = recordIndex;
        } else if (key->size > found->most) {
          found->most = key->size;
          found->mostRecord = recordIndex;
        }
      }
    }
  }
  for (int column = 0; column < count; ++column) {
    CellWidth& widest = cellWidths_[static_cast<std::size_t>(column)];
    for (const Extremes& group : extremes[static_cast<std::size_t>(column)]) {
      // Asks again against everything measured earlier, including the rows measured in full. If
      // the group has one size, the first call takes it in and the second answers false, so the
      // same cell is not measured twice.
      if (widest.Widens({group.group, group.least})) measure(widest, group.leastRecord, column);
      if (widest.Widens({group.group, group.most})) measure(widest, group.mostRecord, column);
    }
    // Columns are widened here and not narrowed, so rows added one at a time do not make them jump
    // back.
    if (list_->GetColumnWidth(column) < widest.pixels) list_->SetColumnWidth(column, widest.pixels);
  }
}

QSize CDlgGX9xxDeviceEvents::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.averageCharWidth() * kDefaultWidthChars, metrics.height() * kDefaultHeightLines};
}

// The columns stay the same fractions of the list's client width however it changes.
bool CDlgGX9xxDeviceEvents::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::Resize && list_->GetColumnCount() > 0) {
    // Works from the widths already measured, so a resize makes no cell texts.
    ApplyColumnWidths();
  }
  // The resize is passed on rather than consumed, as the viewport still has to handle it itself.
  return QWidget::eventFilter(watched, event);
}

// The page's layout keeps the list on the whole page at any size, so the host's pixel size
// has nothing left to move.
void CDlgGX9xxDeviceEvents::ResizeList(int /*height*/, int /*width*/) {}

void CDlgGX9xxDeviceEvents::SetSensorUnit(unsigned position, std::uint8_t unitId) {
  // Positions past the end are ignored; the list of units does not grow here.
  if (position < units_.size()) units_[position] = unitId;
}

// Judges by the kind of sensor alone, for events that have no instrument to ask. What is neither
// %LEL nor oxygen counts as ppm.
CDlgGX9xxDeviceEvents::Format CDlgGX9xxDeviceEvents::SensorIdFormat(std::uint16_t sensorId) {
  if (IsLelKind(sensorId)) return {kPercentLel, 1};
  if (InstrumentId::IsO2Sensor(FullSensorId(sensorId))) return {kPercent, 1};
  return {kPpm, 1};
}

// Asks the attached multi-gas or diffusion instrument. A photo-ionisation instrument is not asked
// here: the calibration paths read its unit themselves, and its other records go by the sensor id.
CDlgGX9xxDeviceEvents::Format CDlgGX9xxDeviceEvents::FormatOf(std::uint16_t sensorId) const {
  if (multi_ != nullptr) {
    // The unit is narrowed to 8 bits, the size that Format and the records' setters work with.
    return {static_cast<std::uint8_t>(multi_->GetSensorUnit(sensorId)), multi_->GetSensorDecimals(sensorId)};
  }
  if (diffusion_ != nullptr) {
    return {static_cast<std::uint8_t>(diffusion_->GetModuleWordBySensorId(sensorId)),
            diffusion_->GetSensorDecimalsById(sensorId)};
  }
  return SensorIdFormat(sensorId);
}

// Starts a new set of rows and stops redrawing, so it must be followed by EndListUpdate, which
// turns redrawing on again. The row count is a reservation, not a promise: more or fewer rows may
// follow.
void CDlgGX9xxDeviceEvents::BeginRows(RowSource source, std::size_t rows) {
  list_->SetRedraw(false);
  list_->DeleteAllItems();
  pendingRows_.clear();
  recordRows_.clear();
  pendingRows_.reserve(rows);
  recordRows_.reserve(rows);
  cellWidths_.clear();
  // From here on CellText, RecordTime and IsTimeColumn read the new source, so the old rows have
  // to be gone by now.
  rowSource_ = source;
}

// The rows made since BeginRows go into the list in one step: row by row, the list would
// signal every row.
void CDlgGX9xxDeviceEvents::EndListUpdate() {
  // Must come before the rows are handed over: the item count is then still the number of the
  // first pending row, and pendingRows_ is still filled.
  WidenForRows(list_->GetItemCount());
  list_->ListModel()->AppendSourcedRows(pendingRows_);
  // A file's worth of rows leaves its memory to what comes next.
  pendingRows_ = {};
  list_->SetRedraw(true);
  list_->viewport()->update();
}

void CDlgGX9xxDeviceEvents::AppendRow(std::size_t recordIndex, Reading reading) {
  // Pending rows count too, as they are not in the list yet: with 10 rows listed and 2 pending,
  // the new row is 12 and its "NO." is 13.
  const int row = list_->GetItemCount() + static_cast<int>(pendingRows_.size());
  // The index can run ahead of the rows. If five alarms are stored while the list shows another
  // source, BeginRows empties recordRows_ and the sixth alarm needs entry 5; entries 0 to 4 stay
  // at their defaults without rows.
  if (recordIndex >= recordRows_.size()) recordRows_.resize(recordIndex + 1);
  // The number is kept by record and not by row, so it travels with the record when the list is
  // sorted.
  recordRows_[recordIndex] = {static_cast<std::uint32_t>(row + 1), reading};
  pendingRows_.push_back(static_cast<qint64>(recordIndex));
}

// Appends one alarm with its row. Its unit and decimals are not touched here; FillBumpCalEvents
// sets them.
void CDlgGX9xxDeviceEvents::AddAlarmEvent(DatalogAlarmRecord record, std::string_view /*serial*/) {
  if (rowSource_ != RowSource::kAlarms) BeginRows(RowSource::kAlarms);
  // The size before push_back is the index the record is about to get. The record must then be
  // stored before EndListUpdate, which reads it to measure the cells.
  AppendRow(alarms_.size());
  alarms_.push_back(std::move(record));
  EndListUpdate();
}

// Takes the format from the instrument attached now; FillBumpCalEvents applies it afresh if that
// changes.
void CDlgGX9xxDeviceEvents::AddBumpEvent(DatalogBumpRecord record) {
  if (rowSource_ != RowSource::kBumps) BeginRows(RowSource::kBumps);
  const Format format = FormatOf(record.GetSensorId());
  KeepRecordSerial(record.GetSerialText());
  record.SetUnitAndDecimals(format.unit, format.decimals);
  record.SetGasLibrary(&gasLibrary_);
  AppendRow(bumps_.size());
  bumps_.push_back(std::move(record));
  EndListUpdate();
}

void CDlgGX9xxDeviceEvents::AddCalibrationEvent(DatalogCalibrationRecord record) {
  if (rowSource_ != RowSource::kCalibrations) BeginRows(RowSource::kCalibrations);
  KeepRecordSerial(record.GetSerialText());
  // The photo-ionisation instrument has one sensor, so its unit and decimals apply whatever sensor
  // id the record carries.
  const Format format = pid_ != nullptr ? Format{static_cast<std::uint8_t>(pid_->GetMeasurementUnit()),
                                                 pid_->GetDecimalPlaces()}
                                        : FormatOf(record.GetSensorId());
  record.SetUnitAndDecimals(format.unit, format.decimals);
  record.SetGasLibrary(&gasLibrary_);
  // Called for its side effect: it settles the record's type, which CalibrationCell later reads
  // but cannot set. The text id it returns is not needed here.
  GetCalibrationTypeText(record);
  // kAsAdded makes the reading column show "not available" for a failed calibration, until a fill
  // rebuilds the row with another reading kind.
  AppendRow(calibrations_.size(), Reading::kAsAdded);
  calibrations_.push_back(std::move(record));
  EndListUpdate();
}

void CDlgGX9xxDeviceEvents::KeepRecordSerial(const std::string& serial) {
  // A record without a serial leaves the one noted earlier, so the export gets the serial of the
  // last record that had one, cut to kRecordSerialMax.
  if (!serial.empty()) recordSerial_ = serial.substr(0, kRecordSerialMax);
}

// Stores an event in compact form without making a row; FillGeneralEvents does that. The tables of
// the latest event serve for the whole collection, so the events must share one set, and it must
// stay alive until ClearGeneralEvents.
void CDlgGX9xxDeviceEvents::AddGeneralEvent(const DatalogAlarmRecord& record, std::string_view serial) {
  generalTables_ = &record.Tables();
  // The serial's index is worked out before the new element exists, so GeneralSerialIndex still
  // finds the previous event at the back.
  general_.emplace_back(record, GeneralSerialIndex(serial.substr(0, std::min(serial.size(), kGeneralSerialMax))));
}

// The events of one file name its serial in turn: the last one is looked at first.
std::uint32_t CDlgGX9xxDeviceEvents::GeneralSerialIndex(std::string_view serial) {
  if (!general_.empty() && generalSerials_[general_.back().GetSerial()] == serial) return general_.back().GetSerial();
  const auto [found, added] =
      generalSerialIndexes_.try_emplace(std::string(serial), static_cast<std::uint32_t>(generalSerials_.size()));
  if (added) generalSerials_.emplace_back(serial);
  return found->second;
}

// These members go together, since the events hold indexes into the serials and need the tables to
// be read. A null table pointer does no harm while general_ is empty, because it is followed per
// event.
void CDlgGX9xxDeviceEvents::ClearGeneralEvents() {
  general_.clear();
  generalSerials_.clear();
  generalSerialIndexes_.clear();
  generalTables_ = nullptr;
}

std::vector<CDlgGX9xxDeviceEvents::GeneralEvent> CDlgGX9xxDeviceEvents::GetGeneralEvents() const {
  std::vector<GeneralEvent> events;
  events.reserve(general_.size());
  // Expands the compact event back into a full record and adds its own copy of the serial text, so
  // the result stays usable after the page is cleared.
  for (const EventFileAlarm& alarm : general_) {
    events.push_back({alarm.Record(*generalTables_), generalSerials_[alarm.GetSerial()]});
  }
  return events;
}

void CDlgGX9xxDeviceEvents::ReserveGeneralEvents(std::size_t more) {
  const std::size_t needed = general_.size() + more;
  // Reserving the exact need for file after file would move the events each time. At least
  // doubling avoids that: 1000 events filling their capacity plus 10 more reserve 2000, not 1010.
  if (needed > general_.capacity()) general_.reserve(std::max(needed, 2 * general_.capacity()));
}

void CDlgGX9xxDeviceEvents::FillGeneralEvents() {
  // Has to come before the rows, as it moves the events that the rows refer to by index. Row
  // numbers then follow the sorted order, with the newest event as 1.
  FormatAndSortGeneralEvents();
  BeginRows(RowSource::kGeneral, general_.size());
  for (std::size_t i = 0; i < general_.size(); ++i) AppendRow(i);
  EndListUpdate();
}

void CDlgGX9xxDeviceEvents::FormatAndSortGeneralEvents() {
  // Newest first; a stable sort keeps the file's order among equal times, invalid dates last.
  // The keys are made once per event, not at every comparison; the order sorts as indexes and
  // the events, kept in the rows' order for the export, move in place along its cycles.
  std::vector<std::int64_t> keys(general_.size());
  std::vector<std::uint32_t> order(general_.size());
  // The events come from files and not from the attached instrument, so the sensor id alone
  // decides their format.
  SensorFormats formats(&CDlgGX9xxDeviceEvents::SensorIdFormat);
  for (std::size_t i = 0; i < general_.size(); ++i) {
    EventFileAlarm& alarm = general_[i];
    formats.Apply(alarm, *generalTables_);
    // The lowest key puts an event without a valid date at the end of the descending sort.
    keys[i] = EventTimeKey(alarm.GetStart()).value_or(std::numeric_limits<std::int64_t>::min());
    order[i] = static_cast<std::uint32_t>(i);
  }
  std::stable_sort(order.begin(), order.end(), [&keys](std::uint32_t a, std::uint32_t b) { return keys[a] > keys[b]; });
  // order[i] is the event that goes to i, and becomes i once it is there.
  for (std::size_t start = 0; start < order.size(); ++start) {
    // Events that were in place from the start, or were settled by an earlier cycle, are skipped
    // here.
    if (order[start] == start) continue;
    // The first place of a cycle is overwritten first, so its event is kept aside until the cycle
    // closes.
    const EventFileAlarm held = general_[start];
    std::size_t at = start;
    // With order {2, 0, 1}, place 0 takes event 2, then place 2 takes event 1; place 1 wants event
    // 0, the start, so the loop ends and the held event goes there. Each event moves once, and one
    // spare copy is enough.
    while (order[at] != start) {
      const std::size_t from = order[at];
      general_[at] = general_[from];
      order[at] = static_cast<std::uint32_t>(at);
      at = from;
    }
    general_[at] = held;
    order[at] = static_cast<std::uint32_t>(at);
  }
}

// Finds the format for rebuilding a calibration row. The units set through SetSensorUnit go first,
// matched by the sensor's position in the instrument; the instrument's own unit is the fallback.
CDlgGX9xxDeviceEvents::Format CDlgGX9xxDeviceEvents::CalibrationRebuildFormat(std::uint16_t sensorId) const {
  if (pid_ != nullptr) {
    // The one sensor's unit; the model's when the host gave no list.
    const std::uint8_t unit = units_.empty() ? static_cast<std::uint8_t>(pid_->GetMeasurementUnit()) : units_[0];
    return {unit, pid_->GetDecimalPlaces()};
  }
  if (multi_ == nullptr && diffusion_ == nullptr) return SensorIdFormat(sensorId);
  const int position =
      multi_ != nullptr ? multi_->FindModuleIndexBySensorId(sensorId) : diffusion_->FindModuleIndexBySensorId(sensorId);
  // The record names a sensor that the instrument does not hold, so its kind decides. The
  // diffusion instrument gets two decimals for %LEL and ppm, where the multi-gas one gets one.
  if (position < 0) {
    if (multi_ != nullptr) return SensorIdFormat(sensorId);
    if (IsLelKind(sensorId)) return {kPercentLel, 2};
    if (InstrumentId::IsO2Sensor(FullSensorId(sensorId))) return {kPercent, 1};
    return {kPpm, 2};
  }
  const std::uint16_t decimals =
      multi_ != nullptr ? multi_->GetSensorDecimals(sensorId) : diffusion_->GetSensorDecimalsById(sensorId);
  const auto index = static_cast<std::size_t>(position);
  // The list of units may be shorter than the instrument's sensors; the position is checked before
  // use, and beyond it the instrument's unit is taken and the mismatch logged.
  if (index < units_.size()) return {units_[index], decimals};
  LOG(INFO) << "get measurement unit, index " << position << " is out of vector size " << units_.size();
  const std::uint16_t unit =
      multi_ != nullptr ? multi_->GetSensorUnit(sensorId) : diffusion_->GetModuleWordBySensorId(sensorId);
  return {static_cast<std::uint8_t>(unit), decimals};
}

// Makes the rows anew in stored order and reformats the records in place, so it is the call to
// make after a change of units or product. The kind says which records to show, while pageKind_
// decides the columns of alarm rows.
void CDlgGX9xxDeviceEvents::FillBumpCalEvents(int kind) {
  switch (kind) {
    case kAlarmsWithUser: {
      BeginRows(RowSource::kAlarms, alarms_.size());
      SensorFormats formats([this](std::uint16_t sensorId) { return FormatOf(sensorId); });
      for (std::size_t i = 0; i < alarms_.size(); ++i) {
        formats.Apply(alarms_[i], alarms_[i].Tables());
        AppendRow(i);
      }
      break;
    }
    case kBumps:
      BeginRows(RowSource::kBumps, bumps_.size());
      for (std::size_t i = 0; i < bumps_.size(); ++i) {
        const Format format = FormatOf(bumps_[i].GetSensorId());
        bumps_[i].SetUnitAndDecimals(format.unit, format.decimals);
        AppendRow(i);
      }
      break;
    case kCalibrations:
      BeginRows(RowSource::kCalibrations, calibrations_.size());
      for (std::size_t i = 0; i < calibrations_.size(); ++i) {
        DatalogCalibrationRecord& record = calibrations_[i];
        const Format format = CalibrationRebuildFormat(record.GetSensorId());
        record.SetUnitAndDecimals(format.unit, format.decimals);
        record.SetGasLibrary(&gasLibrary_);
        GetCalibrationTypeText(record);
        // Goes by the unit just set: a %LEL reading is made with the LEL factor, another one
        // without it.
        AppendRow(i, format.unit == kPercentLel ? Reading::kRebuiltLel : Reading::kRebuiltGas);
      }
      break;
    default:
      // Returns before EndListUpdate, since BeginRows has not run and the list is to stay as it
      // is.
      return;
  }
  EndListUpdate();
}

// Drops the records of one kind but empties the list whatever the kind. Event file alarms belong
// to the alarm kind and go with it.
void CDlgGX9xxDeviceEvents::ClearRecords(int kind) {
  switch (kind) {
    case kAlarmsWithUser:
      alarms_.clear();
      ClearGeneralEvents();
      break;
    case kBumps:
      bumps_.clear();
      break;
    case kCalibrations:
      calibrations_.clear();
      break;
    default:
      break;
  }
  // With no source set, the next added record finds a mismatch and begins its rows afresh, with
  // the numbers starting at 1.
  BeginRows(RowSource::kNone);
  EndListUpdate();
}

void CDlgGX9xxDeviceEvents::ClearAll() {
  // The rows go first, so none is left pointing at a record that the lines below remove.
  BeginRows(RowSource::kNone);
  EndListUpdate();
  alarms_.clear();
  ClearGeneralEvents();
  bumps_.clear();
  calibrations_.clear();
}

void CDlgGX9xxDeviceEvents::ClassifyCalibrationType(DatalogCalibrationRecord& record) const {
  const MultiGas* multi = multi_;
  const MulDiffuGas* diffusion = diffusion_;
  // Both tests stay unset with a photo-ionisation instrument or none attached. The multi-gas one
  // supplies the same test for both gases, the diffusion one a test for oxygen alone.
  ZeroGasTest co2;
  ZeroGasTest o2;
  if (multi != nullptr) {
    co2 = [multi](std::uint16_t id, std::uint32_t raw) { return multi->CheckSensorValue(id, static_cast<std::int32_t>(raw)); };
    o2 = co2;
  } else if (diffusion != nullptr) {
    o2 = [diffusion](std::uint16_t id, std::uint32_t raw) { return diffusion->IsO2SpanAtLeastTen(id, raw); };
  }
  // The leading :: reaches the free function; without it, the member of the same name would hide
  // it.
  const CalibrationType type = ::ClassifyCalibrationType(record.GetSensorId(), record.GetValue32(), co2, o2);
  record.SetType(static_cast<std::uint8_t>(type));
  record.SetTyped();
}

// Classifies a record at its first use and leaves a settled type alone, so repeated calls are
// cheap and do not change the result. The type is also written to the second argument unless that
// is null.
int CDlgGX9xxDeviceEvents::GetCalibrationTypeText(DatalogCalibrationRecord& record, std::uint8_t* type) const {
  if (record.IsUntyped()) ClassifyCalibrationType(record);
  if (type != nullptr) *type = record.GetType();
  return CalibrationTypeTextId(record.GetType(), record.GetSensorId());
}

bool CDlgGX9xxDeviceEvents::IsTimeColumn(int column) const {
  switch (rowSource_) {
    case RowSource::kGeneral: return column == 5;
    // The user column moves the start time one place to the right.
    case RowSource::kAlarms: return column == (pageKind_ == kAlarmsWithUser ? 5 : 4);
    case RowSource::kBumps: return column == 3;
    case RowSource::kCalibrations: return column == 5;
    default: return false;
  }
}

// Takes a record index, not a row number. It returns false and leaves the output untouched when
// the index is out of range or no source is set.
bool CDlgGX9xxDeviceEvents::RecordTime(std::size_t index, DatalogRawTime* out) const {
  switch (rowSource_) {
    case RowSource::kGeneral:
      if (index >= general_.size()) return false;
      *out = general_[index].GetStart();
      return true;
    case RowSource::kAlarms:
      if (index >= alarms_.size()) return false;
      *out = StartOf(alarms_[index]);
      return true;
    case RowSource::kBumps:
      if (index >= bumps_.size()) return false;
      *out = bumps_[index].CopyDate();
      return true;
    case RowSource::kCalibrations:
      if (index >= calibrations_.size()) return false;
      *out = calibrations_[index].CopyDate();
      return true;
    default:
      return false;
  }
}

// Serves the list as its cell source. An index without a record gives an empty text rather than an
// error, which covers the moments when records and rows are being changed.
QString CDlgGX9xxDeviceEvents::CellText(qint64 recordIndex, int column) const {
  const auto index = static_cast<std::size_t>(recordIndex);
  if (recordIndex < 0 || index >= recordRows_.size()) return {};
  if (column == 0) return QString::number(recordRows_[index].number);
  switch (rowSource_) {
    case RowSource::kGeneral:
      // Every general row has the user and serial columns.
      if (index >= general_.size()) return {};
      // The compact event is expanded for this one cell and dropped again, so the long list of a
      // file costs no full records.
      return AlarmCell(general_[index].Record(*generalTables_), kAlarmsWithUser, column,
                       &generalSerials_[general_[index].GetSerial()]);
    case RowSource::kAlarms:
      return index < alarms_.size() ? AlarmCell(alarms_[index], pageKind_, column, nullptr) : QString();
    case RowSource::kBumps:
      return index < bumps_.size() ? BumpCell(bumps_[index], column) : QString();
    case RowSource::kCalibrations:
      if (index >= calibrations_.size()) return {};
      return CalibrationCell(calibrations_[index], recordRows_[index].reading, column);
    default:
      return {};
  }
}

QString CDlgGX9xxDeviceEvents::AlarmCell(const DatalogAlarmRecord& record, int layout, int column,
                                         const std::string* serial) const {
  switch (AlarmColumnAt(layout, column)) {
    case AlarmColumn::kUser: return UserIdCell(record);
    case AlarmColumn::kSensor: return Text(record.GetFieldText(0));
    case AlarmColumn::kType: return Text(record.GetFieldText(1));
    case AlarmColumn::kReading: return ReadingCell(record);
    case AlarmColumn::kStart: return Text(record.GetFieldText(2));
    case AlarmColumn::kDuration: return Text(record.GetDurationText());
    case AlarmColumn::kSerial:
      // The serial is held in the legacy code page and is converted just before Qt reads it as
      // UTF-8. Alarms from the instrument pass no serial and leave the cell empty.
      return serial != nullptr ? Text(LegacyCodePage::Configured().ToUtf8(*serial)) : QString();
    case AlarmColumn::kNone: break;
  }
  return {};
}

QString CDlgGX9xxDeviceEvents::BumpCell(const DatalogBumpRecord& record, int column) const {
  // Columns and record fields are numbered differently: column 1 shows field 3, column 2 field 4
  // and column 3 field 2.
  switch (column) {
    case 1: return Text(record.GetFieldText(3));
    case 2: return Text(record.GetFieldText(4));
    case 3: return Text(record.GetFieldName(2));
    default: return {};
  }
}

QString CDlgGX9xxDeviceEvents::CalibrationCell(const DatalogCalibrationRecord& record, Reading reading,
                                               int column) const {
  switch (column) {
    case 1: return Text(record.GetFieldName(0));
    // Reads the type as it stands, so GetCalibrationTypeText must have run on the record before
    // its row is drawn; the add and fill methods see to that.
    case 2: return UiText(CalibrationTypeTextId(record.GetType(), record.GetSensorId()));
    case 3: return Text(record.GetFieldText(3));
    case 4:
      switch (reading) {
        // Of the three kinds, this one looks at the result; rebuilt rows show their reading for a
        // failed calibration as well.
        case Reading::kAsAdded: return record.IsPassed() ? Text(record.GetGasText()) : UiText(kNotAvailableText);
        case Reading::kRebuiltGas: return Text(record.GetGasText());
        // The LEL factor is asked for each time the cell is made and is not stored with the row.
        case Reading::kRebuiltLel: return Text(record.GetReadingText(GetLelFactor()));
      }
      return {};
    case 5: return Text(record.GetFieldName(2));
    default: return {};
  }
}

// Groups hold the cells whose texts differ only by their size: a number's digits, a duration's
// hours, a peak in one sensor's unit. Names of a sensor, an event type or a result form a group
// each.
std::optional<CDlgGX9xxDeviceEvents::WidthKey> CDlgGX9xxDeviceEvents::CellWidthKey(std::size_t index,
                                                                                   int column) const {
  // No key means that the width cannot be foretold and WidenForRows has to make the text itself.
  if (index >= recordRows_.size()) return std::nullopt;
  if (column == 0) return WidthKey{0, recordRows_[index].number};
  DatalogRawTime time{};
  // The key tells valid times from the rest and ignores the time itself, so beyond the rows
  // measured in full, at most one cell of each sort is measured.
  const auto validTime = [&] { return WidthKey{0, RecordTime(index, &time) && CheckRtcRecord(time) == 0 ? 1 : 0}; };
  // Records or their compact form; serials group by their index.
  const auto alarmKey = [&](const auto& record, int layout, std::uint64_t serial) -> std::optional<WidthKey> {
    switch (AlarmColumnAt(layout, column)) {
      case AlarmColumn::kUser: return WidthKey{0, static_cast<std::int64_t>(record.GetNumberTextSize())};
      case AlarmColumn::kSensor: return WidthKey{record.GetSensorId(), 0};
      case AlarmColumn::kType: return WidthKey{record.GetEventCode(), 0};
      case AlarmColumn::kReading:
        // Packs what shapes a reading's text into one number: sensor id from bit 0, unit from 16,
        // decimals from 24, gas from 40. Sensor 2, unit 3, one decimal and gas 0 give 0x01030002.
        // The peak is kept out as the size.
        return WidthKey{record.GetSensorId() | std::uint64_t{record.GetUnitId()} << 16 |
                            std::uint64_t{record.GetDecimals()} << 24 | std::uint64_t{record.GetGasId()} << 40,
                        static_cast<std::int32_t>(record.GetPeak())};
      case AlarmColumn::kStart: return validTime();
      case AlarmColumn::kDuration: return WidthKey{0, record.GetDurationSeconds()};
      case AlarmColumn::kSerial: return WidthKey{serial, 0};
      case AlarmColumn::kNone: return WidthKey{};
    }
    return std::nullopt;
  };
  switch (rowSource_) {
    case RowSource::kGeneral:
      if (index >= general_.size()) return std::nullopt;
      return alarmKey(general_[index], kAlarmsWithUser, general_[index].GetSerial());
    case RowSource::kAlarms:
      return index < alarms_.size() ? alarmKey(alarms_[index], pageKind_, 0) : std::nullopt;
    case RowSource::kBumps:
      if (index >= bumps_.size()) return std::nullopt;
      if (column == 1) return WidthKey{bumps_[index].GetSensorId(), 0};
      if (column == 2) return WidthKey{bumps_[index].IsPassed() ? 1u : 0u, 0};
      if (column == 3) return validTime();
      return WidthKey{};
    case RowSource::kCalibrations:
      if (index >= calibrations_.size()) return std::nullopt;
      if (column == 1) return WidthKey{calibrations_[index].GetSensorId(), 0};
      if (column == 2) {
        const DatalogCalibrationRecord& record = calibrations_[index];
        return WidthKey{static_cast<std::uint64_t>(CalibrationTypeTextId(record.GetType(), record.GetSensorId())), 0};
      }
      if (column == 5) return validTime();
      return std::nullopt;  // the result and the reading
    default:
      return std::nullopt;
  }
}

bool CDlgGX9xxDeviceEvents::SortColumn(int column, bool ascending) {
  // An empty list counts as sorted, so a header click still shows its arrow.
  if (list_->GetItemCount() == 0) return true;
  return list_->SortColumn(column, ascending);
}

// "NO." by its number at any count, times by the record's time (a time without a valid date
// after every valid one), the rest by text. Each row's key is made once per sort and only the
// rows' indexes move; equal keys keep their order.
std::vector<int> CDlgGX9xxDeviceEvents::SortedRows(int column, bool ascending) const {
  const int count = list_->GetItemCount();
  std::vector<int> order(static_cast<std::size_t>(count));
  for (int row = 0; row < count; ++row) order[static_cast<std::size_t>(row)] = row;
  const auto sortBy = [&](const auto& keys, const auto& compare) {
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const int sign = compare(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)]);
      // Descending order tests the opposite sign instead of reversing the result, which would also
      // turn round the rows with equal keys.
      return ascending ? sign < 0 : sign > 0;
    });
  };
  if (column == 0 || IsTimeColumn(column)) {
    std::vector<std::int64_t> keys(order.size());
    for (int row = 0; row < count; ++row) {
      std::int64_t& key = keys[static_cast<std::size_t>(row)];
      if (column == 0) {
        key = std::strtoll(list_->GetItemText(row, 0).toStdString().c_str(), nullptr, 10);
        continue;
      }
      DatalogRawTime raw{};
      // Goes through the row's stored record index, because after an earlier sort row and record
      // numbers no longer agree.
      const bool known = RecordTime(static_cast<std::size_t>(list_->GetItemData(row)), &raw);
      key = (known ? EventTimeKey(raw) : std::nullopt).value_or(std::numeric_limits<std::int64_t>::max());
    }
    sortBy(keys, [](std::int64_t x, std::int64_t y) { return x < y ? -1 : (x > y ? 1 : 0); });
    return order;
  }
  std::vector<QString> keys(order.size());
  for (int row = 0; row < count; ++row) keys[static_cast<std::size_t>(row)] = list_->GetItemText(row, column);
  sortBy(keys, [](const QString& x, const QString& y) { return QString::compare(x, y, Qt::CaseInsensitive); });
  return order;
}

void CDlgGX9xxDeviceEvents::OnHeaderClick(int column) {
  if (!list_->hasFocus()) list_->setFocus(Qt::MouseFocusReason);
  // The same column again turns the direction; another one starts ascending. Clicks on columns 3,
  // 3, 5 sort ascending, descending, ascending.
  ascending_ = column == sortColumn_ ? !ascending_ : true;
  sortColumn_ = column;
  if (SortColumn(column, ascending_)) {
    list_->horizontalHeader()->setSortIndicatorShown(true);
    list_->horizontalHeader()->setSortIndicator(column, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
}

QMenu* CDlgGX9xxDeviceEvents::OpenContextMenu(const QPoint& position) {
  // Relies on the page kinds being consecutive numbers from kAlarmsWithUser to kAlarms; a page not
  // set up with one of them has no menu.
  if (pageKind_ < kAlarmsWithUser || pageKind_ > kAlarms) return nullptr;
  const int focused = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
  bool certificate = certificateEnabled_ && pageKind_ != kAlarmsWithUser && pageKind_ != kAlarms;
  // Export covers the whole page and needs no focused row, while a certificate starts from one.
  // With neither a focus nor rows, no menu opens.
  if (focused < 0) {
    if (list_->GetItemCount() == 0) return nullptr;
    certificate = false;
  }
  // An open menu deletes itself on closing, because of WA_DeleteOnClose, so there is one at a
  // time.
  if (menu_) menu_->close();
  menu_ = new QMenu(this);
  menu_->setAttribute(Qt::WA_DeleteOnClose);
  QAction* exportAction = menu_->addAction(UiText(kExportCommand));
  exportAction->setObjectName(QString::number(kExportCommand));
  connect(exportAction, &QAction::triggered, this, [this] { OnExportEventLog(); });
  if (certificate) {
    QAction* certificateAction = menu_->addAction(UiText(kCertificateCommand));
    certificateAction->setObjectName(QString::number(kCertificateCommand));
    connect(certificateAction, &QAction::triggered, this, [this] { OnGenerateCertificate(); });
  }
  // popup returns at once, unlike exec, so the caller gets the menu while it is open. The position
  // is in viewport coordinates and has to be mapped to the screen.
  menu_->popup(list_->viewport()->mapToGlobal(position));
  return menu_;
}

void CDlgGX9xxDeviceEvents::OnContextMenu(const QPoint& position) { OpenContextMenu(position); }

// ---- export and certificates ----

Prompt& CDlgGX9xxDeviceEvents::Boxes() const {
  // One fallback shared by the pages without a host, made at the first call and kept for the life
  // of the program.
  static QtPrompt boxes;
  return host_ != nullptr ? host_->GetPrompt() : boxes;
}

ReportDialogOpener& CDlgGX9xxDeviceEvents::Opener() const {
  static UnavailableReportDialogs none;
  return host_ != nullptr ? host_->DialogOpener() : none;
}

// The photo-ionisation instrument is named for bump tests and calibrations; on an alarm page it
// gives null, and the export then carries no instrument.
const Product* CDlgGX9xxDeviceEvents::ExportInstrument() const {
  const bool bumpCal = pageKind_ == kBumps || pageKind_ == kCalibrations;
  if (bumpCal && pid_ != nullptr) return pid_;
  if (multi_ != nullptr) return multi_;
  return diffusion_;
}

EventPageCsvSource CDlgGX9xxDeviceEvents::ExportSource() {
  // Every record shown has its type; one added without a row gets it here, as a row would.
  for (DatalogCalibrationRecord& record : calibrations_) GetCalibrationTypeText(record);
  EventPageCsvSource source;
  source.pageKind = pageKind_;
  if (const Product* product = ExportInstrument()) {
    source.instrument = EventPageCsvSource::Instrument{product->GetProductName(), product->GetProductSn(),
                                                       product->GetVersionNumber()};
  }
  source.recordSerial = recordSerial_;
  source.alarms = alarms_;
  // The expanded events are a full copy, held in a member until OnExportEventLog drops them.
  exportedGeneral_ = GetGeneralEvents();
  source.general = exportedGeneral_;
  source.bumps = bumps_;
  source.calibrations = calibrations_;
  return source;
}

void CDlgGX9xxDeviceEvents::OnExportEventLog() {
  const EventPageCsvSource source = ExportSource();
  // The writer refers to this call's source, so the export has to be finished when RunCsvExport
  // returns; the next line then frees the expanded events.
  RunCsvExport(Boxes(), this, EventFolderExport([&source](const CsvSink& sink) {
                 return WriteEventPageCsv(
                     source, [](int id) { return GetCommonUtils().LoadUiText(static_cast<unsigned>(id)); }, sink);
               }));
  exportedGeneral_ = {};
}

// Turns the focused row into a record index through the row's data, which stays right after
// sorting. It gives nothing if the list shows another source, as the index would then mean a
// different record.
std::optional<std::size_t> CDlgGX9xxDeviceEvents::FocusedRecord(RowSource source) const {
  const QModelIndex current = list_->currentIndex();
  if (rowSource_ != source || !current.isValid()) return std::nullopt;
  return static_cast<std::size_t>(list_->GetItemData(current.row()));
}

bool CDlgGX9xxDeviceEvents::CollectBumpGroup(std::vector<DatalogBumpRecord>& group) const {
  const std::optional<std::size_t> focused = FocusedRecord(RowSource::kBumps);
  // The old content of the group is replaced in either case, so without a focused bump test the
  // caller gets an empty group and false.
  group = focused ? ::CollectBumpGroup(bumps_, *focused) : std::vector<DatalogBumpRecord>{};
  return !group.empty();
}

bool CDlgGX9xxDeviceEvents::CollectCalibrationGroup(std::vector<DatalogCalibrationRecord>& group) const {
  const std::optional<std::size_t> focused = FocusedRecord(RowSource::kCalibrations);
  group = focused ? ::CollectCalibrationGroup(calibrations_, *focused) : std::vector<DatalogCalibrationRecord>{};
  return !group.empty();
}

RecordCertificateInstrument CDlgGX9xxDeviceEvents::CertificateInstrument() const {
  RecordCertificateInstrument instrument;
  const Product* product = ExportInstrument();
  // Without a product the certificate data stays at its defaults; past this line one of the
  // product pointers is set.
  if (product == nullptr) return instrument;
  instrument.serial = product->GetProductSn();
  instrument.model = product->GetProductModel();
  if (pid_ != nullptr) {
    instrument.sensors.push_back(SensorRecordOf(*pid_->FillSensorInfoRecord()));
    instrument.gasLibraryVersion = pid_->GetGasLibraryVersion();
  } else if (multi_ != nullptr) {
    // The instrument's own count is capped at the array's size, so the copy below cannot read past
    // the records.
    const std::size_t count = std::min<std::size_t>(multi_->GetSensorModuleCount(), MultiGas::kMaxSensors);
    instrument.sensors.assign(multi_->GetSensorRecords(), multi_->GetSensorRecords() + count);
    instrument.gasLibraryVersion = multi_->GetGasLibraryVersion();
  } else if (diffusion_ != nullptr) {
    const auto records = diffusion_->GetSensorRecords();
    // Capped by the number of records held, for the same reason as with the multi-gas instrument.
    const std::size_t count = std::min<std::size_t>(diffusion_->GetSensorCount(), records.size());
    instrument.sensors.assign(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(count));
    instrument.gasLibraryVersion = diffusion_->GetGasLibraryVersion();
  }
  return instrument;
}

void CDlgGX9xxDeviceEvents::ShowNotOfInstrument() {
  Boxes().ShowMessage(this, UiText(kNotOfInstrumentText), Prompt::Icon::kNone, Prompt::Buttons::kOk);
}

// Needs an attached instrument and a focused record whose group is not empty; if either is
// missing, the user gets the same message. The group is kept in a member and handed to the dialog
// with the instrument's data.
void CDlgGX9xxDeviceEvents::OnGenerateCertificate() {
  if (pid_ == nullptr && multi_ == nullptr && diffusion_ == nullptr) {
    ShowNotOfInstrument();
    return;
  }
  const int kind = pid_ != nullptr ? kPidCertificate : multi_ != nullptr ? kMultiGasCertificate : kDiffusionCertificate;
  if (pageKind_ == kBumps) {
    // The group is checked before the kind of instrument, so the message for a missing group also
    // appears with the photo-ionisation instrument.
    if (!CollectBumpGroup(bumpGroup_)) {
      ShowNotOfInstrument();
      return;
    }
    // The photo-ionisation instrument has no bump test certificate.
    if (pid_ != nullptr) return;
    Opener().RunRecordCertificate(kind, bumpGroup_, CertificateInstrument(), this);
  } else if (pageKind_ == kCalibrations) {
    if (!CollectCalibrationGroup(calibrationGroup_)) {
      ShowNotOfInstrument();
      return;
    }
    Opener().RunRecordCertificate(kind, calibrationGroup_, CertificateInstrument(), this);
  }
}
