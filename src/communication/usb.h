#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "communication/hid_backend.h"
#include "communication/hid_device_info.h"
#include "communication/packet_gatherer.h"
#include "communication/usb_transport.h"

class Sleeper;

// One instrument HID device: a packet goes out as a run of zero-padded output reports (report
// id 0) and comes back gathered from input reports until its length field is satisfied.
class CUsb final : public UsbTransport, private ByteSource {
 public:
  static constexpr std::uint16_t kVendorId = 0x0483;
  static constexpr std::uint16_t kProductId = 0x5750;
  static constexpr std::uint16_t kDefaultPayloadLength = 64;
  static constexpr std::uint32_t kWriteLimitMs = 2000;      // per report and per whole write
  static constexpr std::uint32_t kQuickReadLimitMs = 100;   // one report in single-pass mode
  static constexpr std::uint32_t kReportGapMs = 100;  // the longest pause between two reports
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
  void SetReplyTimeout(std::uint32_t ms) override { replyTimeoutMs_ = ms; }
  void SetPacketPause(std::uint32_t ms) override { packetPauseMs_ = ms; }
  bool Failed() const override { return failed_; }
  std::optional<ByteArrival> LastArrival() const override { return gatherer_.LastArrival(&sleeper_); }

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
  int ReadReportWithin(std::uint8_t* report, std::chrono::milliseconds limit);
  // The device's input reports as the gatherer's byte source, report ids dropped.
  Arrival Receive(std::vector<std::uint8_t>& into, std::chrono::milliseconds limit) override;
  ByteSource::Clock::time_point Now() override;

  std::string devicePath_;
  std::shared_ptr<HidBackend> backend_;
  Sleeper& sleeper_;
  std::unique_ptr<HidDeviceHandle> device_;
  ExitEvent* exitEvent_ = nullptr;
  std::uint16_t outputPayload_ = kDefaultPayloadLength;
  std::uint16_t inputPayload_ = kDefaultPayloadLength;
  std::uint32_t totalTimeoutMs_ = kDefaultTotalTimeoutMs;
  std::uint32_t replyTimeoutMs_ = 0;  // the current command's own; 0: the total time-out
  std::uint32_t packetPauseMs_ = 0;   // inside a begun packet; 0: the total time-out
  std::vector<std::uint8_t> report_;  // one input report, report id first
  int reports_ = 0;                   // reports gathered by the current read
  std::size_t gathered_ = 0;          // their payload bytes, padding included
  bool failed_ = false;               // a report read failed since the device was opened
  PacketGatherer gatherer_;
};
