#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "communication/byte_arrival.h"

class ExitEvent;

// What the device I/O manager needs of a serial link. CSerialEx is the real one; tests plug in
// scripted links through the manager's link factory.
class SerialTransport {
 public:
  virtual ~SerialTransport() = default;

  // 1 when the port is open at this rate, 0 otherwise (the port is then closed).
  virtual int Open(const std::string& devicePath, std::uint32_t baudRate) = 0;
  virtual void Close() = 0;
  // frameStop: one packet: the read ends as soon as it is complete and hands back exactly its
  // bytes (what follows is kept for the next read), or when the line falls silent.
  // directRead: what is held or arrives first, without waiting for a packet. Neither: all
  // that comes until the line falls silent. Returns the bytes placed in the buffer, 0 on
  // failure, time-out or exit.
  virtual std::uint32_t Read(std::uint8_t* buffer, std::uint32_t length, bool directRead,
                             bool frameStop) = 0;
  // The bytes queued at the port now, at most length, without waiting; 0 when there are none,
  // on exit or on failure. For callers that poll on their own clock.
  virtual std::uint32_t ReadQueued(std::uint8_t* buffer, std::uint32_t length) = 0;
  // The length when every byte went out, else 0.
  virtual int Write(const std::uint8_t* data, std::uint32_t length) = 0;
  // Drops input held or queued from before: a new exchange starts.
  virtual void DiscardInput() {}
  // When the last bytes came from the link, if any did since the transport was made.
  virtual std::optional<ByteArrival> LastArrival() const { return std::nullopt; }
  // The far end hung up or the port failed since it was opened: no reply can come any more.
  virtual bool HungUp() const { return false; }

  // The event is the caller's; the transport only waits on it.
  virtual void SetExitEvent(ExitEvent* exitEvent) = 0;
  virtual void SetIdlePoll(std::uint32_t ms) = 0;
  virtual void SetTotalTimeout(std::uint32_t ms) = 0;
  virtual void SetReadTimeout(std::uint32_t ms) = 0;
  virtual void SetWriteTimeout(std::uint32_t ms) = 0;
  // The current command's limit for the first byte of its reply; 0: the total time-out.
  virtual void SetReplyTimeout(std::uint32_t) {}
  // The longest pause inside a packet of the reply once it has begun: the command's own reply
  // wait, also where the first byte's limit is shorter; 0: the total time-out.
  virtual void SetPacketPause(std::uint32_t) {}
};
