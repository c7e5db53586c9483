/*
 * Offers a row's units as combo choices, built afresh from its stored byte on each call.
 */
#include "controls/grid_single_col_trait_combo.h"

#include "protocol/measurement_unit.h"

namespace {

QString UnitName(std::uint32_t id) {
  const std::string_view name = MeasurementUnit::GetName(id);
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

CGridSingleColTraitCombo::CGridSingleColTraitCombo(QObject* parent) : CGridColumnTraitCombo(parent) {
  SetEditable(true);
  SetSorted(true);
  SetMaxVisibleItems(kMaxVisibleItems);
  SetMaxDropDownWidth(kMaxDropDownWidth);
  SetShowDropDown(false);
}

std::uint8_t CGridSingleColTraitCombo::RowFlag(int row) const {
  const auto entry = rowUnits_.find(row);
  return entry != rowUnits_.end() ? entry->second : 0;
}

QStringList CGridSingleColTraitCombo::Options(int row) const {
  const std::uint8_t units = RowFlag(row);
  // Each nibble is a unit id: 0x94 gives the names of units 9 and 4 in that order, 0x90 that of
  // unit 9 alone.
  QStringList options{UnitName(units >> 4)};
  if ((units & 0x0F) != 0) options.append(UnitName(units & 0x0F));
  return options;
}
