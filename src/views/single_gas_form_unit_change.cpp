// A change of the measurement unit in combo 1089. The raw instrument integer is one quantity in
// every unit, so each concentration field keeps its physical value: its raw value is written
// again in the new unit. The unit boxes show the new name and the event pages the new unit.
#include <QComboBox>
#include <QLineEdit>

#include <glog/logging.h>

#include <cmath>

#include "controls/color_edit.h"
#include "model/single_gas/single_gas.h"
#include "protocol/convert_helper.h"
#include "protocol/value_codec.h"
#include "views/gx600_sensor_units.h"
#include "views/single_gas_form.h"

namespace {

constexpr double kReencodeTolerance = 0.01;
constexpr std::uint8_t kNoIndex = 255;

bool NeedsMolecularWeight(std::uint32_t unit) { return unit == 5 || unit == 8; }

// The decimals of a unit's raw step: finer digits never change the raw value.
std::uint16_t MostDecimals(std::uint32_t unit) {
  switch (unit) {
    case 3: case 9: return 7;
    case 4: return 6;
    case 7: case 8: return 0;
    default: return 3;
  }
}

bool ReencodesClose(const ValueCodec& codec, std::int32_t raw, std::uint16_t decimals) {
  const std::string text = GetConvertHelper().FormatFloat(codec.Decode(raw), decimals);
  const double back = codec.Encode(GetConvertHelper().ToFloat(text));
  return std::fabs(back - raw) <= kReencodeTolerance * std::fabs(static_cast<double>(raw));
}

}  // namespace

ValueCodec CDlgSingleGasForm::ShownCodec(std::uint32_t unit) const {
  ValueCodec codec;
  codec.SetUnitType(unit);
  codec.SetMolecularWeight(gasLibrary_.GetValueByName(gx600_units::GetGasNameOfSensor(SensorDescription())));
  return codec;
}

CDlgSingleGasForm::ValueRaws CDlgSingleGasForm::ReadValueRaws(const ValueCodec& shownIn) const {
  ValueRaws raws;
  if (!range_->text().trimmed().isEmpty() && product_ != nullptr) {
    raws[0] = static_cast<std::int32_t>(product_->GetSensorRange());
  }
  for (std::size_t row = 0; row < alarmEdits_.size(); ++row) {
    if (!alarmEdits_[row]->text().trimmed().isEmpty()) {
      raws[row + 1] = static_cast<std::int32_t>(FieldRaw(static_cast<int>(row), shownIn));
    }
  }
  return raws;
}

void CDlgSingleGasForm::WriteValueRaws(const ValueRaws& raws, const ValueCodec& codec, std::uint16_t decimals) {
  const auto text = [&](std::int32_t raw) {
    return QString::fromStdString(GetConvertHelper().FormatFloat(codec.Decode(raw), decimals));
  };
  if (raws[0]) range_->setText(text(*raws[0]));
  for (std::size_t row = 0; row < alarmEdits_.size(); ++row) {
    if (!raws[row + 1]) continue;
    // Noted before the text changes, so the quiet check already sees the field as shown.
    shownTexts_[row] = text(*raws[row + 1]);
    shownRaws_[row] = static_cast<std::uint32_t>(*raws[row + 1]);
    alarmEdits_[row]->setText(shownTexts_[row]);
  }
}

void CDlgSingleGasForm::ReformatValueFields() {
  const ValueCodec codec = ShownCodec(shownUnit_);
  WriteValueRaws(ReadValueRaws(codec), codec, decimalPlaces_);
}

void CDlgSingleGasForm::OnCbnSelchangeMeasurementUnit(int index) {
  if (product_ == nullptr || index < 0 || index >= static_cast<int>(gx600_units::UnitList(unitSet_).size())) return;
  const std::uint8_t newUnit = UnitTypeAt(static_cast<std::uint8_t>(index));
  const std::uint32_t oldUnit = shownUnit_;
  if (newUnit == oldUnit) return;
  const std::string gas(gx600_units::GetGasNameOfSensor(SensorDescription()));
  const float weight = gasLibrary_.GetValueByName(gas);
  if ((NeedsMolecularWeight(oldUnit) || NeedsMolecularWeight(newUnit)) && !(weight > 0)) {
    // Without the weight the fields could only be relabelled, changing every threshold.
    LOG(INFO) << "the measurement unit " << oldUnit << " cannot change to " << int{newUnit}
              << " without the molecular weight of gas '" << gas << "'";
    const std::uint8_t back = FindUnitIndexById(static_cast<std::uint8_t>(oldUnit));
    unitCombo_->setCurrentIndex(back == kNoIndex ? -1 : back);
    return;
  }
  ShowUnitNames(index);
  const ValueRaws raws = ReadValueRaws(ShownCodec(oldUnit));
  const ValueCodec to = ShownCodec(newUnit);
  std::uint16_t decimals = UnitChangeDecimals(oldUnit, newUnit);
  // More decimals where a field would otherwise not come back to its raw value.
  const auto allClose = [&](std::uint16_t d) {
    for (const auto& raw : raws) {
      if (raw && !ReencodesClose(to, *raw, d)) return false;
    }
    return true;
  };
  while (decimals < MostDecimals(newUnit) && !allClose(decimals)) ++decimals;
  if (UnitChangeSetsDecimals()) decimalPlaces_ = decimals;
  shownUnit_ = newUnit;
  GetValueCodec().SetUnitType(newUnit);
  GetValueCodec().SetMolecularWeight(weight);
  WriteValueRaws(raws, to, decimals);
  ReloadEventPages(newUnit, gasLibrary_.GetIdByName(gas));
}
