#pragma once

// An instrument's datalog as session blocks, served newest first by index like the instruments
// do, with a hook into each request so that tests can act while the worker is inside it.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "datalog/fake_tables.h"
#include "datalog/record_builder.h"
#include "vornedlg/datalog_device.h"
#include "support/hang_guard.h"

// A framed session block of `count` one-channel samples every 60 s from the given moment; day
// is counted from 1 January 2024 (28-day months keep the dates simple).
inline std::vector<std::uint8_t> SessionBlockAt(int day, int hour, int minute, std::uint16_t count = 10,
                                                std::uint32_t firstValue = 1000) {
  std::vector<std::uint8_t> p(1022, 0);
  p[0] = 1;
  WriteU16Be(&p[1], 0x01);
  std::uint8_t* at = &p[3];
  WriteU16Be(at, 60);
  PutTime(at + 2, 2024, 1 + day / 28, 1 + day % 28, hour, minute, 0);
  WriteU16Be(at + 10, count);
  WriteU16Be(at + 13, 1);
  for (std::size_t k = 0; k < count; ++k) WriteU32Be(&p[18 + 4 * k], firstValue + static_cast<std::uint32_t>(k));
  return Frame(254, p);
}

// n blocks, one session a day, block 0 the oldest.
inline std::vector<std::vector<std::uint8_t>> DailyBlocks(int n) {
  std::vector<std::vector<std::uint8_t>> blocks;
  for (int i = 0; i < n; ++i) blocks.push_back(SessionBlockAt(i, 10, 0, 10, 1000 + 100 * static_cast<std::uint32_t>(i)));
  return blocks;
}

class FakeBlockServer : public DatalogDownloadDevice {
 public:
  explicit FakeBlockServer(std::vector<std::vector<std::uint8_t>> blocks) : blocks_(std::move(blocks)) {}

  // ---- the download device ----
  int ParseMode() const override { return 11; }
  int BlockTries(int dialogBlockTries) const override { return dialogBlockTries; }
  NoDatalogNotice Notice() const override { return notice; }
  const DatalogTables& Tables() const override { return tables; }
  const DatalogGasLibrary* GasLibrary() const override { return &tables.gases; }
  bool OpenLink() override {
    Note("open");
    return openOk;
  }
  int OpenFailureText() const override { return openFailureText; }
  bool ReadLogCount() override { return countOk; }
  Events ReadEvents() override { return events; }
  bool HasDatalog() override { return true; }
  int PrepareDatalog() override {
    sessions.clear();
    return static_cast<int>(blocks_.size());
  }
  void FinishDownload() override {
    Note("finish");
    if (onFinish) onFinish("finish");
  }
  void ResumeLink() override { Note("resume"); }
  void CloseLink() override {
    Note("close");
    if (onFinish) onFinish("close");
  }
  void SwitchRelayBack() override {
    Note("relay back");
    std::lock_guard lock(mutex_);
    relaySwitches_.push_back({std::this_thread::get_id(), inRequest_, requests_.size()});
  }

  std::span<const std::uint8_t> ReadBlock(int index) override {
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(index);
      inRequest_ = true;
    }
    changed_.notify_all();
    if (onRequest) onRequest(index);
    {
      std::lock_guard lock(mutex_);
      inRequest_ = false;
    }
    if (index < 0 || index >= static_cast<int>(blocks_.size())) return {};
    return blocks_[static_cast<std::size_t>(index)];
  }
  std::vector<DatalogSessionGroup>& Sessions() override { return sessions; }

  // ---- for the tests ----
  std::vector<int> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // A switch of the station's relay back to the instrument: on which thread, whether a block
  // request was in flight, and how many requests had been made before it.
  struct RelaySwitch {
    std::thread::id thread;
    bool duringRequest = false;
    std::size_t requestsBefore = 0;
  };
  std::vector<RelaySwitch> RelaySwitches() const {
    std::lock_guard lock(mutex_);
    return relaySwitches_;
  }
  // Waits (bounded) until `count` requests have been made.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout = kHangGuard) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
  }

  FakeTables tables;
  std::vector<DatalogSessionGroup> sessions;
  std::function<void(int)> onRequest;
  // Called with "finish" once the download worker has handed the link over to the parse worker,
  // and with "close" once a worker has put the instrument back and closed its link at the end, on
  // that worker: lets a test act before the worker ends the operation.
  std::function<void(const std::string&)> onFinish;
  bool openOk = true;
  int openFailureText = 0;
  bool countOk = true;
  Events events = Events::kNone;
  NoDatalogNotice notice = NoDatalogNotice::kMessageBox;

 private:
  void Note(const char* call) {
    std::lock_guard lock(mutex_);
    calls_.emplace_back(call);
  }

  std::vector<std::vector<std::uint8_t>> blocks_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> requests_;
  bool inRequest_ = false;
  std::vector<RelaySwitch> relaySwitches_;
  std::vector<std::string> calls_;
};

// Holds a request until released: lets a test press buttons while a worker is inside one.
class RequestLatch {
 public:
  void Arm(int index) {
    std::lock_guard lock(mutex_);
    armed_ = index;
    entered_ = false;
    released_ = false;
  }
  void OnRequest(int index) {
    std::unique_lock lock(mutex_);
    if (index != armed_) return;
    entered_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, kHangGuard, [&] { return released_; });
  }
  bool Entered() {
    std::lock_guard lock(mutex_);
    return entered_;
  }
  bool WaitEntered() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kHangGuard, [&] { return entered_; });
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int armed_ = -1;
  bool entered_ = false;
  bool released_ = false;
};
