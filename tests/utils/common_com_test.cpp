// The device I/O manager over fake links: enumeration into entries, the link operations with
// their failure texts, the burst write on both kinds of link, masked transfer logs, one thread
// on an entry at a time, and stopping while a worker is inside a read.
#include "utils/tool/common_com.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <thread>

#include "support/fake_device_links.h"
#include "support/glog_capture.h"

namespace {

using namespace std::chrono_literals;

// Polls until done holds; false after the hang guard.
bool WaitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kHangGuard;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A thread of its own that runs what it is given, one call at a time, and lives until ended.
class OtherThread {
 public:
  OtherThread() : thread_([this] { Loop(); }) {}
  ~OtherThread() { End(); }

  // Runs call there and waits for its result.
  template <class Call>
  auto Run(Call call) {
    return Post(std::move(call)).get();
  }
  // Starts call there; the future tells when it is over.
  template <class Call>
  auto Post(Call call) {
    auto task = std::make_shared<std::packaged_task<decltype(call())()>>(std::move(call));
    auto result = task->get_future();
    {
      std::lock_guard lock(mutex_);
      calls_.push_back([task] { (*task)(); });
    }
    wake_.notify_all();
    return result;
  }
  void End() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return quit_ || !calls_.empty(); });
      if (calls_.empty()) return;
      auto call = std::move(calls_.front());
      calls_.pop_front();
      lock.unlock();
      call();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> calls_;
  bool quit_ = false;
  std::thread thread_;
};

class CommonComTest : public ::testing::Test {
 protected:
  CommonComTest() : factory(std::make_shared<FakeDeviceLinkFactory>()), com(factory) {}

  std::shared_ptr<DeviceEntry> SerialEntry() {
    factory->ports = {"/dev/ttyUSB3"};
    EXPECT_EQ(com.EnumerateDevices(), 1);
    factory->serial->calls.clear();
    return com.GetDeviceEntry(0);
  }
  std::shared_ptr<DeviceEntry> UsbEntry() {
    factory->ports.clear();
    factory->hid = {{"/dev/hidraw0", "SN0001"}};
    EXPECT_EQ(com.EnumerateDevices(), 1);
    return com.GetDeviceEntry(0);
  }

  std::shared_ptr<FakeDeviceLinkFactory> factory;
  CommonCom com;
  GlogCapture log;
};

TEST_F(CommonComTest, EnumerationBuildsSerialThenUsbEntries) {
  factory->ports = {"/dev/ttyS0", "/dev/ttyUSB3"};
  factory->serial->failOpenPaths = {"/dev/ttyS0"};  // held by another program
  factory->hid = {{"/dev/hidraw0", "SN0001"}, {"/dev/hidraw3", "SN0002"}};
  ASSERT_EQ(com.EnumerateDevices(), 3);
  ASSERT_EQ(com.GetDeviceCount(), 3u);
  EXPECT_EQ(com.GetDeviceEntry(3), nullptr);

  const auto serial = com.GetDeviceEntry(0);
  EXPECT_EQ(serial->kind, DeviceKind::kSerial);
  EXPECT_EQ(serial->path, "/dev/ttyUSB3");
  EXPECT_EQ(serial->name, "ttyUSB3");
  EXPECT_EQ(serial->portNumber, 1);
  EXPECT_EQ(serial->baudRate, 115200u);
  EXPECT_EQ(serial->serial, nullptr);  // the probe is not kept
  // Probes open at 9600 and close again.
  const std::vector<std::string> probeCalls = {"Open /dev/ttyS0 9600", "Open /dev/ttyUSB3 9600",
                                               "Close"};
  EXPECT_EQ(factory->serial->calls, probeCalls);

  for (std::uint32_t i : {1u, 2u}) {
    const auto usb = com.GetDeviceEntry(i);
    EXPECT_EQ(usb->kind, DeviceKind::kUsbHid);
    EXPECT_EQ(usb->portNumber, i - 1);
    EXPECT_EQ(usb->baudRate, 9600u);
    EXPECT_EQ(usb->name, i == 1 ? "SN0001" : "SN0002");
    EXPECT_EQ(usb->path, i == 1 ? "/dev/hidraw0" : "/dev/hidraw3");
  }

  // A new enumeration replaces the list.
  factory->hid.clear();
  EXPECT_EQ(com.EnumerateDevices(), 1);
  EXPECT_EQ(com.GetDeviceCount(), 1u);
}

TEST_F(CommonComTest, OpenAppliesOnlyTheTimeLimitsThatAreSet) {
  auto entry = SerialEntry();
  entry->baudRate = 9600;
  entry->readTimeoutMs = 700;
  entry->totalTimeoutMs = 900;
  ASSERT_TRUE(com.OpenDevice(*entry));
  const std::vector<std::string> calls = {"Open /dev/ttyUSB3 9600", "SetReadTimeout 700",
                                          "SetTotalTimeout 900"};
  EXPECT_EQ(factory->serial->calls, calls);
  EXPECT_TRUE(com.CloseDevice(*entry));
  EXPECT_EQ(entry->serial, nullptr);
}

TEST_F(CommonComTest, FailedOpenKeepsTheTransportAndLogsTheName) {
  auto entry = SerialEntry();
  factory->serial->openResult = 0;
  EXPECT_FALSE(com.OpenDevice(*entry));
  EXPECT_NE(entry->serial, nullptr);
  EXPECT_TRUE(log.Contains("can't open serial device - ttyUSB3"));
}

// Each operation on a link that cannot be opened, and on an entry of an invalid kind.
TEST_F(CommonComTest, OperationsReportTheirFailureTexts) {
  struct Case {
    const char* op;
    std::function<int(CommonCom&, DeviceEntry&)> run;
    const char* usbText;
    const char* serialText;
    const char* badKindText;
  };
  const std::uint8_t data[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const Case cases[] = {
      {"Read", [](CommonCom& c, DeviceEntry& e) { return c.Read(e); },
       "read failed: cannot open usb sn=SN0001", "read failed: cannot open RS232 port=0, baud=4800",
       "no valid device to read"},
      {"PeekRead", [](CommonCom& c, DeviceEntry& e) { return c.PeekRead(e); },
       "peek read failed: cannot open usb sn=SN0001",
       "peek read failed: cannot open RS232 port=0, baud=4800", "no valid device to read"},
      {"PeekQueued", [](CommonCom& c, DeviceEntry& e) { return c.PeekQueued(e); },
       "peek read failed: cannot open usb sn=SN0001",
       "peek read failed: cannot open RS232 port=0, baud=4800", "no valid device to read"},
      {"Write", [&](CommonCom& c, DeviceEntry& e) { return c.Write(e, data, 8); },
       "write failed: cannot open usb sn=SN0001",
       "write failed: cannot open RS232 port=0, baud=4800", "no valid device to write"},
      {"ActiveWrite", [&](CommonCom& c, DeviceEntry& e) { return c.ActiveWrite(e, data, 8, 3); },
       "active write failed: cannot open usb sn=SN0001",
       "active write failed: cannot open RS232 port=0, baud=4800", "no valid device to write"},
  };
  factory->ports = {"/dev/ttyUSB0"};
  factory->hid = {{"/dev/hidraw0", "SN0001"}};
  ASSERT_EQ(com.EnumerateDevices(), 2);
  auto serial = com.GetDeviceEntry(0);
  auto usb = com.GetDeviceEntry(1);
  serial->baudRate = 4800;
  factory->serial->openResult = 0;  // the port vanished
  factory->usb->openResult = 19;
  DeviceEntry bad;
  bad.kind = static_cast<DeviceKind>(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    log.Clear();
    usb->usb.reset();
    serial->serial.reset();
    EXPECT_EQ(c.run(com, *usb), 0);
    EXPECT_TRUE(log.Contains(c.usbText));
    EXPECT_EQ(c.run(com, *serial), 0);
    EXPECT_TRUE(log.Contains(c.serialText));
    EXPECT_EQ(c.run(com, bad), 0);
    EXPECT_TRUE(log.Contains(c.badKindText));
  }
  EXPECT_FALSE(com.OpenDevice(bad));
  EXPECT_TRUE(log.Contains("wrong type of device to open 2"));
}

TEST_F(CommonComTest, WakeUpBurstSends1440BytesOnBothKindsOfLink) {
  const std::vector<std::uint8_t> pattern(8, 0xFF);
  factory->ports = {"/dev/ttyUSB0"};
  factory->hid = {{"/dev/hidraw0", "SN0001"}};
  ASSERT_EQ(com.EnumerateDevices(), 2);

  EXPECT_EQ(com.ActiveWrite(*com.GetDeviceEntry(0), pattern.data(), 8, 180), 1440);
  ASSERT_EQ(factory->serial->writes.size(), 180u);
  EXPECT_EQ(factory->serial->writes[179], pattern);

  EXPECT_EQ(com.ActiveWrite(*com.GetDeviceEntry(1), pattern.data(), 8, 180), 1440);
  ASSERT_EQ(factory->usb->writes.size(), 1u);
  EXPECT_EQ(factory->usb->writes[0], std::vector<std::uint8_t>(1440, 0xFF));
}

TEST_F(CommonComTest, IncompleteWritesAreLogged) {
  const std::vector<std::uint8_t> pattern(8, 0xFF);
  auto serial = SerialEntry();
  factory->serial->failWriteAt = 3;
  EXPECT_EQ(com.ActiveWrite(*serial, pattern.data(), 8, 180), 24);
  EXPECT_TRUE(log.Contains("unable to write serial device, write 24 (0 of 8), time=3"));
  factory->serial->failWriteAt = 4;
  EXPECT_EQ(com.Write(*serial, pattern.data(), 8), 0);
  EXPECT_TRUE(log.Contains("unable to write serial device, write 0 of 8"));

  factory->usb->writeShortBy = 1;
  auto usb = UsbEntry();
  EXPECT_EQ(com.Write(*usb, pattern.data(), 8), 7);
  EXPECT_TRUE(log.Contains("failed write usb. sn=SN0001"));
  EXPECT_EQ(com.ActiveWrite(*usb, pattern.data(), 8, 2), 15);
  EXPECT_TRUE(log.Contains("failed active write usb. sn=SN0001"));
}

TEST_F(CommonComTest, ReadFillsTheBufferAndPeekReadAppends) {
  auto entry = SerialEntry();
  factory->serial->replies = {{0xAC, 0x35, 0x00, 0x02}, {0x00, 0x01, 0x12, 0x34}, {0x56, 0x78}};
  EXPECT_EQ(com.Read(*entry), 4);
  EXPECT_EQ(com.PeekRead(*entry), 4);
  EXPECT_EQ(com.PeekQueued(*entry), 2);
  EXPECT_EQ(entry->receivedLength, 10u);
  const std::vector<std::uint8_t> got(entry->receiveBuffer.begin(),
                                      entry->receiveBuffer.begin() + 10);
  EXPECT_EQ(got, (std::vector<std::uint8_t>{0xAC, 0x35, 0x00, 0x02, 0x00, 0x01, 0x12, 0x34, 0x56,
                                            0x78}));
  // The queued-only peek asks the port for what is queued, never for a waiting read.
  const std::vector<std::string> calls = {"Open /dev/ttyUSB3 115200", "Read 4102 watch frame",
                                          "Read 4098 direct frame", "ReadQueued 4094"};
  EXPECT_EQ(factory->serial->calls, calls);
  EXPECT_TRUE(log.Contains("<- AC 35 00 02"));
  EXPECT_TRUE(log.Contains("<- 00 01 12 34"));
  EXPECT_TRUE(log.Contains("<- 56 78"));

  // A full buffer: nothing is read.
  entry->receivedLength = DeviceEntry::kReceiveBufferSize;
  const int readsBefore = factory->serial->reads;
  EXPECT_EQ(com.PeekRead(*entry), 0);
  EXPECT_EQ(com.PeekQueued(*entry), 0);
  EXPECT_EQ(factory->serial->reads, readsBefore);
  EXPECT_EQ(com.ResetReceive(*entry), 0);
  EXPECT_EQ(entry->receivedLength, 0u);
}

TEST_F(CommonComTest, ResetReceiveReopensAUsbLink) {
  auto entry = UsbEntry();
  ASSERT_TRUE(com.OpenDevice(*entry));
  entry->receivedLength = 5;
  EXPECT_EQ(com.ResetReceive(*entry), 0);
  EXPECT_EQ(entry->receivedLength, 0u);
  EXPECT_EQ(factory->usb->calls, (std::vector<std::string>{"Open", "Close", "Open"}));
  factory->usb->openResult = 13;
  EXPECT_EQ(com.ResetReceive(*entry), 13);
}

// Packets that carry the password or the access code are logged with their data masked.
TEST_F(CommonComTest, TransferLogsMaskSecrets) {
  auto entry = SerialEntry();
  const std::vector<std::uint8_t> setPassword = {0xAC, 0x35, 0x00, 0x07, 0x00, 0x36, 0x04,
                                                 '1',  '2',  '3',  '4',  0x5A, 0x5A};
  EXPECT_EQ(com.Write(*entry, setPassword.data(), 13), 13);
  EXPECT_TRUE(log.Contains("-> AC 35 00 07 00 36 ** ** ** ** ** ** **"));
  EXPECT_FALSE(log.Contains("31 32 33 34"));

  // The get password reply, arriving in two pieces.
  factory->serial->replies = {{0xAC, 0x35, 0x00, 0x07, 0x00, 0x36, 0x04},
                              {'9', '8', '7', '6', 0x11, 0x22}};
  EXPECT_EQ(com.Read(*entry), 7);
  EXPECT_EQ(com.PeekRead(*entry), 6);
  EXPECT_TRUE(log.Contains("<- AC 35 00 07 00 36 **"));
  EXPECT_TRUE(log.Contains("<- ** ** ** ** ** **"));
  EXPECT_FALSE(log.Contains("39 38 37 36"));
}

TEST_F(CommonComTest, DiskListLookups) {
  factory->disks = {{"/media/u/BOX1", "KIVREL", "0001"}, {"/media/u/BOX2", "", ""}};
  EXPECT_EQ(com.EnumerateUDisks(), 2);
  EXPECT_EQ(com.GetUDiskCount(), 2);
  EXPECT_EQ(com.GetUDiskInfo(1).drive, "/media/u/BOX2");
  EXPECT_TRUE(com.GetUDiskInfo(2).IsMissing());
  EXPECT_EQ(com.FindUDisk("/media/u/BOX1").serialNumber, "0001");
  EXPECT_TRUE(com.FindUDisk("/media/u/BOX3").IsMissing());
  factory->disks.clear();
  EXPECT_EQ(com.EnumerateUDisks(), 0);
}

// Each link operation of a thread on an entry that another live thread holds: refused as a
// failed link, logged with the port's name, and the holder's transport is left alone.
TEST_F(CommonComTest, AnEntryInUseByAnotherThreadIsRefused) {
  struct Case {
    const char* op;
    std::function<int(CommonCom&, DeviceEntry&)> run;
  };
  const std::uint8_t data[8] = {0xAC, 0x35, 0x00, 0x02, 0x00, 0x01, 0x12, 0x34};
  const Case cases[] = {
      {"open", [](CommonCom& c, DeviceEntry& e) { return c.OpenDevice(e) ? 1 : 0; }},
      {"close", [](CommonCom& c, DeviceEntry& e) { return c.CloseDevice(e) ? 1 : 0; }},
      {"reset", [](CommonCom& c, DeviceEntry& e) { return c.ResetReceive(e) == EBUSY ? 0 : 1; }},
      {"write", [&](CommonCom& c, DeviceEntry& e) { return c.Write(e, data, 8); }},
      {"active write", [&](CommonCom& c, DeviceEntry& e) { return c.ActiveWrite(e, data, 8, 3); }},
      {"read", [](CommonCom& c, DeviceEntry& e) { return c.Read(e); }},
      {"peek read", [](CommonCom& c, DeviceEntry& e) { return c.PeekRead(e); }},
      {"peek read", [](CommonCom& c, DeviceEntry& e) { return c.PeekQueued(e); }},
  };
  com.SetClaimWait(0ms);
  for (const bool usb : {false, true}) {
    auto entry = usb ? UsbEntry() : SerialEntry();
    FakeLinkRecord& link = usb ? *factory->usb : *factory->serial;
    OtherThread holder;
    ASSERT_TRUE(holder.Run([&] { return com.OpenDevice(*entry); }));
    link.calls.clear();
    link.replies = {{0xAC, 0x35}};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.op) + (usb ? " on USB" : " on serial"));
      log.Clear();
      EXPECT_EQ(c.run(com, *entry), 0);
      EXPECT_TRUE(log.Contains(std::string(c.op) + " refused: " + entry->name +
                               " is in use by another worker"))
          << log.All();
    }
    EXPECT_TRUE(link.calls.empty()) << "the holder's transport was used";
    EXPECT_TRUE(link.writes.empty());
    EXPECT_EQ(link.replies.size(), 1u);
    EXPECT_EQ(link.reads, 0);
    EXPECT_TRUE(usb ? entry->usb != nullptr : entry->serial != nullptr) << "closed under its holder";
    EXPECT_TRUE(CommonCom::IsLinkGone(*entry)) << "for this thread the link is another's";
    // The holder goes on as before.
    EXPECT_FALSE(holder.Run([&] { return CommonCom::IsLinkGone(*entry); }));
    EXPECT_EQ(holder.Run([&] { return com.Read(*entry); }), 2);
  }
}

// Whichever way the holder lets an entry go, the next thread's operations get through.
TEST_F(CommonComTest, AnEntryIsFreeOnceItsHolderClosesItLetsGoOrEnds) {
  const std::uint8_t data[2] = {0x00, 0x01};
  const std::pair<const char*, std::function<void(OtherThread&, DeviceEntry&)>> ways[] = {
      {"closes", [&](OtherThread& t, DeviceEntry& e) { EXPECT_TRUE(t.Run([&] { return com.CloseDevice(e); })); }},
      {"lets go", [](OtherThread& t, DeviceEntry&) { t.Run([] { CommonCom::ReleaseClaims(); }); }},
      {"ends", [](OtherThread& t, DeviceEntry&) { t.End(); }},
  };
  com.SetClaimWait(0ms);
  auto entry = SerialEntry();
  for (const auto& [way, letGo] : ways) {
    SCOPED_TRACE(way);
    {
      OtherThread holder;
      ASSERT_EQ(holder.Run([&] { return com.Write(*entry, data, 2); }), 2);
      ASSERT_EQ(com.Write(*entry, data, 2), 0);
      letGo(holder, *entry);
      EXPECT_EQ(com.Write(*entry, data, 2), 2);
      EXPECT_FALSE(CommonCom::IsLinkGone(*entry));
      // Now this thread holds it, and the other is refused.
      if (std::string(way) != "ends") {
        EXPECT_EQ(holder.Run([&] { return com.Write(*entry, data, 2); }), 0);
      }
    }
    ASSERT_TRUE(com.CloseDevice(*entry));
  }
}

// An open that fails leaves the entry to whoever opens it next, whichever thread failed: the
// user-interface thread (here the test's own), which never lets its links go, or a worker that
// lives on. The next open, from another thread, is not refused.
TEST_F(CommonComTest, AFailedOpenLeavesTheEntryFreeOnEveryThread) {
  com.SetClaimWait(0ms);
  for (const bool usb : {false, true}) {
    for (const bool onWorker : {false, true}) {
      SCOPED_TRACE(std::string(usb ? "USB" : "serial") + (onWorker ? ", worker" : ", this thread"));
      auto entry = usb ? UsbEntry() : SerialEntry();
      FakeLinkRecord& link = usb ? *factory->usb : *factory->serial;
      OtherThread worker;
      OtherThread next;
      link.openResult = usb ? 5 : 0;
      const auto openFails = [&] { return !com.OpenDevice(*entry); };
      EXPECT_TRUE(onWorker ? worker.Run(openFails) : openFails());
      link.openResult = -1;
      log.Clear();
      EXPECT_TRUE(next.Run([&] { return com.OpenDevice(*entry); }));
      EXPECT_FALSE(log.Contains("refused")) << log.All();
      EXPECT_TRUE(next.Run([&] { return com.CloseDevice(*entry); }));
    }
  }
}

// A refused claim is told to the thread it was refused to, once, and to no other.
TEST_F(CommonComTest, ARefusedClaimIsToldToItsThread) {
  com.SetClaimWait(0ms);
  (void)CommonCom::TakeClaimRefused();  // what earlier tests left this thread
  auto entry = SerialEntry();
  const std::uint8_t data[2] = {0x00, 0x01};
  OtherThread holder;
  OtherThread refused;
  ASSERT_TRUE(holder.Run([&] { return com.OpenDevice(*entry); }));
  EXPECT_EQ(refused.Run([&] { return com.Write(*entry, data, 2); }), 0);
  EXPECT_TRUE(refused.Run([] { return CommonCom::TakeClaimRefused(); }));
  EXPECT_FALSE(refused.Run([] { return CommonCom::TakeClaimRefused(); })) << "told twice";
  EXPECT_FALSE(holder.Run([] { return CommonCom::TakeClaimRefused(); }));
  EXPECT_FALSE(CommonCom::TakeClaimRefused());
  EXPECT_TRUE(holder.Run([&] { return com.CloseDevice(*entry); }));
}

// An operation waits for a holder that is about to let go, and stops waiting at once when the
// link is being closed.
TEST_F(CommonComTest, AClaimWaitsForTheHolderUntilTheExitEvent) {
  const std::uint8_t data[2] = {0x00, 0x01};
  com.SetClaimWait(kHangGuard);
  auto entry = SerialEntry();
  OtherThread holder;
  ASSERT_TRUE(holder.Run([&] { return com.OpenDevice(*entry); }));

  OtherThread waiter;
  auto written = waiter.Post([&] { return com.Write(*entry, data, 2); });
  ASSERT_TRUE(WaitFor([&] { return log.Contains("write waits: ttyUSB3 is in use by another worker"); }));
  EXPECT_TRUE(factory->serial->writes.empty());
  ASSERT_TRUE(holder.Run([&] { return com.CloseDevice(*entry); }));
  EXPECT_EQ(written.get(), 2) << "the claim got the entry once its holder closed it";

  // Now the waiter holds it: the holder's read waits until the exit event ends the wait.
  auto read = holder.Post([&] { return com.Read(*entry); });
  ASSERT_TRUE(WaitFor([&] { return log.Contains("read waits: ttyUSB3 is in use by another worker"); }));
  entry->exitEvent.Set();
  EXPECT_EQ(read.get(), 0);
  EXPECT_TRUE(log.Contains("read refused: ttyUSB3 is in use by another worker"));
  EXPECT_EQ(factory->serial->reads, 0);
}

// The copies lent to the workers and their model objects end their waits with the listed
// entries, and keep their transports while they are used.
TEST_F(CommonComTest, StopAllEndsTheWaitsOnTheCopiesLentOut) {
  factory->ports = {"/dev/ttyUSB0"};
  ASSERT_EQ(com.EnumerateDevices(), 1);
  const std::shared_ptr<DeviceEntry> listed = com.GetDeviceEntry(0);
  listed->totalTimeoutMs = 700;
  const std::shared_ptr<DeviceEntry> copy = com.CopyDeviceEntry(*listed);
  ASSERT_NE(copy, listed);
  EXPECT_EQ(copy->path, "/dev/ttyUSB0");
  EXPECT_EQ(copy->name, "ttyUSB0");
  EXPECT_EQ(copy->baudRate, 115200u);
  EXPECT_EQ(copy->totalTimeoutMs, 700u);
  EXPECT_EQ(copy->serial, nullptr);

  factory->serial->blockReads = true;
  OtherThread worker;
  auto read = worker.Post([&] { return com.Read(*copy); });
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard lock(factory->serial->mutex);
    return factory->serial->reads == 1;
  }));
  com.StopAll();
  EXPECT_EQ(read.get(), 0);
  EXPECT_EQ(factory->serial->readsEndedByExit, 1) << "the read ended by the exit event, not by its limit";
  EXPECT_TRUE(copy->exitEvent.IsSet());
  EXPECT_NE(copy->serial, nullptr) << "the worker's transport stays until its entry goes";
}

// StopAll while a search worker waits inside a read: the exit event ends the read, the worker
// is joined, and only then do the transports go. An entry still held elsewhere lives on.
TEST_F(CommonComTest, StopAllDuringAnActiveReadIsClean) {
  factory->ports = {"/dev/ttyUSB0", "/dev/ttyUSB1"};
  ASSERT_EQ(com.EnumerateDevices(), 2);
  factory->serial->blockReads = true;
  std::atomic<int> result{-1};
  std::atomic<bool> inRead{false};
  {
    com.Lock();
    auto entry = com.GetDeviceEntry(0);
    com.SetWorker(*entry, std::thread([&com = com, entry, &result, &inRead] {
      inRead = true;
      result = com.Read(*entry);
      com.ClearWorker(*entry);
    }));
    com.Unlock();
  }
  std::shared_ptr<DeviceEntry> held = com.GetDeviceEntry(1);
  ASSERT_TRUE(com.OpenDevice(*held));
  while (!inRead) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(20ms);

  com.StopAll();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(factory->serial->readsEndedByExit, 1) << "the read ended by the exit event, not by its limit";
  EXPECT_EQ(com.GetDeviceCount(), 0u);
  EXPECT_TRUE(held->exitEvent.IsSet());
  // The held entry's transport is still there, and goes with the last holder.
  ASSERT_NE(held->serial, nullptr);
  factory->serial->destroyed = false;
  held.reset();
  EXPECT_TRUE(factory->serial->destroyed);
}

}  // namespace
