// Gas lists by lamp, user gases, measurement unit and the conversion of the sensor values of the
// photo-ionisation detector's configuration page.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "controls/color_edit.h"
#include "protocol/convert_helper.h"
#include "protocol/gas_lib.h"
#include "protocol/measurement_unit.h"
#include "views/multi_gas/dlg_gx680_cfg.h"
#include "vornedlg/ui_text.h"

namespace {

// The unit rows; the first four serve every instrument, the narrow-range ones get all six.
constexpr std::array<std::uint32_t, 6> kUnitCodes{1, 2, 5, 6, 8, 7};
constexpr int kShortUnitRows = 4;
// Masked out before a model comparison, so that variants count as one model: 0xA3005 becomes
// 0xA0005.
constexpr std::uint32_t kVariantNibble = 0xF000;

// Codes 5 and 8 convert through a molecular weight, so they need a measurement gas that has one.
constexpr bool IsMassUnit(std::uint32_t code) { return code == 5 || code == 8; }

QString UnitName(std::uint32_t code) {
  const std::string_view name = MeasurementUnit::GetName(code);
  // A string_view need not end in a null character, so its length is passed along.
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Appending keeps the selection as it was: a combo without one stays without one.
void AppendGasName(QComboBox* combo, const QString& name) {
  const int selected = combo->currentIndex();
  combo->addItem(name);
  // Qt selects the first item added to an empty combo by itself; this puts the -1 back.
  combo->setCurrentIndex(selected);
}

QString FactorText(float factor) { return QString::fromStdString(GetConvertHelper().FormatFloat(factor, 2)); }

// The sensor values in the order the conversion and the record take them.
struct SensorField {
  int id;
  std::size_t value;
};
// The second span, field 1085, is kept in the record as kParameter9. The range, 1074, is not in
// the table because it is shown but not read back.
constexpr std::array<SensorField, 6> kSensorFields{{{1040, SensorParameterRecord::kHigh},
                                                    {1041, SensorParameterRecord::kLow},
                                                    {1163, SensorParameterRecord::kStel},
                                                    {1047, SensorParameterRecord::kTwa},
                                                    {1048, SensorParameterRecord::kSpan},
                                                    {1085, SensorParameterRecord::kParameter9}}};

}  // namespace

// Stores the pointer and takes no ownership, so the library has to outlive its use here. The
// lamp's list is refilled, but the combos are not: that takes FillGasCombos or SelectGasesFromIds.
void CDlgGX680Cfg::SetGasLibrary(const GasLib* library) {
  gasLibrary_ = library;
  if (library != nullptr) lampGases_.Fill(*library, instrumentId_);
}

// Has to come before a unit row is chosen, since the id decides how many rows there are and the
// list is rebuilt here.
void CDlgGX680Cfg::SetInstrumentId(std::uint32_t id) {
  instrumentId_ = id;
  if (gasLibrary_ != nullptr) lampGases_.Fill(*gasLibrary_, id);
  unit_->clear();
  for (int row = 0; row < UnitRowCount(); ++row) unit_->addItem(UnitName(UnitCodeAt(row)));
  // Adding the first item selected it; the page is left without a unit row until the host sets
  // one.
  unit_->setCurrentIndex(-1);
  if (id == 0xA0005) {
    language_->clear();
    language_->addItem(LanguageName(2));
  }
}

// ---- user gases ----

void CDlgGX680Cfg::AddUserGas(const CustomGasRecord& gas) {
  // Keeps userGases_ sorted by id and free of duplicates. With ids 2 and 5 stored, 3 goes in
  // before 5, and a second 5 replaces the first. The position is also the gas's combo row, so the
  // names have to be appended again after a change.
  for (auto it = userGases_.begin(); it != userGases_.end(); ++it) {
    if (it->gasId == gas.gasId) {
      *it = gas;
      return;
    }
    if (it->gasId > gas.gasId) {
      userGases_.insert(it, gas);
      return;
    }
  }
  userGases_.push_back(gas);
}

// Empties the list but not the combos. Their rows are read through this list, so they need
// refilling before a row is looked up again.
void CDlgGX680Cfg::ClearUserGases() { userGases_.clear(); }

// The list's size stands for "not found", so compare the result with size() before using it.
std::size_t CDlgGX680Cfg::FindUserGasIndex(std::uint16_t id) const {
  for (std::size_t i = 0; i < userGases_.size(); ++i) {
    if (userGases_[i].gasId == id) return i;
  }
  return userGases_.size();
}

float CDlgGX680Cfg::UserGasFactor(const CustomGasRecord& gas) const {
  return PidLampGasList::UsesNineEightLamp(instrumentId_) ? gas.cf98 : gas.cf106;
}

// An unknown id gives 0, which no caller should take for a real factor.
float CDlgGX680Cfg::GetUserGasCorrectionFactor(std::uint16_t id) const {
  const std::size_t index = FindUserGasIndex(id);
  return index < userGases_.size() ? UserGasFactor(userGases_[index]) : 0.0f;
}

// ---- gas combos ----

void CDlgGX680Cfg::ClearGasCombos() {
  calibrationGas_->clear();
  measurementGas_->clear();
}

void CDlgGX680Cfg::AppendUserGasNames() {
  for (const CustomGasRecord& gas : userGases_) {
    // The name is a fixed array that may be full to its end without a null character, so the scan
    // is bounded by kTextLength.
    std::size_t length = 0;
    while (length < GasRecord::kTextLength && gas.name[length] != u'\0') ++length;
    const QString name = QString::fromUtf16(gas.name, static_cast<qsizetype>(length));
    AppendGasName(calibrationGas_, name);
    AppendGasName(measurementGas_, name);
  }
}

// Appends behind what the combos already hold. User gas names have to be in place first, because
// GasAtRow and RowOfGas count them ahead of the library gases.
void CDlgGX680Cfg::FillGasCombos(std::uint32_t instrumentId) {
  if (gasLibrary_ == nullptr) return;
  lampGases_.Fill(*gasLibrary_, instrumentId);
  for (std::size_t i = 0; i < lampGases_.Count(); ++i) {
    const QString name = QString::fromStdString(lampGases_.At(i)->name);
    AppendGasName(calibrationGas_, name);
    AppendGasName(measurementGas_, name);
  }
}

// The counterpart of RowOfGas. With 3 user gases, row 2 is the last of them and row 4 is entry 1
// of the lamp's list. On false, choice is left untouched.
bool CDlgGX680Cfg::GasAtRow(int row, GasChoice& choice) const {
  if (row < 0) return false;
  const auto position = static_cast<std::size_t>(row);
  if (position < userGases_.size()) {
    const CustomGasRecord& gas = userGases_[position];
    choice = {gas.gasId, UserGasFactor(gas), gas.molecularWeight};
    return true;
  }
  const PidLampGasList::Entry* entry = lampGases_.At(position - userGases_.size());
  if (entry == nullptr) return false;
  choice = {entry->id, entry->factor, entry->molecularWeight};
  return true;
}

// Ids up to 15 are the user gases' slots, larger ones library gases.
int CDlgGX680Cfg::RowOfGas(std::uint16_t id, float& factor) const {
  // An id that is not found gives row -1 and factor 0. With 3 user gases, a library gas at
  // position 1 gives row 4.
  factor = 0.0f;
  if (id <= kLastUserGasId) {
    const std::size_t index = FindUserGasIndex(id);
    if (index >= userGases_.size()) return -1;
    factor = UserGasFactor(userGases_[index]);
    return static_cast<int>(index);
  }
  const auto position = lampGases_.Find(id);
  if (!position) return -1;
  factor = lampGases_.At(*position)->factor;
  return static_cast<int>(userGases_.size() + *position);
}

void CDlgGX680Cfg::SelectGasesFromIds(std::uint32_t instrumentId) {
  // The library part follows the user gases the host has put in front of it.
  const int userRows = static_cast<int>(userGases_.size());
  // Rows are taken off the end, which leaves the user gases at the front in place.
  for (QComboBox* combo : {calibrationGas_, measurementGas_}) {
    while (combo->count() > userRows) combo->removeItem(combo->count() - 1);
  }
  FillGasCombos(instrumentId);
  // The stored ids outlast the rebuilt rows, so the same gases are found again even if their rows
  // have moved.
  SelectGasById(calibrationGasId_, true, calibrationGas_, calibrationFactor_);
  SelectGasById(measurementGasId_, true, measurementGas_, measurementFactor_);
}

// For a page whose gases are given and not chosen: each combo gets a single name, blank without a
// library, and the factor shown is 1. These rows do not follow the user and lamp lists that
// GasAtRow reads.
void CDlgGX680Cfg::ShowFixedGases(std::uint16_t calibrationId, std::uint16_t measurementId) {
  ClearGasCombos();
  calibrationGasId_ = calibrationId;
  measurementGasId_ = measurementId;
  const auto show = [this](QComboBox* combo, QLabel* factor, std::uint16_t id) {
    const std::string_view name = gasLibrary_ != nullptr ? gasLibrary_->GetNameById(id) : std::string_view();
    combo->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    combo->setCurrentIndex(0);
    factor->setText(FactorText(1.0f));
  };
  show(calibrationGas_, calibrationFactor_, calibrationId);
  show(measurementGas_, measurementFactor_, measurementId);
}

void CDlgGX680Cfg::SelectCalibrationGas(std::uint16_t id, bool withUserGases) {
  SelectGasById(id, withUserGases, calibrationGas_, calibrationFactor_);
  GasChoice choice;
  // The stored id changes only when the combo ends up on a known row, so an id that is not found
  // leaves the earlier one in place.
  if (GasAtRow(calibrationGas_->currentIndex(), choice)) calibrationGasId_ = choice.id;
}

void CDlgGX680Cfg::SelectMeasurementGas(std::uint16_t id, bool withUserGases) {
  SelectGasById(id, withUserGases, measurementGas_, measurementFactor_);
  GasChoice choice;
  if (GasAtRow(measurementGas_->currentIndex(), choice)) measurementGasId_ = choice.id;
}

// With withUserGases false, the row is the bare position in the lamp's list, which fits a combo
// that holds no user gases.
void CDlgGX680Cfg::SelectGasById(std::uint16_t id, bool withUserGases, QComboBox* combo, QLabel* label) {
  float factor = 0.0f;
  int row = -1;
  if (withUserGases) {
    row = RowOfGas(id, factor);
  } else if (PidLampGasList::UsesNineEightLamp(instrumentId_) && (sensorMode_ == 1 || sensorMode_ == 2)) {
    // Benzene and butadiene modes list their one gas alone.
    row = 0;
  } else if (const auto position = lampGases_.Find(id)) {
    row = static_cast<int>(*position);
    factor = lampGases_.At(*position)->factor;
  }
  // A row the combo does not have, as when it is not filled yet, becomes no selection.
  combo->setCurrentIndex(row < combo->count() ? row : -1);
  label->setText(FactorText(factor));
}

// A flag of 0 stands for the calibration gas, any other for the measurement gas. It is also joined
// to the id passed to the callback, so it must use bits that no gas id uses.
void CDlgGX680Cfg::OnGasSelected(QComboBox* combo, QLabel* factor, std::uint32_t flag) {
  GasChoice choice;
  if (!GasAtRow(combo->currentIndex(), choice)) return;
  (flag == 0 ? calibrationGasId_ : measurementGasId_) = choice.id;
  factor->setText(FactorText(choice.factor));
  if (gasChange_) gasChange_(choice.id | flag, instrumentId_);
}

// Without a selected gas the weight is 0, which the unit code treats as "no weight".
float CDlgGX680Cfg::GetMeasurementGasMolecularWeight() const {
  GasChoice choice;
  return GasAtRow(measurementGas_->currentIndex(), choice) ? choice.molecularWeight : 0.0f;
}

std::uint32_t CDlgGX680Cfg::GetGasIds() const {
  GasChoice calibration;
  GasChoice measurement;
  GasAtRow(calibrationGas_->currentIndex(), calibration);
  GasAtRow(measurementGas_->currentIndex(), measurement);
  // Calibration in the upper 16 bits, measurement in the lower: ids 3 and 5 give 0x00030005. A
  // combo without a gas contributes the default id of GasChoice.
  return static_cast<std::uint32_t>(calibration.id) << 16 | measurement.id;
}

QString CDlgGX680Cfg::GetCalibrationGasText() const {
  GasChoice choice;
  GasAtRow(calibrationGas_->currentIndex(), choice);
  return QString::number(choice.id);
}

QString CDlgGX680Cfg::GetMeasurementGasText() const {
  GasChoice choice;
  GasAtRow(measurementGas_->currentIndex(), choice);
  return QString::number(choice.id);
}

void CDlgGX680Cfg::EnableGasSelectionForMode(int mode) { EnableGasSelection(mode != 1 && mode != 2); }

void CDlgGX680Cfg::EnableGasSelection(bool enable) {
  calibrationGas_->setEnabled(enable);
  measurementGas_->setEnabled(enable);
}

// EnableGasSelection sets both combos together, so one answers for the pair.
bool CDlgGX680Cfg::IsGasSelectionEnabled() const { return calibrationGas_->isEnabled(); }

// ---- measurement unit ----

int CDlgGX680Cfg::UnitRowCount() const {
  const std::uint32_t model = instrumentId_ & ~kVariantNibble;
  return model >= kNarrowFirst && model <= kNarrowLast ? static_cast<int>(kUnitCodes.size()) : kShortUnitRows;
}

// Rows follow kUnitCodes, not the order of the codes: row 4 is code 8 and row 5 is code 7. No row,
// or one beyond this instrument's rows, gives kUnitPpb.
std::uint32_t CDlgGX680Cfg::UnitCodeAt(int row) const {
  return row >= 0 && row < UnitRowCount() ? kUnitCodes[static_cast<std::size_t>(row)] : kUnitPpb;
}

std::uint32_t CDlgGX680Cfg::GetConcentrationUnit() const { return UnitCodeAt(unit_->currentIndex()); }

void CDlgGX680Cfg::ShowUnitLabels(int row) {
  // An invalid row blanks the labels instead of leaving the old unit beside the values.
  const QString name = row >= 0 && row < UnitRowCount() ? UnitName(UnitCodeAt(row)) : QString();
  for (const int id : {1102, 1053, 1058, 1054, 1060, 1056, 1099}) {
    if (auto* label = findChild<QLabel*>(QString::number(id))) label->setText(name);
  }
}

// The unit comes from GetValueCodec(), which has to hold it already; the row only moves the combo
// and the labels.
void CDlgGX680Cfg::SetConcentrationUnitIndex(int row) {
  currentUnit_ = GetValueCodec().GetUnitType();
  codec_.SetUnitType(currentUnit_);
  unit_->setCurrentIndex(row >= 0 && row < unit_->count() ? row : -1);
  ShowUnitLabels(row);
}

// Changes the unit without converting the values, unlike OnCbnSelchangeMeasurementUnit.
// currentUnit_ is set before the combo moves, so if that handler runs it finds no difference and
// returns.
void CDlgGX680Cfg::SelectConcentrationUnitIndex(int row) {
  if (unit_->currentIndex() == row) return;
  ShowUnitLabels(row);
  currentUnit_ = UnitCodeAt(row);
  unit_->setCurrentIndex(row >= 0 && row < unit_->count() ? row : -1);
  codec_.SetUnitType(currentUnit_);
}

QString CDlgGX680Cfg::ConcentrationText(int id) const { return Edit(id)->text().trimmed(); }

// Needs the unit and the measurement gas set beforehand, because both go into the texts. The copy
// in record_ is the base for later unit changes and for the write.
void CDlgGX680Cfg::SetSensorParameters(const SensorParameterRecord& record) {
  record_ = record;
  const float weight = GetMeasurementGasMolecularWeight();
  SetRawValueText(1074, currentUnit_, weight, record_.values[SensorParameterRecord::kRange]);
  for (const SensorField& field : kSensorFields) SetRawValueText(field.id, currentUnit_, weight, record_.values[field.value]);
}

// Every value goes through its raw number in the old unit, so a change and its way back give
// the values as they were. A mass unit needs the measurement gas's molecular weight: without one
// each value would become -1, so the change is refused.
void CDlgGX680Cfg::OnCbnSelchangeMeasurementUnit() {
  const int row = unit_->currentIndex();
  const std::uint32_t next = UnitCodeAt(row);
  const float weight = GetMeasurementGasMolecularWeight();
  if (next == currentUnit_) return;
  if ((IsMassUnit(next) || IsMassUnit(currentUnit_)) && !(weight > 0.0f)) {
    // currentUnit_ has not changed yet, so it still names the row to go back to.
    unit_->setCurrentIndex(unit_->findText(UnitName(currentUnit_)));
    ShowMessage(UiText(kNoMolecularWeightText), Prompt::Icon::kWarning);
    return;
  }
  ShowUnitLabels(row);
  codec_.SetUnitType(currentUnit_);
  if (IsMassUnit(next)) codec_.SetMolecularWeight(weight);
  const bool shown = next == 1 || next == 2 || next == 5 || next == 6 || next == 7 || next == 8;
  if (shown) {
    SetRawValueText(1074, next, weight, record_.values[SensorParameterRecord::kRange]);
    for (const SensorField& field : kSensorFields) {
      // An unedited value keeps its raw number; a field that holds no number keeps the last one.
      const std::uint32_t old = record_.values[field.value];
      record_.values[field.value] = RawOfValueText(field.id, currentUnit_, weight, old).value_or(old);
      // Reading in the old unit and writing in the new one must stay paired field by field; the
      // raw number in between does not depend on the text's rounding.
      SetRawValueText(field.id, next, weight, record_.values[field.value]);
    }
  }
  // Changed after the loop, because the texts were still to be read in the old unit.
  currentUnit_ = next;
  codec_.SetUnitType(next);
  // Runs with the new unit in codec_, which the span limits encode through. Quiet mode marks
  // values that now break a rule without opening a box.
  for (const int id : {1040, 1041, 1163, 1047}) CheckAlarm(id, true);
  ValidateSpan(true);
  ValidateSpan2(true);
}
