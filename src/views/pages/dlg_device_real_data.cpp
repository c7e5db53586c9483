/*
 * Runs live readings from the attached product and puts each one into a grid row and a CSV line.
 * StartReadings writes the lines that head the data and hands a LiveReadingWorker to the host; the
 * worker passes its readings through bridge_ to OnRealtimeData on the user-interface thread.
 * BuildColumns makes the grid columns and the CSV heading together, and OnRealtimeData relies on
 * that order. A plain stop only asks the worker to end, while changing the product or destroying
 * the page also waits for it, because the worker reads from the product and calls back into the
 * page.
 */
#include "views/pages/dlg_device_real_data.h"

#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <span>
#include <system_error>

#include "controls/grid_list_ctrl_ex.h"
#include "model/multi_gas/multi_gas.h"
#include "model/multi_gas/multi_gas_record.h"
#include "model/pid/pid_gas.h"
#include "model/product/event_list_csv.h"
#include "model/product/live_reading_source.h"
#include "model/product/live_reading_worker.h"
#include "platform/legacy_code_page.h"
#include "protocol/check_valid.h"
#include "protocol/convert_helper.h"
#include "protocol/gas_lib.h"
#include "protocol/instrument_id.h"
#include "protocol/measurement_unit.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/sensor_gas_table.h"
#include "utils/kivrel/settings_store.h"
#include "utils/tool/csv_field.h"
#include "views/view_host.h"
#include "vornedlg/qt_prompt.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kIntervalLabel = 1419;
constexpr int kRangeLabel = 1420;
constexpr int kFolderLabel = 1421;
constexpr int kFileLabel = 1422;
constexpr int kCommentsLabel = 1423;
constexpr int kOpenFailedText = 189;
constexpr int kPcTimeText = 193;
constexpr int kDeviceTimeText = 194;
constexpr int kBusyText = 196;
constexpr int kStopText = 197;
constexpr int kStartText = 198;
constexpr int kIntervalInvalidText = 199;
constexpr int kIntervalRangeText = 201;
constexpr int kDefaultCommentsText = 481;
constexpr double kPcTimeWidth = 0.2;
constexpr double kDeviceTimeWidth = 0.2;
constexpr int kPcTimeChars = 19;

QString FromLegacy(const char* bytes) {
  return QString::fromStdString(LegacyCodePage::Configured().ToUtf8(bytes));
}

QString Csv(const QString& text) { return QString::fromStdString(CsvField(text.toStdString())); }

// The count comes from the reading itself, so it is capped at the array size before anything
// indexes entries.
std::size_t EntryCount(const DisplayReadingRecord& reading) {
  return std::min<std::size_t>(reading.status[2], DisplayReadingRecord::kEntries);
}

// FormatDeviceDate takes a span of exactly seven bytes, the whole device time stamp.
QString DeviceTime(const DisplayReadingRecord& reading) {
  return QString::fromStdString(GetConvertHelper().FormatDeviceDate(std::span<const std::uint8_t, 7>(reading.timestamp)));
}

}  // namespace

CDlgDeviceRealData::CDlgDeviceRealData(QWidget* parent)
    : LiveReadingsPage(parent), list_(new CGridListCtrlEx(this)), interval_edit_(new QLineEdit(this)),
      folder_(new QLineEdit(this)), file_(new QLineEdit(this)), comments_(new QLineEdit(this)),
      browse_(new QPushButton(UiText(393), this)), start_(new QPushButton(UiText(477), this)),
      clear_(new QPushButton(UiText(479), this)), clock_([] { return LocalNow(); }) {
  list_->setObjectName(QString::number(kListId));
  list_->viewport()->installEventFilter(this);
  interval_edit_->setObjectName(QString::number(kIntervalEdit));
  folder_->setObjectName(QString::number(kFolderEdit));
  file_->setObjectName(QString::number(kFileEdit));
  comments_->setObjectName(QString::number(kCommentsEdit));
  browse_->setObjectName(QString::number(kBrowseButton));
  start_->setObjectName(QString::number(kStartButton));
  clear_->setObjectName(QString::number(kClearButton));
  // Both fields only display the record path; SetRecordPath fills them, and the user changes the
  // path through Browse.
  folder_->setEnabled(false);
  file_->setEnabled(false);

  const auto label = [this](int id, int text, QWidget* buddy) {
    auto* made = new QLabel(UiText(text), this);
    made->setObjectName(QString::number(id));
    if (buddy != nullptr) made->setBuddy(buddy);
    return made;
  };
  auto* form = new QGridLayout;
  form->addWidget(label(kIntervalLabel, 469, interval_edit_), 0, 0);
  auto* intervalRow = new QHBoxLayout;
  intervalRow->addWidget(interval_edit_);
  auto* range = label(kRangeLabel, 460, nullptr);
  range->setText(range->text() + QStringLiteral(" (1~60)"));
  intervalRow->addWidget(range);
  intervalRow->addStretch(1);
  form->addLayout(intervalRow, 0, 1);
  form->addWidget(label(kFolderLabel, 471, folder_), 1, 0);
  form->addWidget(folder_, 1, 1);
  form->addWidget(label(kFileLabel, 473, file_), 2, 0);
  form->addWidget(file_, 2, 1);
  form->addWidget(label(kCommentsLabel, 475, comments_), 3, 0);
  form->addWidget(comments_, 3, 1);
  form->setColumnStretch(1, 1);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {browse_, start_, clear_}) buttons->addWidget(button);
  buttons->addStretch(1);
  auto* controls = new QHBoxLayout;
  controls->addLayout(form, 1);
  controls->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addLayout(controls);
  interval_edit_->setMaximumWidth(interval_edit_->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
  // At 720 the two time columns start from 144 pixels each.
  setMinimumSize(720, 360);  // a fifth of the width holds a whole date and time
  setTabOrder(interval_edit_, comments_);
  setTabOrder(comments_, browse_);
  setTabOrder(browse_, start_);
  setTabOrder(start_, clear_);

  connect(start_, &QPushButton::clicked, this, &CDlgDeviceRealData::OnBnClickedStart);
  connect(browse_, &QPushButton::clicked, this, &CDlgDeviceRealData::OnBnClickedBrowse);
  connect(clear_, &QPushButton::clicked, this, &CDlgDeviceRealData::OnBnClickedClear);
  // textEdited reports typing but not setText, so the handler and InitDefaults can rewrite the
  // field without starting another check.
  connect(interval_edit_, &QLineEdit::textEdited, this, &CDlgDeviceRealData::OnEnChangeUpdateInterval);

  // A stored interval outside the worker's limits is moved to the nearer limit before a worker can
  // get it.
  interval_ = std::clamp(GetSettingsStore().GetRealDataInterval(), LiveReadingWorker::kMinInterval,
                         LiveReadingWorker::kMaxInterval);
  interval_edit_->setText(QString::number(GetSettingsStore().GetRealDataInterval()));
  std::string saved;
  (void)GetSettingsStore().GetRealTimeFilePath(saved);
  const std::filesystem::path path(saved);
  // The saved path is used only when it has both a folder and a file name: a bare readings.csv or
  // a path ending in a slash gives the default file. The folder and file are prepared here
  // already, before any reading starts.
  SetRecordPath(saved.empty() || !path.has_filename() || !path.has_parent_path()
                    ? GetCommonUtils().RealtimeFolder() / kDefaultFileName
                    : path);
  // With no product and no sensors this leaves a single column, the PC time.
  BuildColumns(nullptr, 0);
}

CDlgDeviceRealData::~CDlgDeviceRealData() {
  // The watch's callback captures this page, so it is dropped before the wait below.
  holdWatch_.reset();
  if (run_ == nullptr) return;
  // A worker waiting for this page is released first; then it gives the instrument its mode
  // back and ends.
  run_->Stop();
  bridge_->Close();
  run_->WaitUntilEnded();
}

// Assigning holdWatch_ replaces the watch on the previous host; a null host leaves none.
void CDlgDeviceRealData::SetHost(ViewHost* host) {
  host_ = host;
  holdWatch_ = host_ != nullptr ? host_->WatchHold([this](bool held) { OnHoldChanged(held); }) : nullptr;
}

// A worker can end without Stop being pressed, and reading_ is then still set; the release of the
// hold is where the page notices and shows Start again. The button stays usable during readings,
// when it means Stop, even though the window is held. When idle it is off during a hold, and it is
// off whenever the controls are.
void CDlgDeviceRealData::OnHoldChanged(bool held) {
  if (!held && reading_ && run_ != nullptr && run_->HasEnded()) ShowStopped();
  start_->setEnabled(controlsOn_ && (reading_ || !held));
}

// Changes the page alone; the worker has to be stopped separately.
void CDlgDeviceRealData::ShowStopped() {
  reading_ = false;
  start_->setText(UiText(kStartText));
  browse_->setEnabled(true);
}

// Returns without waiting for the worker, so the window stays responsive. run_ is kept, which lets
// StopWorker or the destructor wait for it later and tells StartReadings that this is not the
// first run.
void CDlgDeviceRealData::StopReadings() {
  ShowStopped();
  if (run_ != nullptr) run_->Stop();
}

// Blocks until the worker has ended, as needed before its product is let go. The worker's callback
// holds a plain pointer to the bridge, so the bridge may be replaced only after the wait. A closed
// bridge is not used again: the next run gets a new one.
void CDlgDeviceRealData::StopWorker() {
  if (run_ != nullptr) {
    run_->Stop();
    // A worker waiting for this thread is released before it is waited for.
    bridge_->Close();
    run_->WaitUntilEnded();
    run_.reset();
    bridge_ = std::make_unique<UiBridge>();
  }
  ShowStopped();
}

// Attaching the same product again leaves running readings alone. For a different one the worker
// is stopped before the pointer changes, since its source refers to the old product.
void CDlgDeviceRealData::AttachMultiGas(Product* /*owner*/, MultiGas* product) {
  if (product != multiGas_ || pid_ != nullptr) StopWorker();
  pid_ = nullptr;
  multiGas_ = product;
}

// Mirrors AttachMultiGas: one of the two pointers is null after either call.
void CDlgDeviceRealData::AttachPidGas(PidGas* product) {
  if (product != pid_ || multiGas_ != nullptr) StopWorker();
  multiGas_ = nullptr;
  pid_ = product;
}

void CDlgDeviceRealData::ResetProducts() {
  // Comes first, while the product that the worker reads from is still attached.
  StopWorker();
  multiGas_ = nullptr;
  pid_ = nullptr;
  gasLibrary_ = nullptr;
}

// A failure to create the folder is not reported here, as the error_code overload does not throw;
// a missing file shows up in OnRealtimeData when the first reading arrives.
void CDlgDeviceRealData::SetRecordPath(const std::filesystem::path& path) {
  recordPath_ = path;
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  GetCommonUtils().CreateEmptyFile(path);
  folder_->setText(QString::fromStdString(path.parent_path().string()));
  file_->setText(QString::fromStdString(path.filename().string()));
}

// The readings stop as well: the instrument must not stay in the reading mode behind a page
// that shows Start.
void CDlgDeviceRealData::InitDefaults() {
  StopReadings();
  interval_edit_->setText(QStringLiteral("2"));
  // setText does not run the edit handler, so the interval and the worker are updated by hand.
  interval_ = 2;
  if (run_ != nullptr) run_->SetInterval(interval_);
  SetRecordPath(GetCommonUtils().RealtimeFolder() / kDefaultFileName);
  // Makes the next start write the product line again, at the head of the default file's new data.
  headerPending_ = true;
}

void CDlgDeviceRealData::ClickStartButton() { start_->click(); }

// The Start button is left out of the loop because it also depends on the hold and on reading_;
// OnHoldChanged combines all three. Without a host the window counts as not held.
void CDlgDeviceRealData::EnableControls(bool enable) {
  controlsOn_ = enable;
  for (QWidget* control : std::initializer_list<QWidget*>{interval_edit_, browse_, clear_}) {
    control->setEnabled(enable);
  }
  OnHoldChanged(host_ != nullptr && host_->OperationHeld());
}

void CDlgDeviceRealData::SetupColumns(const MultiGasSensorRecord* sensors, int count) {
  // Keeps the low 16 bits of the count, so 65539 becomes 3.
  BuildColumns(sensors, count & 0xFFFF);
}

// Looks among the product's custom gases first and takes the first with this id; if there is none,
// or its name is empty, the name comes from the gas library, the page's own if set and otherwise
// the default type.
QString CDlgDeviceRealData::GetSensorName(std::uint16_t gasId) const {
  const auto custom = [gasId](auto& product) -> QString {
    for (int i = 0; i < product.GetCustomGasCount(); ++i) {
      const CustomGasRecord gas = product.GetCustomGas(static_cast<std::size_t>(i));
      if (gas.gasId == gasId) {
        const std::u16string_view name(gas.name, std::char_traits<char16_t>::length(gas.name));
        return QString::fromStdU16String(std::u16string(name.substr(0, std::size(gas.name))));
      }
    }
    return {};
  };
  QString name;
  if (pid_ != nullptr) {
    name = custom(*pid_);
  } else if (multiGas_ != nullptr) {
    name = custom(*multiGas_);
  }
  if (!name.isEmpty()) return name;
  GasLib library;
  if (gasLibrary_ != nullptr) {
    library = *gasLibrary_;
  } else {
    library.SetDefaultType();
  }
  return QString::fromUtf8(library.GetNameById(gasId));
}

// Builds the columns and headingLine_ side by side so that the grid and the file agree. Two
// enabled sensors A and B give column 0 for the PC time, 1 and 2 for A, 3 and 4 for B, and 5 for
// the device time; the heading reads PC time,A,,B,,device time. Existing rows are deleted, since
// their cells would no longer fit. A product must be attached first: without one there are no
// sensor or device time columns, and the heading has no line end.
void CDlgDeviceRealData::BuildColumns(const MultiGasSensorRecord* sensors, int count) {
  headingLine_.clear();
  sensorColumns_.clear();
  pidColumns_ = false;
  list_->DeleteAllItems();
  while (list_->GetColumnCount() > 0) list_->DeleteColumn(list_->GetColumnCount() - 1);
  list_->InsertColumnTrait(0, UiText(kPcTimeText), CGridListCtrlEx::Align::kCenter, 0, nullptr);
  headingLine_ = Csv(UiText(kPcTimeText)) + QStringLiteral(",");
  if (multiGas_ != nullptr && sensors != nullptr) {
    for (int i = 0; i < count; ++i) {
      const MultiGasSensorRecord& sensor = sensors[i];
      // A disabled sensor gets no columns. OnRealtimeData places entries by position, so a reading
      // has to list the enabled sensors in this same order.
      if (sensor.enabled == 0) continue;
      QString title = QString::fromUtf8(SensorGasTable::SensorTypeName(sensor.sensorId));
      // These two kinds are titled by the gas they are set to measure, the others by their sensor
      // type.
      if (InstrumentId::IsPidSensor(sensor.sensorId) || InstrumentId::IsLelSensor(sensor.sensorId)) {
        title = GetSensorName(sensor.measurementGasId);
      }
      sensorColumns_.push_back({title});
    }
  } else if (pid_ != nullptr && sensors != nullptr && count > 0) {
    // Only the first sensor record is used here, whatever the count.
    sensorColumns_.push_back({GetSensorName(sensors[0].measurementGasId)});
    pidColumns_ = true;
  }
  int column = 1;
  for (const SensorColumn& sensor : sensorColumns_) {
    list_->InsertColumnTrait(column++, sensor.title,
                             pidColumns_ ? CGridListCtrlEx::Align::kCenter : CGridListCtrlEx::Align::kRight, 0,
                             nullptr);
    // The unit column has no heading, which is why the heading line gets two commas after a
    // sensor's title.
    list_->InsertColumnTrait(column++, QString(), CGridListCtrlEx::Align::kLeft, 0, nullptr);
    headingLine_ += Csv(sensor.title) + QStringLiteral(",,");
  }
  if (multiGas_ != nullptr || pid_ != nullptr) {
    list_->InsertColumnTrait(column, UiText(kDeviceTimeText), CGridListCtrlEx::Align::kCenter, 0, nullptr);
    headingLine_ += Csv(UiText(kDeviceTimeText)) + QStringLiteral("\r\n");
  }
  ApplyColumnWidths();
}

// PC time and device time a fifth of the width each; value and unit columns share the rest
// (value twice the unit), the device time taking what they leave.
void CDlgDeviceRealData::ApplyColumnWidths() {
  const int width = list_->viewport()->width();
  const int t = static_cast<int>(width * kPcTimeWidth);
  int d = static_cast<int>(width * kDeviceTimeWidth);
  const int n = 3 * static_cast<int>(sensorColumns_.size());
  // With a width of 1000 and three sensors, t and d are 200 and n is 9, so u is 600 / 9 = 66.
  // Value columns get 132 and unit columns 66, together 594, and the device time takes the
  // remaining 206, including what the division dropped. Limiting u to t keeps a lone sensor's
  // columns from growing too wide.
  const int u = n > 0 ? std::min(t, (width - t - d) / n) : 0;
  if (n > 0 && u * n >= width / 2) d = width - t - u * n;
  list_->SetColumnWidth(0, t);
  for (std::size_t i = 0; i < sensorColumns_.size(); ++i) {
    list_->SetColumnWidth(static_cast<int>(2 * i + 1), 2 * u);
    list_->SetColumnWidth(static_cast<int>(2 * i + 2), u);
  }
  // With one column there is no device time, and the PC time must keep its width.
  if (list_->GetColumnCount() > 1) list_->SetColumnWidth(list_->GetColumnCount() - 1, d);
}

bool CDlgDeviceRealData::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::Resize) ApplyColumnWidths();
  return LiveReadingsPage::eventFilter(watched, event);
}

// Runs at each edit of the field. Text that is not a whole number brings a message and stays for
// correction, with interval_ unchanged. A value within the limits reaches a running worker at
// once, but is stored in the settings only when Start or Stop is pressed. A value outside them is
// replaced in the field by the stored setting.
void CDlgDeviceRealData::OnEnChangeUpdateInterval() {
  const std::string text = interval_edit_->text().trimmed().toStdString();
  std::int64_t value = 0;
  std::uint8_t decimals = 0;
  // A decimal point is refused too: the interval is a whole number of seconds.
  if (!check_concentration_valid(text, value, decimals) || decimals != 0) {
    interval_edit_->setFocus();
    Boxes().ShowMessage(this, UiText(kIntervalInvalidText), Prompt::Icon::kWarning, Prompt::Buttons::kOk);
    return;
  }
  if (value >= LiveReadingWorker::kMinInterval && value <= LiveReadingWorker::kMaxInterval) {
    interval_ = static_cast<int>(value);
    if (run_ != nullptr) run_->SetInterval(interval_);
    return;
  }
  // The 1 and 60 shown are written out here and in the constructor's range label, apart from the
  // limits tested above; a change of the limits has to touch all of them.
  Boxes().ShowMessage(this, UiText(kIntervalRangeText) + QStringLiteral(" [%1, %2].").arg(1).arg(60),
                      Prompt::Icon::kWarning, Prompt::Buttons::kOk);
  interval_edit_->setText(QString::number(GetSettingsStore().GetRealDataInterval()));
  interval_edit_->setFocus();
}

void CDlgDeviceRealData::Append(const QString& text) {
  GetCommonUtils().AppendTextToFile(recordPath_, text.toStdString());
}

// Without a product no line is written. The serial number is converted from the legacy code page
// and then prepared as a CSV field.
void CDlgDeviceRealData::WriteLogHeader() {
  const Product* product = pid_ != nullptr ? static_cast<const Product*>(pid_) : multiGas_;
  if (product == nullptr) return;
  const QString title = pid_ != nullptr ? QStringLiteral("TRIVA \tSN: ") : QStringLiteral("KORA \tSN: ");
  Append(title + Csv(FromLegacy(product->GetProductSn())) + QStringLiteral("\r\n"));
}

// Stop acts on this page's own readings; Start is an operation of the window, refused while
// another one holds it.
void CDlgDeviceRealData::OnBnClickedStart() {
  // Shared by both ways in below. It stores a changed interval first, then starts or stops
  // according to reading_.
  const auto press = [this] {
    if (busy_) {
      Boxes().ShowMessage(this, UiText(kBusyText), Prompt::Icon::kInformation, Prompt::Buttons::kOk);
      return;
    }
    if (pid_ == nullptr && multiGas_ == nullptr) return;
    if (interval_ != GetSettingsStore().GetRealDataInterval()) {
      (void)GetSettingsStore().SetRealDataInterval(interval_);
      (void)GetSettingsStore().SaveDorodIni(false);
    }
    if (reading_) {
      StopReadings();
    } else {
      StartReadings();
    }
  };
  // Stopping must not go through Press, which could refuse it during a hold. Starting needs a host
  // and does nothing without one.
  if (reading_) {
    press();
  } else if (host_ != nullptr) {
    (void)host_->Press(press);
  }
  // The press may have changed both reading_ and the hold, so the button's state is worked out
  // again.
  OnHoldChanged(host_ != nullptr && host_->OperationHeld());
}

// Expects a host and an attached product, which the button handler has checked. The file receives
// the product line if one is pending, the comments if they changed, the column heading at each
// start, and then the readings.
void CDlgDeviceRealData::StartReadings() {
  // Taken before run_ is replaced. Only a start with no earlier run fills in the default comment,
  // so a comment the user clears between runs stays empty.
  const bool first = run_ == nullptr;
  if (recordPath_.empty()) SetRecordPath(GetCommonUtils().RealtimeFolder() / kDefaultFileName);
  GetCommonUtils().CreateEmptyFile(recordPath_);
  if (headerPending_) {
    WriteLogHeader();
    headerPending_ = false;
  }
  QString comments = comments_->text();
  if (first && comments.isEmpty()) {
    comments = UiText(kDefaultCommentsText);
    comments_->setText(comments);
  }
  if (comments != lastComments_) {
    Append(Csv(comments) + QStringLiteral("\r\n"));
    lastComments_ = comments;
  }
  Append(headingLine_);
  // The page and the function given to the host share the worker object, so it lives until both
  // have let go of it.
  auto run = std::make_shared<LiveReadingWorker>(
      MakeSource(),
      [this, bridge = bridge_.get()](const DisplayReadingRecord& reading) {
        return bridge->Call([this, reading] { OnRealtimeData(reading); });
      },
      second_);
  run->SetInterval(interval_);
  // run_ and reading_ are set after the worker is accepted; when it is refused the page keeps
  // showing Start, though the lines above are already in the file.
  if (!host_->StartReadingsWorker([run](std::stop_token stop) { run->Run(stop); })) return;  // the window closes
  run_ = std::move(run);
  reading_ = true;
  start_->setText(UiText(kStopText));
  browse_->setEnabled(false);
}

// One of the products must be set, as the second return dereferences multiGas_ unchecked. The
// source is given the product by reference, so the product has to outlast the worker.
std::unique_ptr<LiveReadingSource> CDlgDeviceRealData::MakeSource() {
  if (pid_ != nullptr) return std::make_unique<PidGasReadingSource>(*pid_);
  return std::make_unique<MultiGasReadingSource>(*multiGas_);
}

// Adds a row and builds the matching CSV line in the same pass. Entry i goes to columns 2i+1 and
// 2i+2 and the device time follows the last entry: two entries fill columns 1 to 4 and the time
// lands in 5. That fits BuildColumns only when the reading has as many entries as there are sensor
// columns.
void CDlgDeviceRealData::OnRealtimeData(const DisplayReadingRecord& reading) {
  // The text is a placeholder that the PC time replaces below.
  const int row = list_->InsertItem(list_->GetItemCount(), QStringLiteral("tttt"));
  lastPcTime_ = clock_();
  const QString pcTime = QString::fromStdString(LocaleDateTimeText(lastPcTime_)).left(kPcTimeChars);
  list_->SetItemText(row, 0, pcTime);
  QString line = pcTime + QStringLiteral(",");
  const std::size_t count = EntryCount(reading);
  for (std::size_t i = 0; i < count; ++i) {
    // Here label carries the text of the value, and flags the number that selects the unit's name.
    const QString value = FromLegacy(reading.entries[i].label);
    const QString unit = QString::fromUtf8(MeasurementUnit::GetName(reading.entries[i].flags));
    list_->SetItemText(row, static_cast<int>(2 * i + 1), value);
    list_->SetItemText(row, static_cast<int>(2 * i + 2), unit);
    line += Csv(value) + QStringLiteral(",") + Csv(unit) + QStringLiteral(",");
  }
  list_->SetItemText(row, static_cast<int>(2 * count + 1), DeviceTime(reading));
  line += DeviceTime(reading) + QStringLiteral("\r\n");
  list_->scrollTo(list_->model()->index(row, 0), QAbstractItemView::EnsureVisible);
  // The whole line in one append, on this thread only: lines stay whole and in reading order.
  std::error_code error;
  // Checked for each reading, since the file can disappear during a run. The row is already in the
  // grid by then, but its line is not written.
  if (!std::filesystem::exists(recordPath_, error)) {
    Boxes().ShowMessage(this,
                        UiText(kOpenFailedText) + QStringLiteral(" '") + QString::fromStdString(recordPath_.string()) +
                            QStringLiteral("'"),
                        Prompt::Icon::kError, Prompt::Buttons::kOk);
    return;
  }
  Append(line);
}

void CDlgDeviceRealData::OnBnClickedBrowse() {
  const std::filesystem::path folder =
      recordPath_.has_parent_path() ? recordPath_.parent_path() : GetCommonUtils().RealtimeFolder();
  const QString path =
      Boxes().ChooseSaveFile(this, {}, QDir(QString::fromStdString(folder.string())).filePath(QStringLiteral("*.csv")),
                             QStringLiteral("Data export Files (*.csv);;All Files (*.*)"));
  // An empty path means the dialog was cancelled; Qt uses forward slashes, so a path without one
  // names no folder.
  if (path.isEmpty() || !path.contains(QLatin1Char('/'))) return;
  SetRecordPath(path.toStdString());
  // The rows on screen belong to the previous file.
  list_->DeleteAllItems();
  (void)GetSettingsStore().SetRealTimeFilePath(path.toStdString());
}

void CDlgDeviceRealData::OnBnClickedClear() {
  // Clears the grid alone; the lines already in the record file stay, and running readings go on.
  if (list_->GetItemCount() > 0) list_->DeleteAllItems();
}

Prompt& CDlgDeviceRealData::Boxes() const {
  // Fallback for a page without a host, made on first use and shared by all pages of this class.
  static QtPrompt boxes;
  return host_ != nullptr ? host_->GetPrompt() : boxes;
}
