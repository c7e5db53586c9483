/*
 * Builds the list of gases one lamp can measure and answers lookups by position or gas id. Fill
 * must run first and starts afresh on each call; At and Find read only what it stored.
 */
#include "views/multi_gas/pid_lamp_gas_list.h"

#include "protocol/gas_lib.h"
#include "utils/kivrel/gas_predicates.h"

bool PidLampGasList::UsesNineEightLamp(std::uint32_t instrumentId) {
  return GasPredicates::IsPidVocInstrument(instrumentId);
}

void PidLampGasList::Fill(const GasLib& library, std::uint32_t instrumentId) {
  entries_.clear();
  const bool nineEight = UsesNineEightLamp(instrumentId);
  const std::size_t count = nineEight ? library.CountCf98Gases() : library.CountPidGases();
  for (std::size_t n = 0; n < count; ++n) {
    const std::uint16_t id = nineEight ? library.GetCf98GasId(n) : library.GetPidGasId(n);
    // An id the library cannot give ends the list, while a nameless gas is merely skipped.
    if (id == GasLib::kNotFound) break;
    Entry entry;
    entry.id = id;
    entry.name = std::string(library.GetNameById(id));
    // A gas without a name could not be chosen, so it takes no position either.
    if (entry.name.empty()) continue;
    // Factors go by library index n, not list position: if only n = 2 is nameless, the gas at n =
    // 3 gets position 2.
    entry.factor = nineEight ? library.GetCf98ByIndex(n) : library.GetPidCfByIndex(n);
    entry.molecularWeight = library.GetMolecularWeightById(id);
    entries_.push_back(std::move(entry));
  }
}

const PidLampGasList::Entry* PidLampGasList::At(std::size_t position) const {
  return position < entries_.size() ? &entries_[position] : nullptr;
}

std::optional<std::size_t> PidLampGasList::Find(std::uint16_t id) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].id == id) return i;
  }
  return std::nullopt;
}
