#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class GasLib;

// The library gases a photo-ionisation detector's lamp can measure, in library order: the gases
// with a 9.8 eV factor for the 9.8 eV lamp, those with a 10.6 eV factor otherwise. The combos,
// their handlers, the ids written and the template texts all read this one list, so a position
// always names the same gas, factor and molecular weight.
class PidLampGasList {
 public:
  struct Entry {
    std::uint16_t id = 0;
    std::string name;
    float factor = 0.0f;
    float molecularWeight = 0.0f;
  };

  // The instrument's lamp: the 9.8 eV list for the instruments that carry that lamp.
  static bool UsesNineEightLamp(std::uint32_t instrumentId);

  void Fill(const GasLib& library, std::uint32_t instrumentId);
  std::size_t Count() const { return entries_.size(); }
  const Entry* At(std::size_t position) const;
  // The position of the gas id; none when the lamp's list lacks it.
  std::optional<std::size_t> Find(std::uint16_t id) const;

 private:
  std::vector<Entry> entries_;
};
