#pragma once

#include <cstdint>

// Where a model's log download reports how far it is: (total, 0) at the start, (total, done)
// as records arrive, (total, total) at the end. Called on the download's worker thread.
class DownloadProgress {
 public:
  virtual ~DownloadProgress() = default;
  virtual void StartDownloadTimer(std::uint32_t total, std::uint32_t done) = 0;
};
