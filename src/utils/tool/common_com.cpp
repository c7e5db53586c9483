/*
 * Finds serial ports, USB HID devices and removable disks, and carries the reads and writes on the
 * device links. Enumeration fills a list of shared entries; an operation on an entry first claims
 * it for the calling thread and opens the transport if there is none yet. The claim lasts until
 * the link is closed, an open fails, the thread calls ReleaseClaims or the thread ends. The
 * object's mutex_ guards the lists and the worker handles, while one program-wide lock guards the
 * claims. StopAll sets the exit events before it joins the workers.
 */
#include "utils/tool/common_com.h"

#include <glog/logging.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <new>
#include <utility>

#include "communication/serialex.h"
#include "communication/usb.h"
#include "utils/tool/packet_log_text.h"

namespace {

// Used only to see whether a port opens; the entry made for it gets kSerialBaudRate for the real
// link.
constexpr std::uint32_t kSerialProbeBaudRate = 9600;
constexpr std::uint32_t kSerialBaudRate = 115200;
constexpr std::uint32_t kUsbBaudRate = 9600;
constexpr std::size_t kMaxTextLength = 259;
constexpr std::size_t kMaxEntries = 256;  // port numbers are 8 bits wide

std::string Capped(const std::string& text) { return text.substr(0, kMaxTextLength); }

// How often a claim that waits looks at the entry's exit event.
constexpr auto kClaimExitPoll = std::chrono::milliseconds(10);

// Guards every entry's claim and every user's life; ClaimChanged is signalled under it when an
// entry is let go. Never destroyed: a thread may end after the program's statics are gone.
std::mutex& ClaimLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::condition_variable& ClaimChanged() {
  static auto* changed = new std::condition_variable;
  return *changed;
}

}  // namespace

// A thread as user of links: the entries it holds refer to it, and they are free again once
// it is over.
struct LinkUser {
  bool over = false;  // guarded by ClaimLock()
};

namespace {

// The calling thread's user: over when the thread ends or lets its links go.
class ThreadLinkUser {
 public:
  // Frees whatever the ending thread still held, so a worker need not release its claims itself.
  ~ThreadLinkUser() { End(); }
  const std::shared_ptr<LinkUser>& Get() const { return user_; }
  // Entries keep pointing to the old user, which is now over, and so are all free at once without
  // a list of them. The thread needs a new user, as its next claims would otherwise count as free
  // to everyone.
  void Renew() {
    End();
    user_ = std::make_shared<LinkUser>();
  }
  void NoteRefused() { refused_ = true; }
  bool Refused() const { return refused_; }
  // Reads and clears in one step, so one refusal is reported once.
  bool TakeRefused() { return std::exchange(refused_, false); }

 private:
  void End() {
    std::lock_guard lock(ClaimLock());
    // Set under the claim lock, because other threads read it there while they decide whether an
    // entry is free.
    user_->over = true;
    ClaimChanged().notify_all();
  }

  std::shared_ptr<LinkUser> user_ = std::make_shared<LinkUser>();
  bool refused_ = false;  // a claim of this thread was refused
};

// Each thread has its own user, so a claim belongs to a thread and not to a CommonCom object.
thread_local ThreadLinkUser threadUser;

}  // namespace

CommonCom::CommonCom(std::shared_ptr<DeviceLinkFactory> factory) : factory_(std::move(factory)) {}

CommonCom::~CommonCom() { StopAll(); }

std::string CommonCom::RsFailure(const char* what, const DeviceEntry& entry) {
  return std::string(what) + " failed: cannot open RS232 port=" +
         std::to_string(entry.portNumber) + ", baud=" + std::to_string(entry.baudRate);
}

// Drops the former entries and stops their workers first, then returns how many entries were
// added. A port's number is its place in the factory's list, not among the entries: if the second
// of three ports does not open, the entries have the numbers 0 and 2.
int CommonCom::EnumerateDevices() {
  StopAll();
  int added = 0;
  const std::vector<std::string> ports = factory_->EnumSerialPorts();
  for (std::size_t i = 0; i < ports.size() && i < kMaxEntries; ++i) {
    std::unique_ptr<SerialTransport> probe = factory_->CreateSerial();
    if (!probe || probe->Open(ports[i], kSerialProbeBaudRate) != 1) continue;
    auto entry = std::make_shared<DeviceEntry>();
    InitDeviceEntry(*entry);
    entry->kind = DeviceKind::kSerial;
    entry->portNumber = static_cast<std::uint8_t>(i);
    entry->baudRate = kSerialBaudRate;
    entry->path = Capped(ports[i]);
    entry->name = Capped(std::filesystem::path(ports[i]).filename().string());
    {
      // Held only for the append, so that lookups from other threads do not wait while ports are
      // probed.
      std::lock_guard lock(mutex_);
      entries_.push_back(std::move(entry));
    }
    probe->Close();
    ++added;
  }

  std::vector<HidDeviceInfo> hid;
  if (factory_->EnumHid(hid)) {
    for (std::size_t i = 0; i < hid.size() && i < kMaxEntries; ++i) {
      auto entry = std::make_shared<DeviceEntry>();
      InitDeviceEntry(*entry);
      entry->kind = DeviceKind::kUsbHid;
      entry->portNumber = static_cast<std::uint8_t>(i);
      entry->baudRate = kUsbBaudRate;
      entry->path = Capped(hid[i].path);
      entry->name = Capped(hid[i].serialNumber);
      std::lock_guard lock(mutex_);
      entries_.push_back(std::move(entry));
      ++added;
    }
  }
  return added;
}

int CommonCom::EnumerateUDisks() {
  // The lock covers both the clearing and the refill, so a lookup does not meet a half-filled
  // list.
  std::lock_guard lock(mutex_);
  disks_.clear();
  factory_->EnumRemovableDisks(disks_);
  return static_cast<int>(disks_.size());
}

// The shared pointer keeps the entry alive for the caller even after StopAll has emptied the list.
// An index past the end gives null.
std::shared_ptr<DeviceEntry> CommonCom::GetDeviceEntry(std::uint32_t index) {
  std::lock_guard lock(mutex_);
  if (index >= entries_.size()) return nullptr;
  return entries_[index];
}

std::size_t CommonCom::GetDeviceCount() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

int CommonCom::GetUDiskCount() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(disks_.size());
}

UDiskInfo CommonCom::GetUDiskInfo(std::uint8_t index) {
  std::lock_guard lock(mutex_);
  if (index >= disks_.size()) return UDiskInfo{};
  return disks_[index];
}

UDiskInfo CommonCom::FindUDisk(const std::string& drive) {
  std::lock_guard lock(mutex_);
  for (const UDiskInfo& disk : disks_) {
    // An empty drive name matches nothing, not even a disk whose own drive is empty.
    if (!drive.empty() && disk.drive == drive) return disk;
  }
  return UDiskInfo{};
}

// Resets the link state but leaves the kind, port, baud rate, path, name, worker and claim alone.
// A timeout of 0 means "not set": OpenSerial then leaves the transport's own value.
void CommonCom::InitDeviceEntry(DeviceEntry& entry) {
  entry.serial.reset();
  entry.usb.reset();
  entry.open_ = false;
  entry.exitEvent.Reset();
  entry.idlePollMs = 0;
  entry.totalTimeoutMs = 0;
  entry.readTimeoutMs = 0;
  entry.writeTimeoutMs = 0;
  entry.receiveBuffer.fill(0);
  entry.receivedLength = 0;
}

// The copy describes the same device but shares neither transport nor claim with the original: it
// opens its own link. copies_ holds it weakly, so StopAll can reach its exit event without keeping
// it alive.
std::shared_ptr<DeviceEntry> CommonCom::CopyDeviceEntry(const DeviceEntry& entry) {
  auto copy = std::make_shared<DeviceEntry>();
  InitDeviceEntry(*copy);
  copy->kind = entry.kind;
  copy->portNumber = entry.portNumber;
  copy->baudRate = entry.baudRate;
  copy->path = entry.path;
  copy->name = entry.name;
  copy->idlePollMs = entry.idlePollMs;
  copy->totalTimeoutMs = entry.totalTimeoutMs;
  copy->readTimeoutMs = entry.readTimeoutMs;
  copy->writeTimeoutMs = entry.writeTimeoutMs;
  std::lock_guard lock(mutex_);
  // Clears out the copies already gone, so the list does not grow with each copy ever made.
  std::erase_if(copies_, [](const std::weak_ptr<DeviceEntry>& lent) { return lent.expired(); });
  copies_.push_back(copy);
  return copy;
}

// Makes the calling thread the user of the entry. It succeeds at once when the entry is free, its
// user is over or the thread holds it already, which lets Write or Read call OpenDevice under
// their own claim. Otherwise it waits up to claimWait_; a refusal is also noted for the thread, so
// that ClaimRefused can tell it from a failed transfer.
bool CommonCom::Claim(DeviceEntry& entry, const char* operation) {
  const std::shared_ptr<LinkUser>& me = threadUser.Get();
  const auto deadline = std::chrono::steady_clock::now() + claimWait_;
  bool waited = false;
  std::unique_lock lock(ClaimLock());
  // A worker that hands over or ends lets go a moment after the next one may start: the claim
  // waits that long for it, and no longer once the link is being closed.
  while (entry.user_ && !entry.user_->over && entry.user_ != me) {
    if (entry.exitEvent.IsSet() || std::chrono::steady_clock::now() >= deadline) {
      // Logging needs no lock, and other threads' claims should not wait for it.
      lock.unlock();
      threadUser.NoteRefused();
      LOG(WARNING) << operation << " refused: " << entry.name << " is in use by another worker";
      return false;
    }
    if (!waited) {
      waited = true;
      LOG(INFO) << operation << " waits: " << entry.name << " is in use by another worker";
    }
    // Setting an exit event does not signal ClaimChanged, so the wait wakes at least every
    // kClaimExitPoll to look at the event again.
    ClaimChanged().wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + kClaimExitPoll));
  }
  // The entry shares ownership of the user, so its over flag can still be read after the thread
  // has ended.
  entry.user_ = me;
  return true;
}

// Tells only the state at this moment: it neither waits nor claims.
bool CommonCom::HeldByAnother(const DeviceEntry& entry) {
  const std::shared_ptr<LinkUser>& me = threadUser.Get();
  std::lock_guard lock(ClaimLock());
  return entry.user_ && !entry.user_->over && entry.user_ != me;
}

// Only the claims go; the transports stay open, and the next thread can carry on with them.
void CommonCom::ReleaseClaims() { threadUser.Renew(); }

bool CommonCom::ClaimRefused() { return threadUser.Refused(); }

bool CommonCom::TakeClaimRefused() { return threadUser.TakeRefused(); }

// Clears the claim without asking whose it is, so only the holder may call it.
void CommonCom::LetGo(DeviceEntry& entry) {
  std::lock_guard lock(ClaimLock());
  entry.user_.reset();
  ClaimChanged().notify_all();
}

bool CommonCom::IsHungUp(const DeviceEntry& entry) {
  // A link in another thread's hands counts as hung up for this one. That is tested first, so the
  // transport is not touched while the other thread may be replacing it.
  return HeldByAnother(entry) || (entry.serial && entry.serial->HungUp());
}

bool CommonCom::IsLinkGone(const DeviceEntry& entry) {
  return IsHungUp(entry) || (entry.usb && entry.usb->Failed()) || entry.exitEvent.IsSet();
}

// Must not be called from the worker it replaces, which would then join itself.
void CommonCom::SetWorker(DeviceEntry& entry, std::thread worker) {
  std::thread old;
  {
    std::lock_guard lock(mutex_);
    // The old thread is moved out first: assigning to a std::thread that is still joinable ends
    // the program.
    old = std::move(entry.worker_);
    entry.worker_ = std::move(worker);
  }
  // Joined outside mutex_, since the old worker may need that lock before it can end.
  if (old.joinable()) old.join();
}

void CommonCom::ClearWorker(DeviceEntry& entry) {
  std::thread worker;
  {
    std::lock_guard lock(mutex_);
    // A worker that ends cannot join itself; StopAll joins it.
    if (entry.worker_.get_id() == std::this_thread::get_id()) return;
    worker = std::move(entry.worker_);
  }
  if (worker.joinable()) worker.join();
}

// Ends the work on all entries and copies. The lists are emptied under the lock and the joins
// follow outside it.
void CommonCom::StopAll() {
  std::vector<std::shared_ptr<DeviceEntry>> entries;
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    entries.swap(entries_);
    for (const auto& entry : entries) {
      // Has to come before the joins below, as a worker waiting on its link would otherwise hold
      // them up.
      entry->exitEvent.Set();
      if (entry->worker_.joinable()) workers.push_back(std::move(entry->worker_));
    }
    // The workers on the copies end their waits too; the copies go with their last user.
    for (const auto& lent : copies_) {
      if (const std::shared_ptr<DeviceEntry> copy = lent.lock()) copy->exitEvent.Set();
    }
    copies_.clear();
  }
  // Outside the lock: a worker may still look its entry up on its way out.
  for (std::thread& worker : workers) {
    // StopAll may run on one of the workers; a thread cannot join itself, so that one is detached.
    if (worker.get_id() == std::this_thread::get_id()) {
      worker.detach();
    } else {
      worker.join();
    }
  }
  // Entries that another thread still holds stay alive (transports open) until it lets go.
}

bool CommonCom::OpenUsb(DeviceEntry& entry) {
  if (!entry.usb) entry.usb = factory_->CreateUsb(entry.path);
  if (!entry.usb) return false;
  const int error = entry.usb->Open();
  if (entry.exitEvent.Valid()) entry.usb->SetExitEvent(&entry.exitEvent);
  // USB reports success as 0, whereas the serial Open below reports it as 1.
  return error == 0;
}

bool CommonCom::OpenSerial(DeviceEntry& entry) {
  if (!entry.serial) entry.serial = factory_->CreateSerial();
  if (!entry.serial) return false;
  const bool opened = entry.serial->Open(entry.path, entry.baudRate) == 1;
  SerialTransport& serial = *entry.serial;
  if (entry.exitEvent.Valid()) serial.SetExitEvent(&entry.exitEvent);
  // Only values that were set are passed on; 0 keeps the transport's own.
  if (entry.readTimeoutMs != 0) serial.SetReadTimeout(entry.readTimeoutMs);
  if (entry.writeTimeoutMs != 0) serial.SetWriteTimeout(entry.writeTimeoutMs);
  if (entry.idlePollMs != 0) serial.SetIdlePoll(entry.idlePollMs);
  if (entry.totalTimeoutMs != 0) serial.SetTotalTimeout(entry.totalTimeoutMs);
  return opened;
}

// A link that did not open is no one's: the next operation, on whichever thread, may open it.
bool CommonCom::OpenDevice(DeviceEntry& entry) {
  if (!Claim(entry, "open")) return false;
  const bool opened = OpenClaimed(entry);
  entry.open_ = opened;
  if (!opened) LetGo(entry);
  return opened;
}

// Expects the claim to be held. Running out of memory and an unknown kind both end as an ordinary
// false.
bool CommonCom::OpenClaimed(DeviceEntry& entry) {
  try {
    switch (entry.kind) {
      case DeviceKind::kUsbHid:
        return OpenUsb(entry);
      case DeviceKind::kSerial:
        if (OpenSerial(entry)) return true;
        LOG(INFO) << "can't open serial device - " << entry.name;
        return false;
    }
    LOG(INFO) << "wrong type of device to open " << static_cast<std::uint32_t>(entry.kind);
  } catch (const std::bad_alloc&) {
    LOG(WARNING) << "open " << entry.name << ": out of memory";
  }
  return false;
}

// Destroys the transports, so a later operation creates and opens new ones. False means that
// another thread holds the link and nothing was closed.
bool CommonCom::CloseDevice(DeviceEntry& entry) {
  if (!Claim(entry, "close")) return false;
  if (entry.usb) entry.usb->Close();
  entry.usb.reset();
  if (entry.serial) entry.serial->Close();
  entry.serial.reset();
  entry.open_ = false;
  LetGo(entry);
  return true;
}

// Drops input not yet read: a USB link is closed and opened again, a serial one discards its
// queue. Returns 0, the error of the USB Open, or EBUSY when the claim was refused. The claim
// stays with the caller.
int CommonCom::ResetReceive(DeviceEntry& entry) {
  if (!Claim(entry, "reset")) return EBUSY;
  int result = 0;
  if (entry.usb && !entry.serial) {
    entry.usb->Close();
    result = entry.usb->Open();
  }
  if (entry.serial) entry.serial->DiscardInput();
  entry.receivedLength = 0;
  return result;
}

// Opens the link on first use and returns the transport's own count, which may be less than
// length. A refused claim or a failed open gives 0.
int CommonCom::Write(DeviceEntry& entry, const std::uint8_t* data, std::uint32_t length) {
  if (!Claim(entry, "write")) return 0;
  if (entry.kind == DeviceKind::kUsbHid) {
    if (!entry.usb && !OpenDevice(entry)) {
      LOG(INFO) << "write failed: cannot open usb sn=" << entry.name;
      return 0;
    }
    const int written = entry.usb->Write(data, static_cast<int>(length));
    if (written < static_cast<int>(length)) LOG(INFO) << "failed write usb. sn=" << entry.name;
    if (written > 0) LOG(INFO) << FormatPacketLogText(true, data, 0, length);
    return written;
  }
  if (entry.kind == DeviceKind::kSerial) {
    if (!entry.serial && !OpenDevice(entry)) {
      LOG(INFO) << RsFailure("write", entry);
      return 0;
    }
    const int written = entry.serial->Write(data, length);
    if (written != static_cast<int>(length)) {
      LOG(INFO) << "unable to write serial device, write " << written << " of " << length;
    }
    if (written > 0) LOG(INFO) << FormatPacketLogText(true, data, 0, length);
    return written;
  }
  LOG(INFO) << "no valid device to write";
  return 0;
}

// Sends the pattern repeat times and returns the bytes written. USB gets one joined write: 4 bytes
// three times go out as 12. Serial gets a write for each repeat.
int CommonCom::ActiveWrite(DeviceEntry& entry, const std::uint8_t* pattern, std::uint32_t length,
                           std::uint32_t repeat) {
  if (!Claim(entry, "active write")) return 0;
  if (entry.kind == DeviceKind::kUsbHid) {
    if (!entry.usb && !OpenDevice(entry)) {
      LOG(INFO) << "active write failed: cannot open usb sn=" << entry.name;
      return 0;
    }
    std::vector<std::uint8_t> burst;
    burst.reserve(static_cast<std::size_t>(length) * repeat);
    for (std::uint32_t i = 0; i < repeat; ++i) burst.insert(burst.end(), pattern, pattern + length);
    const int written = entry.usb->Write(burst.data(), static_cast<int>(burst.size()));
    if (written < static_cast<int>(burst.size())) {
      LOG(INFO) << "failed active write usb. sn=" << entry.name;
    }
    if (written >= 1) {
      const auto shown = std::min<std::uint32_t>(static_cast<std::uint32_t>(written),
                                                 static_cast<std::uint32_t>(burst.size()));
      LOG(INFO) << FormatPacketLogText(true, burst.data(), 0, shown);
    }
    return written;
  }
  if (entry.kind == DeviceKind::kSerial) {
    if (!entry.serial && !OpenDevice(entry)) {
      LOG(INFO) << RsFailure("active write", entry);
      return 0;
    }
    int total = 0;
    for (std::uint32_t time = 0; time < repeat; ++time) {
      const int written = entry.serial->Write(pattern, length);
      total += written;
      if (written != static_cast<int>(length)) {
        LOG(INFO) << "unable to write serial device, write " << total << " (" << written << " of "
                  << length << "), time=" << time;
        // The first short write ends the series: if the second of three 4-byte writes sends 1
        // byte, the result is 5 and the third is not tried.
        break;
      }
      LOG(INFO) << FormatPacketLogText(true, pattern, 0, length);
    }
    return total;
  }
  LOG(INFO) << "no valid device to write";
  return 0;
}

// Replaces what the entry's buffer held with a new reply and returns its length; 0 stands for no
// data as well as for a refused claim or a failed open.
int CommonCom::Read(DeviceEntry& entry, std::chrono::milliseconds replyTimeout,
                    std::chrono::milliseconds packetPause) {
  if (!Claim(entry, "read")) return 0;
  // Cleared before anything can fail, so an old reply is not taken for the answer to this read.
  entry.receivedLength = 0;
  std::uint32_t got = 0;
  // A negative time becomes 0; cast directly, -1 would turn into a wait of 4294967295 ms.
  const auto replyMs = static_cast<std::uint32_t>(std::max<std::int64_t>(replyTimeout.count(), 0));
  const auto pauseMs = static_cast<std::uint32_t>(std::max<std::int64_t>(packetPause.count(), 0));
  if (entry.kind == DeviceKind::kUsbHid) {
    if (!entry.usb && !OpenDevice(entry)) {
      LOG(INFO) << "read failed: cannot open usb sn=" << entry.name;
      return 0;
    }
    entry.usb->SetReplyTimeout(replyMs);
    entry.usb->SetPacketPause(pauseMs);
    const int n = entry.usb->Read(entry.receiveBuffer.data(), DeviceEntry::kReceiveBufferSize,
                                  false);
    // A negative result is an error and counts as no bytes.
    got = n > 0 ? static_cast<std::uint32_t>(n) : 0;
  } else if (entry.kind == DeviceKind::kSerial) {
    if (!entry.serial && !OpenDevice(entry)) {
      LOG(INFO) << RsFailure("read", entry);
      return 0;
    }
    entry.serial->SetReplyTimeout(replyMs);
    entry.serial->SetPacketPause(pauseMs);
    got = entry.serial->Read(entry.receiveBuffer.data(), DeviceEntry::kReceiveBufferSize, false,
                             true);
  } else {
    LOG(INFO) << "no valid device to read";
    return 0;
  }
  got = std::min<std::uint32_t>(got, DeviceEntry::kReceiveBufferSize);
  if (got > 0) {
    LOG(INFO) << FormatPacketLogText(false, entry.receiveBuffer.data(), 0, got);
    entry.receivedLength = got;
    // Taken only when bytes came, so an empty read leaves the former arrival in place.
    entry.lastArrival = LastArrival(entry);
  }
  return static_cast<int>(entry.receivedLength);
}

// Without a transport there is no arrival to report.
std::optional<ByteArrival> CommonCom::LastArrival(const DeviceEntry& entry) {
  if (entry.kind == DeviceKind::kUsbHid) return entry.usb ? entry.usb->LastArrival() : std::nullopt;
  return entry.serial ? entry.serial->LastArrival() : std::nullopt;
}

// The entry's own total timeout if set, otherwise the default of its transport class.
std::chrono::milliseconds CommonCom::LinkReplyWait(const DeviceEntry& entry) {
  if (entry.totalTimeoutMs != 0) return std::chrono::milliseconds(entry.totalTimeoutMs);
  return std::chrono::milliseconds(entry.kind == DeviceKind::kUsbHid ? CUsb::kDefaultTotalTimeoutMs
                                                                     : CSerialEx::kDefaultTotalTimeoutMs);
}

// Adds to what the buffer already holds, unlike Read, and returns only the number of new bytes.
// With 10 bytes held, 5 new ones go to offset 10 and receivedLength becomes 15.
int CommonCom::Peek(DeviceEntry& entry, PeekWait wait) {
  if (!Claim(entry, "peek read")) return 0;
  const std::uint32_t start = std::min<std::uint32_t>(entry.receivedLength,
                                                      DeviceEntry::kReceiveBufferSize);
  const std::uint32_t room = DeviceEntry::kReceiveBufferSize - start;
  // A full buffer takes nothing more until Read or ResetReceive starts it over.
  if (room == 0) return 0;
  std::uint8_t* at = entry.receiveBuffer.data() + start;
  std::uint32_t got = 0;
  if (entry.kind == DeviceKind::kUsbHid) {
    if (!entry.usb && !OpenDevice(entry)) {
      LOG(INFO) << "peek read failed: cannot open usb sn=" << entry.name;
      return 0;
    }
    const int n = entry.usb->Read(at, room, true);
    got = n > 0 ? static_cast<std::uint32_t>(n) : 0;
  } else if (entry.kind == DeviceKind::kSerial) {
    if (!entry.serial && !OpenDevice(entry)) {
      LOG(INFO) << RsFailure("peek read", entry);
      return 0;
    }
    // The wait argument matters for serial links only; the USB branch reads the same way for
    // either value.
    got = wait == PeekWait::kNone ? entry.serial->ReadQueued(at, room)
                                  : entry.serial->Read(at, room, true, true);
  } else {
    LOG(INFO) << "no valid device to read";
    return 0;
  }
  got = std::min(got, room);
  if (got > 0) {
    entry.receivedLength = start + got;
    entry.lastArrival = LastArrival(entry);
    LOG(INFO) << FormatPacketLogText(false, entry.receiveBuffer.data(), start, got);
  }
  return static_cast<int>(got);
}
