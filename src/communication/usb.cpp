/*
 * Carries packets over a HID handle: writes are cut into output reports, and reads go through the
 * packet gatherer, which calls back into Receive and Now for bytes and time. Open has to come
 * first, since it takes the payload lengths that size the report buffers from the device, and
 * without an exit event Write and Read return 0. Once that event is set, the write loop ends and
 * Receive reports an exit. The gatherer can hold bytes between reads, so Close discards them
 * together with the handle.
 */
#include "communication/usb.h"

#include <glog/logging.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/exit_event.h"
#include "platform/sleeper.h"

namespace {

using std::chrono::milliseconds;

// A failed report is sent again after this pause instead of at once, so that a device that
// refuses reports does not make the write spin for its whole time limit.
constexpr milliseconds kReportRetryPause{1};

// Report lengths include the report id byte, so 65 gives a payload of 64. Lengths 0 and 1 leave no
// payload and fall back to the default; large ones are capped at 65535 to fit the return type.
std::uint16_t PayloadOf(std::size_t reportLength) {
  if (reportLength < 2) return CUsb::kDefaultPayloadLength;
  return static_cast<std::uint16_t>(
      std::min<std::size_t>(reportLength - 1, std::numeric_limits<std::uint16_t>::max()));
}

}  // namespace

CUsb::CUsb(std::string devicePath, std::shared_ptr<HidBackend> backend, Sleeper* sleeper)
    : devicePath_(std::move(devicePath)),
      backend_(std::move(backend)),
      sleeper_(sleeper != nullptr ? *sleeper : SystemSleeper()) {}

CUsb::~CUsb() { Close(); }

int CUsb::Open() {
  if (device_) return 0;
  int error = 0;
  if (backend_) device_ = backend_->Open(devicePath_, error);
  // A missing backend, or one that gives neither a device nor an error, still yields a nonzero
  // code, so 0 is returned only with an open device.
  if (!device_) return error != 0 ? error : ENODEV;
  failed_ = false;
  outputPayload_ = PayloadOf(device_->OutputReportLength());
  inputPayload_ = PayloadOf(device_->InputReportLength());
  return 0;
}

void CUsb::Close() {
  gatherer_.Discard();
  device_.reset();
}

bool CUsb::Usable() const {
  return device_ && exitEvent_ != nullptr && !exitEvent_->IsSet();
}

void CUsb::CheckTotalTimeout() {
  if (totalTimeoutMs_ > kMaxTotalTimeoutMs) {
    LOG(INFO) << "m_nManualTotalTimeout reset from " << totalTimeoutMs_ << " to "
              << kDefaultTotalTimeoutMs;
    totalTimeoutMs_ = kDefaultTotalTimeoutMs;
  }
}

int CUsb::Write(const std::uint8_t* data, int length) {
  if (!device_) {
    LOG(INFO) << "invalid hid device to write (m_hUsb)";
    return 0;
  }
  if (exitEvent_ == nullptr) {
    LOG(INFO) << "invalid hid device to write (m_hExitEvent)";
    return 0;
  }
  if (length <= 0) return 0;
  std::vector<std::uint8_t> report(static_cast<std::size_t>(outputPayload_) + 1);
  const auto start = sleeper_.Now();
  int result = 0;
  int remaining = length;
  while (!exitEvent_->IsSet()) {
    // With a payload of 64, a length of 100 goes out as chunks of 64 and 36, and a full write
    // returns 128.
    const int chunk = std::min<int>(outputPayload_, remaining);
    std::fill(report.begin(), report.end(), 0);  // byte 0 stays 0: the report id
    std::memcpy(report.data() + 1, data + result, static_cast<std::size_t>(chunk));
    const int sent = device_->WriteReport(report.data(), report.size(), milliseconds(kWriteLimitMs),
                                          exitEvent_);
    if (sent > 1) {
      // A whole report counts, padding included: a 10-byte packet counts 64.
      remaining -= sent - 1;
      result += sent - 1;
      if (remaining <= 0) break;
    } else {
      sleeper_.SleepFor(kReportRetryPause, exitEvent_);
    }
    // The limit is tested only between reports, and each report gets the same limit again, so a
    // write can outlast it.
    if (sleeper_.Now() - start > milliseconds(kWriteLimitMs)) break;
  }
  return result;
}

int CUsb::ReadReport(std::uint8_t* report, bool quick) {
  CheckTotalTimeout();
  const int n = ReadReportWithin(report, milliseconds(quick ? kQuickReadLimitMs : totalTimeoutMs_));
  return n > 0 ? n : 0;
}

int CUsb::ReadReportWithin(std::uint8_t* report, milliseconds limit) {
  if (!Usable()) return 0;
  return device_->ReadReport(report, static_cast<std::size_t>(inputPayload_) + 1, limit, exitEvent_);
}

ByteSource::Clock::time_point CUsb::Now() { return sleeper_.Now(); }

ByteSource::Arrival CUsb::Receive(std::vector<std::uint8_t>& into, milliseconds limit) {
  report_.assign(static_cast<std::size_t>(inputPayload_) + 1, 0);
  const int n = ReadReportWithin(report_.data(), limit);
  // Tested before n, so that a read cut short by the exit event is not recorded as a device
  // failure.
  if (exitEvent_->IsSet()) return Arrival::kExit;
  if (n < 0) {
    // Unplugged or failed: waiting out the time limit would only hold the caller up.
    LOG(WARNING) << "the HID device failed to read (" << devicePath_ << ")";
    failed_ = true;
    return Arrival::kFailed;
  }
  // A count of 1 is the report id alone, with no payload to pass on.
  if (n <= 1) return Arrival::kSilence;
  into.insert(into.end(), report_.begin() + 1, report_.begin() + n);
  ++reports_;
  gathered_ += static_cast<std::size_t>(n - 1);
  return Arrival::kBytes;
}

int CUsb::Read(std::uint8_t* buffer, std::uint32_t length, bool singlePass) {
  // Cleared before the usability test, so the caller finds zeros, not old data, even when nothing
  // is read.
  std::fill(buffer, buffer + length, 0);
  if (!Usable()) return 0;
  CheckTotalTimeout();
  reports_ = 0;
  gathered_ = 0;
  PacketGatherer::Outcome outcome;
  if (singlePass) {
    outcome = gatherer_.ReadAvailable(*this, buffer, length, milliseconds(kQuickReadLimitMs));
  } else {
    ReplyLimits limits;
    limits.firstByte = milliseconds(replyTimeoutMs_ != 0 ? replyTimeoutMs_ : totalTimeoutMs_);
    limits.gap = milliseconds(kReportGapMs);
    limits.pause = milliseconds(packetPauseMs_ != 0 ? packetPauseMs_ : totalTimeoutMs_);
    // With a reply time-out of 300 and the default total of 5000, the first byte may take 300 ms
    // and the whole packet 5300 ms.
    limits.overall = limits.firstByte + milliseconds(totalTimeoutMs_);
    outcome = gatherer_.ReadPacket(*this, buffer, length, limits);
  }
  if (reports_ > 1) {
    LOG(INFO) << "--- Rcv " << reports_ << " blocks, length = " << gathered_ << " bytes";
  }
  return static_cast<int>(outcome.count);
}

int CUsb::EnumHid(std::uint16_t vendorId, std::uint16_t productId,
                  std::vector<HidDeviceInfo>& found, HidBackend& backend) {
  std::vector<HidDeviceInfo> devices;
  if (!backend.Enumerate(vendorId, productId, devices)) return 0;
  for (HidDeviceInfo& device : devices) {
    if (!device.serialNumber.empty()) found.push_back(std::move(device));
  }
  return 1;
}
