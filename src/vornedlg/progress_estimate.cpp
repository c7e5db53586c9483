#include "vornedlg/progress_estimate.h"

#include <algorithm>

#include "vornedlg/vorne_ids.h"

namespace {

constexpr std::uint64_t kPercentCap = 98;
// Seconds x 100000 / 6000: about 6 seconds per link, read or write reach the cap.
constexpr std::uint64_t kScale = 100000;
constexpr std::uint64_t kSecondsPerUnit = 6000;
constexpr std::uint64_t kSecondsPerDownloadUnit = 300;

std::uint32_t Capped(std::uint64_t numerator, std::uint64_t denominator) {
  return static_cast<std::uint32_t>(std::min(numerator / denominator, kPercentCap));
}

}  // namespace

// 64-bit arithmetic: in 32 bits seconds x 100000 wraps after about 12 hours and the bar would
// fall back towards 0 on a long run.
std::optional<std::uint32_t> TimerPercent(int timerId, std::uint32_t seconds, int linkCount,
                                          std::uint32_t downloadTotal) {
  const std::uint64_t s = seconds;
  switch (timerId) {
    case VorneTimer::kSearch: {
      const std::uint64_t links = linkCount > 0 ? static_cast<std::uint64_t>(linkCount) : 1;
      return Capped(s * kScale, links * kSecondsPerUnit);
    }
    case VorneTimer::kRead:
    case VorneTimer::kWrite:
      return Capped(s * kScale, kSecondsPerUnit);
    case VorneTimer::kDownload:
      return Capped(s * kScale, std::max<std::uint64_t>(downloadTotal, 1) * kSecondsPerDownloadUnit);
    default:
      return std::nullopt;
  }
}

std::string ElapsedSecondsText(std::uint32_t seconds, const std::string& unitText) {
  return std::to_string(seconds) + " " + unitText;
}

std::array<int, 4> StatusPaneWidths(int windowWidth) {
  const int w = std::max(windowWidth / 10, 150);
  return {w, 3 * w, w, windowWidth - 5 * w - 20};
}
