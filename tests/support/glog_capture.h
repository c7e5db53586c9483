#pragma once

#include <glog/logging.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

// Collects the messages logged while it lives, so that a test can check the line a failure
// path writes.
class GlogCapture : public google::LogSink {
 public:
  GlogCapture() { google::AddLogSink(this); }
  ~GlogCapture() override { google::RemoveLogSink(this); }
  GlogCapture(const GlogCapture&) = delete;
  GlogCapture& operator=(const GlogCapture&) = delete;

  void send(google::LogSeverity, const char*, const char*, int, const struct ::tm*,
            const char* message, size_t length) override {
    std::lock_guard lock(mutex_);
    messages_.emplace_back(message, length);
  }

  std::vector<std::string> Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

  // Whether some message holds the text.
  bool Contains(const std::string& text) {
    std::lock_guard lock(mutex_);
    return std::any_of(messages_.begin(), messages_.end(),
                       [&](const std::string& m) { return m.find(text) != std::string::npos; });
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> messages_;
};
