#include "views/pages/dlg_gx9xx_device_events.h"

#include <glog/logging.h>

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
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
// Rows whose every cell is measured for the column widths.
constexpr int kMeasuredRows = 256;
constexpr int kDefaultHeightLines = 16;
constexpr int kReadingMaxChars = 63;
constexpr std::size_t kUserIdMax = 10;

int Round(int width, double fraction) { return static_cast<int>(width * fraction + 0.5); }

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// The user id as the 8-bit code page holds it: at most 10 characters.
QString UserIdCell(const DatalogAlarmRecord& record) {
  const LegacyCodePage& page = LegacyCodePage::Configured();
  std::string narrow = page.FromUtf8(record.GetFieldText(7));
  if (narrow.size() > kUserIdMax) narrow.resize(kUserIdMax);
  return Text(page.ToUtf8(narrow));
}

QString ReadingCell(const DatalogAlarmRecord& record) {
  return Text(record.GetPeakReadingText() + " (" + record.GetUnitName() + ")").left(kReadingMaxChars);
}

std::uint32_t FullSensorId(std::uint16_t sensorId) { return InstrumentId::kBareSensorBase | sensorId; }

bool IsLelKind(std::uint16_t sensorId) {
  const std::uint32_t id = FullSensorId(sensorId);
  return InstrumentId::IsCombustibleSensor(id) || InstrumentId::IsLelSensor(id);
}

// Earlier first; a time without a valid date after every valid one.
int CompareTimes(const DatalogRawTime& a, const DatalogRawTime& b) {
  const auto x = EventTimeKey(a);
  const auto y = EventTimeKey(b);
  if (!x || !y) return (x ? 0 : 1) - (y ? 0 : 1);
  return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

DatalogRawTime StartOf(const DatalogAlarmRecord& record) {
  DatalogRawTime raw{};
  record.GetTimeField(0, &raw);
  return raw;
}

}  // namespace

// Texts that many alarms of a list share, made once: each sensor's gas and name, each event name
// and the last serial number; rows then share one copy of each text. The alarms of one fill come
// from one set of tables.
class CDlgGX9xxDeviceEvents::SharedAlarmTexts {
 public:
  std::uint16_t GasId(const DatalogAlarmRecord& record) {
    auto found = gasIds_.find(record.GetSensorId());
    if (found == gasIds_.end()) {
      if (!library_) {
        library_.emplace();
        library_->SetDefaultType();
      }
      found = gasIds_.emplace(record.GetSensorId(), library_->FindIdByFormula(record.GetFieldText(0))).first;
    }
    return found->second;
  }
  const QString& Sensor(const DatalogAlarmRecord& record) {
    auto found = sensors_.find(record.GetSensorId());
    if (found == sensors_.end()) found = sensors_.emplace(record.GetSensorId(), Text(record.GetFieldText(0))).first;
    return found->second;
  }
  const QString& Type(const DatalogAlarmRecord& record) {
    auto found = types_.find(record.GetEventCode());
    if (found == types_.end()) found = types_.emplace(record.GetEventCode(), Text(record.GetFieldText(1))).first;
    return found->second;
  }
  const QString& Serial(const std::string& serial) {
    if (!serial_ || *serial_ != serial) {
      serial_ = serial;
      serialText_ = Text(LegacyCodePage::Configured().ToUtf8(serial));
    }
    return serialText_;
  }

 private:
  std::optional<GasLib> library_;
  std::unordered_map<std::uint16_t, std::uint16_t> gasIds_;
  std::unordered_map<std::uint16_t, QString> sensors_;
  std::unordered_map<std::uint8_t, QString> types_;
  std::optional<std::string> serial_;
  QString serialText_;
};

namespace {

// The one sensor of a photo-ionisation instrument in the form the certificate reads.
MultiGasSensorRecord SensorRecordOf(const SensorInfoRecord& info) {
  MultiGasSensorRecord sensor;
  sensor.enabled = 1;
  sensor.sensorId = info.sensorId;
  sensor.moduleId = info.sensorId;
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

CDlgGX9xxDeviceEvents::CDlgGX9xxDeviceEvents(QWidget* parent)
    : QWidget(parent), list_(new CEditGridListCtrl(this)), gasLibrary_([] {
        GasLib library;
        library.SetDefaultType();
        return library;
      }()) {
  list_->setObjectName(QString::number(kListId));
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setFocusPolicy(Qt::StrongFocus);
  list_->SetRowCompare([this](int column, int a, int b) { return CompareRows(column, a, b); });
  // The page decides the direction of a header click.
  QHeaderView* header = list_->horizontalHeader();
  disconnect(header, &QHeaderView::sectionClicked, list_, nullptr);
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) { OnHeaderClick(column); });
  connect(list_, &QWidget::customContextMenuRequested, this, &CDlgGX9xxDeviceEvents::OnContextMenu);
  list_->viewport()->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
  const QFontMetrics metrics(font());
  setMinimumSize(metrics.averageCharWidth() * kMinimumWidthChars, metrics.height() * kMinimumHeightLines);
}

CDlgGX9xxDeviceEvents::~CDlgGX9xxDeviceEvents() = default;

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

std::vector<int> CDlgGX9xxDeviceEvents::ColumnWidths(int pageKind, int family, int w) {
  switch (pageKind) {
    case kAlarmsWithUser: {
      std::vector<int> widths{Round(w, 0.15), Round(w, 0.10), Round(w, 0.05), Round(w, 0.09),
                              Round(w, 0.15), Round(w, 0.155), Round(w, 0.155)};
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
      return {a, a, a, a, b, w - 3 * a - 2 * b};
    }
    case kAlarms:
      return {Round(w, 0.04), Round(w, 0.10), Round(w, 0.09), Round(w, 0.15), Round(w, 0.155), Round(w, 0.155)};
    default:
      return {};
  }
}

void CDlgGX9xxDeviceEvents::SetupColumns(int pageKind, int family) {
  list_->SetOwner(nullptr);
  list_->SetRedraw(false);
  while (list_->GetColumnCount() > 0) list_->DeleteColumn(0);
  list_->DeleteAllItems();
  cellWidths_.clear();
  family_ = family;
  pageKind_ = pageKind;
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
  ApplyColumnWidths();
  EndListUpdate();
}

// A narrow list keeps every heading and cell whole and scrolls instead.
void CDlgGX9xxDeviceEvents::ApplyColumnWidths() {
  const std::vector<int> widths = ColumnWidths(pageKind_, family_, list_->viewport()->width());
  const QHeaderView* header = list_->horizontalHeader();
  for (int column = 0; column < list_->GetColumnCount() && column < static_cast<int>(widths.size()); ++column) {
    const auto at = static_cast<std::size_t>(column);
    const int cells = at < cellWidths_.size() ? cellWidths_[at].pixels : 0;
    list_->SetColumnWidth(column, std::max({widths[at], header->sectionSizeHint(column), cells}));
  }
}

// Measures the new row's texts: every one of the first rows, then only a text longer than any
// measured in its column, so that a list of 65 535 rows is not measured cell by cell.
void CDlgGX9xxDeviceEvents::WidenForCells(int row, const QStringList& texts) {
  const QFontMetrics metrics(list_->font());
  const int count = list_->GetColumnCount();
  if (static_cast<int>(cellWidths_.size()) < count) cellWidths_.resize(static_cast<std::size_t>(count));
  for (int column = 0; column < count; ++column) {
    const QString text = column < texts.size() ? texts[column] : QString();
    CellWidth& widest = cellWidths_[static_cast<std::size_t>(column)];
    if (row >= kMeasuredRows && text.size() <= widest.characters) continue;
    widest.characters = std::max(widest.characters, text.size());
    const int needed = metrics.horizontalAdvance(text) + kCellMargin;
    if (needed <= widest.pixels) continue;
    widest.pixels = needed;
    if (list_->GetColumnWidth(column) < needed) list_->SetColumnWidth(column, needed);
  }
}

QSize CDlgGX9xxDeviceEvents::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.averageCharWidth() * kDefaultWidthChars, metrics.height() * kDefaultHeightLines};
}

// The columns stay the same fractions of the list's client width however it changes.
bool CDlgGX9xxDeviceEvents::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::Resize && list_->GetColumnCount() > 0) {
    ApplyColumnWidths();
  }
  return QWidget::eventFilter(watched, event);
}

// The page's layout keeps the list on the whole page at any size, so the host's pixel size
// has nothing left to move.
void CDlgGX9xxDeviceEvents::ResizeList(int /*height*/, int /*width*/) {}

void CDlgGX9xxDeviceEvents::SetSensorUnit(unsigned position, std::uint8_t unitId) {
  if (position < units_.size()) units_[position] = unitId;
}

CDlgGX9xxDeviceEvents::Format CDlgGX9xxDeviceEvents::SensorIdFormat(std::uint16_t sensorId) {
  if (IsLelKind(sensorId)) return {kPercentLel, 1};
  if (InstrumentId::IsO2Sensor(FullSensorId(sensorId))) return {kPercent, 1};
  return {kPpm, 1};
}

CDlgGX9xxDeviceEvents::Format CDlgGX9xxDeviceEvents::FormatOf(std::uint16_t sensorId) const {
  if (multi_ != nullptr) {
    return {static_cast<std::uint8_t>(multi_->GetSensorUnit(sensorId)), multi_->GetSensorDecimals(sensorId)};
  }
  if (diffusion_ != nullptr) {
    return {static_cast<std::uint8_t>(diffusion_->GetModuleWordBySensorId(sensorId)),
            diffusion_->GetSensorDecimalsById(sensorId)};
  }
  return SensorIdFormat(sensorId);
}

void CDlgGX9xxDeviceEvents::FormatAlarm(DatalogAlarmRecord& record, Format format, SharedAlarmTexts& texts) const {
  record.SetFormat(format.unit, format.decimals, texts.GasId(record));
}

void CDlgGX9xxDeviceEvents::BeginRows(RowSource source) {
  list_->SetRedraw(false);
  list_->DeleteAllItems();
  pendingRows_.clear();
  cellWidths_.clear();
  rowSource_ = source;
}

// The rows made since BeginRows go into the list in one step: row by row, the list would
// signal every cell.
void CDlgGX9xxDeviceEvents::EndListUpdate() {
  list_->ListModel()->AppendRows(std::move(pendingRows_));
  pendingRows_.clear();
  list_->SetRedraw(true);
  list_->viewport()->update();
}

void CDlgGX9xxDeviceEvents::AppendRow(std::size_t recordIndex, const QStringList& cells) {
  const int row = list_->GetItemCount() + static_cast<int>(pendingRows_.size());
  QStringList texts;
  texts.reserve(cells.size() + 1);
  texts.append(QString::number(row + 1));
  texts.append(cells);
  WidenForCells(row, texts);
  pendingRows_.push_back({std::move(texts), static_cast<qint64>(recordIndex)});
}

void CDlgGX9xxDeviceEvents::AppendAlarmRow(const DatalogAlarmRecord& record, std::size_t index,
                                           const QString& serial, int layout, SharedAlarmTexts& texts) {
  const QString& sensor = texts.Sensor(record);
  const QString& type = texts.Type(record);
  const QString start = Text(record.GetFieldText(2));
  const QString duration = Text(record.GetDurationText());
  switch (layout) {
    case kAlarmsWithUser:
      AppendRow(index, {UserIdCell(record), sensor, type, ReadingCell(record), start, duration, serial});
      break;
    case kAlarms:
      AppendRow(index, {sensor, type, ReadingCell(record), start, duration});
      break;
    default:
      AppendRow(index, {});
      break;
  }
}

void CDlgGX9xxDeviceEvents::AppendBumpRow(const DatalogBumpRecord& record, std::size_t index) {
  AppendRow(index, {Text(record.GetFieldText(3)), Text(record.GetFieldText(4)), Text(record.GetFieldName(2))});
}

void CDlgGX9xxDeviceEvents::AppendCalibrationRow(DatalogCalibrationRecord& record, std::size_t index,
                                                 const QString& reading) {
  const QString type = UiText(GetCalibrationTypeText(record));
  AppendRow(index, {Text(record.GetFieldName(0)), type, Text(record.GetFieldText(3)), reading,
                    Text(record.GetFieldName(2))});
}

void CDlgGX9xxDeviceEvents::AddAlarmEvent(DatalogAlarmRecord record, std::string_view /*serial*/) {
  if (rowSource_ != RowSource::kAlarms) BeginRows(RowSource::kAlarms);
  SharedAlarmTexts texts;
  AppendAlarmRow(record, alarms_.size(), {}, pageKind_, texts);
  alarms_.push_back(std::move(record));
  EndListUpdate();
}

void CDlgGX9xxDeviceEvents::AddBumpEvent(DatalogBumpRecord record) {
  if (rowSource_ != RowSource::kBumps) BeginRows(RowSource::kBumps);
  const Format format = FormatOf(record.GetSensorId());
  KeepRecordSerial(record.GetSerialText());
  record.SetUnitAndDecimals(format.unit, format.decimals);
  record.SetGasLibrary(&gasLibrary_);
  AppendBumpRow(record, bumps_.size());
  bumps_.push_back(std::move(record));
  EndListUpdate();
}

void CDlgGX9xxDeviceEvents::AddCalibrationEvent(DatalogCalibrationRecord record) {
  if (rowSource_ != RowSource::kCalibrations) BeginRows(RowSource::kCalibrations);
  KeepRecordSerial(record.GetSerialText());
  const Format format = pid_ != nullptr ? Format{static_cast<std::uint8_t>(pid_->GetMeasurementUnit()),
                                                 pid_->GetDecimalPlaces()}
                                        : FormatOf(record.GetSensorId());
  record.SetUnitAndDecimals(format.unit, format.decimals);
  record.SetGasLibrary(&gasLibrary_);
  const QString reading = record.IsPassed() ? Text(record.GetGasText()) : UiText(kNotAvailableText);
  AppendCalibrationRow(record, calibrations_.size(), reading);
  calibrations_.push_back(std::move(record));
  EndListUpdate();
}

void CDlgGX9xxDeviceEvents::KeepRecordSerial(const std::string& serial) {
  if (!serial.empty()) recordSerial_ = serial.substr(0, kRecordSerialMax);
}

void CDlgGX9xxDeviceEvents::AddGeneralEvent(DatalogAlarmRecord record, std::string_view serial) {
  general_.push_back({std::move(record), std::string(serial.substr(0, std::min(serial.size(), kGeneralSerialMax)))});
}

void CDlgGX9xxDeviceEvents::FillGeneralEvents() {
  // Newest first; a stable sort keeps the file's order among equal times, invalid dates last.
  // The keys are made once per event and the events moved once, not at every comparison.
  std::vector<std::pair<std::int64_t, std::uint32_t>> keys;
  keys.reserve(general_.size());
  for (std::size_t i = 0; i < general_.size(); ++i) {
    keys.emplace_back(EventTimeKey(StartOf(general_[i].record)).value_or(std::numeric_limits<std::int64_t>::min()),
                      static_cast<std::uint32_t>(i));
  }
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<GeneralEvent> sorted;
  sorted.reserve(general_.size());
  for (const auto& key : keys) sorted.push_back(std::move(general_[key.second]));
  general_ = std::move(sorted);
  BeginRows(RowSource::kGeneral);
  SharedAlarmTexts texts;
  for (std::size_t i = 0; i < general_.size(); ++i) {
    DatalogAlarmRecord& record = general_[i].record;
    FormatAlarm(record, SensorIdFormat(record.GetSensorId()), texts);
    // Every general row has the user and serial columns.
    AppendAlarmRow(record, i, texts.Serial(general_[i].serial), kAlarmsWithUser, texts);
  }
  EndListUpdate();
}

CDlgGX9xxDeviceEvents::Format CDlgGX9xxDeviceEvents::CalibrationRebuildFormat(std::uint16_t sensorId) const {
  if (pid_ != nullptr) {
    // The one sensor's unit; the model's when the host gave no list.
    const std::uint8_t unit = units_.empty() ? static_cast<std::uint8_t>(pid_->GetMeasurementUnit()) : units_[0];
    return {unit, pid_->GetDecimalPlaces()};
  }
  if (multi_ == nullptr && diffusion_ == nullptr) return SensorIdFormat(sensorId);
  const int position =
      multi_ != nullptr ? multi_->FindModuleIndexBySensorId(sensorId) : diffusion_->FindModuleIndexBySensorId(sensorId);
  if (position < 0) {
    if (multi_ != nullptr) return SensorIdFormat(sensorId);
    if (IsLelKind(sensorId)) return {kPercentLel, 2};
    if (InstrumentId::IsO2Sensor(FullSensorId(sensorId))) return {kPercent, 1};
    return {kPpm, 2};
  }
  const std::uint16_t decimals =
      multi_ != nullptr ? multi_->GetSensorDecimals(sensorId) : diffusion_->GetSensorDecimalsById(sensorId);
  const auto index = static_cast<std::size_t>(position);
  if (index < units_.size()) return {units_[index], decimals};
  LOG(INFO) << "get measurement unit, index " << position << " is out of vector size " << units_.size();
  const std::uint16_t unit =
      multi_ != nullptr ? multi_->GetSensorUnit(sensorId) : diffusion_->GetModuleWordBySensorId(sensorId);
  return {static_cast<std::uint8_t>(unit), decimals};
}

void CDlgGX9xxDeviceEvents::FillBumpCalEvents(int kind) {
  switch (kind) {
    case kAlarmsWithUser: {
      BeginRows(RowSource::kAlarms);
      SharedAlarmTexts texts;
      for (std::size_t i = 0; i < alarms_.size(); ++i) {
        FormatAlarm(alarms_[i], FormatOf(alarms_[i].GetSensorId()), texts);
        AppendAlarmRow(alarms_[i], i, {}, pageKind_, texts);
      }
      break;
    }
    case kBumps:
      BeginRows(RowSource::kBumps);
      for (std::size_t i = 0; i < bumps_.size(); ++i) {
        const Format format = FormatOf(bumps_[i].GetSensorId());
        bumps_[i].SetUnitAndDecimals(format.unit, format.decimals);
        AppendBumpRow(bumps_[i], i);
      }
      break;
    case kCalibrations:
      BeginRows(RowSource::kCalibrations);
      for (std::size_t i = 0; i < calibrations_.size(); ++i) {
        DatalogCalibrationRecord& record = calibrations_[i];
        const Format format = CalibrationRebuildFormat(record.GetSensorId());
        record.SetUnitAndDecimals(format.unit, format.decimals);
        record.SetGasLibrary(&gasLibrary_);
        const std::string reading =
            format.unit == kPercentLel ? record.GetReadingText(GetLelFactor()) : record.GetGasText();
        AppendCalibrationRow(record, i, Text(reading));
      }
      break;
    default:
      return;
  }
  EndListUpdate();
}

void CDlgGX9xxDeviceEvents::ClearRecords(int kind) {
  switch (kind) {
    case kAlarmsWithUser:
      alarms_.clear();
      general_.clear();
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
  BeginRows(RowSource::kNone);
  EndListUpdate();
}

void CDlgGX9xxDeviceEvents::ClearAll() {
  BeginRows(RowSource::kNone);
  EndListUpdate();
  alarms_.clear();
  general_.clear();
  bumps_.clear();
  calibrations_.clear();
}

void CDlgGX9xxDeviceEvents::ClassifyCalibrationType(DatalogCalibrationRecord& record) const {
  const MultiGas* multi = multi_;
  const MulDiffuGas* diffusion = diffusion_;
  ZeroGasTest co2;
  ZeroGasTest o2;
  if (multi != nullptr) {
    co2 = [multi](std::uint16_t id, std::uint32_t raw) { return multi->CheckSensorValue(id, static_cast<std::int32_t>(raw)); };
    o2 = co2;
  } else if (diffusion != nullptr) {
    o2 = [diffusion](std::uint16_t id, std::uint32_t raw) { return diffusion->IsO2SpanAtLeastTen(id, raw); };
  }
  const CalibrationType type = ::ClassifyCalibrationType(record.GetSensorId(), record.GetValue32(), co2, o2);
  record.SetType(static_cast<std::uint8_t>(type));
  record.SetTyped();
}

int CDlgGX9xxDeviceEvents::GetCalibrationTypeText(DatalogCalibrationRecord& record, std::uint8_t* type) const {
  if (record.IsUntyped()) ClassifyCalibrationType(record);
  if (type != nullptr) *type = record.GetType();
  return CalibrationTypeTextId(record.GetType(), record.GetSensorId());
}

bool CDlgGX9xxDeviceEvents::IsTimeColumn(int column) const {
  switch (rowSource_) {
    case RowSource::kGeneral: return column == 5;
    case RowSource::kAlarms: return column == (pageKind_ == kAlarmsWithUser ? 5 : 4);
    case RowSource::kBumps: return column == 3;
    case RowSource::kCalibrations: return column == 5;
    default: return false;
  }
}

bool CDlgGX9xxDeviceEvents::RecordTime(int row, DatalogRawTime* out) const {
  const auto index = static_cast<std::size_t>(list_->GetItemData(row));
  switch (rowSource_) {
    case RowSource::kGeneral:
      if (index >= general_.size()) return false;
      *out = StartOf(general_[index].record);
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

// "NO." by its number at any count, times by the record's time, the rest by text.
int CDlgGX9xxDeviceEvents::CompareRows(int column, int a, int b) const {
  if (!sortKeys_.empty()) {
    const std::int64_t x = sortKeys_[static_cast<std::size_t>(a)];
    const std::int64_t y = sortKeys_[static_cast<std::size_t>(b)];
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (column == 0) {
    const long long x = std::strtoll(list_->GetItemText(a, 0).toStdString().c_str(), nullptr, 10);
    const long long y = std::strtoll(list_->GetItemText(b, 0).toStdString().c_str(), nullptr, 10);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  DatalogRawTime x{};
  DatalogRawTime y{};
  if (IsTimeColumn(column) && RecordTime(a, &x) && RecordTime(b, &y)) return CompareTimes(x, y);
  return QString::compare(list_->GetItemText(a, column), list_->GetItemText(b, column), Qt::CaseInsensitive);
}

bool CDlgGX9xxDeviceEvents::SortColumn(int column, bool ascending) {
  if (list_->GetItemCount() == 0) return true;
  sortKeys_ = RowSortKeys(column);
  const bool sorted = list_->SortColumn(column, ascending);
  sortKeys_.clear();
  return sorted;
}

// The number or time of each row as CompareRows orders them, so that a sort does not read and
// convert them at every comparison; none for a column sorted by text, or when a row has no
// record to take its time from.
std::vector<std::int64_t> CDlgGX9xxDeviceEvents::RowSortKeys(int column) const {
  const bool time = IsTimeColumn(column);
  if (column != 0 && !time) return {};
  std::vector<std::int64_t> keys(static_cast<std::size_t>(list_->GetItemCount()));
  for (int row = 0; row < list_->GetItemCount(); ++row) {
    std::int64_t& key = keys[static_cast<std::size_t>(row)];
    if (column == 0) {
      key = std::strtoll(list_->GetItemText(row, 0).toStdString().c_str(), nullptr, 10);
      continue;
    }
    DatalogRawTime raw{};
    if (!RecordTime(row, &raw)) return {};
    // A time without a valid date sorts after every valid one.
    key = EventTimeKey(raw).value_or(std::numeric_limits<std::int64_t>::max());
  }
  return keys;
}

void CDlgGX9xxDeviceEvents::OnHeaderClick(int column) {
  if (!list_->hasFocus()) list_->setFocus(Qt::MouseFocusReason);
  ascending_ = column == sortColumn_ ? !ascending_ : true;
  sortColumn_ = column;
  if (SortColumn(column, ascending_)) {
    list_->horizontalHeader()->setSortIndicatorShown(true);
    list_->horizontalHeader()->setSortIndicator(column, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
}

QMenu* CDlgGX9xxDeviceEvents::OpenContextMenu(const QPoint& position) {
  if (pageKind_ < kAlarmsWithUser || pageKind_ > kAlarms) return nullptr;
  const int focused = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
  bool certificate = certificateEnabled_ && pageKind_ != kAlarmsWithUser && pageKind_ != kAlarms;
  if (focused < 0) {
    if (list_->GetItemCount() == 0) return nullptr;
    certificate = false;
  }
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
  menu_->popup(list_->viewport()->mapToGlobal(position));
  return menu_;
}

void CDlgGX9xxDeviceEvents::OnContextMenu(const QPoint& position) { OpenContextMenu(position); }

// ---- export and certificates ----

Prompt& CDlgGX9xxDeviceEvents::Boxes() const {
  static QtPrompt boxes;
  return host_ != nullptr ? host_->GetPrompt() : boxes;
}

ReportDialogOpener& CDlgGX9xxDeviceEvents::Opener() const {
  static UnavailableReportDialogs none;
  return host_ != nullptr ? host_->DialogOpener() : none;
}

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
  source.general = general_;
  source.bumps = bumps_;
  source.calibrations = calibrations_;
  return source;
}

void CDlgGX9xxDeviceEvents::OnExportEventLog() {
  const EventPageCsvSource source = ExportSource();
  RunCsvExport(Boxes(), this, EventFolderExport([&source](const CsvSink& sink) {
                 return WriteEventPageCsv(
                     source, [](int id) { return GetCommonUtils().LoadUiText(static_cast<unsigned>(id)); }, sink);
               }));
}

std::optional<std::size_t> CDlgGX9xxDeviceEvents::FocusedRecord(RowSource source) const {
  const QModelIndex current = list_->currentIndex();
  if (rowSource_ != source || !current.isValid()) return std::nullopt;
  return static_cast<std::size_t>(list_->GetItemData(current.row()));
}

bool CDlgGX9xxDeviceEvents::CollectBumpGroup(std::vector<DatalogBumpRecord>& group) const {
  const std::optional<std::size_t> focused = FocusedRecord(RowSource::kBumps);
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
  if (product == nullptr) return instrument;
  instrument.serial = product->GetProductSn();
  instrument.model = product->GetProductModel();
  if (pid_ != nullptr) {
    instrument.sensors.push_back(SensorRecordOf(*pid_->FillSensorInfoRecord()));
    instrument.gasLibraryVersion = pid_->GetGasLibraryVersion();
  } else if (multi_ != nullptr) {
    const std::size_t count = std::min<std::size_t>(multi_->GetSensorModuleCount(), MultiGas::kMaxSensors);
    instrument.sensors.assign(multi_->GetSensorRecords(), multi_->GetSensorRecords() + count);
    instrument.gasLibraryVersion = multi_->GetGasLibraryVersion();
  } else if (diffusion_ != nullptr) {
    const auto records = diffusion_->GetSensorRecords();
    const std::size_t count = std::min<std::size_t>(diffusion_->GetSensorCount(), records.size());
    instrument.sensors.assign(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(count));
    instrument.gasLibraryVersion = diffusion_->GetGasLibraryVersion();
  }
  return instrument;
}

void CDlgGX9xxDeviceEvents::ShowNotOfInstrument() {
  Boxes().ShowMessage(this, UiText(kNotOfInstrumentText), Prompt::Icon::kNone, Prompt::Buttons::kOk);
}

void CDlgGX9xxDeviceEvents::OnGenerateCertificate() {
  if (pid_ == nullptr && multi_ == nullptr && diffusion_ == nullptr) {
    ShowNotOfInstrument();
    return;
  }
  const int kind = pid_ != nullptr ? kPidCertificate : multi_ != nullptr ? kMultiGasCertificate : kDiffusionCertificate;
  if (pageKind_ == kBumps) {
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
