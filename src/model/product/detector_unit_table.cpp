/*
 * Turns a unit id into its position in a fixed list by linear search.
 */
#include "model/product/detector_unit_table.h"

#include <glog/logging.h>

#include <algorithm>
#include <iterator>

namespace {

// The order decides the results: id 8 gives 4 and id 7 gives 5.
constexpr std::uint32_t kUnitIds[] = {1, 2, 5, 6, 8, 7};

}  // namespace

std::uint8_t DetectorUnitIndex(std::uint32_t unitId) {
  const auto* found = std::find(std::begin(kUnitIds), std::end(kUnitIds), unitId);
  if (found == std::end(kUnitIds)) {
    LOG(INFO) << "the measurement unit id " << unitId << " not be defined";
    return 0xFF;
  }
  return static_cast<std::uint8_t>(found - std::begin(kUnitIds));
}
