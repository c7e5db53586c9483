/*
 * Fills one list control with either event entries or decoded log samples, and writes the same
 * kinds of data to CSV. Attaching a product drops the previous one, so at most one of the three
 * product pointers is set, and then builds the columns. LoadEvents turns the product's samples
 * into rows, while the filter radios refill the list from events_. The exports go back to events_
 * or to the product's samples, not to the rows on screen. Column widths depend on the column count
 * and the texts, so they are worked out again after a layout, a refill or a resize.
 */
#include "views/pages/dlg_device_events.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/list_ctrl.h"
#include "datalog/datalog_parser.h"
#include "model/hcho/hcho_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "model/pid/pid_gas.h"
#include "platform/legacy_code_page.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/settings_store.h"
#include "views/csv_export.h"
#include "views/view_host.h"
#include "vornedlg/qt_prompt.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kSaveUserGasButton = 1081;
constexpr int kResetUserGasButton = 1084;
// The position in this array is the filter kind that OnFilterClicked receives, and kRadioTexts has
// to keep the same order.
constexpr int kRadioIds[] = {CDlgDeviceEvents::kAllRadio, CDlgDeviceEvents::kAlarmRadio,
                             CDlgDeviceEvents::kInformationRadio, CDlgDeviceEvents::kWarningRadio};
constexpr int kRadioTexts[] = {652, 653, 654, 655};
constexpr int kEventColumnTexts[] = {383, 384, 385};
constexpr int kSamplingColumnTexts[] = {284, 591, 425, 134, 180, 282};
constexpr int kEventsExportedText = 192;
constexpr int kSamplesExportedText = 596;
constexpr int kMultiGasTitle = 177;
constexpr int kPidTitle = 593;
constexpr int kHchoTitle = 665;
constexpr int kParseAnyModel = 255;
// Length passed to the parser with a sample's data pointer, so a LogSample must hold at least this
// many bytes.
constexpr std::size_t kSampleBytes = 1024;

// Rounds to the nearest pixel: a width of 604 gives 60, 606 gives 61.
int Tenth(int width) { return static_cast<int>(width * 0.1 + 0.5); }

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// The serial number is held in the legacy code page and has to become UTF-8 before Qt reads it.
QString SerialOf(const Product& product) {
  return Utf8(LegacyCodePage::Configured().ToUtf8(product.GetProductSn()));
}

}  // namespace

CDlgDeviceEvents::CDlgDeviceEvents(QWidget* parent)
    : EventsPage(parent), list_(new CListCtrl(this)), saveUserGas_(new QPushButton(this)),
      resetUserGas_(new QPushButton(this)), clock_([] { return LocalNow(); }) {
  list_->setObjectName(QString::number(kListId));
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this, &CDlgDeviceEvents::ShowContextMenu);
  // The widths are computed from the viewport, so its resize is the one to watch, not that of the
  // page.
  list_->viewport()->installEventFilter(this);

  auto* radios = new QHBoxLayout;
  for (std::size_t i = 0; i < radios_.size(); ++i) {
    auto* radio = new QRadioButton(UiText(kRadioTexts[i]), this);
    radio->setObjectName(QString::number(kRadioIds[i]));
    radio->setAutoExclusive(false);  // no radio is set until the user picks a filter
    // clicked comes from a click and not from setChecked, so SetFilterChecks can set the radios
    // without running the filter again.
    connect(radio, &QRadioButton::clicked, this, [this, i] { OnFilterClicked(static_cast<int>(i)); });
    radios->addWidget(radio);
    radios_[i] = radio;
  }
  radios->addStretch(1);
  // The template's user-gas buttons are never used on this page.
  saveUserGas_->setObjectName(QString::number(kSaveUserGasButton));
  resetUserGas_->setObjectName(QString::number(kResetUserGasButton));
  for (QPushButton* button : {saveUserGas_, resetUserGas_}) {
    button->setEnabled(false);
    button->hide();
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addLayout(radios);
  // Room for the sampling columns' headings and texts; a narrower list scrolls its columns.
  setMinimumSize(600, 260);
  ResetProducts();
}

CDlgDeviceEvents::~CDlgDeviceEvents() = default;

// Forgets the pointers without deleting anything; the rows, the columns and events_ stay as they
// are.
void CDlgDeviceEvents::ResetProducts() {
  pid_ = nullptr;
  multiGas_ = nullptr;
  hcho_ = nullptr;
}

void CDlgDeviceEvents::AttachGX670(HchoGas* product, int layout) {
  ResetProducts();
  hcho_ = product;
  LayOut(layout);
}

void CDlgDeviceEvents::AttachGX680(PidGas* product, int layout) {
  ResetProducts();
  pid_ = product;
  LayOut(layout);
}

void CDlgDeviceEvents::AttachRQ130(MultiGas* product) {
  ResetProducts();
  multiGas_ = product;
  LayOutEvents();
}

// A layout other than 0 or 1 leaves the columns as they stand.
void CDlgDeviceEvents::LayOut(int layout) {
  if (layout == 0) LayOutEvents();
  if (layout == 1) LayOutSampling();
}

// The old columns go first, because ApplyColumnWidths recognises the layout by its count of three
// or six columns.
void CDlgDeviceEvents::LayOutEvents() {
  list_->SetRedraw(false);
  list_->DeleteAllItems();
  while (list_->GetColumnCount() > 0) list_->DeleteColumn(0);
  for (int i = 0; i < 3; ++i) list_->InsertColumn(i, UiText(kEventColumnTexts[i]));
  ApplyColumnWidths();
  list_->SetRedraw(true);
}

void CDlgDeviceEvents::LayOutSampling() {
  for (QRadioButton* radio : radios_) {
    radio->setEnabled(false);
    radio->hide();
  }
  list_->SetRedraw(false);
  list_->DeleteAllItems();
  while (list_->GetColumnCount() > 0) list_->DeleteColumn(0);
  for (int i = 0; i < 6; ++i) list_->InsertColumn(i, UiText(kSamplingColumnTexts[i]));
  // Makes the context menu offer the sampling export instead of the event exports.
  sampling_ = true;
  ApplyColumnWidths();
  list_->SetRedraw(true);
}

// Tenths of the client width, the last column taking what is left; kept as the list resizes.
void CDlgDeviceEvents::ApplyColumnWidths() {
  const int width = list_->viewport()->width();
  const int w = Tenth(width);
  const int columns = list_->GetColumnCount();
  std::vector<int> widths;
  // With a width of 600, w is 60: three columns start from 60, 60 and 480, six from 60, 60, 60,
  // 120, 60 and 240. Any other column count leaves widths empty, and the loop below sets nothing.
  if (columns == 3) widths = {w, w, width - 2 * w};
  if (columns == 6) widths = {w, w, w, 2 * w, w, width - 6 * w};
  // A column is never narrower than its caption and texts (a gas name, a long event text); the
  // last one takes what is left.
  int used = 0;
  for (int i = 0; i < static_cast<int>(widths.size()); ++i) {
    const bool last = i + 1 == static_cast<int>(widths.size());
    // QTableView declares sizeHintForColumn protected; through the QAbstractItemView base it is
    // public.
    const int content = std::max(list_->horizontalHeader()->sectionSizeHint(i),
                                 static_cast<QAbstractItemView*>(list_)->sizeHintForColumn(i));
    // In the three-column case at width 600, a first column that needs 90 takes 90 instead of 60,
    // and the last one is then offered 600 - 150 = 450.
    const int wanted = last ? std::max(width - used, content) : std::max(widths[static_cast<std::size_t>(i)], content);
    list_->SetColumnWidth(i, std::max(wanted, 20));
    used += wanted;
  }
}

// The event is passed on in either case, so the list still handles its own resize.
bool CDlgDeviceEvents::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::Resize) ApplyColumnWidths();
  return EventsPage::eventFilter(watched, event);
}

// Emptying events_ as well keeps a later filter click from bringing the old entries back. The
// columns and the attached product stay.
void CDlgDeviceEvents::ClearView() {
  events_.clear();
  list_->DeleteAllItems();
}

// Copies the attached product's samples in index order; with neither a formaldehyde nor a
// photo-ionisation product the result is empty. The two differ on failure: the first keeps one
// sample per index, zeroed beforehand, while the second leaves out a sample whose read returns
// false.
std::vector<LogSample> CDlgDeviceEvents::CollectSamples(bool exporting) const {
  std::vector<LogSample> samples;
  if (hcho_ != nullptr && (!exporting || pid_ == nullptr)) {
    for (std::uint32_t i = 0; i < hcho_->GetLogSampleCount(); ++i) {
      LogSample& sample = samples.emplace_back();
      sample.fill(0);
      hcho_->GetLogSample(i, sample.data());
    }
  } else if (pid_ != nullptr) {
    for (std::uint32_t i = 0; i < pid_->GetLogSampleCount(); ++i) {
      LogSample sample{};
      if (pid_->GetLogSample(i, sample.data())) samples.push_back(sample);
    }
  }
  return samples;
}

// Decodes the samples one at a time and adds a row for each that yields a sample block; the others
// are skipped. Without a product the list just ends up empty. The unit given here is also kept for
// the CSV.
void CDlgDeviceEvents::LoadEvents(int unitId) {
  const Product* source = hcho_ != nullptr ? static_cast<const Product*>(hcho_) : pid_;
  const std::uint32_t instrumentId = source != nullptr ? source->GetInstrumentId() : 0;
  DatalogParser parser(tables_);
  list_->SetRedraw(false);
  list_->DeleteAllItems();
  for (const LogSample& sample : CollectSamples(false)) {
    if (parser.ParseRecord(sample.data(), kSampleBytes, kParseAnyModel) != DatalogParser::kSampleBlockDecoded) continue;
    DatalogSampleStore& store = parser.GetSampleStore();
    const std::vector<std::string> texts = SamplingRowTexts(store, static_cast<std::uint32_t>(unitId), instrumentId);
    // The first text creates the row, so SamplingRowTexts must return at least one. The loop below
    // stops at the shorter of the columns and the texts.
    const int row = list_->InsertItem(list_->GetItemCount(), Utf8(texts.front()));
    for (int column = 1; column < list_->GetColumnCount() && column < static_cast<int>(texts.size()); ++column) {
      list_->SetItemText(row, column, Utf8(texts[static_cast<std::size_t>(column)]));
    }
    // The row texts are strings of their own, so the parser's store can be emptied before the next
    // sample.
    store.Free();
  }
  list_->SetRedraw(true);
  ApplyColumnWidths();
  list_->viewport()->update();
  // With no filter recorded, the next click on any radio counts as a change and refills the list.
  filterKind_ = kNoFilter;
  unitCode_ = static_cast<std::uint32_t>(unitId);
}

// The radios do not exclude each other, so a click merely toggles the one clicked; SetFilterChecks
// then restores a single set radio. Repeating the current kind skips the refill.
void CDlgDeviceEvents::OnFilterClicked(int kind) {
  if (kind == filterKind_) {
    SetFilterChecks(kind);  // a click on the set radio leaves it set
    return;
  }
  filterKind_ = kind;
  RefillByFilter(kind);
  SetFilterChecks(kind);
}

// kNoFilter is accepted and matches no index, so it clears all four radios; other kinds outside 0
// to 3 change nothing.
void CDlgDeviceEvents::SetFilterChecks(int kind) {
  if (kind != kNoFilter && (kind < 0 || kind > 3)) return;
  for (int i = 0; i < 4; ++i) radios_[static_cast<std::size_t>(i)]->setChecked(i == kind);
}

// Rebuilds the rows from events_; kNoFilter leaves the list empty. The number shown is the entry's
// own index plus one, not its row, so an entry with index 4 reads 5 even when the filter puts it
// first.
void CDlgDeviceEvents::RefillByFilter(int kind) {
  list_->SetRedraw(false);
  list_->DeleteAllItems();
  if (kind != kNoFilter) {
    const auto text = [this](int id) { return Text(id); };
    for (const EventEntry& entry : events_) {
      if (!EventFilterSelects(kind, entry.kind)) continue;
      const int row = list_->InsertItem(list_->GetItemCount(),
                                        QString::number(static_cast<qint64>(entry.index) + 1));
      list_->SetItemText(row, 1, Utf8(EventKindText(entry.kind, text)));
      list_->SetItemText(row, 2, Utf8(entry.text));
    }
  }
  list_->SetRedraw(true);
  ApplyColumnWidths();
  list_->viewport()->update();
}

// An empty list gets no menu. popup returns at once, so the menu lives on the heap and deletes
// itself on closing; menu_ is a QPointer and turns null then, which makes the check for an earlier
// menu valid.
void CDlgDeviceEvents::ShowContextMenu(const QPoint& position) {
  if (list_->GetItemCount() <= 0) return;
  if (menu_) menu_->close();
  menu_ = new QMenu(this);
  menu_->setAttribute(Qt::WA_DeleteOnClose);
  const auto add = [this](int id, void (CDlgDeviceEvents::*handler)()) {
    QAction* action = menu_->addAction(UiText(id));
    action->setObjectName(QString::number(id));
    if (handler != nullptr) {
      connect(action, &QAction::triggered, this, handler);
    } else {
      action->setEnabled(false);  // this page makes no certificates
    }
  };
  if (sampling_) {
    add(kExportAllSamplingRecords, &CDlgDeviceEvents::OnExportAllSamplingRecords);
  } else {
    add(kExportEventLog, &CDlgDeviceEvents::OnExportEventLog);
    add(kExportAllEventLog, &CDlgDeviceEvents::OnExportAllEventLog);
    add(kGenerateCertificate, nullptr);
  }
  menu_->popup(list_->viewport()->mapToGlobal(position));
}

void CDlgDeviceEvents::OnExportEventLog() {
  int kind = 4;
  // Counting down lets the lowest set radio win; with none set, kind stays 4, outside the radios'
  // range.
  for (int i = 3; i >= 0; --i) {
    if (radios_[static_cast<std::size_t>(i)]->isChecked()) kind = i;
  }
  ExportEventsCsv(kind);
}

void CDlgDeviceEvents::OnExportAllEventLog() { ExportEventsCsv(0); }

// The text is built when the export calls the lambda, so the clock and events_ are read at that
// moment. A serial number is passed only for a multi-gas product.
void CDlgDeviceEvents::ExportEventsCsv(int kind) {
  CsvExport request = EventFolderExport([this, kind](const CsvSink& sink) {
    std::optional<std::string> serial;
    if (multiGas_ != nullptr) serial = SerialOf(*multiGas_).toStdString();
    return sink(WriteEventListCsv(serial, kind, clock_(), events_, [this](int id) { return Text(id); }));
  });
  request.doneTextId = kEventsExportedText;
  RunCsvExport(Boxes(), this, request);
}

void CDlgDeviceEvents::OnExportAllSamplingRecords() {
  RunCsvExport(Boxes(), this,
               SettingsFolderExport(&SettingsStore::GetSamplingRecordFolder, &SettingsStore::SetSamplingRecordFolder,
                                    &CommonUtils::SamplingRecordFolder, kSamplesExportedText,
                                    [this](const CsvSink& sink) { return sink(SamplingCsv()); }));
}

// Reads the samples from the product again and uses the unit of the last LoadEvents. A multi-gas
// product gets a title and serial number but no samples.
std::string CDlgDeviceEvents::SamplingCsv() const {
  SamplingCsvSource source;
  source.unitId = unitCode_;
  const Product* product = nullptr;
  if (multiGas_ != nullptr) {
    source.titleTextId = kMultiGasTitle;
    product = multiGas_;
  } else if (pid_ != nullptr) {
    source.titleTextId = kPidTitle;
    product = pid_;
  } else if (hcho_ != nullptr) {
    source.titleTextId = kHchoTitle;
    product = hcho_;
  }
  if (product != nullptr) source.serialNumber = SerialOf(*product).toStdString();
  if (multiGas_ == nullptr) source.samples = CollectSamples(true);
  return WriteSamplingCsv(source, kNoFilter, clock_(), tables_, [this](int id) { return Text(id); });
}

std::string CDlgDeviceEvents::Text(int id) const { return GetCommonUtils().LoadUiText(static_cast<unsigned>(id)); }

Prompt& CDlgDeviceEvents::Boxes() const {
  // One fallback shared by all pages of this class, made on first use, so that boxes work before a
  // host is set.
  static QtPrompt boxes;
  return host_ != nullptr ? host_->GetPrompt() : boxes;
}
