/*
 * Keeps a sensor's own gases in ascending id order and finds the gas behind a combo position,
 * counting the user gases first and then the library's.
 */
#include "utils/kivrel/sensor_user_gases.h"

#include <algorithm>

#include "protocol/gas_lib.h"

namespace sensor_user_gases {

bool AddUserGas(std::vector<GasRecord>& gases, const GasRecord& gas) {
  const auto same = std::find_if(gases.begin(), gases.end(), [&](const GasRecord& g) { return g.gasId == gas.gasId; });
  if (same != gases.end()) {
    *same = gas;
    return false;
  }
  // With ids 3 and 7, gas 5 goes before 7 and returns true; gas 9 is appended and returns false.
  const auto larger = std::find_if(gases.begin(), gases.end(), [&](const GasRecord& g) { return g.gasId > gas.gasId; });
  if (larger == gases.end()) {
    gases.push_back(gas);
    return false;
  }
  gases.insert(larger, gas);
  return true;
}

std::uint16_t SelectedPidGasId(const std::vector<GasRecord>& gases, const GasLib& library, int position) {
  if (position < 0) return 0;
  const auto p = static_cast<std::size_t>(position);
  if (p < gases.size()) return gases[p].gasId;
  // With 3 user gases, position 5 asks for library index 2.
  return library.GetPidGasId(p - gases.size());
}

std::uint16_t SelectedLelGasId(const std::vector<GasRecord>& gases, const GasLib& library, int position) {
  if (position < 0) return 0;
  std::size_t withFactor = 0;
  for (const GasRecord& gas : gases) {
    if (gas.lelFactor > 0) {
      if (withFactor == static_cast<std::size_t>(position)) return gas.gasId;
      ++withFactor;
    }
  }
  // Here withFactor is at most position, so the subtraction cannot wrap.
  return library.GetLelGasId(static_cast<std::size_t>(position) - withFactor);
}

}  // namespace sensor_user_gases
