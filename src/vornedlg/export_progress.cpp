/*
 * Turns a session count into a progress bar value, truncated: 2 of 3 gives 66.
 */
#include "vornedlg/export_progress.h"

#include <algorithm>

int ExportPercent(std::uint32_t done, std::uint32_t total) {
  if (total == 0) return 0;
  const float percent = static_cast<float>(done) / static_cast<float>(total) * 100.0f;
  return static_cast<int>(std::min(percent, 100.0f));
}
