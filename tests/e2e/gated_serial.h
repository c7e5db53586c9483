#pragma once

// A serial link that holds its writers at a gate.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "e2e/forwarding_serial.h"

// Holds the links' writers: once closed, `pass` more writes go through, and the next writer then
// waits before sending until the gate opens again. The thread that closed the gate is never
// held. A test looks at the program while a worker is provably in the middle of its exchanges,
// with no link time-out running (the request is not sent yet).
class WriteGate {
 public:
  void CloseAfter(int pass) {
    std::lock_guard lock(mutex_);
    closer_ = std::this_thread::get_id();
    pass_ = pass;
    closed_ = true;
  }
  void Open() {
    {
      std::lock_guard lock(mutex_);
      closed_ = false;
    }
    changed_.notify_all();
  }
  // Whether a writer waits at the gate now.
  bool Holding() const {
    std::lock_guard lock(mutex_);
    return held_ > 0;
  }
  void Pass() {
    std::unique_lock lock(mutex_);
    if (!closed_ || std::this_thread::get_id() == closer_) return;
    if (pass_ > 0) {
      --pass_;
      return;
    }
    ++held_;
    changed_.wait(lock, [this] { return !closed_; });
    --held_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::thread::id closer_;
  int pass_ = 0;
  int held_ = 0;
  bool closed_ = false;
};

class GatedSerial final : public ForwardingSerial {
 public:
  GatedSerial(std::unique_ptr<SerialTransport> inner, std::shared_ptr<WriteGate> gate)
      : ForwardingSerial(std::move(inner)), gate_(std::move(gate)) {}
  // Puts one around every link, all behind `gate`.
  static SerialWrap Wrap(std::shared_ptr<WriteGate> gate) {
    return [gate](std::unique_ptr<SerialTransport> serial) -> std::unique_ptr<SerialTransport> {
      return std::make_unique<GatedSerial>(std::move(serial), gate);
    };
  }
  int Write(const std::uint8_t* data, std::uint32_t length) override {
    gate_->Pass();
    return ForwardingSerial::Write(data, length);
  }

 private:
  std::shared_ptr<WriteGate> gate_;
};
