#pragma once

// Transports that tests put around a real serial link: one that passes every call on, for a
// test to override the calls it watches, and one that counts what is tried over a dead link.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "communication/serial_transport.h"
#include "platform/exit_event.h"

// What a link factory puts around each serial link it makes.
using SerialWrap = std::function<std::unique_ptr<SerialTransport>(std::unique_ptr<SerialTransport>)>;

class ForwardingSerial : public SerialTransport {
 public:
  explicit ForwardingSerial(std::unique_ptr<SerialTransport> inner) : inner_(std::move(inner)) {}
  int Open(const std::string& path, std::uint32_t baud) override { return inner_->Open(path, baud); }
  void Close() override { inner_->Close(); }
  std::uint32_t Read(std::uint8_t* buffer, std::uint32_t length, bool direct, bool frameStop) override {
    return inner_->Read(buffer, length, direct, frameStop);
  }
  std::uint32_t ReadQueued(std::uint8_t* buffer, std::uint32_t length) override {
    return inner_->ReadQueued(buffer, length);
  }
  int Write(const std::uint8_t* data, std::uint32_t length) override { return inner_->Write(data, length); }
  void DiscardInput() override { inner_->DiscardInput(); }
  bool HungUp() const override { return inner_->HungUp(); }
  void SetExitEvent(ExitEvent* e) override { inner_->SetExitEvent(e); }
  void SetIdlePoll(std::uint32_t ms) override { inner_->SetIdlePoll(ms); }
  void SetTotalTimeout(std::uint32_t ms) override { inner_->SetTotalTimeout(ms); }
  void SetReadTimeout(std::uint32_t ms) override { inner_->SetReadTimeout(ms); }
  void SetWriteTimeout(std::uint32_t ms) override { inner_->SetWriteTimeout(ms); }
  void SetReplyTimeout(std::uint32_t ms) override { inner_->SetReplyTimeout(ms); }
  void SetPacketPause(std::uint32_t ms) override { inner_->SetPacketPause(ms); }

 protected:
  SerialTransport& Inner() { return *inner_; }

 private:
  std::unique_ptr<SerialTransport> inner_;
};

// What went over the links after one of them hung up.
struct HangUpCount {
  std::atomic<bool> hungUp{false};
  std::atomic<int> transfers{0};  // reads and writes tried over a link after it hung up
};

class HangUpCountingSerial final : public ForwardingSerial {
 public:
  HangUpCountingSerial(std::unique_ptr<SerialTransport> inner, std::shared_ptr<HangUpCount> count)
      : ForwardingSerial(std::move(inner)), count_(std::move(count)) {}
  // Puts one around every link, all counting into `count`.
  static SerialWrap Wrap(std::shared_ptr<HangUpCount> count) {
    return [count](std::unique_ptr<SerialTransport> serial) -> std::unique_ptr<SerialTransport> {
      return std::make_unique<HangUpCountingSerial>(std::move(serial), count);
    };
  }

  std::uint32_t Read(std::uint8_t* buffer, std::uint32_t length, bool direct, bool frameStop) override {
    Count();
    return Seen(ForwardingSerial::Read(buffer, length, direct, frameStop));
  }
  std::uint32_t ReadQueued(std::uint8_t* buffer, std::uint32_t length) override {
    Count();
    return Seen(ForwardingSerial::ReadQueued(buffer, length));
  }
  int Write(const std::uint8_t* data, std::uint32_t length) override {
    Count();
    return Seen(ForwardingSerial::Write(data, length));
  }

 private:
  void Count() {
    if (HungUp()) ++count_->transfers;
  }
  template <class T>
  T Seen(T result) {
    if (HungUp()) count_->hungUp = true;
    return result;
  }

  std::shared_ptr<HangUpCount> count_;
};

// A link on which a silent instrument is waited for without end once `endless` is set: a read
// that finds nothing reads again until the link's exit event is set. Only that event (Stop, the
// window closing) can then end the wait, whatever the machine's speed. The flag goes with that
// one wait: what follows (the clean-up on the rearmed link) meets the link's own time-outs.
class EndlessWaitSerial final : public ForwardingSerial {
 public:
  // `waiting`, when given, is set once a read has found nothing and the endless wait begins: a
  // test that ends the wait from outside waits for that first, or its end comes before the wait.
  EndlessWaitSerial(std::unique_ptr<SerialTransport> inner, std::shared_ptr<std::atomic<bool>> endless,
                    std::shared_ptr<std::atomic<bool>> waiting = nullptr)
      : ForwardingSerial(std::move(inner)), endless_(std::move(endless)), waiting_(std::move(waiting)) {}
  std::uint32_t Read(std::uint8_t* buffer, std::uint32_t length, bool direct, bool frameStop) override {
    for (;;) {
      const std::uint32_t n = ForwardingSerial::Read(buffer, length, direct, frameStop);
      if (n != 0 || !*endless_ || exit_ == nullptr || HungUp()) return n;
      if (exit_->IsSet()) {
        *endless_ = false;
        return n;
      }
      if (waiting_) *waiting_ = true;
    }
  }
  void SetExitEvent(ExitEvent* e) override {
    exit_ = e;
    ForwardingSerial::SetExitEvent(e);
  }

 private:
  std::shared_ptr<std::atomic<bool>> endless_;
  std::shared_ptr<std::atomic<bool>> waiting_;
  ExitEvent* exit_ = nullptr;
};
