// Measurement units of the GX600 view: the unit list of the sensor in combo 1089 and the value
// codec set to the chosen unit.
#include <QComboBox>
#include <QLineEdit>

#include <glog/logging.h>

#include "model/single_gas/single_gas.h"
#include "protocol/instrument_id.h"
#include "protocol/value_codec.h"
#include "views/dlg_gx600.h"
#include "views/gx600_sensor_units.h"

int CDlgGX600::FindUnitSetOfSensor(std::string_view description) {
  return gx600_units::FindUnitSetOfSensor(description);
}

std::string CDlgGX600::GetGasNameOfSensor(std::string_view description) {
  return std::string(gx600_units::GetGasNameOfSensor(description));
}

std::uint8_t CDlgGX600::UnitSetSize(int unitSet) { return gx600_units::UnitSetSize(unitSet); }

// The index counts within the list of unitSet_, so it has a meaning only for the set that was
// current when it was found. An index past the end gives unit id 0.
std::uint8_t CDlgGX600::UnitTypeAt(std::uint8_t index) const {
  const auto list = gx600_units::UnitList(unitSet_);
  return index < list.size() ? list[index].unitId : 0;
}

// Returns the position in the current set, or 255 when the set lacks the id; callers must test for
// 255 before using it as a row.
std::uint8_t CDlgGX600::FindUnitIndexById(std::uint8_t unitId) const {
  const auto list = gx600_units::UnitList(unitSet_);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].unitId == unitId) return static_cast<std::uint8_t>(i);
  }
  LOG(INFO) << "the measurement unit id " << int{unitId} << " not be defined";
  return 255;
}

// The name must match the table's UTF-8 text exactly, including case; 255 again means not found.
std::uint8_t CDlgGX600::FindUnitIndex(const QString& name) const {
  const auto list = gx600_units::UnitList(unitSet_);
  const std::string wanted = name.toStdString();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].name == wanted) return static_cast<std::uint8_t>(i);
  }
  LOG(INFO) << "the measurement unit " << wanted << " not be defined";
  return 255;
}

QString CDlgGX600::UnitNameAt(std::uint8_t index) const {
  const auto list = gx600_units::UnitList(unitSet_);
  if (index >= list.size()) {
    LOG(INFO) << "the measurement unit index " << int{index} << " beyond set size " << list.size();
    return {};
  }
  return QString::fromUtf8(list[index].name.data(), static_cast<int>(list[index].name.size()));
}

// Only appends, in list order, so a combo row equals a list index just when the combo was empty
// before. unitSet_ must be set first.
void CDlgGX600::FillUnitCombo() {
  for (const gx600_units::UnitEntry& entry : gx600_units::UnitList(unitSet_)) {
    unitCombo_->addItem(QString::fromUtf8(entry.name.data(), static_cast<int>(entry.name.size())));
  }
}

// A combo without a selection reports -1, which the cast turns into 255; past the end of the list,
// that yields an empty name and blanks the unit boxes.
void CDlgGX600::ShowUnitNames(int index) {
  const QString name = UnitNameAt(static_cast<std::uint8_t>(index));
  rangeUnit_->setText(name);
  for (QLineEdit* box : alarmUnits_) box->setText(name);
}

// The weight is looked up by the sensor's gas name, since converting between ppm and mg/m3 depends
// on the gas.
void CDlgGX600::PrepareValueCodec(ValueCodec& codec) const {
  codec.SetUnitType(SelectedUnit());
  codec.SetMolecularWeight(gasLibrary_.GetValueByName(GetGasNameOfSensor(SensorDescription())));
}
