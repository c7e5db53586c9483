#include "views/dlg_device_custom_gas.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <stop_token>

#include "controls/cell_number.h"
#include "controls/edit_list_ctrl.h"
#include "controls/standard_icon.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "model/multi_gas/multi_gas_record.h"
#include "protocol/convert_helper.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/gas_predicates.h"
#include "views/view_host.h"
#include "vornedlg/qt_prompt.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kNameColumn = 0;
constexpr int kWeightColumn = 1;
constexpr int kFirstCfColumn = 2;
constexpr std::uint32_t kPid98Instrument = 0x000A0006;
constexpr std::uint16_t kKeepWord = 0xFFFF;
constexpr int kValueDecimals = 2;
// The smallest page: the name and up to three value columns fit beside the buttons.
constexpr QSize kMinimumSize(560, 300);

constexpr int kGasNameText = 180;
constexpr int kWeightText = 181;
constexpr int kInvalidRowText = 183;
constexpr int kSavedText = 184;
constexpr int kSaveFailedText = 185;
constexpr int kResetQuestionText = 186;
constexpr int kResetWarningText = 187;
constexpr int kSaveCaptionText = 381;
constexpr int kResetCaptionText = 382;

// Column caption, record field and row-check factor kind of each CfColumns bit, in column order.
struct CfColumn {
  std::uint8_t bit;
  const char* caption;
  float GasRecord::*field;
  int checkKind;  // 0: the column is not checked
};
constexpr CfColumn kCfColumns[] = {
    {CDlgDeviceCustomGas::kCf98, "CF (9.8 eV)", &GasRecord::cf98, 1},
    {CDlgDeviceCustomGas::kCf106, "CF (10.6 eV)", &GasRecord::cf106, 2},
    {CDlgDeviceCustomGas::kCf117, "CF (11.7 eV)", &GasRecord::cf117, 0},
    {CDlgDeviceCustomGas::kCfLel, "CF (LEL/NDIR)", &GasRecord::lelFactor, 4},
};

QString FormatValue(float value) {
  return QString::fromStdString(GetConvertHelper().FormatFloat(value, kValueDecimals));
}

float ReadValue(const QString& text) { return GetConvertHelper().ToFloat(text.toStdString()); }

// A cell that still shows its value as the row was made keeps that value to the bit: the cell
// shows two decimals, the instrument may hold more.
void TakeValue(const QString& text, float& value) {
  if (text != FormatValue(value)) value = ReadValue(text);
}

// The name field keeps 255 code units and its terminator; a pair is never cut in half.
void CopyName(const QString& text, GasRecord& record) {
  std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(text.size()), GasRecord::kTextLength - 1);
  if (length > 0 && length < static_cast<std::size_t>(text.size()) && text.at(static_cast<qsizetype>(length - 1)).isHighSurrogate()) {
    --length;
  }
  const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
  std::fill(std::begin(record.name), std::end(record.name), u'\0');
  std::copy(units, units + length, record.name);
}

QString NameOf(const GasRecord& record) {
  const char16_t* end = std::find(record.name, record.name + GasRecord::kTextLength, u'\0');
  return QString::fromUtf16(record.name, end - record.name);
}

// Factor kind of a sensor's gas check: its own factor when it is an LEL sensor, else the lamp
// of the instrument (9.8 eV only for that one photo-ionisation instrument).
int SensorCheckKind(std::uint32_t sensorType) {
  if (InstrumentId::IsLelSensor(sensorType)) return 4;
  return sensorType == kPid98Instrument ? 1 : 2;
}

}  // namespace

CDlgDeviceCustomGas::CDlgDeviceCustomGas(QWidget* parent) : UserGasPage(parent) {
  list_ = new CEditListCtrl(this);
  list_->setObjectName(QString::number(kListId));
  list_->setShowGrid(true);
  list_->SetSingleSelection(true);
  save_ = new QPushButton(StandardIcon(QStyle::SP_DialogSaveButton), UiText(kSaveCaptionText), this);
  save_->setObjectName(QString::number(kSaveButtonId));
  reset_ = new QPushButton(StandardIcon(QStyle::SP_DialogResetButton), UiText(kResetCaptionText), this);
  reset_->setObjectName(QString::number(kResetButtonId));

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(save_);
  buttons->addWidget(reset_);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  setMinimumSize(kMinimumSize);
  setTabOrder(list_, save_);
  setTabOrder(save_, reset_);

  list_->SetRedraw(false);
  list_->InsertColumn(kNameColumn, UiText(kGasNameText));
  list_->InsertColumn(kWeightColumn, UiText(kWeightText));
  list_->SetRedraw(true);
  UpdateColumnWidths();

  connect(save_, &QPushButton::clicked, this, &CDlgDeviceCustomGas::OnBnClickedSaveUserGas);
  connect(reset_, &QPushButton::clicked, this, &CDlgDeviceCustomGas::OnBnClickedResetUserGas);
  connect(list_, &CEditListCtrl::CellBelowMinimum, this, &CDlgDeviceCustomGas::OnCfEdited);
  UpdateButtons();
}

// A write still running is the window's: it holds its own model and reaches this page only
// while the page lives.
CDlgDeviceCustomGas::~CDlgDeviceCustomGas() = default;

void CDlgDeviceCustomGas::SetViewHost(ViewHost* host) {
  host_ = host;
  list_->SetPrompt(host != nullptr ? &host->GetPrompt() : nullptr);
  hold_.Follow(host, [this] { UpdateButtons(); });
  UpdateButtons();
}

Prompt& CDlgDeviceCustomGas::GetPrompt() {
  if (host_ != nullptr) return host_->GetPrompt();
  if (!ownPrompt_) ownPrompt_ = std::make_unique<QtPrompt>();
  return *ownPrompt_;
}

// ---- the model ----

void CDlgDeviceCustomGas::AttachPidGas(PidGas* product) {
  AttachModel(product != nullptr ? MakeCustomGasModel(*product) : nullptr);
}

void CDlgDeviceCustomGas::AttachMultiGas(MultiGas* product) { AttachMultiGasWithLink(nullptr, product); }

void CDlgDeviceCustomGas::AttachMultiGasWithLink(Product* owner, MultiGas* product) {
  AttachModel(product != nullptr ? MakeCustomGasModel(owner, *product) : nullptr);
}

void CDlgDeviceCustomGas::AttachMulDiffuGas(Product* owner, Product* product) {
  auto* diffusion = dynamic_cast<MulDiffuGas*>(product);
  AttachModel(diffusion != nullptr ? MakeCustomGasModel(owner, *diffusion) : nullptr);
}

void CDlgDeviceCustomGas::AttachModel(std::shared_ptr<CustomGasModel> model) {
  model_ = std::move(model);
  RebuildCfColumns();
  UpdateButtons();
}

void CDlgDeviceCustomGas::DetachProduct() {
  model_.reset();
  UpdateButtons();
}

std::uint8_t CDlgDeviceCustomGas::CfColumnsFor(const CustomGasModel& model) {
  if (model.GetKind() == CustomGasModel::Kind::kPid) {
    return model.GetInstrumentId() == kPid98Instrument ? kCf98 : kCf106;
  }
  const bool withCo2AndCh4 = model.GetKind() == CustomGasModel::Kind::kMultiGas;
  std::uint8_t columns = 0;
  for (const MultiGasSensorRecord& sensor : model.GetSensors()) {
    if (sensor.enabled == 0) continue;
    const std::uint32_t id = sensor.sensorId;
    if (InstrumentId::IsPidSensor(id)) {
      columns |= kCf106;
    } else if (InstrumentId::IsLelSensor(id) ||
               (withCo2AndCh4 && (InstrumentId::IsCo2Sensor1F49(id) || InstrumentId::IsCh4Sensor(id)))) {
      columns |= kCfLel;
    }
  }
  return columns;
}

void CDlgDeviceCustomGas::RebuildCfColumns() {
  for (int column = list_->GetColumnCount() - 1; column >= kFirstCfColumn; --column) list_->DeleteColumn(column);
  cfColumns_ = model_ ? CfColumnsFor(*model_) : 0;
  int column = kFirstCfColumn;
  for (const CfColumn& cf : kCfColumns) {
    if ((cfColumns_ & cf.bit) != 0) list_->InsertColumn(column++, QString::fromLatin1(cf.caption));
  }
  UpdateColumnWidths();
}

// A tenth of the list's width per value and twice that for the name, never narrower than a
// value caption, so that a narrow page still shows every column.
void CDlgDeviceCustomGas::UpdateColumnWidths() {
  const QFontMetrics metrics = list_->horizontalHeader()->fontMetrics();
  int widest = 0;
  for (int column = kWeightColumn; column < list_->GetColumnCount(); ++column) {
    widest = std::max(widest, metrics.horizontalAdvance(list_->GetColumnHeading(column)));
  }
  const int fromWidth = static_cast<int>(list_->viewport()->width() * 0.1 + 0.5);
  valueColumnWidth_ = std::max(fromWidth, widest + 2 * metrics.averageCharWidth() + 8);
  nameColumnWidth_ = std::max(2 * fromWidth, valueColumnWidth_);
  list_->SetColumnWidth(kNameColumn, nameColumnWidth_);
  for (int column = kWeightColumn; column < list_->GetColumnCount(); ++column) {
    list_->SetColumnWidth(column, valueColumnWidth_);
  }
}

void CDlgDeviceCustomGas::resizeEvent(QResizeEvent* event) {
  UserGasPage::resizeEvent(event);
  UpdateColumnWidths();
}

// ---- rows ----

void CDlgDeviceCustomGas::FillFromProduct() {
  ClearList();
  if (!model_) return;
  const int count = std::clamp(model_->GetCustomGasCount(), 0, kMaxRows);
  if (model_->GetKind() == CustomGasModel::Kind::kDiffusion) {
    // The diffusion instrument takes any text in its molecular weight and first factor only.
    list_->InitCellMarks(2 * count);
    for (int row = 0; row < count; ++row) {
      list_->AddCellMark(row, kWeightColumn);
      list_->AddCellMark(row, kFirstCfColumn);
    }
  } else {
    list_->FreeCellMarks();
  }
  list_->SetRedraw(false);
  for (int row = 0; row < count; ++row) InsertRecordRow(row, model_->GetCustomGas(row));
  list_->SetRedraw(true);
  list_->viewport()->update();
}

void CDlgDeviceCustomGas::InsertRecordRow(int row, const GasRecord& record) {
  row = list_->InsertItem(std::clamp(row, 0, list_->GetItemCount()), NameOf(record));
  if (row < 0) return;
  rowRecords_.insert(rowRecords_.begin() + std::min(static_cast<std::size_t>(row), rowRecords_.size()), record);
  list_->SetItemText(row, kWeightColumn, FormatValue(record.molecularWeight));
  int column = kFirstCfColumn;
  for (const CfColumn& cf : kCfColumns) {
    if ((cfColumns_ & cf.bit) != 0) list_->SetItemText(row, column++, FormatValue(record.*cf.field));
  }
}

GasRecord CDlgDeviceCustomGas::RowToRecord(int row) const {
  // The other lamps' factors, the LEL/NDIR factor where no column shows it and the limits are
  // the instrument's own: a Save of the shown columns must not zero them.
  GasRecord record = row >= 0 && static_cast<std::size_t>(row) < rowRecords_.size() ? rowRecords_[row] : GasRecord{};
  record.gasId = static_cast<std::uint16_t>(row + 1);
  const QString name = list_->GetItemText(row, kNameColumn);
  if (name != NameOf(record)) CopyName(name, record);
  TakeValue(list_->GetItemText(row, kWeightColumn), record.molecularWeight);
  int column = kFirstCfColumn;
  for (const CfColumn& cf : kCfColumns) {
    if ((cfColumns_ & cf.bit) != 0) TakeValue(list_->GetItemText(row, column++), record.*cf.field);
  }
  return record;
}

void CDlgDeviceCustomGas::SetDefaultRow(int row) {
  const bool multiGas = model_ && model_->GetKind() == CustomGasModel::Kind::kMultiGas;
  const QString name = QString(multiGas ? "User Gas %1" : "Gas %1").arg(row + 1);
  list_->SetItemText(row, kNameColumn, name);
  for (int column = kWeightColumn; column < list_->GetColumnCount(); ++column) {
    list_->SetItemText(row, column, QStringLiteral("1"));
  }
}

int CDlgDeviceCustomGas::GetUserGasCount() const { return list_->GetItemCount(); }

bool CDlgDeviceCustomGas::GetUserGas(int index, GasRecord& record) const {
  if (index < 0 || index >= list_->GetItemCount()) return false;
  record = RowToRecord(index);
  return true;
}

void CDlgDeviceCustomGas::SetUserGasAt(int index, const GasRecord& record) { InsertRecordRow(index, record); }

void CDlgDeviceCustomGas::SetUserGas(const GasRecord& record) { InsertRecordRow(record.gasId - 1, record); }

void CDlgDeviceCustomGas::Clear() {
  ClearList();
  selections_.clear();
}

void CDlgDeviceCustomGas::ClearList() {
  list_->DiscardEdit();
  list_->SetRedraw(false);
  list_->DeleteAllItems();
  rowRecords_.clear();
  list_->SetRedraw(true);
}

bool CDlgDeviceCustomGas::CommitOpenCell() {
  const CEditListCtrl::Cell cell = list_->CursorCell();
  const bool open = list_->Editor() != nullptr;
  if (!list_->CommitEdit()) return false;
  // The list repairs a factor below the smallest value only once its cursor is drawn again;
  // the rows are read before that.
  if (open && static_cast<double>(ReadCellNumber(list_->GetItemText(cell.first, cell.second))) <
                  CEditListCtrl::kSmallestValue) {
    OnCfEdited(cell.first, cell.second);
  }
  return true;
}

void CDlgDeviceCustomGas::OnCfEdited(int row, int column) {
  if (column >= kFirstCfColumn) list_->SetItemText(row, column, QStringLiteral("1"));
}

// ---- sensor gas selections ----

void CDlgDeviceCustomGas::MergeSensorGasSelection(SensorGasSelection selection) {
  const auto same = std::find_if(selections_.begin(), selections_.end(),
                                 [&](const SensorGasSelection& s) { return s.sensorIndex == selection.sensorIndex; });
  if (same == selections_.end()) {
    selections_.push_back(selection);
    return;
  }
  if (static_cast<std::uint16_t>(selection.calibrationGas) != kKeepWord) same->calibrationGas = selection.calibrationGas;
  if (static_cast<std::uint16_t>(selection.measurementGas) != kKeepWord) same->measurementGas = selection.measurementGas;
}

void CDlgDeviceCustomGas::SetSensorGasSelections(const MultiGasSensorRecord* sensors, int count) {
  if (sensors == nullptr) return;
  std::uint32_t channel = 0;
  for (int i = 0; i < count; ++i) {
    const MultiGasSensorRecord& sensor = sensors[i];
    if (sensor.enabled == 0) continue;
    if (InstrumentId::IsPidOrLelSensor(sensor.sensorId)) {
      MergeSensorGasSelection({channel, static_cast<std::int16_t>(sensor.calibrationGasId),
                               static_cast<std::int16_t>(sensor.measurementGasId), sensor.sensorId});
    }
    ++channel;
  }
}

// ---- Save and Reset ----

bool CDlgDeviceCustomGas::CheckSensorSelections(GasRecord& failed) const {
  for (const SensorGasSelection& selection : selections_) {
    for (const std::int16_t word : {selection.calibrationGas, selection.measurementGas}) {
      const auto gas = static_cast<std::uint16_t>(word);
      if (gas < 1 || gas > kMaxRows) continue;
      const GasRecord record = RowToRecord(gas - 1);
      if (!GasPredicates::CheckGasLampFactor(record, SensorCheckKind(selection.sensorId))) {
        failed = record;
        return false;
      }
    }
  }
  return true;
}

bool CDlgDeviceCustomGas::CheckRows(int count, std::vector<GasRecord>& rows, GasRecord& failed) const {
  for (int row = 0; row < count; ++row) {
    GasRecord record = RowToRecord(row);
    for (const CfColumn& cf : kCfColumns) {
      if ((cfColumns_ & cf.bit) != 0 && cf.checkKind != 0 && !GasPredicates::CheckGasLampFactor(record, cf.checkKind)) {
        failed = record;
        return false;
      }
    }
    rows.push_back(record);
  }
  return true;
}

// Without a host nothing can be written: the write runs among the main window's workers.
void CDlgDeviceCustomGas::OnBnClickedSaveUserGas() {
  if (host_ != nullptr) host_->Press([this] { Save(); });
}

void CDlgDeviceCustomGas::OnBnClickedResetUserGas() {
  if (host_ != nullptr) host_->Press([this] { ResetToDefaults(); });
}

void CDlgDeviceCustomGas::Save() {
  if (!model_ || saving_) return;
  // A value typed but not yet entered is saved too; one that fails its check stops the save.
  if (!CommitOpenCell()) return;
  GasRecord failed{};
  std::vector<GasRecord> rows;
  // Rows missing from the list keep the model's gases rather than being saved as blanks.
  const int count = std::min({model_->GetCustomGasCount(), kMaxRows, list_->GetItemCount()});
  if (!CheckSensorSelections(failed) || !CheckRows(count, rows, failed)) {
    GetPrompt().ShowMessage(this, NameOf(failed) + ' ' + UiText(kInvalidRowText), Prompt::Icon::kNone,
                            Prompt::Buttons::kOk);
    return;
  }
  // Only rows that all passed reach the model, which the next write of any kind sends.
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) model_->SetCustomGas(row, rows[row]);
  StartWrite();
}

void CDlgDeviceCustomGas::ResetToDefaults() {
  if (!model_ || saving_) return;
  const QString question = UiText(kResetQuestionText) + '\n' + UiText(kResetWarningText);
  if (GetPrompt().ShowMessage(this, question, Prompt::Icon::kQuestion, Prompt::Buttons::kYesNo) != Prompt::Answer::kYes) {
    return;
  }
  list_->DiscardEdit();  // the default rows replace whatever was being typed
  list_->SetRedraw(false);
  for (int row = 0; row < list_->GetItemCount(); ++row) SetDefaultRow(row);
  list_->SetRedraw(true);
  Save();
}

namespace {

// The write of each model kind; the port is closed and a relay switched off also after a
// failed write. A write asked to stop before it began writes nothing.
bool WriteUserGases(CustomGasModel& model, const std::stop_token& stop) {
  if (stop.stop_requested()) return false;
  const bool relay = model.GetKind() == CustomGasModel::Kind::kMultiGas && model.HasOwnerProduct();
  if (relay) {
    model.SetRelayOff();
    model.SelectSensorModule(0);
  }
  model.OpenPort();  // a port that did not open fails the write itself
  const bool written = model.WriteCustomGas();
  model.ClosePort();
  if (relay) model.SetRelayOff();
  return written;
}

}  // namespace

// The worker shows the write's end before it ends, so that the window is held until then. It
// keeps the model it writes: a reset of the page meanwhile frees nothing under it.
void CDlgDeviceCustomGas::StartWrite() {
  saving_ = true;
  UpdateButtons();
  QPointer<CDlgDeviceCustomGas> page(this);
  ViewHost* host = host_;
  const bool started = host_->StartWorker([page, host, model = model_](std::stop_token stop) {
    const bool written = WriteUserGases(*model, stop);
    host->CallOnUi([&] {
      if (page) page->FinishWrite(written);
    });
  });
  if (!started) {
    saving_ = false;
    UpdateButtons();
  }
}

void CDlgDeviceCustomGas::FinishWrite(bool written) {
  saving_ = false;
  UpdateButtons();
  if (written) {
    if (onSaved_) onSaved_();
    GetPrompt().ShowMessage(this, UiText(kSavedText), Prompt::Icon::kInformation, Prompt::Buttons::kOk);
  } else {
    GetPrompt().ShowMessage(this, UiText(kSaveFailedText), Prompt::Icon::kError, Prompt::Buttons::kOk);
  }
}

// ---- buttons ----

void CDlgDeviceCustomGas::EnableButtons() {
  buttonsWanted_ = true;
  UpdateButtons();
}

void CDlgDeviceCustomGas::DisableButtons() {
  buttonsWanted_ = false;
  UpdateButtons();
}

// Without a model there is nothing to save; while a save or any other operation runs a second
// one must not start.
void CDlgDeviceCustomGas::UpdateButtons() {
  const bool enabled = buttonsWanted_ && model_ != nullptr && !saving_ && !hold_.Held();
  save_->setEnabled(enabled);
  reset_->setEnabled(enabled);
}
