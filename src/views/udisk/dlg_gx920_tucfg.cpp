/*
 * Shows a docking unit's configuration in edits, check boxes and a gas-inlet grid, checks them and
 * copies them back into the model. LoadDockConfig fills the model; ShowControls then spreads it
 * over the controls and into channels_, the page's own inlet records, from which the grid is
 * rebuilt. On the way back, ValidateControls and ValuesToModel walk the same list of control ids
 * through two tables of member routines. The checks belong before the copy, because the copy masks
 * numbers to a width instead of testing their range.
 */
#include "views/udisk/dlg_gx920_tucfg.h"

#include <glog/logging.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "controls/chanel_grid_ctrl.h"
#include "controls/color_edit.h"
#include "model/udisk/config_doxa_dock.h"
#include "model/udisk/doxa_block_file.h"
#include "protocol/check_valid.h"
#include "views/form_widgets.h"
#include "views/station/leading_number.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr QSize kMinimumSize(640, 420);
const QColor kBackground(240, 240, 240);
constexpr int kVersionText = 792, kLocationLongText = 793, kLocationCharText = 794, kHibernateText = 795,
              kBumpText = 796, kPurgeText = 797;
constexpr int kSecondsText = 460;

// Function check boxes by bit of the Enable Function byte.
struct FunctionBox {
  int id;
  int textId;
};
// The position in the table is the bit number: the second entry, box 1494, stands for bit 1, value
// 2. Reordering the entries would change what is read and written.
constexpr std::array<FunctionBox, CDlgGX920TUCfg::kFunctionBits> kFunctionBoxes{
    {{1490, 809}, {1494, 389}, {1492, 810}, {1496, 811}}};

// Walked in this order by both the checks and the copy into the model.
constexpr std::array<int, 7> kCommandOrder{1015, 1023, 1028, 1029, 1025, 1489, CDlgGX920TUCfg::kGridId};

// The signed integer at the start of the edit's text, 0 when there is none; a value beyond 64
// bits stays beyond every range.
std::int64_t EditNumber(const QLineEdit* edit) { return LeadingInteger(edit->text().toStdString()).value_or(0); }

// The validator lets only digits be typed, so no minus sign gets in, but it also accepts an empty
// edit and any length. The range is left to CheckNumber.
CColorEdit* NumberEdit(int id) {
  auto* edit = Named(new CColorEdit, id);
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  return edit;
}

// Both marked edits are hidden and disabled: a cleared mark gives back the disabled look.
void Mark(CColorEdit* edit, bool refused) {
  if (refused) {
    edit->MarkInvalid();
  } else {
    edit->ClearInvalidMark();
    edit->RefreshDisabledLook();
  }
}

// The read-only range hint beside a field.
QLineEdit* HintEdit(int id, const char* text) {
  auto* hint = ReadOnlyEdit(id);
  hint->setText(QString::fromLatin1(text));
  hint->setEnabled(false);
  hint->setFocusPolicy(Qt::NoFocus);
  return hint;
}

}  // namespace

CDlgGX920TUCfg::CDlgGX920TUCfg(QWidget* parent) : DoxaDiskPage<CCfgDoxaDock>(parent) {
  setObjectName(QStringLiteral("187"));
  setMinimumSize(kMinimumSize);
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, kBackground);
  setPalette(look);
  // Each id in kCommandOrder has an entry here and in checks_; a new field needs its id in all
  // three. These routines return true for a refused value.
  toModel_ = {{1015, &CDlgGX920TUCfg::VersionToModel},    {1023, &CDlgGX920TUCfg::HibernateToModel},
              {1028, &CDlgGX920TUCfg::BumpTimeToModel},   {1029, &CDlgGX920TUCfg::PurgeTimeToModel},
              {1025, &CDlgGX920TUCfg::LocationToModel},   {1489, &CDlgGX920TUCfg::FunctionsToModel},
              {kGridId, &CDlgGX920TUCfg::ChannelGridToModel}};
  // The result is the other way round from toModel_: true means the control passed.
  checks_ = {{1015, &CDlgGX920TUCfg::ValidateVersion},   {1023, &CDlgGX920TUCfg::ValidateHibernate},
             {1028, &CDlgGX920TUCfg::ValidateBumpTime},  {1029, &CDlgGX920TUCfg::ValidatePurgeTime},
             {1025, &CDlgGX920TUCfg::ValidateLocation},  {1489, &CDlgGX920TUCfg::AlwaysValid},
             {kGridId, &CDlgGX920TUCfg::ValidateChannelGrid}};

  auto* left = new QVBoxLayout;
  left->addWidget(BuildSettingsGroup());
  left->addWidget(BuildFunctionGroup());
  left->addWidget(BuildFileGroup(6738, false));
  left->addStretch(1);

  // This area keeps the grid's place on the page while the grids inside it are replaced.
  gridArea_ = Named(new QWidget, kGridId);
  gridLayout_ = new QVBoxLayout(gridArea_);
  gridLayout_->setContentsMargins(0, 0, 0, 0);

  auto* page = new QHBoxLayout(this);
  page->addLayout(left);
  page->addWidget(gridArea_, 1);

  // The edits exist only once BuildSettingsGroup has run, so the connections come last. The signal
  // also fires when ShowControls sets a different text, hence the silent check: it updates the
  // mark without opening a box.
  connect(version_, &QLineEdit::textChanged, this, [this] { ValidateVersion(true); });
  connect(location_, &QLineEdit::textChanged, this, [this] { ValidateLocation(true); });
}

CDlgGX920TUCfg::~CDlgGX920TUCfg() { DestroyModel(); }

QWidget* CDlgGX920TUCfg::BuildSettingsGroup() {
  auto* group = new QGroupBox;
  auto* grid = new QGridLayout(group);
  version_ = NumberEdit(1015);
  hibernate_ = NumberEdit(1023);
  bumpTime_ = NumberEdit(1028);
  purgeTime_ = NumberEdit(1029);
  location_ = Named(new CColorEdit, 1025);

  // The version stays in the file as read; the box keeps its location to itself.
  auto* versionLabel = Label(1377, 396, version_);
  auto* locationLabel = Label(1431, 521, location_);
  // Hidden fields still take part: ShowControls fills them, and they stay in both the checks and
  // the copy into the model.
  for (QWidget* hidden : std::initializer_list<QWidget*>{versionLabel, version_, locationLabel, location_}) {
    hidden->setEnabled(false);
    hidden->hide();
  }
  grid->addWidget(versionLabel, 0, 0);
  grid->addWidget(version_, 0, 1);
  struct SecondsRow {
    int labelId, textId;
    CColorEdit* edit;
    int unitId, hintId;
    const char* hint;
  };
  // The hints repeat the limits in ValidateHibernate, ValidateBumpTime and ValidatePurgeTime as
  // plain text, so a changed limit has to be changed in both places.
  const SecondsRow rows[] = {{1378, 520, hibernate_, 1448, 1527, "(0~65535)"},
                             {1521, 807, bumpTime_, 1450, 1530, "(10~120)"},
                             {1518, 808, purgeTime_, 1452, 1026, "(0~60)"}};
  int row = 1;
  for (const SecondsRow& r : rows) {
    grid->addWidget(Label(r.labelId, r.textId, r.edit), row, 0);
    grid->addWidget(r.edit, row, 1);
    grid->addWidget(Named(new QLabel(UiText(kSecondsText)), r.unitId), row, 2);
    grid->addWidget(HintEdit(r.hintId, r.hint), row++, 3);
  }
  // The three seconds rows took 1 to 3, so the location lands in row 4 and spans the edit, unit
  // and hint columns.
  grid->addWidget(locationLabel, row, 0);
  grid->addWidget(location_, row, 1, 1, 3);
  grid->setColumnStretch(1, 1);
  return group;
}

QWidget* CDlgGX920TUCfg::BuildFunctionGroup() {
  auto* group = Named(new QGroupBox(UiText(6737)), 1489);
  auto* grid = new QGridLayout(group);
  for (std::size_t bit = 0; bit < functions_.size(); ++bit) {
    functions_[bit] = Named(new QCheckBox(UiText(kFunctionBoxes[bit].textId)), kFunctionBoxes[bit].id);
    // Two boxes to a row: bit 2 goes to row 1, column 0.
    grid->addWidget(functions_[bit], static_cast<int>(bit / 2), static_cast<int>(bit % 2));
  }
  return group;
}

void CDlgGX920TUCfg::PromptChanged() {
  // Only a grid that already stands needs this; a later one takes the prompt in
  // RebuildChannelGrid.
  if (grid_ != nullptr) grid_->SetPrompt(&GetPrompt());
}

// The edits and channels_ keep their last contents until ShowControls fills them again. Until
// there is a model, ValuesToModel returns false, and without a grid ValidateChannelGrid does too.
void CDlgGX920TUCfg::DestroyModel() {
  model_.reset();
  if (grid_ != nullptr) {
    grid_->hide();
    grid_->deleteLater();
    grid_ = nullptr;
  }
}

// ---- showing the configuration ---------------------------------------------------------------

bool CDlgGX920TUCfg::LoadConfigFile(const QString& path) {
  // ShowControls uses model_ without a null check and relies on the EnsureModel call made inside
  // this read.
  const DoxaDiskFiles<CCfgDoxaDock>::ReadResult read = LoadDockConfig(path);
  // A damaged file leaves the model's defaults: they are shown, never the previous disk's values
  // that a Write would otherwise copy onto this disk.
  if (read.fill) ShowControls();
  return read.result;
}

DoxaDiskFiles<CCfgDoxaDock>::ReadResult CDlgGX920TUCfg::LoadDockConfig(const QString& path) {
  return Files().ReadConfig(EnsureModel(), path);
}

std::uint32_t CDlgGX920TUCfg::ConfigProductId() const { return CCfgDoxaDock::kConfigProductId; }

void CDlgGX920TUCfg::ShowControls() {
  version_->setText(QString::number(model_->GetVersion()));
  hibernate_->setText(QString::number(model_->GetAutoPowerOff()));
  bumpTime_->setText(QString::number(model_->GetBumpTime()));
  purgeTime_->setText(QString::number(model_->GetPurgeTime()));
  location_->setText(QString::fromStdString(model_->GetLocation()));
  const std::uint8_t functions = model_->GetEnableFunction();
  // A byte of 5 (binary 0101) ticks the boxes of bits 0 and 2 and clears the others.
  for (std::size_t bit = 0; bit < functions_.size(); ++bit) functions_[bit]->setChecked((functions >> bit) & 1U);
  channels_ = RecordsFromModel();
  // The count comes from the configuration, so it is capped at the records the array has.
  FillChannelGrid(channels_, std::min<int>(model_->GetChannelNumber(), kChannels));
}

// Copies the model's inlets into grid records. Records past the model's channel count stay empty,
// and a channel without an expiry date keeps the record's default one.
std::array<GasInletRecord, CDlgGX920TUCfg::kChannels> CDlgGX920TUCfg::RecordsFromModel() const {
  std::array<GasInletRecord, kChannels> records{};
  const std::size_t count = std::min<std::size_t>(model_->GetChannelNumber(), kChannels);
  for (std::size_t j = 0; j < count; ++j) {
    GasInletRecord& record = records[j];
    SetLotText(record, QString::fromStdString(model_->GetBottleLot(j)).toStdU16String());
    record.soakTime = static_cast<std::int16_t>(model_->GetSoakTime(j));
    if (const std::optional<LocalTime> expiry = model_->GetExpirationDate(j)) record.expiry = OleDateTime::FromLocalTime(*expiry);
    // The cap keeps the loop below inside record.gases when the model gives a larger count.
    const std::size_t gases = std::min<std::size_t>(model_->GetGasNumber(j), GasInletRecord::kMaxGases);
    record.gasCount = static_cast<std::int8_t>(gases);
    for (std::size_t g = 0; g < gases; ++g) {
      InletGasEntry& gas = record.gases[g];
      gas.gasId = model_->GetGasId(j, g);
      gas.concentration = static_cast<std::uint32_t>(model_->GetGasConcentration(j, g));
      gas.decimals = model_->GetGasDecimalPoint(j, g);
      gas.unitId = model_->GetGasMeasurementUnit(j, g);
    }
  }
  return records;
}

void CDlgGX920TUCfg::RebuildChannelGrid() {
  if (grid_ != nullptr) {
    // The old grid may be inside its own call (a gas added through its menu).
    grid_->hide();
    grid_->deleteLater();
  }
  // The new grid takes over grid_ at once, while the old one lives on until control is back in the
  // event loop.
  grid_ = Named(new CChanelGridCtrl(gridArea_), kGridId);
  grid_->SetPrompt(&GetPrompt());
  grid_->hide();
  gridLayout_->addWidget(grid_);
  // The first signal keeps channels_ up to date and the second rebuilds the grid from it. An edit
  // must therefore be reported before the rebuild is asked for, or the new grid would show the old
  // record.
  connect(grid_, &CChanelGridCtrl::InletRecordChanged, this,
          [this](int channel, GasInletRecord record) { OnInletRecordChanged(channel, record); });
  connect(grid_, &CChanelGridCtrl::RebuildRequested, this, [this] { OnInletGridRebuilt(); });
}

// The grid always has kChannels channels, but only the first ones, as many as the channels
// argument says, are loaded. It stays hidden until it is filled and laid out.
void CDlgGX920TUCfg::FillChannelGrid(const std::array<GasInletRecord, kChannels>& records, int channels) {
  RebuildChannelGrid();
  int gasRows = 0;
  // The channel with the most usable gases sets the rows for all: counts of 1, 3 and 0 give 3.
  for (int j = 0; j < channels; ++j) gasRows = std::max(gasRows, UsableGasCount(records[static_cast<std::size_t>(j)]));
  grid_->SetDockType(kDockType, gasRows, kChannels);
  for (int j = 0; j < channels; ++j) grid_->LoadInletColumn(j, records[static_cast<std::size_t>(j)]);
  grid_->FillRemarks(kChannels, gasRows);
  grid_->AdjustLayout();
  grid_->show();
  const QModelIndex selected = grid_->model()->index(CChanelGridCtrl::NameRow(0), 1);
  // Starts the selection on the first name row, if the grid has that cell.
  if (selected.isValid()) grid_->setCurrentIndex(selected);
}

// The channel number is used as an array index, so one out of range is logged and dropped.
void CDlgGX920TUCfg::OnInletRecordChanged(int channel, const GasInletRecord& record) {
  if (channel < 0 || channel >= kChannels) {
    LOG(WARNING) << "the gas-inlet grid changed channel " << channel << ", which the docking unit does not have";
    return;
  }
  channels_[static_cast<std::size_t>(channel)] = record;
}

// Loads all kChannels records, where ShowControls stops at the model's channel count.
void CDlgGX920TUCfg::OnInletGridRebuilt() { FillChannelGrid(channels_, kChannels); }

// ---- checks -----------------------------------------------------------------------------------

bool CDlgGX920TUCfg::ValidateControls() {
  // The checks run with silent false here, so a refused edit brings up its message and gets the
  // focus.
  return WalkCommandTable(kCommandOrder, checks_, "_mChkTable", [this](auto check) { return (this->*check)(false); });
}

// A silent check returns before both the message and the focus change, so typing is not
// interrupted.
void CDlgGX920TUCfg::Refuse(CColorEdit* edit, int textId, bool silent) {
  if (silent) return;
  GetPrompt().ShowMessage(this, UiText(textId), Prompt::Icon::kError, Prompt::Buttons::kOk);
  edit->setFocus();
}

// Both limits are allowed values. An empty edit counts as 0, which passes for the purge time (0 to
// 60) but is refused for the bump time (10 to 120). The edit's look changes only when mark is set,
// as it is for the version.
bool CDlgGX920TUCfg::CheckNumber(CColorEdit* edit, int lower, int upper, int textId, bool mark, bool silent) {
  const std::int64_t value = EditNumber(edit);
  const bool refused = value < lower || value > upper;
  if (mark) Mark(edit, refused);
  if (refused) Refuse(edit, textId, silent);
  return !refused;
}

bool CDlgGX920TUCfg::ValidateVersion(bool silent) { return CheckNumber(version_, 1, 254, kVersionText, true, silent); }

bool CDlgGX920TUCfg::ValidateHibernate(bool silent) {
  return CheckNumber(hibernate_, 0, 0xFFFF, kHibernateText, false, silent);
}

bool CDlgGX920TUCfg::ValidateBumpTime(bool silent) { return CheckNumber(bumpTime_, 10, 120, kBumpText, false, silent); }

bool CDlgGX920TUCfg::ValidatePurgeTime(bool silent) { return CheckNumber(purgeTime_, 0, 60, kPurgeText, false, silent); }

bool CDlgGX920TUCfg::ValidateLocation(bool silent) {
  const std::uint8_t code = CheckPrintableText31(location_->text().trimmed().toStdString());
  Mark(location_, code != check_code::kValid);
  if (code == check_code::kValid) return true;
  // Only the length code gets the text about length; any other refusal gets the one about
  // characters.
  Refuse(location_, code == check_code::kLength ? kLocationLongText : kLocationCharText, silent);
  return false;
}

// Without a grid there are no channels to check, so the page does not pass.
bool CDlgGX920TUCfg::ValidateChannelGrid(bool /*silent*/) { return grid_ != nullptr && grid_->ValidateAll(); }

// ---- the controls into the model ------------------------------------------------------------

bool CDlgGX920TUCfg::ValuesToModel() {
  // The routines follow the model's setters: true means the value was refused.
  return model_ != nullptr &&
         WalkCommandTable(kCommandOrder, toModel_, "_mTable", [this](auto copy) { return !(this->*copy)(); });
}

// The mask drops nothing from the 1 to 254 that ValidateVersion allows; unchecked, 300 would
// arrive as 44.
bool CDlgGX920TUCfg::VersionToModel() { return model_->SetVersion(static_cast<std::uint8_t>(EditNumber(version_) & 0xFF)); }

bool CDlgGX920TUCfg::HibernateToModel() {
  return model_->SetAutoPowerOff(static_cast<std::uint16_t>(EditNumber(hibernate_) & 0xFFFF));
}

// The setter takes 16 bits but the mask keeps 8, enough for the limit of 120. A limit above 255
// would need a wider mask here.
bool CDlgGX920TUCfg::BumpTimeToModel() { return model_->SetBumpTime(static_cast<std::uint16_t>(EditNumber(bumpTime_) & 0xFF)); }

bool CDlgGX920TUCfg::PurgeTimeToModel() {
  return model_->SetPurgeTime(static_cast<std::uint16_t>(EditNumber(purgeTime_) & 0xFF));
}

bool CDlgGX920TUCfg::LocationToModel() { return model_->SetLocation(location_->text().toStdString()); }

// The byte is built from zero, so a bit without a box is written as 0. Ticking the boxes of bits 1
// and 2 gives 2 + 4 = 6.
bool CDlgGX920TUCfg::FunctionsToModel() {
  std::uint8_t functions = 0;
  for (std::size_t bit = 0; bit < functions_.size(); ++bit) {
    if (functions_[bit]->isChecked()) functions |= static_cast<std::uint8_t>(1U << bit);
  }
  return model_->SetEnableFunction(functions);
}

// Reads the inlets from the grid itself, not from channels_, and returns true for a refusal, as
// when there is no grid.
bool CDlgGX920TUCfg::ChannelGridToModel() {
  if (grid_ == nullptr) return true;
  // The channel count is the model's own; this routine does not change it.
  const std::size_t channels = std::min<std::size_t>(model_->GetChannelNumber(), kChannels);
  for (std::size_t j = 0; j < channels; ++j) {
    GasInletRecord record;
    std::vector<std::uint16_t> seen;
    if (!grid_->ReadColumnIntoRecord(static_cast<int>(j), true, record, false, seen)) return true;
    const LocalDateTimeFields date = record.expiry.ToFields().value_or(LocalDateTimeFields{});
    char expiry[32];
    // Month and day are padded to two digits: 5 March 2030 becomes 2030-03-05.
    std::snprintf(expiry, sizeof expiry, "%d-%02d-%02d", date.year, date.month, date.day);
    const int gases = UsableGasCount(record);
    bool failed = model_->SetBottleLot(j, QString::fromStdU16String(LotText(record)).toStdString());
    // The setter stands before || failed so that it runs even after an earlier refusal. With the
    // operands swapped, the first refusal would skip the remaining setters.
    failed = model_->SetSoakTime(j, static_cast<std::uint16_t>(record.soakTime)) || failed;
    failed = model_->SetExpirationDate(j, expiry) || failed;
    failed = model_->SetGasNumber(j, static_cast<std::uint8_t>(gases)) || failed;
    for (std::size_t g = 0; g < static_cast<std::size_t>(gases); ++g) {
      const InletGasEntry& gas = record.gases[g];
      failed = model_->SetGasId(j, g, gas.gasId) || failed;
      failed = model_->SetGasConcentration(j, g, static_cast<std::int32_t>(gas.concentration)) || failed;
      failed = model_->SetGasDecimalPoint(j, g, gas.decimals) || failed;
      failed = model_->SetGasMeasurementUnit(j, g, static_cast<std::uint8_t>(gas.unitId & 0xFF)) || failed;
    }
    // The copy stops only after the whole channel has been tried. The model then keeps the values
    // already accepted, from this channel and the ones before it.
    if (failed) return true;
  }
  return false;
}
