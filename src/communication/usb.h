#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "communication/hid_backend.h"
#include "communication/hid_device_info.h"
#include "communication/usb_transport.h"
#include "protocol/parser.h"

class Sleeper;

// One instrument HID device: a packet goes out as a run of zero-padded output reports (report
// id 0) and comes back gathered from input reports until it parses whole.
class CUsb final : public UsbTransport {
 public:
  static constexpr std::uint16_t kVendorId = 0x0483;
  static constexpr std::uint16_t kProductId = 0x5750;
  static constexpr std::uint16_t kDefaultPayloadLength = 64;
  static constexpr std::uint32_t kWriteLimitMs = 2000;      // per report and per whole write
  static constexpr std::uint32_t kQuickReadLimitMs = 100;   // one report in single-pass mode
  static constexpr std::uint32_t kDefaultIdlePollMs = 20;   // between two report reads
  static constexpr std::uint32_t kDefaultTotalTimeoutMs = 5000;
  static constexpr std::uint32_t kMaxTotalTimeoutMs = 30000;

  // sleeper: null for real time.
  CUsb(std::string devicePath, std::shared_ptr<HidBackend> backend, Sleeper* sleeper = nullptr);
  ~CUsb() override;
  CUsb(const CUsb&) = delete;
  CUsb& operator=(const CUsb&) = delete;

  int Open() override;
  void Close() override;
  int Write(const std::uint8_t* data, int length) override;
  int Read(std::uint8_t* buffer, std::uint32_t length, bool singlePass) override;
  void SetExitEvent(ExitEvent* exitEvent) override { exitEvent_ = exitEvent; }

  // One input report into report (input payload length + 1 bytes), waiting 100 ms when quick,
  // else the total time limit. Bytes with the report id, 0 when none came.
  int ReadReport(std::uint8_t* report, bool quick);

  bool IsOpen() const { return device_ != nullptr; }
  std::uint16_t OutputPayloadLength() const { return outputPayload_; }
  std::uint16_t InputPayloadLength() const { return inputPayload_; }

  // Appends the devices with these ids that have a serial number; 0 when the system's list
  // cannot be had, else 1.
  static int EnumHid(std::uint16_t vendorId, std::uint16_t productId,
                     std::vector<HidDeviceInfo>& found, HidBackend& backend);

 private:
  bool Usable() const;
  void CheckTotalTimeout();

  std::string devicePath_;
  std::shared_ptr<HidBackend> backend_;
  Sleeper& sleeper_;
  std::unique_ptr<HidDeviceHandle> device_;
  ExitEvent* exitEvent_ = nullptr;
  std::uint16_t outputPayload_ = kDefaultPayloadLength;
  std::uint16_t inputPayload_ = kDefaultPayloadLength;
  std::uint32_t idlePollMs_ = kDefaultIdlePollMs;
  std::uint32_t totalTimeoutMs_ = kDefaultTotalTimeoutMs;
  Parser parser_;
};
