/*
 * Runs the page that lists recorded sessions and reports in a tree and shows the chosen one beside
 * it. The attach methods and SetDriveLetter choose the source, which decides whether the table,
 * the grid or the text pane is in view. A tree item carries an index into its source's own list,
 * and OnTreeSelectionChanged follows that index to the matching display. Slow work goes to the
 * disk loader or the multi-gas worker; their answers come back queued and are checked against
 * loadGeneration_ or pendingSession_ before they change what is shown. ApplyVisibility then
 * derives the filter row from the current state.
 */
#include "views/pages/dlg_device_datalog.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>

#include "controls/multi_line_header_grid_ctrl.h"
#include "datalog/datalog_value_text.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "model/hcho/hcho_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "model/multi_gas/multi_gas_stel_twa.h"
#include "model/pid/pid_gas.h"
#include "platform/utf16_text.h"
#include "protocol/instrument_id.h"
#include "protocol/measurement_unit.h"
#include "protocol/sensor_type.h"
#include "utils/kivrel/settings_store.h"
#include "views/pages/disk_report_loader.h"
#include "views/queued_call.h"
#include "views/view_host.h"
#include "vornedlg/prompt.h"
#include "vornedlg/revolv_dlg.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kLastText = 700;
constexpr int kDaysText = 362;
constexpr int kFilterText = 701;
constexpr int kSummaryText = 347;
constexpr int kCertificateText = 702;
constexpr int kExportText = 703;

constexpr int kMinBaseColumnWidth = 150;
// The dialog template's size in dialog units; only a minimum size here.
constexpr int kTemplateWidthDu = 420;
constexpr int kTemplateHeightDu = 200;
constexpr std::size_t kUserNameChars = 8;

// Adds a half and cuts off the fraction, which rounds to nearest only for values that are not
// negative: 97.5 gives 98. Widths are all it is used for.
int Round(double value) { return static_cast<int>(value + 0.5); }

QString Latin(const char* text, std::size_t max) {
  // The length is bounded by the field, so a text that fills its field without a closing zero is
  // read no further than max.
  const std::size_t n = strnlen(text, max);
  return QString::fromLatin1(text, static_cast<qsizetype>(n));
}

// Takes the product as auto because the PID and the multi-gas products share these two calls
// without needing a common base here. The names leave as UTF-8, the form the lookup's other texts
// are compared and shown in once they reach QString.
std::vector<DatalogUserGas> UserGasesOf(const auto& product) {
  std::vector<DatalogUserGas> gases;
  for (std::size_t i = 0; i < product.GetCustomGasCount(); ++i) {
    const CustomGasRecord gas = product.GetCustomGas(i);
    gases.push_back({gas.gasId, Utf16FieldToUtf8(gas.name, GasRecord::kTextLength), gas.molecularWeight});
  }
  return gases;
}

std::vector<DatalogSensorInfo> SensorsOf(std::span<const MultiGasSensorRecord> records) {
  std::vector<DatalogSensorInfo> sensors;
  for (const MultiGasSensorRecord& r : records) {
    sensors.push_back({r.sensorId, r.unit, r.decimals, r.measurementGasId, r.range, r.highAlarm});
  }
  return sensors;
}

}  // namespace

const std::vector<CDlgDeviceDatalog::LastDaysRow>& CDlgDeviceDatalog::LastDaysTable() {
  // The row number is also the combo's row, so the order here is the order on the page. The text
  // is what the settings keep and what ReadFilterSettings looks for; changing one makes a stored
  // choice of it unknown. The first row is the default.
  static const std::vector<LastDaysRow> table = {
      {0, "All"}, {1, "1"},   {2, "2"},   {3, "3"},   {4, "4"},    {5, "5"},   {7, "7"},      {10, "10"},
      {20, "20"}, {30, "30"}, {60, "60"}, {90, "90"}, {180, "180"}, {365, "365"}, {1000, "1000"}};
  return table;
}

const std::vector<CDlgDeviceDatalog::FilterRow>& CDlgDeviceDatalog::FilterTable() {
  // Each row pairs the filter's id, which is stored and handed to the filters, with the number of
  // its caption. The id travels as the combo's item data, so rows can be moved without changing
  // what a stored setting means.
  static const std::vector<FilterRow> table = {{0, 704}, {1, 705}, {2, 706}, {3, 707}, {4, 708}};
  return table;
}

CDlgDeviceDatalog::CDlgDeviceDatalog(QWidget* parent)
    : DatalogPage(parent),
      tree_(new QTreeWidget(this)),
      list_(new QTableView(this)),
      listModel_(new DatalogRecordListModel(this)),
      text_(new QTextEdit(this)),
      content_(new QVBoxLayout),
      filterRow_(new QWidget(this)),
      lastLabel_(new QLabel(UiText(kLastText), filterRow_)),
      lastDaysCombo_(new QComboBox(filterRow_)),
      daysLabel_(new QLabel(UiText(kDaysText), filterRow_)),
      filterLabel_(new QLabel(UiText(kFilterText), filterRow_)),
      filterCombo_(new QComboBox(filterRow_)),
      certificate_(new QPushButton(UiText(kCertificateText), filterRow_)),
      export_(new QPushButton(UiText(kExportText), filterRow_)),
      summary_(new QPushButton(UiText(kSummaryText), filterRow_)),
      summaryHold_(new QWidget(filterRow_)),
      busy_(new CRevolvCDlg(this)),
      clock_([] { return LocalNow(); }),
      loader_(std::make_unique<DiskReportLoader>()) {
  // The object name of each widget is its control id in decimal, so a widget can be found by
  // number with findChild.
  const std::pair<QWidget*, int> ids[] = {
      {tree_, kTreeId},           {list_, kListId},           {text_, kReportPaneId},         {lastLabel_, kLastLabelId},
      {lastDaysCombo_, kLastDaysId}, {daysLabel_, kDaysLabelId}, {filterLabel_, kFilterLabelId},
      {filterCombo_, kFilterId},  {certificate_, kCertificateId}, {export_, kExportId}, {summary_, kSummaryId}};
  for (const auto& [widget, id] : ids) widget->setObjectName(QString::number(id));

  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(false);
  tree_->setUniformRowHeights(true);
  // Labels are shown whole; a long one scrolls sideways as in a tree control.
  tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tree_->header()->setStretchLastSection(false);
  tree_->setTextElideMode(Qt::ElideNone);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree_, &QTreeWidget::itemSelectionChanged, this, &CDlgDeviceDatalog::OnTreeSelectionChanged);

  list_->setModel(listModel_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  // Fixed row heights: a million rows are never measured.
  list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
  list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->setWordWrap(false);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this, &CDlgDeviceDatalog::ShowListMenu);

  text_->setReadOnly(true);
  text_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(text_, &QWidget::customContextMenuRequested, this, &CDlgDeviceDatalog::ShowTextMenu);

  for (const LastDaysRow& row : LastDaysTable()) lastDaysCombo_->addItem(QString::fromLatin1(row.text));
  for (const FilterRow& row : FilterTable()) filterCombo_->addItem(UiText(row.textId), row.id);
  lastDaysCombo_->setCurrentIndex(-1);
  filterCombo_->setCurrentIndex(-1);
  lastLabel_->setBuddy(lastDaysCombo_);
  filterLabel_->setBuddy(filterCombo_);
  // activated is sent only when the user picks a row. ReadFilterSettings can therefore set the
  // current index without storing the setting again or starting a refill.
  connect(lastDaysCombo_, &QComboBox::activated, this, &CDlgDeviceDatalog::OnLastDaysChanged);
  connect(filterCombo_, &QComboBox::activated, this, &CDlgDeviceDatalog::OnFilterChanged);
  connect(certificate_, &QPushButton::clicked, this, &CDlgDeviceDatalog::OnBnClickedCertificate);
  connect(export_, &QPushButton::clicked, this, [this] { OnExportSingleDatalog(); });
  connect(summary_, &QPushButton::clicked, this, &CDlgDeviceDatalog::OnBnClickedSummary);
  summary_->setEnabled(false);
  certificate_->setEnabled(false);
  export_->setEnabled(false);

  auto* filters = new QHBoxLayout(filterRow_);
  filters->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : {static_cast<QWidget*>(lastLabel_), static_cast<QWidget*>(lastDaysCombo_),
                     static_cast<QWidget*>(daysLabel_)}) {
    filters->addWidget(w);
  }
  filters->addSpacing(12);
  filters->addWidget(filterLabel_);
  filters->addWidget(filterCombo_, 1);
  filters->addStretch(1);
  filters->addWidget(certificate_);
  filters->addWidget(export_);
  auto* summaryHold = new QHBoxLayout(summaryHold_);
  summaryHold->setContentsMargins(0, 0, 0, 0);
  summaryHold->addWidget(summary_);
  filters->addWidget(summaryHold_);

  content_->setContentsMargins(0, 0, 0, 0);
  content_->addWidget(list_);
  content_->addWidget(text_);
  auto* panes = new QHBoxLayout;
  panes->setContentsMargins(0, 0, 0, 0);
  panes->addWidget(tree_, 1);
  panes->addLayout(content_, 3);
  auto* page = new QVBoxLayout(this);
  page->addWidget(filterRow_);
  page->addLayout(panes, 1);

  setTabOrder(lastDaysCombo_, filterCombo_);
  setTabOrder(filterCombo_, certificate_);
  setTabOrder(certificate_, export_);
  setTabOrder(export_, summary_);
  setTabOrder(summary_, tree_);
  setTabOrder(tree_, list_);
  setTabOrder(list_, text_);

  // Dialog units as Windows counts them: a quarter of the mean letter width, an eighth of the
  // line height.
  const QFontMetrics metrics(font());
  // The sample holds 52 letters, so dividing by 26 gives twice the mean width, and adding one
  // before halving rounds it. With 364 pixels that is 14, then (14 + 1) / 2 = 7, and the minimum
  // width becomes 420 * 7 / 4 = 735 pixels.
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  setMinimumSize(kTemplateWidthDu * ((letters / 26 + 1) / 2) / 4, kTemplateHeightDu * metrics.height() / 8);

  busy_->hide();
  ApplyVisibility();
}

// A log-file read still running is the window's: its result is dropped with the page.
CDlgDeviceDatalog::~CDlgDeviceDatalog() {
  // The session request is withdrawn first, since the worker's callback refers to this page. The
  // loader is then stopped and waited for.
  DropPendingSession();
  loader_->Stop();  // before the lists it fills go
  for (const std::shared_ptr<bool>& owing : loadsOwingBusy_) {
    // The end event of a load may still be queued and will run after the page is gone. The flag is
    // shared with that event, so whichever comes first lowers the busy count and clears it, and
    // the other leaves the count alone.
    if (*owing && host_ != nullptr) host_->LowerBusy();
    *owing = false;
  }
}

// ---- products ----

void CDlgDeviceDatalog::ClearProducts() {
  // Must come before the pointers are cleared: the request is withdrawn through gx900_, and with
  // that null it would stay open at the worker.
  DropPendingSession();
  hcho_ = nullptr;
  pid_ = nullptr;
  gx900_ = nullptr;
  rq130_ = nullptr;
  diffusion_ = nullptr;
  station_ = nullptr;
  stationFamily_ = -1;
}

void CDlgDeviceDatalog::SetHost(ViewHost* host) {
  host_ = host;
  hold_.Follow(host, [this] { ApplyHold(); });
  ApplyHold();
}

void CDlgDeviceDatalog::ForgetStationTexts() {
  ++stationTexts_;
  reportList_.clear();
  reportFolder_.clear();
  logFileIndex_ = -1;
  logFileText_.clear();
}

void CDlgDeviceDatalog::ResetProducts() {
  ClearProducts();
  gasLibrary_ = nullptr;
  ForgetStationTexts();
  lookup_ = DatalogSensorLookup{};
  sensorRecords_.clear();
  valueColumnWidth_ = 0;
  listColumnCount_ = 0;
  // '\xFF' stands for no disk. The selection, filter and visibility code all compare with this
  // value, so it must be set back together with the products.
  driveLetter_ = '\xFF';
  selectedIndex_ = -1;
  ApplyVisibility();
}

// The instrument hosts: the list takes the place of the text pane, and the filter row (which
// only station and disk sources show) leaves its height to the tree and the list.
void CDlgDeviceDatalog::AttachInstrument(double factor) {
  // This width is a starting value taken from the last base width; FillRecordList works out both
  // again from the real sizes of the panes when a session is shown.
  valueColumnWidth_ = Round(baseColumnWidth_ * factor);
  text_->hide();
  list_->show();
  ApplyVisibility();
}

void CDlgDeviceDatalog::AttachGX900(MultiGas* product) {
  // Clearing first keeps at most one instrument pointer set, which the other attach methods do as
  // well. Source, InstrumentSource and BuildLookup test the pointers in turn and would take the
  // wrong product if an old one stayed behind.
  ClearProducts();
  gx900_ = product;
  AttachInstrument(0.65);
}

void CDlgDeviceDatalog::AttachGX680(PidGas* product) {
  ClearProducts();
  pid_ = product;
  AttachInstrument(0.8);
}

void CDlgDeviceDatalog::AttachGX920(Product* product) {
  ClearProducts();
  // The cast gives null for a product of another type as well as for a null one. The page then
  // counts as having no instrument, and Source returns null.
  diffusion_ = dynamic_cast<MulDiffuGas*>(product);
  AttachInstrument(0.65);
}

void CDlgDeviceDatalog::AttachRQ130(MultiGas* product) {
  ClearProducts();
  rq130_ = product;
  AttachInstrument(0.65);
}

void CDlgDeviceDatalog::AttachGX670(HchoGas* product) {
  ClearProducts();
  hcho_ = product;
  AttachInstrument(0.8);
}

void CDlgDeviceDatalog::AttachGX800(Product* station) {
  // What the page lists, and the texts it certifies, came from the station attached before.
  const bool otherStation = station != station_;
  ClearProducts();
  station_ = station;
  stationFamily_ = station != nullptr ? station->GetModelFamily() : -1;
  valueColumnWidth_ = Round(baseColumnWidth_ * 0.6);
  list_->hide();
  DestroyRecordGrid();
  text_->show();
  if (otherStation) {
    ForgetStationTexts();
    ClearView();
  }
  ApplyVisibility();
}

// Choosing a disk leaves attached products in place; the disk wins because the selection and
// visibility code test the drive letter first. Passing '\xFF' gives up the disk without changing
// which pane is shown.
void CDlgDeviceDatalog::SetDriveLetter(char drive) {
  driveLetter_ = drive;
  if (drive != '\xFF') {
    // Disk reports are texts.
    DestroyRecordGrid();
    list_->hide();
    text_->show();
  }
  ApplyVisibility();
}

bool CDlgDeviceDatalog::HasInstrumentProduct() const {
  return hcho_ != nullptr || pid_ != nullptr || gx900_ != nullptr || rq130_ != nullptr || diffusion_ != nullptr;
}

// Returns the product's own list, not a copy, or null without an instrument. The list can be
// replaced by a new download, so the callers fetch it anew each time and check their index against
// its current size.
std::vector<DatalogSessionGroup>* CDlgDeviceDatalog::Source() const {
  if (hcho_ != nullptr) return &hcho_->GetDatalogSessions();
  if (pid_ != nullptr) return &pid_->GetDatalogSessions();
  if (gx900_ != nullptr) return &gx900_->GetDatalogSessions();
  if (rq130_ != nullptr) return &rq130_->GetDatalogSessions();
  if (diffusion_ != nullptr) return &diffusion_->GetDatalogSessions();
  return nullptr;
}

// Rebuilds the sensor and gas tables that turn raw samples into captions and values. HCHO and PID
// products give exactly one sensor, the others one per module; user gases are added for PID and
// multi-gas products only. sensorRecords_ is kept besides the lookup because ShowGrid hands the
// raw records to the grid, and it stays empty for products that use the plain table.
void CDlgDeviceDatalog::BuildLookup() {
  std::vector<DatalogSensorInfo> sensors;
  std::vector<DatalogUserGas> gases;
  sensorRecords_.clear();
  if (pid_ != nullptr || hcho_ != nullptr) {
    const SensorInfoRecord* r = pid_ != nullptr ? pid_->FillSensorInfoRecord() : hcho_->FillSensorInfoRecord();
    sensors.push_back({r->sensorId, r->unitId, r->decimalPlaces, r->measurementGasId,
                       static_cast<std::int32_t>(r->range), static_cast<std::int32_t>(r->high)});
    if (pid_ != nullptr) gases = UserGasesOf(*pid_);
  } else if (MultiGas* multi = gx900_ != nullptr ? gx900_ : rq130_) {
    // The module count is capped at the size limit, so that the copy on the next line does not run
    // past the product's record array.
    const std::size_t count = std::min<std::size_t>(multi->GetSensorModuleCount(), MultiGas::kMaxSensors);
    sensorRecords_.assign(multi->GetSensorRecords(), multi->GetSensorRecords() + count);
    sensors = SensorsOf(sensorRecords_);
    gases = UserGasesOf(*multi);
  } else if (diffusion_ != nullptr) {
    const auto records = diffusion_->GetSensorRecords();
    // first(count) requires a count no larger than the span, so the reported sensor count is cut
    // to the records there are.
    const std::size_t count = std::min<std::size_t>(diffusion_->GetSensorCount(), records.size());
    sensors = SensorsOf(records.first(count));
  }
  lookup_ = DatalogSensorLookup(std::move(sensors), std::move(gases), gasLibrary_);
}

// ---- the tree ----

void CDlgDeviceDatalog::SetDateLocale(std::string localeName) {
  dateLocale_ = std::move(localeName);
  listModel_->SetDateLocale(dateLocale_);
  if (grid_ != nullptr) grid_->SetDateLocale(dateLocale_);
}

// Numbers start at one while k starts at zero: session 2 with 120 samples reads "3", its start
// time, then "(120)". k must be a valid index; the callers check it or loop over the list.
QString CDlgDeviceDatalog::SessionLabel(const std::vector<DatalogSessionGroup>& sessions, int k) const {
  const DatalogSessionGroup& session = sessions[static_cast<std::size_t>(k)];
  // A session without rows has no start time; it keeps its number so that item data and
  // labels stay the product's.
  const std::string start = session.samples.Empty() ? std::string{} : DatalogTimeText(session.samples.Time(0), dateLocale_);
  return QStringLiteral("%1 %2 (%3)")
      .arg(k + 1)
      .arg(QString::fromStdString(start))
      .arg(static_cast<qulonglong>(session.samples.Size()));
}

void CDlgDeviceDatalog::ReadFilterSettings() {
  SettingsStore& settings = GetSettingsStore();
  std::string days;
  // A missing setting is written back with the default, so later reads find it. A stored text that
  // matches no row leaves lastDays_ and the combo as they were.
  if (!settings.GetLogDays(days)) {
    days = LastDaysTable().front().text;
    settings.SetLogDays(days);
  }
  const auto& table = LastDaysTable();
  for (std::size_t row = 0; row < table.size(); ++row) {
    if (days == table[row].text) {
      lastDays_ = table[row].days;
      lastDaysCombo_->setCurrentIndex(static_cast<int>(row));
      break;
    }
  }
  std::string filter;
  if (!settings.GetLogFilter(filter)) {
    filter = std::to_string(FilterTable().front().id);
    settings.SetLogFilter(filter);
  }
  // The leading number, as atoi reads it.
  int id = 0;
  const char* begin = filter.data();
  while (begin != filter.data() + filter.size() && (*begin == ' ' || *begin == '\t')) ++begin;
  if (begin != filter.data() + filter.size() && *begin == '+') ++begin;
  // from_chars accepts neither blanks nor a plus sign, which is why both are skipped above. " +3x"
  // gives 3; a text without a leading number, or one too large for int, leaves id at 0.
  std::from_chars(begin, filter.data() + filter.size(), id);
  filterId_ = id;
  // findData returns -1 for an id that is not in the table. The combo then shows nothing, while
  // filterId_ still holds the number that was read.
  filterCombo_->setCurrentIndex(filterCombo_->findData(id));
}

void CDlgDeviceDatalog::FillTreeFromProduct() {
  tree_->setUpdatesEnabled(false);
  DropPendingSession();
  // Clearing the selection sends OnTreeSelectionChanged with nothing selected, which only
  // refreshes the visibility. selectedIndex_ is not touched by that path and is therefore reset by
  // hand below.
  tree_->clearSelection();
  tree_->clear();
  selectedIndex_ = -1;
  summary_->setEnabled(false);
  std::vector<DatalogSessionGroup>* sessions = Source();
  if (sessions == nullptr) {
    tree_->setUpdatesEnabled(true);
    ApplyVisibility();
    return;
  }
  BuildLookup();
  ReadFilterSettings();
  QList<QTreeWidgetItem*> items;
  for (int k = 0; k < static_cast<int>(sessions->size()); ++k) {
    auto* item = new QTreeWidgetItem(QStringList{SessionLabel(*sessions, k)});
    // The item keeps the session's index in the product's list. Selection goes by this number and
    // not by the tree row, which FillTreeFiltered relies on, as its items need not stand at the
    // row of their index.
    item->setData(0, Qt::UserRole, k);
    items.append(item);
  }
  tree_->addTopLevelItems(items);
  summary_->setEnabled(!sessions->empty());
  tree_->setUpdatesEnabled(true);
  ApplyVisibility();
}

void CDlgDeviceDatalog::FillTreeFiltered(int sessionIndex) {
  std::vector<DatalogSessionGroup>* sessions = Source();
  if (sessions == nullptr || sessionIndex < 0 || static_cast<std::size_t>(sessionIndex) >= sessions->size()) return;
  // The lookup is built only when it has no sensors yet, so that adding many sessions one by one
  // does not rebuild it for each.
  if (lookup_.Sensors().empty()) BuildLookup();
  auto* item = new QTreeWidgetItem(QStringList{SessionLabel(*sessions, sessionIndex)});
  item->setData(0, Qt::UserRole, sessionIndex);
  tree_->addTopLevelItem(item);
  ApplyVisibility();
}

void CDlgDeviceDatalog::SetSessions(std::vector<DatalogSessionGroup> sessions) {
  // Sessions are ordered by their first sample. One without samples counts as time 0 and so comes
  // before those with a positive time, and the stable sort keeps sessions with equal times in the
  // order they were given.
  std::stable_sort(sessions.begin(), sessions.end(), [](const DatalogSessionGroup& a, const DatalogSessionGroup& b) {
    const std::int64_t ta = a.samples.Empty() ? 0 : a.samples.Time(0);
    const std::int64_t tb = b.samples.Empty() ? 0 : b.samples.Time(0);
    return ta < tb;
  });
  sessionMarkers_ = std::move(sessions);
}

void CDlgDeviceDatalog::SetBrowsingEnabled(bool enabled) {
  browsing_ = enabled;
  ApplyHold();
  list_->setEnabled(enabled);
  if (grid_ != nullptr) grid_->setEnabled(enabled);
}

void CDlgDeviceDatalog::ClearView() {
  DropPendingSession();
  tree_->setUpdatesEnabled(false);
  tree_->clearSelection();
  tree_->clear();
  tree_->setUpdatesEnabled(true);
  selectedIndex_ = -1;
  listModel_->Clear();
  listColumnCount_ = 0;
  text_->clear();
  summary_->setEnabled(false);
  DestroyRecordGrid();
  if (HasInstrumentProduct()) list_->show();
  ApplyVisibility();
}

// ---- the filters ----

void CDlgDeviceDatalog::OnLastDaysChanged(int row) {
  const auto& table = LastDaysTable();
  if (row < 0 || static_cast<std::size_t>(row) >= table.size()) return;
  GetSettingsStore().SetLogDays(table[static_cast<std::size_t>(row)].text);
  // A station makes its list again through RefillStationList. For a disk, the known entries are
  // filtered again without a new walk over the folders; until a listing has finished, the choice
  // is only stored and the tree stays as it is.
  if (driveLetter_ == '\xFF') {
    RefillStationList();
  } else if (diskListingReady_) {
    lastDays_ = table[static_cast<std::size_t>(row)].days;
    RefillTreeFromDisk();
  }
  ApplyVisibility();
}

void CDlgDeviceDatalog::OnFilterChanged(int row) {
  if (row < 0) return;
  GetSettingsStore().SetLogFilter(std::to_string(filterCombo_->itemData(row).toInt()));
  if (driveLetter_ == '\xFF') {
    RefillStationList();
  } else if (diskListingReady_) {
    // The id comes from the item data and not from the row, so it matches what was stored above
    // and what ReadFilterSettings will read back.
    filterId_ = filterCombo_->itemData(row).toInt();
    RefillTreeFromDisk();
  }
  ApplyVisibility();
}

// ---- selection ----

void CDlgDeviceDatalog::OnTreeSelectionChanged() {
  const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
  // Reached whenever the tree is cleared. The panes keep their content; whoever cleared the tree
  // decides what happens to them.
  if (selected.isEmpty()) {
    ApplyVisibility();
    return;
  }
  selectedIndex_ = selected.front()->data(0, Qt::UserRole).toInt();
  // An answer still awaited belongs to the previous selection. Dropping it here also takes down
  // the busy window before the new selection may raise it again.
  DropPendingSession();
  // The order of the tests matters, since several can be true at once. A disk comes before an
  // attached station, a downloaded report list before the log file, and the multi-gas product
  // before the general instrument case, which would otherwise show it in the plain table.
  if (driveLetter_ != '\xFF') {
    ShowDiskEntry(selectedIndex_);
  } else if (!reportList_.empty()) {
    ShowReportEntry(selectedIndex_);
  } else if (LogFileStation() != nullptr) {
    StartLogFileRead(selectedIndex_);
  } else if (station_ != nullptr) {
    ShowStationRecord(selectedIndex_);
  } else if (driveLetter_ == '\xFF' && gx900_ != nullptr) {
    // The list was made for another download when the index is no longer in it.
    if (selectedIndex_ < static_cast<int>(gx900_->GetDatalogSessions().size())) ShowMultiGasSession();
  } else if (driveLetter_ == '\xFF' && HasInstrumentProduct()) {
    FillRecordList();
    summary_->setEnabled(false);
    certificate_->setEnabled(false);
    export_->setEnabled(false);
  }
  ApplyVisibility();
}

// ---- USB-disk reports ----

void CDlgDeviceDatalog::StartDiskLoad() {
  loader_->Stop();
  // Stop has waited for the old thread, but events it posted may still be in the queue. Raising
  // the number makes them stale, so a late batch of the old listing cannot add lines to the new
  // tree.
  const int generation = ++loadGeneration_;
  ReadFilterSettings();
  QPointer<CDlgDeviceDatalog> self(this);
  ViewHost* host = host_;
  // Flags already settled by their end events are thrown out here, which keeps the list from
  // growing with every load.
  std::erase_if(loadsOwingBusy_, [](const std::shared_ptr<bool>& owing) { return !*owing; });
  auto owing = std::make_shared<bool>(true);
  loadsOwingBusy_.push_back(owing);
  // Every event comes queued onto this thread; one of an earlier load, or after the page went,
  // is dropped, except the end, which gives the busy count back whatever happens.
  const auto current = [self, generation] { return self != nullptr && self->loadGeneration_ == generation; };
  DiskReportLoader::Events events;
  events.post = [host](std::function<void()> call) {
    if (host != nullptr) host->Post(std::move(call));
  };
  events.identityUnreadable = [self, current](const std::string& reason) {
    if (current() && self->host_ != nullptr) {
      self->host_->GetPrompt().ShowMessage(self, QString::fromStdString(reason), Prompt::Icon::kError,
                                           Prompt::Buttons::kOk);
    }
  };
  events.listingStarted = [self, current] {
    if (!current()) return;
    self->loaderState_ = kLoaderListing;
    self->CenterBusyWindow();
  };
  // The folder is copied when the load starts, so the entries stay paired with the place they were
  // found in even if diskFolder_ changes meanwhile. ShowDiskEntry and RefillTreeFromDisk build
  // their paths from that copy.
  events.entriesFound = [self, current, folder = diskFolder_](ReportDiskKind kind,
                                                               const std::vector<ReportFileEntry>& entries) {
    if (current()) self->OnDiskEntries(kind, entries, folder);
  };
  events.itemsListed = [self, current](std::vector<DiskReportLoader::Item> items, int percent) {
    if (!current()) return;
    self->busy_->SetProgress(percent);
    for (DiskReportLoader::Item& item : items) {
      auto* line = new QTreeWidgetItem(QStringList{QString::fromStdString(item.label)});
      line->setData(0, Qt::UserRole, item.index);
      self->tree_->addTopLevelItem(line);
    }
    self->FitTreeToLabels();
  };
  events.finished = [self, current, host, owing](bool listed) {
    if (current()) {
      // When nothing was listed, no entries were delivered either, so the state and the earlier
      // tree stay untouched and only the busy window goes.
      if (listed) {
        self->loaderState_ = kLoaderDone;
        self->diskListingReady_ = true;
      }
      self->busy_->hide();
      self->ApplyVisibility();
    }
    if (host == nullptr) return;
    if (*owing) host->LowerBusy();
    *owing = false;
    host->OperationSucceeded();
  };
  events.entryGate = listingGate_;
  // The clock is read once for the whole listing, so all entries are measured against the same
  // moment even when the walk runs past midnight.
  loader_->Start(diskFolder_, lastDays_, filterId_, dateLocale_, std::move(events), clock_());
}

void CDlgDeviceDatalog::StopDiskLoad() {
  // The generation is left alone, unlike in StartDiskLoad. Batches posted before the stop are
  // still added to the tree, and the end event still marks the partial listing as ready, so that
  // the filters can work on it.
  loader_->Stop();
  if (loaderState_ == kLoaderListing) loaderState_ = kLoaderDone;
}

void CDlgDeviceDatalog::OnDiskEntries(ReportDiskKind kind, std::vector<ReportFileEntry> entries,
                                      std::filesystem::path folder) {
  diskKind_ = kind;
  entriesFolder_ = std::move(folder);
  diskEntries_ = std::move(entries);
  // The old lines go before the first batch arrives, because their indexes would now point into
  // the new entries.
  tree_->clearSelection();
  tree_->clear();
  text_->clear();
}

// Runs on the user-interface thread, and EntryLabel reads station reports from the disk again. The
// item data is the entry's position and not the tree row: if entries 1 and 3 of five fail the
// filters, the lines are numbered 1, 3 and 5 and carry 0, 2 and 4.
void CDlgDeviceDatalog::RefillTreeFromDisk() {
  tree_->setUpdatesEnabled(false);
  tree_->clearSelection();
  tree_->clear();
  const LocalTime now = clock_();
  for (std::size_t n = 0; n < diskEntries_.size(); ++n) {
    const std::string label = DiskReportLoader::EntryLabel(entriesFolder_, diskKind_, diskEntries_[n], static_cast<int>(n),
                                                           lastDays_, filterId_, dateLocale_, now);
    if (label.empty()) continue;
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(label)});
    item->setData(0, Qt::UserRole, static_cast<int>(n));
    tree_->addTopLevelItem(item);
  }
  tree_->setUpdatesEnabled(true);
  text_->clear();
}

void CDlgDeviceDatalog::ShowDiskEntry(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= diskEntries_.size() || diskKind_ == ReportDiskKind::kNone) return;
  const ReportFileEntry& entry = diskEntries_[static_cast<std::size_t>(index)];
  const std::filesystem::path path = ReportFilePath(entriesFolder_, diskKind_, entry);
  std::string text;
  // Reset so that a failure which sets no errno is shown as 0 and not with the code of some
  // earlier call.
  errno = 0;
  if (!ReadReportFile(path, text)) {
    if (host_ != nullptr) host_->ShowErrorCode(12, static_cast<std::uint32_t>(errno));
    return;
  }
  const std::string label = diskKind_ == ReportDiskKind::kStation ? ReportLabel(text, dateLocale_) : std::string{};
  // The files begin with two bytes the page does not show.
  text_->setPlainText(QString::fromLocal8Bit(label + (text.size() > 2 ? text.substr(2) : std::string{})));
  text_->show();
  list_->hide();
  summary_->setEnabled(true);
  summary_->show();
  certificate_->setEnabled(true);
  export_->setEnabled(false);
  export_->hide();
}

// ---- the record list ----

DatalogSource CDlgDeviceDatalog::InstrumentSource() const {
  if (hcho_ != nullptr) return DatalogSource::kHcho;
  if (pid_ != nullptr) return DatalogSource::kPid;
  if (rq130_ != nullptr) return DatalogSource::kRq130;
  return DatalogSource::kDiffusion;
}

bool CDlgDeviceDatalog::IsWirelessPid() const { return pid_ != nullptr && pid_->IsCurrentUserSupported(); }

// The instrument fills its user id field up with blanks, which name no one.
std::string CDlgDeviceDatalog::WirelessUserId() const {
  if (!IsWirelessPid()) return {};
  std::string id = Latin(pid_->GetUserNameText(), kUserNameChars).toStdString();
  // Works for a field of blanks as well: find_last_not_of returns npos, adding one wraps to 0, and
  // the whole text is erased. "AB" followed by blanks is cut at position 2.
  id.erase(id.find_last_not_of(' ') + 1);
  return id;
}

std::string CDlgDeviceDatalog::WirelessSiteId() const {
  return IsWirelessPid() ? Latin(pid_->GetSiteIdText(), 64).toStdString() : std::string{};
}

void CDlgDeviceDatalog::FillRecordList() {
  DestroyRecordGrid();
  text_->hide();
  list_->show();
  listModel_->Clear();
  listColumnCount_ = 0;
  std::vector<DatalogSessionGroup>* sessions = Source();
  if (sessions == nullptr || selectedIndex_ < 0 || static_cast<std::size_t>(selectedIndex_) >= sessions->size()) return;
  const DatalogSessionGroup& session = (*sessions)[static_cast<std::size_t>(selectedIndex_)];
  if (session.samples.Empty()) return;
  listColumnCount_ = hcho_ != nullptr ? 2 : static_cast<int>(session.channels.size()) + 1;
  baseColumnWidth_ = std::max(kMinBaseColumnWidth, Round(0.6 * tree_->viewport()->width()));
  // The time column takes 60 percent of the tree's width but at least 150, and the others share
  // the rest. With a tree of 300 and a list of 900 pixels and four channels, that is 180 and (900
  // - 180) / 5 = 144. The lower bound of 1 covers a list narrower than the time column.
  valueColumnWidth_ = std::max(1, (list_->viewport()->width() - baseColumnWidth_) / listColumnCount_);
  const std::string userId = WirelessUserId();
  const std::string siteId = WirelessSiteId();
  std::vector<DatalogRecordListModel::Column> columns = DatalogListColumns(
      InstrumentSource(), IsWirelessPid(), session, lookup_,
      [](int id) { return UiText(id).toStdString(); });
  // A copy, so that nothing refers to the product's list once this returns; the exposure
  // columns, which the multi-gas worker may be writing, are not taken.
  listModel_->SetSession(std::move(columns), session.samples.SamplesCopy(), lookup_, userId, siteId);
  const QFontMetrics metrics = list_->horizontalHeader()->fontMetrics();
  for (int c = 0; c < listModel_->columnCount(); ++c) {
    const DatalogRecordListModel::Column& column = listModel_->Columns()[static_cast<std::size_t>(c)];
    const int caption = metrics.horizontalAdvance(QString::fromStdString(column.caption)) + 12;
    int width = baseColumnWidth_;
    if (column.kind == DatalogRecordListModel::Kind::kUserId || column.kind == DatalogRecordListModel::Kind::kSiteId) {
      // Short texts: as wide as they need, so that the value column stays in view.
      width = std::max(caption, static_cast<QAbstractItemView*>(list_)->sizeHintForColumn(c));
    } else if (column.kind == DatalogRecordListModel::Kind::kValue && hcho_ == nullptr) {
      width = std::max(valueColumnWidth_, caption);  // never narrower than its caption
    }
    list_->setColumnWidth(c, width);
  }
}

// ---- the multi-gas grid ----

void CDlgDeviceDatalog::CreateRecordGrid() {
  // A new grid replaces the old one for each shown session, so no header or row can carry over. It
  // stays hidden until its caller has put the other panes away.
  DestroyRecordGrid();
  grid_ = new CMultiLineHeaderGridCtrl(this);
  grid_->setObjectName(QString::number(CMultiLineHeaderGridCtrl::kControlId));
  if (!dateLocale_.empty()) grid_->SetDateLocale(dateLocale_);
  connect(grid_, &CMultiLineHeaderGridCtrl::RightClicked, this, [this](int, int) { ShowGridMenu(); });
  content_->addWidget(grid_);
  grid_->hide();
}

void CDlgDeviceDatalog::DestroyRecordGrid() {
  // Reset even when there is no grid, because ShowGridMenu compares it with the selection to
  // decide whether the single export is allowed.
  shownSession_ = -1;
  if (grid_ == nullptr) return;
  content_->removeWidget(grid_);
  grid_->hide();
  delete grid_;
  grid_ = nullptr;
}

void CDlgDeviceDatalog::DropPendingSession() {
  // The worker is told only when a request is open, so this may be called at any time and more
  // than once.
  if (pendingSession_ >= 0 && gx900_ != nullptr) gx900_->DropSessionRequest();
  pendingSession_ = -1;
  busy_->hide();
}

void CDlgDeviceDatalog::ShowMultiGasSession() {
  CreateRecordGrid();
  list_->hide();
  text_->hide();
  grid_->show();
  // The number is copied because the selection can move on before the worker answers; the callback
  // must carry the session it was asked for.
  const int session = selectedIndex_;
  // The worker's report comes on its thread; it is posted here and is never delivered once the
  // request was dropped (a new selection, a reset, the page's end).
  const int state = gx900_->RequestSessionComputed(session, [this, session](int answer) {
    PostQueuedCall(this, [this, session, answer] { OnSessionReport(session, answer); });
  });
  switch (state) {
    case StelTwaWorker::kNoWorker:
      ShowSessionWithPageStelTwa(session);
      shownSession_ = session;
      break;
    case StelTwaWorker::kComputed:
      ShowGrid(gx900_->GetDatalogSessions()[static_cast<std::size_t>(session)], true);
      shownSession_ = session;
      break;
    default:
      // The grid stays in view but empty until OnSessionReport fills it, and shownSession_ remains
      // -1 meanwhile, which keeps the single export off.
      pendingSession_ = session;
      CenterBusyWindow();
      break;
  }
}

void CDlgDeviceDatalog::OnSessionReport(int session, int answer) {
  if (session != pendingSession_) return;  // an older selection's answer
  pendingSession_ = -1;
  busy_->hide();
  if (answer != StelTwaWorker::kComputed || gx900_ == nullptr || grid_ == nullptr) return;
  std::vector<DatalogSessionGroup>& sessions = gx900_->GetDatalogSessions();
  // The product may hold another, shorter list by the time the answer arrives, so the index is
  // checked again before it is used.
  if (session != selectedIndex_ || static_cast<std::size_t>(session) >= sessions.size()) return;
  ShowGrid(sessions[static_cast<std::size_t>(session)], true);
  shownSession_ = session;
}

void CDlgDeviceDatalog::ShowSessionWithPageStelTwa(int session) {
  std::vector<DatalogSessionGroup>& sessions = gx900_->GetDatalogSessions();
  // The same computation the worker runs, so page and worker agree; the values stay in the
  // product's rows for the exports.
  StelTwaWorker::ComputeSessionStelTwa(sessions, session);
  ShowGrid(sessions[static_cast<std::size_t>(session)], false);
}

void CDlgDeviceDatalog::ShowGrid(const DatalogSessionGroup& session, bool readOnly) {
  if (grid_ == nullptr) CreateRecordGrid();
  listColumnCount_ = static_cast<int>(session.channels.size());
  grid_->SetSensorList(gasLibrary_);
  // Rows, header and columns are all taken down first, since the next session can have other
  // channels. The header is then built from those channels before any row is added.
  grid_->RemoveAll();
  grid_->RemoveAllHeaderItems();
  grid_->DeleteAllColumns();
  grid_->SetChannelValue(sensorRecords_.data(), static_cast<int>(sensorRecords_.size()));
  grid_->BuildHeader(session.channels);
  grid_->SetReadOnly(readOnly);
  grid_->AddSessionRows(session.samples);
  // One layout pass once every row is in.
  grid_->AdjustLayout();
  grid_->SetScale(1.0);
  grid_->show();
}

// ---- the busy window ----

void CDlgDeviceDatalog::CenterBusyWindow() { busy_->ShowCentredOver(this); }

// ---- context menus ----

QMenu* CDlgDeviceDatalog::BuildMenu(bool withExportSingle, bool withCertificate) {
  auto* menu = new QMenu(this);
  // popup returns at once, so no caller can delete the menu after use; it deletes itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const auto add = [&](int id, auto handler) {
    QAction* action = menu->addAction(UiText(id), this, handler);
    action->setObjectName(QString::number(id));
    // The command number goes with the action so that ShowGridMenu can find and disable single
    // entries after the menu is built.
    action->setData(id);
    return action;
  };
  if (withExportSingle) add(kExportSingleCommand, [this] { OnExportSingleDatalog(); });
  QAction* whole = add(kExportWholeCommand, [this] { OnExportWholeDatalog(); });
  if (withCertificate) add(kCertificateCommand, [this] { OnGenerateCertificate(); });
  (void)whole;
  return menu;
}

void CDlgDeviceDatalog::ShowListMenu(const QPoint&) {
  if (tree_->selectedItems().isEmpty()) return;
  BuildMenu(true, !HasInstrumentProduct())->popup(QCursor::pos());
}

void CDlgDeviceDatalog::ShowGridMenu() {
  QMenu* menu = BuildMenu(true, false);
  if (gx900_ != nullptr) {
    for (QAction* action : menu->actions()) {
      // Exporting everything needs the computed values of all sessions, so it waits until the
      // worker is through with the last of them.
      if (action->data().toInt() == kExportWholeCommand) action->setEnabled(gx900_->AllSessionsComputed());
      // The session is exported with its STEL and TWA, so only once the grid shows them.
      if (action->data().toInt() == kExportSingleCommand) action->setEnabled(shownSession_ == selectedIndex_);
    }
  }
  menu->popup(QCursor::pos());
}

void CDlgDeviceDatalog::ShowTextMenu(const QPoint&) {
  if (!reportsReady_) return;
  const bool selected = !tree_->selectedItems().isEmpty();
  // With a report list there is nothing to choose from, so the right click goes straight to the
  // certificate and no menu opens.
  if (!reportList_.empty() && selected) {
    OnBnClickedCertificate();
    return;
  }
  if (tree_->topLevelItemCount() == 0) return;
  // Reports on a disk are not exported one by one.
  BuildMenu(selected && driveLetter_ == '\xFF', selected)->popup(QCursor::pos());
}

// ---- visibility ----

// The tree widens to show its labels whole, up to two fifths of the page; the record pane
// keeps the rest.
void CDlgDeviceDatalog::FitTreeToLabels() {
  // The cast reaches the public declaration in the base class; QTreeView makes this method
  // protected.
  const int labels = tree_->topLevelItemCount() == 0 ? 0 : static_cast<QAbstractItemView*>(tree_)->sizeHintForColumn(0);
  const int chrome = 2 * tree_->frameWidth() + tree_->verticalScrollBar()->sizeHint().width() + 4;
  // With labels of 220 pixels, 24 for frame and scroll bar, and a page of 600, the minimum is
  // min(244, 240) = 240. An empty tree gives its claim back with 0.
  tree_->setMinimumWidth(labels == 0 ? 0 : std::min(labels + chrome, width() * 2 / 5));
}

// Works everything out from the current source and selection and keeps no state of its own, so it
// can be called after any change and in any number. It must run after the change, not before.
void CDlgDeviceDatalog::ApplyVisibility() {
  FitTreeToLabels();
  ApplyHold();
  const bool disk = driveLetter_ != '\xFF';
  const bool selected = !tree_->selectedItems().isEmpty();
  if (station_ != nullptr || disk) {
    filterRow_->show();
    for (QWidget* w : {static_cast<QWidget*>(lastLabel_), static_cast<QWidget*>(lastDaysCombo_),
                       static_cast<QWidget*>(daysLabel_), static_cast<QWidget*>(filterLabel_),
                       static_cast<QWidget*>(filterCombo_), static_cast<QWidget*>(summary_),
                       static_cast<QWidget*>(certificate_)}) {
      w->show();
    }
    if (!disk) {
      // The single export appears only for a selected line, and not for the station family that
      // delivers a log file.
      const bool exportable = StationFamily() != kLogFileStationFamily && selected;
      export_->setEnabled(exportable);
      export_->setVisible(exportable);
    } else {
      lastDaysCombo_->setEnabled(true);
      filterCombo_->setEnabled(true);
      summary_->setEnabled(true);
      // On a disk the filters and the summary are available without a selection, whereas a
      // certificate needs a chosen report.
      certificate_->setEnabled(selected);
      export_->setEnabled(false);
      export_->hide();
    }
    return;
  }
  // Instrument products or nothing: the whole row goes, so the tree and the list take its height.
  filterRow_->hide();
  tree_->show();
}
