#pragma once

#include <functional>
#include <optional>

// Which of "Add gas" and "Delete gas" the gas-inlet grid's context menu offers for its selected
// cell.
struct GasMenuChoice {
  bool add = false;
  bool remove = false;

  bool operator==(const GasMenuChoice&) const = default;
};

struct GasMenuCell {
  bool readOnly = false;
  bool twoInletLayout = false;  // dock types 2, 3 and 10
  int row = 0;
  int column = 0;
  int gasCount = 0;  // of the grid's copy of the inlet's record; 0 when the layout lacks it
  int maxGasCount = 4;
};

// No menu for a read-only grid, the label column, the Remarks, and the rows above the gas
// groups. A full inlet offers only Delete; the last gas of inlet 0 and an empty inlet 1 offer
// only Add, and Add only when freeGasFound() says a gas of the list is left (asked only then).
std::optional<GasMenuChoice> GasMenuRules(const GasMenuCell& cell, const std::function<bool()>& freeGasFound);
