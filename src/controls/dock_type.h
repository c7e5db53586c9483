#pragma once

#include <span>
#include <string_view>

// What the dock type of a gas-inlet grid decides: which station it stands for, whether it can
// be edited, which gases it offers and which hints it gives.
//   0, 1      one-inlet stations, list A          2   two-inlet station, list B
//   3         two-inlet station, list C           4   four-inlet station, read-only, list C
//   10        docking unit settings on its USB disk, two inlets, list C
//   5, 6      read-only like 4, no gases          11, 12  hints of 10, no gases
//   7, 8, 9   no hints, no gases
namespace dock_type {

enum class Hints { kFull, kEmpty, kNone };

bool IsReadOnly(int dockType);
// 4 for dock type 0, else 5.
int MaxGasCount(int dockType);
// The layouts whose gas editing works on two inlets.
bool IsTwoInletLayout(int dockType);
// The gas names offered, in order; empty for dock types that show no gases.
std::span<const std::string_view> GasNameList(int dockType);
// Inlets whose gases are shown: the first two at most.
int GasInletCount(int dockType);
Hints RemarkHints(int dockType);

}  // namespace dock_type
