// Every limit text the sensor page can show, typed back, is written as a raw value that shows
// the same text: for every sensor type and unit the unit lists offer on every model family, each
// decimal count and range, with random raw values on and off the display grid.
#include <gtest/gtest.h>

#include <charconv>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "model/multi_gas/multi_gas_record.h"
#include "utils/kivrel/sensor_unit_list.h"
#include "utils/kivrel/sensor_value_display.h"

namespace {

namespace svd = sensor_value_display;

constexpr std::uint32_t kBare = 0xFFFE0000;
constexpr std::uint8_t kFamilies[] = {8, 11, 14, 22};
constexpr std::uint32_t kRanges[] = {1000000, 50000000, 1000000000, 2000000000};
// Light to heavy gases: hydrogen, methane, carbon monoxide, hydrogen sulphide, sulphur
// dioxide, benzene, heptane.
constexpr float kMolecularWeights[] = {2.016f, 16.04f, 28.01f, 34.08f, 64.07f, 78.11f, 100.2f};
constexpr int kRawsPerCase = 20;

struct Failure {
  std::string where;
  std::uint32_t raw;
  std::string shown;
  std::string back;
};

TEST(LimitTextRoundTrip, EveryShownTextTypedBackReadsBackTheSame) {
  std::set<std::pair<std::uint32_t, std::uint32_t>> sensorUnits;
  for (const std::uint8_t family : kFamilies) {
    for (std::uint32_t type = 0; type <= 0xFF; ++type) {
      const SensorUnitList list = SensorUnitLists::GetSensorUnitList(family, kBare + type);
      for (const std::uint32_t unit : list.units) {
        if (unit != 0) sensorUnits.emplace(kBare + type, unit);
      }
    }
  }
  ASSERT_GT(sensorUnits.size(), 100u);
  std::mt19937 random(20261216);
  std::size_t checked = 0;
  std::size_t failed = 0;
  std::vector<Failure> failures;
  for (const auto& [sensorId, unit] : sensorUnits) {
    const bool mass = unit == svd::kUnitMgPerM3 || unit == svd::kUnitUgPerM3;
    for (const std::uint32_t range : kRanges) {
      for (int decimals = 0; decimals <= 3; ++decimals) {
        for (const float weight : kMolecularWeights) {
          MultiGasSensorRecord record{};
          record.sensorId = sensorId;
          record.range = static_cast<std::int32_t>(range);
          record.unit = static_cast<std::uint16_t>(unit);
          record.decimals = static_cast<std::uint16_t>(decimals);
          svd::LimitContext context;
          context.unit = unit;
          context.molecularWeight = weight;
          context.lelBase = static_cast<std::uint32_t>(range * 0.05);
          // The High as the page shows it.
          const auto shown = [&](std::uint32_t raw) {
            record.highAlarm = static_cast<std::int32_t>(raw);
            return svd::FormatLimits(record, context).high;
          };
          std::uniform_int_distribution<std::uint32_t> raws(0, range);
          for (int i = 0; i < kRawsPerCase; ++i) {
            const std::uint32_t raw = raws(random);
            const std::string text = shown(raw);
            double typed = 0.0;
            std::from_chars(text.data(), text.data() + text.size(), typed);
            const auto back = svd::EncodeLimit(typed, record, context);
            const std::string backText = back ? shown(*back) : "(none)";
            ++checked;
            if (backText != text && ++failed <= 10) {
              std::ostringstream where;
              where << std::hex << "sensor 0x" << sensorId << std::dec << " unit " << unit << " range " << range
                    << " decimals " << decimals << " weight " << weight;
              failures.push_back({where.str(), raw, text, backText});
            }
          }
          if (!mass) break;
        }
      }
    }
  }
  for (const Failure& f : failures) {
    ADD_FAILURE() << f.where << ": raw " << f.raw << " shows \"" << f.shown << "\", typed back shows \"" << f.back
                  << "\"";
  }
  EXPECT_EQ(failed, 0u) << "of " << checked;
  EXPECT_GT(checked, 100000u);
}

}  // namespace
