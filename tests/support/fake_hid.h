/*
 * Plays a HID backend and its device handles from one FakeHidState that the test owns. The backend
 * and each handle it opens hold a reference to that state, so it must outlive them, and a reopened
 * device carries on with the queue and counters left behind. The clock must be set before a read
 * finds the input empty.
 */
#pragma once

// A HID device as a queue of input reports on a fake clock: a read that finds no report waits
// out its limit on the clock, as a real device's does.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "communication/hid_backend.h"
#include "support/fake_sleeper.h"

struct FakeHidState {
  FakeSleeper* clock = nullptr;
  std::deque<std::vector<std::uint8_t>> input;  // input reports, report id first
  std::vector<std::vector<std::uint8_t>> output;
  std::size_t inputLength = 65;
  std::size_t outputLength = 65;
  int failingWrites = 0;
  bool readsFail = false;  // the device is gone: every read fails
  int opens = 0;
  int openError = 0;
  std::vector<std::chrono::milliseconds> readLimits;
  std::vector<HidDeviceInfo> devices;
  bool listFails = false;
};

class FakeHidDevice final : public HidDeviceHandle {
 public:
  explicit FakeHidDevice(FakeHidState& s) : s_(s) {}
  std::size_t OutputReportLength() const override { return s_.outputLength; }
  std::size_t InputReportLength() const override { return s_.inputLength; }
  int WriteReport(const std::uint8_t* report, std::size_t length, std::chrono::milliseconds,
                  const ExitEvent*) override {
    // Failed writes leave nothing in output: with failingWrites 2, the third write is the first
    // one recorded.
    if (s_.failingWrites > 0) {
      --s_.failingWrites;
      return -1;
    }
    s_.output.emplace_back(report, report + length);
    return static_cast<int>(length);
  }
  int ReadReport(std::uint8_t* report, std::size_t length, std::chrono::milliseconds limit,
                 const ExitEvent*) override {
    s_.readLimits.push_back(limit);
    // Tested before the queue, so reports still waiting stay there, and the limit has been logged
    // even for a failed read.
    if (s_.readsFail) return -1;
    if (s_.input.empty()) {
      s_.clock->Advance(limit);
      return 0;
    }
    const std::vector<std::uint8_t> r = std::move(s_.input.front());
    s_.input.pop_front();
    const std::size_t n = std::min(length, r.size());
    std::copy_n(r.begin(), n, report);
    return static_cast<int>(n);
  }

 private:
  FakeHidState& s_;
};

class FakeHidBackend final : public HidBackend {
 public:
  explicit FakeHidBackend(FakeHidState& s) : s_(s) {}
  std::unique_ptr<HidDeviceHandle> Open(const std::string&, int& error) override {
    ++s_.opens;
    // The error is set on success too, to 0, and opens counts failed attempts as well.
    error = s_.openError;
    if (error != 0) return nullptr;
    return std::make_unique<FakeHidDevice>(s_);
  }
  bool Enumerate(std::uint16_t, std::uint16_t, std::vector<HidDeviceInfo>& found) override {
    if (s_.listFails) return false;
    // Replaces what the caller's list held; the two numeric arguments do not filter the result.
    found = s_.devices;
    return true;
  }

 private:
  FakeHidState& s_;
};

