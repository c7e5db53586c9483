#include "model/product/live_reading_source.h"

#include <mutex>

#include "model/multi_gas/multi_gas.h"
#include "model/pid/pid_gas.h"
#include "utils/tool/common_com.h"

namespace {

constexpr std::uint8_t kReadingMode = 2;
constexpr std::uint8_t kMeasuringMode = 8;

// Opens the link, runs the exchange and closes the link, all under the product's link mutex.
// The worker lets the link go between its exchanges, also when it never opened.
template <class Exchange>
auto OverLink(Product& product, Exchange exchange) {
  const std::lock_guard lock(product.LinkMutex());
  (void)product.OpenPort();
  auto result = exchange();
  product.ClosePort();
  CommonCom::ReleaseClaims();
  return result;
}

}  // namespace

std::uint8_t ModeAfterReadings(std::uint8_t modeAtStart) {
  return modeAtStart == 0 || modeAtStart == kReadingMode ? kMeasuringMode : modeAtStart;
}

std::uint8_t MultiGasReadingSource::EnterReadingMode() {
  return OverLink(product_, [this] {
    const std::uint8_t mode = product_.ReadRunningMode();
    if (mode != kReadingMode) (void)product_.WriteRunningMode(kReadingMode);
    return mode;
  });
}

void MultiGasReadingSource::SetMode(std::uint8_t mode) {
  (void)OverLink(product_, [this, mode] { return product_.WriteRunningMode(mode); });
}

std::optional<DisplayReadingRecord> MultiGasReadingSource::Read() {
  return OverLink(product_, [this]() -> std::optional<DisplayReadingRecord> {
    if (!product_.ReadDisplayReading()) return std::nullopt;
    DisplayReadingRecord copy{};
    product_.CopyDisplayReading(copy);
    return copy;
  });
}

// The photo-ionisation model answers 2 when every read of the mode failed.
std::uint8_t PidGasReadingSource::EnterReadingMode() {
  return OverLink(product_, [this] {
    const std::uint8_t mode = product_.ReadRunModeWithRetry();
    if (mode != kReadingMode) (void)product_.WriteRunModeWithRetry(kReadingMode);
    return mode;
  });
}

void PidGasReadingSource::SetMode(std::uint8_t mode) {
  (void)OverLink(product_, [this, mode] { return product_.WriteRunModeWithRetry(mode); });
}

std::optional<DisplayReadingRecord> PidGasReadingSource::Read() {
  return OverLink(product_, [this]() -> std::optional<DisplayReadingRecord> {
    if (!product_.ReadDisplayReading()) return std::nullopt;
    DisplayReadingRecord copy{};
    product_.GetDisplayReading(copy);
    return copy;
  });
}
