#pragma once

#include <cstdint>

class ExitEvent;

// What the device I/O manager needs of a USB HID link. CUsb is the real one.
class UsbTransport {
 public:
  virtual ~UsbTransport() = default;

  // 0 when the device is open (also when it already was), else an errno value.
  virtual int Open() = 0;
  virtual void Close() = 0;
  // Report payload bytes written: whole reports, so it can exceed the length.
  virtual int Write(const std::uint8_t* data, int length) = 0;
  // Reads reports until they hold one complete packet or the time limit passes; singlePass
  // reads one report with a short wait. Returns the bytes gathered (with report padding).
  virtual int Read(std::uint8_t* buffer, std::uint32_t length, bool singlePass) = 0;
  // The event is the caller's; the transport only waits on it.
  virtual void SetExitEvent(ExitEvent* exitEvent) = 0;
};
