#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CommandDispatcher;
struct InstrumentState;

// Custom gases as an instrument keeps them: one 67-byte wire image per slot (slot, two zero
// bytes, a 24-byte name, molecular weight and the 9.8 eV, 10.6 eV, 11.7 eV and LEL factors as
// big-endian floats, then five limits).
using CustomGasImages = std::vector<std::vector<std::uint8_t>>;

inline constexpr std::size_t kCustomGasImageSize = 67;

std::vector<std::uint8_t> CustomGasImage(std::uint8_t slot, const std::string& name, float molecularWeight,
                                         float factor, std::uint32_t high);

// "get custom gas parameter" (0x0157) answers a slot's image, "set" (0x0158) replaces it; slots
// beyond the instrument's are not supported (get) or refused (set).
void RegisterCustomGasCommands(CommandDispatcher& dispatcher,
                               std::function<CustomGasImages&(InstrumentState&)> images);
