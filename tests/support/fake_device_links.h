#pragma once

#include <poll.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/exit_event.h"
#include "support/hang_guard.h"
#include "utils/tool/device_link_factory.h"

// What a fake link did, shared with the test so that it outlives the transport.
struct FakeLinkRecord {
  std::mutex mutex;
  std::vector<std::string> calls;             // "Open /dev/x 9600", "Close", "SetReadTimeout 5"...
  std::vector<std::vector<std::uint8_t>> writes;
  std::deque<std::vector<std::uint8_t>> replies;  // each Read takes the next one
  // The two kinds report success by different values, so a fixed value means different things: 0
  // makes a serial open fail but a USB open succeed.
  int openResult = -1;       // serial: 1/0, USB: 0/errno; -1 = succeed
  std::set<std::string> failOpenPaths;  // serial: these ports do not open
  int writeShortBy = 0;      // the write reports this many bytes fewer (serial: fails)
  int failWriteAt = -1;      // serial: the write with this index fails
  bool blockReads = false;   // a read waits for the exit event (up to the hang guard)
  int reads = 0;
  int readsEndedByExit = 0;  // blocked reads that the exit event ended
  std::atomic<bool> destroyed{false};

  void Call(std::string text) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(text));
  }
};

namespace fake_links_detail {
inline std::uint32_t TakeReply(FakeLinkRecord& r, ExitEvent* exit, std::uint8_t* buffer,
                               std::uint32_t length) {
  {
    std::lock_guard lock(r.mutex);
    ++r.reads;
  }
  // The lock is released before the wait, so the test can look at the record, and see reads
  // already counted, while a reader is blocked here.
  if (r.blockReads && exit != nullptr) {
    pollfd p{exit->Fd(), POLLIN, 0};
    // poll returns 1 when the exit event fires and 0 when the guard time runs out. Both end the
    // read with no data and leave replies untouched; the count tells them apart.
    if (::poll(&p, 1, kHangGuardMs) == 1) {
      std::lock_guard lock(r.mutex);
      ++r.readsEndedByExit;
    }
    return 0;
  }
  std::lock_guard lock(r.mutex);
  if (r.replies.empty()) return 0;
  std::vector<std::uint8_t> reply = std::move(r.replies.front());
  r.replies.pop_front();
  // A reply longer than the buffer loses its tail: of 10 bytes read with length 4, 4 are delivered
  // and the next read starts on the next reply.
  const auto n = std::min<std::uint32_t>(length, static_cast<std::uint32_t>(reply.size()));
  std::memcpy(buffer, reply.data(), n);
  return n;
}
}  // namespace fake_links_detail

class FakeSerialLink final : public SerialTransport {
 public:
  explicit FakeSerialLink(std::shared_ptr<FakeLinkRecord> record) : r_(std::move(record)) {}
  ~FakeSerialLink() override { r_->destroyed = true; }

  int Open(const std::string& path, std::uint32_t baud) override {
    r_->Call("Open " + path + " " + std::to_string(baud));
    if (r_->failOpenPaths.count(path) != 0) return 0;
    return r_->openResult == -1 ? 1 : r_->openResult;
  }
  void Close() override { r_->Call("Close"); }
  std::uint32_t Read(std::uint8_t* buffer, std::uint32_t length, bool direct,
                     bool frameStop) override {
    r_->Call(std::string("Read ") + std::to_string(length) + (direct ? " direct" : " watch") +
             (frameStop ? " frame" : ""));
    return fake_links_detail::TakeReply(*r_, exit_, buffer, length);
  }
  std::uint32_t ReadQueued(std::uint8_t* buffer, std::uint32_t length) override {
    r_->Call("ReadQueued " + std::to_string(length));
    // Without an exit event the blocking branch is skipped even when blockReads is set; the read
    // still counts and takes a reply.
    return fake_links_detail::TakeReply(*r_, nullptr, buffer, length);  // never blocks
  }
  int Write(const std::uint8_t* data, std::uint32_t length) override {
    // Writes are logged in writes, not in calls. Call takes this same non-recursive mutex, so
    // calling it from here would deadlock.
    std::lock_guard lock(r_->mutex);
    const int index = static_cast<int>(r_->writes.size());
    r_->writes.emplace_back(data, data + length);
    // The data is already recorded, so a failed write still takes up an index: with failWriteAt 1
    // the second write returns 0 and the third succeeds.
    if (index == r_->failWriteAt || r_->writeShortBy != 0) return 0;
    return static_cast<int>(length);
  }
  void SetExitEvent(ExitEvent* e) override { exit_ = e; }
  void SetIdlePoll(std::uint32_t ms) override { r_->Call("SetIdlePoll " + std::to_string(ms)); }
  void SetTotalTimeout(std::uint32_t ms) override {
    r_->Call("SetTotalTimeout " + std::to_string(ms));
  }
  void SetReadTimeout(std::uint32_t ms) override {
    r_->Call("SetReadTimeout " + std::to_string(ms));
  }
  void SetWriteTimeout(std::uint32_t ms) override {
    r_->Call("SetWriteTimeout " + std::to_string(ms));
  }

 private:
  std::shared_ptr<FakeLinkRecord> r_;
  ExitEvent* exit_ = nullptr;
};

class FakeUsbLink final : public UsbTransport {
 public:
  explicit FakeUsbLink(std::shared_ptr<FakeLinkRecord> record) : r_(std::move(record)) {}
  ~FakeUsbLink() override { r_->destroyed = true; }

  int Open() override {
    r_->Call("Open");
    return r_->openResult == -1 ? 0 : r_->openResult;
  }
  void Close() override { r_->Call("Close"); }
  int Write(const std::uint8_t* data, int length) override {
    std::lock_guard lock(r_->mutex);
    r_->writes.emplace_back(data, data + length);
    // A short write gives a reduced count here, not 0: 64 bytes with writeShortBy 1 return 63.
    // failWriteAt is not consulted.
    return length - r_->writeShortBy;
  }
  int Read(std::uint8_t* buffer, std::uint32_t length, bool singlePass) override {
    r_->Call(std::string("Read ") + std::to_string(length) + (singlePass ? " single" : ""));
    return static_cast<int>(fake_links_detail::TakeReply(*r_, exit_, buffer, length));
  }
  void SetExitEvent(ExitEvent* e) override { exit_ = e; }

 private:
  std::shared_ptr<FakeLinkRecord> r_;
  ExitEvent* exit_ = nullptr;
};

// Ports and devices as listed; every transport it makes reports to `serial` or `usb`.
class FakeDeviceLinkFactory final : public DeviceLinkFactory {
 public:
  std::vector<std::string> ports;
  std::vector<HidDeviceInfo> hid;
  bool hidListFails = false;
  std::vector<UDiskInfo> disks;
  std::shared_ptr<FakeLinkRecord> serial = std::make_shared<FakeLinkRecord>();
  std::shared_ptr<FakeLinkRecord> usb = std::make_shared<FakeLinkRecord>();

  std::vector<std::string> EnumSerialPorts() override { return ports; }
  bool EnumHid(std::vector<HidDeviceInfo>& found) override {
    if (hidListFails) return false;
    found.insert(found.end(), hid.begin(), hid.end());
    return true;
  }
  int EnumRemovableDisks(std::vector<UDiskInfo>& out) override {
    out.insert(out.end(), disks.begin(), disks.end());
    return disks.empty() ? 0 : 1;
  }
  std::unique_ptr<SerialTransport> CreateSerial() override {
    return std::make_unique<FakeSerialLink>(serial);
  }
  // The path is ignored, so every USB device opened through this factory reports to the one usb
  // record.
  std::unique_ptr<UsbTransport> CreateUsb(const std::string&) override {
    return std::make_unique<FakeUsbLink>(usb);
  }
};
