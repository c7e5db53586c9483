/*
 * Collects error codes with their values, and info string ids, in two lists behind one mutex, so a
 * worker thread can report while the test reads; the readers return copies in order of arrival.
 */
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "utils/kivrel/error_sink.h"

// Installs itself as the core's error sink for its lifetime and keeps what it was told.
class RecordingErrorSink final : public ErrorSink {
 public:
  RecordingErrorSink() { SetErrorSink(this); }
  // Resets the sink to null rather than to the one set before, so two instances must not overlap.
  ~RecordingErrorSink() override { SetErrorSink(nullptr); }

  void ShowError(int code, std::uint32_t value) override {
    std::lock_guard lock(mutex_);
    errors_.emplace_back(code, value);
  }
  void ShowInfo(int stringId) override {
    std::lock_guard lock(mutex_);
    infos_.push_back(stringId);
  }

  std::vector<int> Codes() const {
    std::lock_guard lock(mutex_);
    std::vector<int> codes;
    for (const auto& e : errors_) codes.push_back(e.first);
    return codes;
  }
  std::vector<int> Infos() const {
    std::lock_guard lock(mutex_);
    return infos_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    errors_.clear();
    infos_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<int, std::uint32_t>> errors_;
  std::vector<int> infos_;
};
