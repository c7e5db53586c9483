#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "communication/serial_transport.h"
#include "communication/udisk_info.h"
#include "communication/usb_transport.h"
#include "platform/exit_event.h"
#include "protocol/owed_replies.h"
#include "protocol/packet.h"
#include "utils/tool/device_link_factory.h"
#include "utils/tool/link_silence.h"

// The kind of a link. Other values are invalid and every operation refuses them.
enum class DeviceKind : std::uint32_t { kUsbHid = 1, kSerial = 3 };

// A thread that uses links; it lets them go when it ends. Defined with the manager.
struct LinkUser;

// One link. Entries are shared: the manager's list holds one reference and every worker that
// uses an entry may hold another, so that dropping the list never frees an entry (its
// transports, its event) under a thread that still uses it.
// One thread uses an entry at a time: its first link operation claims the entry, and the claim
// lasts until that thread closes the entry, fails to open it, lets its links go
// (CommonCom::ReleaseClaims) or ends. Another thread's operation on a claimed entry fails as on
// a link that cannot be opened, and the thread learns why (CommonCom::TakeClaimRefused); it never
// touches the transports of the holder.
struct DeviceEntry {
  // Room for the largest packet an instrument may send.
  static constexpr std::size_t kReceiveBufferSize = Packet::kBufferSize;

  DeviceKind kind = DeviceKind::kSerial;
  std::uint8_t portNumber = 0;  // serial: position among the ports; USB: among the HID devices
  std::uint32_t baudRate = 0;   // serial only; the instrument layer changes it before opening
  std::string path;             // device path
  std::string name;             // serial: the port's file name; USB: the device's serial number
  ExitEvent exitEvent;          // set to end every wait of this link's transports at once
  // 0 keeps the transport's default; applied to a serial transport when it is opened.
  std::uint32_t idlePollMs = 0;
  std::uint32_t totalTimeoutMs = 0;
  std::uint32_t readTimeoutMs = 0;
  std::uint32_t writeTimeoutMs = 0;
  std::unique_ptr<SerialTransport> serial;  // created on first open
  std::unique_ptr<UsbTransport> usb;        // created on first open
  std::array<std::uint8_t, kReceiveBufferSize> receiveBuffer{};
  std::uint32_t receivedLength = 0;
  // When the received bytes' last one came from the link, as its transport saw it; none when
  // the transport does not tell.
  std::optional<ByteArrival> lastArrival;
  // The replies of the requests that may have gone out on this link without their replies
  // being read (a Stop, a lost reply, a silent relay-off): they may still come, late, to a later
  // request.
  OwedReplies owedReplies;
  // How long the instruments on this link have kept the program waiting: a station and the
  // detector docked in it share their silence.
  LinkSilence silence;

 private:
  friend class CommonCom;
  std::thread worker_;  // the search worker started for this link; guarded by the manager's lock
  std::shared_ptr<LinkUser> user_;  // the thread that holds the entry; guarded by the claims' lock
  // Opened and not closed since, whichever product on the link did it; read from any thread.
  std::atomic<bool> open_{false};
};

// The device I/O manager: the list of links a search can use, the transports behind them and
// the list of removable disks.
class CommonCom {
 public:
  explicit CommonCom(std::shared_ptr<DeviceLinkFactory> factory = SystemDeviceLinkFactory());
  ~CommonCom();
  CommonCom(const CommonCom&) = delete;
  CommonCom& operator=(const CommonCom&) = delete;

  // The lock over the lists; re-entrant on one thread.
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }

  // Rebuilds the entry list (serial ports first, then HID devices); returns its size.
  int EnumerateDevices();
  // Rebuilds the disk list; returns its size.
  int EnumerateUDisks();

  // Null when index is not below the number of entries.
  std::shared_ptr<DeviceEntry> GetDeviceEntry(std::uint32_t index);
  std::size_t GetDeviceCount();
  static std::uint8_t* GetReceiveBuffer(DeviceEntry& entry) { return entry.receiveBuffer.data(); }

  int GetUDiskCount();
  // A missing record (empty drive) when the index is not below the count.
  UDiskInfo GetUDiskInfo(std::uint8_t index);
  // The first record of the mount folder, or a missing record.
  UDiskInfo FindUDisk(const std::string& drive);

  // No transports, the exit event reset, time-outs and received length cleared.
  static void InitDeviceEntry(DeviceEntry& entry);
  // A private copy of an entry, transports closed, for a worker and the model objects it
  // builds: a new enumeration never frees it under them, and StopAll still ends its waits.
  std::shared_ptr<DeviceEntry> CopyDeviceEntry(const DeviceEntry& entry);

  // The entry's search worker: StopAll sets the entry's exit event and then joins it.
  void SetWorker(DeviceEntry& entry, std::thread worker);
  // Called by the worker as it ends (it is joined by StopAll), or by another thread (joins).
  void ClearWorker(DeviceEntry& entry);

  // Link operations; none takes the list's lock. Each claims the entry for the calling thread
  // first and fails, as on a link that cannot be opened, when another thread holds it.
  // A request claims its entry before it changes anything of it (its receive buffer, its owed
  // replies); the claim alone touches nothing.
  bool ClaimForRequest(DeviceEntry& entry) { return Claim(entry, "request"); }
  // An open that fails lets the entry go.
  bool OpenDevice(DeviceEntry& entry);
  // Closing lets the entry go as well.
  bool CloseDevice(DeviceEntry& entry);
  // Prepares an exchange: input from before is dropped (a USB link is reopened to drop stale
  // input reports); 0 or errno, EBUSY when another thread holds the entry.
  int ResetReceive(DeviceEntry& entry);
  int Write(DeviceEntry& entry, const std::uint8_t* data, std::uint32_t length);
  // The pattern repeat times: one write on USB, one write per repetition on serial.
  int ActiveWrite(DeviceEntry& entry, const std::uint8_t* pattern, std::uint32_t length,
                  std::uint32_t repeat);
  // One reply packet into the receive buffer from its start; the received length. The read
  // ends as soon as the packet is complete; bytes behind it stay for the next read.
  // replyTimeout: the first byte's limit when not the link's own (0: the link's own); a packet
  // that has begun may pause for as long.
  int Read(DeviceEntry& entry,
           std::chrono::milliseconds replyTimeout = std::chrono::milliseconds(0)) {
    return Read(entry, replyTimeout, replyTimeout);
  }
  // packetPause: the longest pause inside a begun packet where the first byte's limit is
  // shorter (0: the link's own), as for the later packets of a burst.
  int Read(DeviceEntry& entry, std::chrono::milliseconds replyTimeout,
           std::chrono::milliseconds packetPause);
  // How long the first byte of a reply may take on the entry's link when the command has no
  // wait of its own: its total time-out, else the transport's default.
  static std::chrono::milliseconds LinkReplyWait(const DeviceEntry& entry);
  // Whatever is queued, behind the received bytes; the number of bytes added. A serial link
  // reads directly and may wait up to its total time-out on a quiet line.
  int PeekRead(DeviceEntry& entry) { return Peek(entry, PeekWait::kOnPort); }
  // The same without waiting on a serial link: only what is queued now. For callers that
  // measure silence on their own clock. A USB link still waits one short report read.
  int PeekQueued(DeviceEntry& entry) { return Peek(entry, PeekWait::kNone); }

  // Whether the entry's link is open, for every product that shares it: a station and the
  // detector docked in it see the link one of them closed as closed. Asks no transport and
  // claims nothing, so any thread may ask.
  static bool IsOpen(const DeviceEntry& entry) { return entry.open_; }
  // The far end of the entry's serial link hung up since it was opened; for a thread that does
  // not hold the entry, also when another thread holds it: nothing it says there is heard.
  static bool IsHungUp(const DeviceEntry& entry);
  // The link itself failed, as opposed to a reply that did not come in time: the serial port
  // hung up or failed, the HID device failed to read, the link is being closed, or another
  // thread holds it.
  static bool IsLinkGone(const DeviceEntry& entry);

  // The calling thread lets go of every entry it holds: a worker that hands its links to the
  // next worker of its operation, or a long-lived thread between its jobs.
  static void ReleaseClaims();
  // Whether a link operation of the calling thread was refused because another thread held its
  // entry, since the thread last took the answer.
  static bool ClaimRefused();
  static bool TakeClaimRefused();
  // How long an operation waits for the thread that holds its entry to let it go. One operation
  // runs at a time and each hands its links over before the next starts, so a held entry is
  // another operation's: refused at once.
  static constexpr std::chrono::milliseconds kDefaultClaimWait{0};
  void SetClaimWait(std::chrono::milliseconds wait) { claimWait_ = wait; }

  // Ends every link: sets the exit events of the listed entries and of every copy still in
  // use, waits for the search workers, then drops the list. Transports close when the last
  // user of their entry lets it go.
  void StopAll();
  void CloseAll() { StopAll(); }

 private:
  enum class PeekWait { kOnPort, kNone };
  int Peek(DeviceEntry& entry, PeekWait wait);
  // Takes the entry for the calling thread; false, logged with the operation's name, when
  // another thread holds it until the claim wait is over or the entry's exit event is set.
  bool Claim(DeviceEntry& entry, const char* operation);
  static void LetGo(DeviceEntry& entry);
  bool OpenClaimed(DeviceEntry& entry);
  static bool HeldByAnother(const DeviceEntry& entry);
  bool OpenUsb(DeviceEntry& entry);
  bool OpenSerial(DeviceEntry& entry);
  static std::string RsFailure(const char* what, const DeviceEntry& entry);
  static std::optional<ByteArrival> LastArrival(const DeviceEntry& entry);

  std::shared_ptr<DeviceLinkFactory> factory_;
  std::recursive_mutex mutex_;
  std::vector<std::shared_ptr<DeviceEntry>> entries_;
  std::vector<std::weak_ptr<DeviceEntry>> copies_;  // lent out by CopyDeviceEntry
  std::vector<UDiskInfo> disks_;
  std::chrono::milliseconds claimWait_ = kDefaultClaimWait;
};
