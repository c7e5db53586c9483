#pragma once

#include <cstdint>
#include <string>

class ExitEvent;

// What the device I/O manager needs of a serial link. CSerialEx is the real one; tests plug in
// scripted links through the manager's link factory.
class SerialTransport {
 public:
  virtual ~SerialTransport() = default;

  // 1 when the port is open at this rate, 0 otherwise (the port is then closed).
  virtual int Open(const std::string& devicePath, std::uint32_t baudRate) = 0;
  virtual void Close() = 0;
  // directRead: read up to length bytes at once instead of first watching the queue;
  // frameStop: a queue of at least one minimal frame (8 bytes) that stopped growing ends the
  // watch early. Returns the bytes placed in the buffer, 0 on failure, time-out or exit.
  virtual std::uint32_t Read(std::uint8_t* buffer, std::uint32_t length, bool directRead,
                             bool frameStop) = 0;
  // The bytes queued at the port now, at most length, without waiting; 0 when there are none,
  // on exit or on failure. For callers that poll on their own clock.
  virtual std::uint32_t ReadQueued(std::uint8_t* buffer, std::uint32_t length) = 0;
  // The length when every byte went out, else 0.
  virtual int Write(const std::uint8_t* data, std::uint32_t length) = 0;

  // The event is the caller's; the transport only waits on it.
  virtual void SetExitEvent(ExitEvent* exitEvent) = 0;
  virtual void SetIdlePoll(std::uint32_t ms) = 0;
  virtual void SetTotalTimeout(std::uint32_t ms) = 0;
  virtual void SetReadTimeout(std::uint32_t ms) = 0;
  virtual void SetWriteTimeout(std::uint32_t ms) = 0;
};
