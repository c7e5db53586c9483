/*
 * Answers size, id and name questions from three constant tables. The public methods go through
 * SetOf, which turns the set number into a span over its table, so an unknown set behaves as an
 * empty one and needs no check of its own. The two searches return at the first match and log a
 * miss.
 */
#include "utils/kivrel/gas_set.h"

#include <glog/logging.h>

#include <span>

namespace {

struct GasSetEntry {
  std::uint16_t gasId;
  std::string_view name;
};

constexpr GasSetEntry kGasSet0[] = {
    {0x0250, "CO"},   {0x0840, "H2S"},  {0x0BB0, "O2"},    {0x00B0, "NH3"}, {0x0810, "HCN"},
    {0x0B30, "NO"},   {0x0C40, "PH3"},  {0x0D40, "SO2"},   {0x0AA0, "CH3SH"}, {0x0680, "ETO"},
    {0x0270, "Cl2"},  {0x0280, "ClO2"}, {0x0B60, "NO2"},   {0x07F0, "H2"},  {0x0D8C, "THT"},
};

constexpr GasSetEntry kGasSet1[] = {
    {0x0250, "CO"},  {0x0840, "H2S"}, {0x0BB0, "O2"},    {0x0990, "CH4"},  {0x08A0, "C4H8"},
    {0x00B0, "NH3"}, {0x0D40, "SO2"}, {0x0680, "ETO"},   {0x0810, "HCN"},  {0x0B30, "NO"},
    {0x0C40, "PH3"}, {0x0AA0, "CH3SH"}, {0x0237, "CO2"}, {0x0D8C, "THT"},  {0x0820, "HF"},
};

constexpr GasSetEntry kGasSet2[] = {
    {0x0250, "CO"}, {0x0840, "H2S"}, {0x0BB0, "O2"}, {0x0990, "CH4"}, {0x0D40, "SO2"},
    {0x0810, "HCN"},
};

std::span<const GasSetEntry> SetOf(int set) {
  switch (set) {
    case 0: return kGasSet0;
    case 1: return kGasSet1;
    case 2: return kGasSet2;
    default: return {};
  }
}

}  // namespace

std::size_t GasSet::GasSetSize(int set) { return SetOf(set).size(); }

std::uint16_t GasSet::GasIdInSet(int set, std::size_t index) {
  const auto entries = SetOf(set);
  return index < entries.size() ? entries[index].gasId : kNotFound;
}

// The compare is case-sensitive: "CL2" does not find "Cl2".
std::uint16_t GasSet::GasIdByName(int set, std::string_view name) {
  for (const auto& entry : SetOf(set)) {
    if (entry.name == name) return entry.gasId;
  }
  LOG(INFO) << "the gas name " << name << " beyond gas set";
  return kNotFound;
}

// The view points at a string literal and stays valid for the whole run. An id of 0x00010250 is
// cut to 0x0250 and gives CO in any of the three sets.
std::optional<std::string_view> GasSet::GasNameById(int set, std::uint32_t gasId) {
  const auto key = static_cast<std::uint16_t>(gasId);
  for (const auto& entry : SetOf(set)) {
    if (entry.gasId == key) return entry.name;
  }
  LOG(INFO) << "the gas id " << key << " beyond gas set";
  return std::nullopt;
}
