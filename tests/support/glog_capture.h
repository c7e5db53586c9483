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

  // How many messages hold the text.
  std::size_t Count(const std::string& text) {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(messages_.begin(), messages_.end(),
                      [&](const std::string& m) { return m.find(text) != std::string::npos; }));
  }
  bool Contains(const std::string& text) { return Count(text) > 0; }

  std::size_t Size() {
    std::lock_guard lock(mutex_);
    return messages_.size();
  }
  // Every message, one a line: for failure output and for texts that must never be logged.
  std::string All() {
    std::lock_guard lock(mutex_);
    std::string all;
    for (const std::string& m : messages_) all.append(m).append("\n");
    return all;
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> messages_;
};
