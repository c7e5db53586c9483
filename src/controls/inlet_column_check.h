#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controls/gas_inlet_record.h"
#include "platform/local_time.h"
#include "platform/ole_date_time.h"

// The checks of a gas-inlet grid column, on a snapshot of its cells, so that they run without
// widgets. Texts are UTF-8 as the cells hold them. A fault names the grid row of the cell at
// fault and the UI text id of its message.

// What one gas group of an inlet column holds.
struct GasRowTexts {
  std::string name;
  std::string concentration;
  std::string unit;
};

// An inlet column: the lot and expiry cells, and the gas groups below the gas count of the
// grid's copy of the inlet's record.
struct InletColumnTexts {
  std::string lot;
  OleDateTime expiry;
  std::vector<GasRowTexts> gases;
  // The record the column shows: a gas group still showing its gas, concentration and unit as
  // read goes back with the raw concentration and decimals read.
  std::optional<GasInletRecord> shown;
};

struct InletCellFault {
  int row = 0;
  int textId = 0;
};

struct InletColumnRead {
  GasInletRecord record;        // gasCount -1 when a cell failed
  std::vector<int> passedRows;  // the cells that passed, in the order checked
  std::optional<InletCellFault> fault;
};

namespace inlet_text {
inline constexpr int kLotTooLong = 664;
inline constexpr int kLotTooLongBox = 320;
inline constexpr int kLotNotPrintable = 790;
inline constexpr int kExpired = 321;
inline constexpr int kExpiryInvalid = 322;
inline constexpr int kGasNameInvalid = 323;
inline constexpr int kConcentrationInvalid = 324;
inline constexpr int kGasAlreadySelected = 330;
}  // namespace inlet_text

// Reads a column into a record the way a station page does before it applies: stops at the first
// cell at fault. With checkDuplicates a gas id already in seenGasIds fails, and each gas read is
// added to it (ids stay there when a later cell of the column fails).
InletColumnRead ReadInletColumn(const InletColumnTexts& column, bool checkDuplicates,
                                std::vector<std::uint16_t>& seenGasIds, LocalTime now = LocalNow());

// A gas's concentration as the station pages show it: decoded in its unit with its decimals.
std::string InletConcentrationText(const InletGasEntry& entry);
// A typed concentration in the unit as the raw value whose text, shown with the decimals, is
// the typed one (the nearest raw value for a number with more decimals); nothing when it does
// not fit 32 bits.
std::optional<std::uint32_t> EncodeInletConcentration(double value, std::uint32_t unitId, int decimals);

// 0 when the expiry may be written, else 321 (expired) or 322 (too far ahead, or not a valid date).
int ExpiryFault(const OleDateTime& expiry, LocalTime now = LocalNow());
// 0, 320 (longer than 15 after trimming) or 790 (a character that is not printable).
int LotFault(const std::string& lot);
// Whether a lot being typed is short enough (below 16 characters after trimming).
bool LotFits(const std::string& lot);

enum class ConcentrationState { kValid, kInvalid, kUnknownGas };
// A concentration cell with the gas name above it and the unit below it: the text must be a
// decimal number from 0 to 1 000 000 whose raw value in the unit stays within the gas's
// maximum and is above 0 (0 allowed for O2). kUnknownGas when the text is a number in range
// but the name is not a gas of the table.
ConcentrationState CheckConcentration(const std::string& name, const std::string& concentration,
                                      const std::string& unit);
