#pragma once

#include <cstdint>

// The measurement units a formaldehyde or photo-ionisation detector offers, in the order of its
// unit list: the position of a unit id in it, or 0xFF (logged) when the list lacks the id.
std::uint8_t DetectorUnitIndex(std::uint32_t unitId);
