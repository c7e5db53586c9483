#pragma once

#include <cstdint>
#include <optional>

#include "communication/byte_arrival.h"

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
  // Reads reports until they hold one complete packet and hands back exactly its bytes (the
  // rest, such as report padding, is held for the next read), or until the reports stop;
  // singlePass reads one report with a short wait. Returns the bytes placed in the buffer.
  virtual int Read(std::uint8_t* buffer, std::uint32_t length, bool singlePass) = 0;
  // When the last bytes came from the link, if any did since the transport was made.
  virtual std::optional<ByteArrival> LastArrival() const { return std::nullopt; }
  // The current command's limit for the first report of its reply; 0: the total time-out.
  virtual void SetReplyTimeout(std::uint32_t) {}
  // The longest pause between the reports of a packet once it has begun: the command's own
  // reply wait, also where the first report's limit is shorter; 0: the total time-out.
  virtual void SetPacketPause(std::uint32_t) {}
  // A read failed since the device was opened (unplugged, or the system gave it up): the
  // device is gone, as opposed to a reply that did not come in time.
  virtual bool Failed() const { return false; }
  // The event is the caller's; the transport only waits on it.
  virtual void SetExitEvent(ExitEvent* exitEvent) = 0;
};
