#pragma once

// A serial link that plays an instrument from a script: every request written must equal the
// script's next request byte for byte, and each read hands out the next chunk of that
// request's canned reply. Products under test run over the real CommonCom with this link and
// a fake clock, so no test waits for real.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "communication/serial_transport.h"
#include "model/product/product.h"
#include "protocol/packer.h"
#include "model/recording_product.h"
#include "model/tests_bytes.h"
#include "support/fake_sleeper.h"
#include "utils/tool/common_com.h"
#include "utils/tool/device_link_factory.h"


struct LinkScript {
  struct Step {
    Bytes request;
    std::deque<Bytes> chunks;  // one per read; an empty chunk is a read that finds nothing
  };
  std::deque<Step> steps;
  std::deque<Bytes> pending;  // chunks of the reply to the last request
  std::vector<Bytes> writes;
  std::vector<std::uint32_t> openRates;  // the bit rate of every open
  int reads = 0;
  std::size_t wakeUpBytes = 0;
  bool failWrites = false;
  // A request that may come any number of times between the scripted ones, never answered.
  Bytes unanswered;
  // When set, a read that finds nothing waits out its reply time-out (the link's 500 ms when the
  // command has none) on this clock, as a real port does.
  FakeSleeper* waitsOn = nullptr;

  // The next request and its reply, delivered in one read (no reply: reads find nothing).
  void Expect(const Bytes& request, const Bytes& reply = {}) {
    Step step{request, {}};
    if (!reply.empty()) step.chunks.push_back(reply);
    steps.push_back(std::move(step));
  }
  void ExpectChunks(const Bytes& request, std::deque<Bytes> chunks) {
    steps.push_back(Step{request, std::move(chunks)});
  }
  bool Done() const { return steps.empty(); }
};

class ScriptedLink final : public SerialTransport {
 public:
  explicit ScriptedLink(std::shared_ptr<LinkScript> script) : s_(std::move(script)) {}

  int Open(const std::string&, std::uint32_t baudRate) override {
    s_->openRates.push_back(baudRate);
    return 1;
  }
  void Close() override {}
  std::uint32_t Read(std::uint8_t* buffer, std::uint32_t length, bool, bool) override {
    ++s_->reads;
    if (s_->pending.empty()) {
      if (s_->waitsOn != nullptr) s_->waitsOn->Advance(std::chrono::milliseconds(replyTimeoutMs_ != 0 ? replyTimeoutMs_ : 500));
      return 0;
    }
    Bytes chunk = std::move(s_->pending.front());
    s_->pending.pop_front();
    const auto n = std::min<std::uint32_t>(length, static_cast<std::uint32_t>(chunk.size()));
    std::copy_n(chunk.begin(), n, buffer);
    return n;
  }
  std::uint32_t ReadQueued(std::uint8_t* buffer, std::uint32_t length) override {
    return Read(buffer, length, true, false);
  }
  int Write(const std::uint8_t* data, std::uint32_t length) override {
    Bytes written(data, data + length);
    s_->writes.push_back(written);
    if (s_->failWrites) return 0;
    if (std::all_of(written.begin(), written.end(), [](std::uint8_t b) { return b == 0xFF; })) {
      s_->wakeUpBytes += length;  // a wake-up burst: not a request
      return static_cast<int>(length);
    }
    if (!s_->unanswered.empty() && written == s_->unanswered &&
        (s_->steps.empty() || s_->steps.front().request != written)) {
      return static_cast<int>(length);
    }
    if (s_->steps.empty()) {
      ADD_FAILURE() << "unexpected request " << Hex(written);
      return static_cast<int>(length);
    }
    LinkScript::Step step = std::move(s_->steps.front());
    s_->steps.pop_front();
    EXPECT_EQ(Hex(step.request), Hex(written));
    s_->pending = std::move(step.chunks);
    return static_cast<int>(length);
  }
  void SetExitEvent(ExitEvent*) override {}
  void SetIdlePoll(std::uint32_t) override {}
  void SetTotalTimeout(std::uint32_t) override {}
  void SetReadTimeout(std::uint32_t) override {}
  void SetWriteTimeout(std::uint32_t) override {}
  void SetReplyTimeout(std::uint32_t ms) override { replyTimeoutMs_ = ms; }

 private:
  std::shared_ptr<LinkScript> s_;
  std::uint32_t replyTimeoutMs_ = 0;
};

class ScriptedLinkFactory final : public DeviceLinkFactory {
 public:
  explicit ScriptedLinkFactory(std::shared_ptr<LinkScript> script) : s_(std::move(script)) {}
  std::vector<std::string> EnumSerialPorts() override { return {"/dev/scripted0"}; }
  bool EnumHid(std::vector<HidDeviceInfo>&) override { return true; }
  int EnumRemovableDisks(std::vector<UDiskInfo>&) override { return 0; }
  std::unique_ptr<SerialTransport> CreateSerial() override {
    return std::make_unique<ScriptedLink>(s_);
  }
  std::unique_ptr<UsbTransport> CreateUsb(const std::string&) override { return nullptr; }

 private:
  std::shared_ptr<LinkScript> s_;
};

// A Product bound to entry 0 of a CommonCom whose only port is the scripted link.
class ScriptedProductTest : public ::testing::Test {
 protected:
  void SetUp() override { Bind(product); }

  void Bind(Product& p, std::uint32_t baudRate = 115200) {
    ASSERT_EQ(com.EnumerateDevices(), 1);
    p.SetDeviceManager(&com);
    p.SetDeviceIndex(0);
    p.BindDeviceEntry();
    p.SetBaudRate(baudRate);
    p.SetSleeper(&sleeper);
    p.SetInstrumentCodes(codes);
    p.SetFlashWaitLimit(std::chrono::milliseconds(10000));
    script->openRates.clear();  // the enumeration's probe
  }

  void TearDown() override {
    EXPECT_TRUE(script->Done()) << script->steps.size() << " scripted requests never came";
  }

  static int Index(std::uint32_t uid) { return FindCommandIndex(uid); }

  std::shared_ptr<LinkScript> script = std::make_shared<LinkScript>();
  CommonCom com{std::make_shared<ScriptedLinkFactory>(script)};
  FakeSleeper sleeper;
  InstrumentCodes codes{std::string("QWERTYUI"), std::string("RST-CODE")};
  RecordingProduct product;
};
