/*
 * Answers what a dock type number allows: editing, gas names, gas and inlet counts, and remark
 * hints. The functions keep no state, and GasInletCount builds on GasNameList, so a type without a
 * name list has no inlets.
 */
#include "controls/dock_type.h"

#include <array>

namespace dock_type {
namespace {

constexpr std::array<std::string_view, 16> kListA = {"CO", "H2S", "O2",  "NH3", "Cl2", "H2",  "HCl",   "HCN",
                                                     "HF", "NO",  "NO2", "PH3", "SO2", "ETO", "CH3SH", "THT"};
constexpr std::array<std::string_view, 18> kListB = {"CO",  "H2S", "O2",  "CH4", "C4H8",  "CO2", "NH3", "HCN", "NO",
                                                     "PH3", "SO2", "ETO", "CH3SH", "THT", "H2",  "Cl2", "NO2", "N2O"};
constexpr std::array<std::string_view, 6> kListC = {"CO", "H2S", "O2", "CH4", "SO2", "HCN"};

}  // namespace

bool IsReadOnly(int dockType) { return dockType >= 4 && dockType <= 6; }

int MaxGasCount(int dockType) { return dockType == 0 ? 4 : 5; }

bool IsTwoInletLayout(int dockType) { return dockType == 2 || dockType == 3 || dockType == 10; }

// The spans point at constants that live as long as the program, so callers may keep them.
std::span<const std::string_view> GasNameList(int dockType) {
  switch (dockType) {
    case 0:
    case 1:
      return kListA;
    case 2:
      return kListB;
    case 3:
    case 4:
    case 10:
      return kListC;
    default:
      return {};
  }
}

// Type 5 has no name list and gives 0, type 1 gives 1 and type 4 gives 2.
int GasInletCount(int dockType) {
  if (GasNameList(dockType).empty()) return 0;
  return dockType == 0 || dockType == 1 ? 1 : 2;
}

Hints RemarkHints(int dockType) {
  if (dockType >= 4 && dockType <= 6) return Hints::kEmpty;
  if ((dockType >= 0 && dockType <= 3) || (dockType >= 10 && dockType <= 12)) return Hints::kFull;
  // Reached by negative numbers, 7 to 9, and anything above 12.
  return Hints::kNone;
}

}  // namespace dock_type
