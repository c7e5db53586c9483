/*
 * Decides from the selected cell's position and its inlet's gas count which gas commands a menu
 * offers.
 */
#include "controls/gas_menu_rules.h"

std::optional<GasMenuChoice> GasMenuRules(const GasMenuCell& cell, const std::function<bool()>& freeGasFound) {
  if (cell.readOnly) return std::nullopt;
  const int firstGasRow = cell.twoInletLayout ? 4 : 3;
  const int inletColumns = cell.twoInletLayout ? 2 : 1;
  if (cell.row < firstGasRow || cell.column < 1 || cell.column > inletColumns) return std::nullopt;
  const int inlet = cell.column - 1;
  GasMenuChoice choice{true, true};
  if (cell.gasCount >= cell.maxGasCount) {
    choice.add = false;
  } else {
    // Inlet 0 keeps at least one gas.
    if ((inlet == 0 && cell.gasCount <= 1) || (inlet == 1 && cell.gasCount == 0)) choice.remove = false;
    // An empty function counts as no gas left.
    choice.add = freeGasFound && freeGasFound();
  }
  // One gas in inlet 0 and none left to add gives no menu.
  if (!choice.add && !choice.remove) return std::nullopt;
  return choice;
}
