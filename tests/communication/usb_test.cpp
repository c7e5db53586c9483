// The HID transport over a fake report queue and a fake clock: how packets are cut into
// reports, how replies are gathered, single-pass reads, time limits and enumeration.
#include "communication/usb.h"

#include <gtest/gtest.h>

#include <deque>

#include "communication/hid_report_descriptor.h"
#include "platform/exit_event.h"
#include "protocol/packer.h"
#include "support/fake_hid.h"
#include "support/fake_sleeper.h"
#include "support/glog_capture.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

Bytes Packet(std::size_t payloadLength) {
  Bytes payload(payloadLength);
  payload[0] = 0x00;
  payload[1] = 0x16;
  for (std::size_t i = 2; i < payloadLength; ++i) payload[i] = static_cast<std::uint8_t>(i);
  Packer packer;
  EXPECT_EQ(packer.Pack(payload.data(), static_cast<std::uint32_t>(payload.size())), Packer::kOk);
  return Bytes(packer.GetPacket(), packer.GetPacket() + packer.GetPacketLength());
}

// Cuts bytes into 65-byte input reports with report id 0, the last one zero padded.
std::deque<Bytes> Reports(const Bytes& bytes) {
  std::deque<Bytes> reports;
  for (std::size_t at = 0; at < bytes.size(); at += 64) {
    Bytes r(65, 0);
    std::copy(bytes.begin() + static_cast<long>(at),
              bytes.begin() + static_cast<long>(std::min(bytes.size(), at + 64)), r.begin() + 1);
    reports.push_back(std::move(r));
  }
  return reports;
}

class UsbTest : public ::testing::Test {
 protected:
  UsbTest() {
    state.clock = &clock;
    usb.SetExitEvent(&exitEvent);
  }
  int ReadAll(Bytes& out, std::uint32_t length, bool singlePass) {
    out.assign(length, 0xEE);
    const int n = usb.Read(out.data(), length, singlePass);
    return n;
  }

  FakeSleeper clock;
  FakeHidState state;
  ExitEvent exitEvent;
  CUsb usb{"/dev/hidraw0", std::make_shared<FakeHidBackend>(state), &clock};
  GlogCapture log;
};

TEST_F(UsbTest, PacketsGoOutAsZeroPaddedReportsCountedWhole) {
  ASSERT_EQ(usb.Open(), 0);
  const Bytes small = Packet(4);  // 10 bytes
  ASSERT_EQ(small.size(), 10u);
  EXPECT_EQ(usb.Write(small.data(), 10), 64);
  ASSERT_EQ(state.output.size(), 1u);
  Bytes expected(65, 0);
  std::copy(small.begin(), small.end(), expected.begin() + 1);
  EXPECT_EQ(state.output[0], expected);

  state.output.clear();
  const Bytes large = Packet(94);  // 100 bytes
  EXPECT_EQ(usb.Write(large.data(), 100), 128);
  ASSERT_EQ(state.output.size(), 2u);
  EXPECT_EQ(Bytes(state.output[0].begin() + 1, state.output[0].end()),
            Bytes(large.begin(), large.begin() + 64));
  Bytes second(65, 0);
  std::copy(large.begin() + 64, large.end(), second.begin() + 1);
  EXPECT_EQ(state.output[1], second);
}

TEST_F(UsbTest, FailedReportIsRetriedUntilTheWriteLimit) {
  ASSERT_EQ(usb.Open(), 0);
  const Bytes packet = Packet(4);
  state.failingWrites = 3;
  EXPECT_EQ(usb.Write(packet.data(), 10), 64);
  EXPECT_EQ(state.output.size(), 1u);

  state.failingWrites = 1000000;
  EXPECT_EQ(usb.Write(packet.data(), 10), 0);
  EXPECT_GE(clock.Elapsed(), 2000ms);
  EXPECT_LT(clock.Elapsed(), 2100ms);
}

TEST_F(UsbTest, WriteNeedsAnOpenDeviceAndAnExitEvent) {
  const Bytes packet = Packet(4);
  EXPECT_EQ(usb.Write(packet.data(), 10), 0);
  EXPECT_TRUE(log.Contains("invalid hid device to write (m_hUsb)"));
  CUsb noEvent("/dev/hidraw0", std::make_shared<FakeHidBackend>(state), &clock);
  ASSERT_EQ(noEvent.Open(), 0);
  EXPECT_EQ(noEvent.Write(packet.data(), 10), 0);
  EXPECT_TRUE(log.Contains("invalid hid device to write (m_hExitEvent)"));
}

// Reports are read back to back; the read ends with the report that completes the packet and
// hands back exactly the packet, the padding held back.
TEST_F(UsbTest, ReplyInTwoReportsIsGatheredWhole) {
  ASSERT_EQ(usb.Open(), 0);
  const Bytes reply = Packet(64);  // 70 bytes
  state.input = Reports(reply);
  state.input.push_back(Bytes(65, 0x55));  // must not be read
  Bytes got;
  EXPECT_EQ(ReadAll(got, 4096, false), 70);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 70), reply);
  EXPECT_EQ(state.input.size(), 1u);
  EXPECT_TRUE(log.Contains("--- Rcv 2 blocks, length = 128 bytes"));
  EXPECT_EQ(clock.Elapsed(), 0ms);  // no pause between the reports
}

TEST_F(UsbTest, FirstReportWaitsTheCommandsReplyTimeout) {
  ASSERT_EQ(usb.Open(), 0);
  usb.SetReplyTimeout(3000);
  Bytes got;
  EXPECT_EQ(ReadAll(got, 4096, false), 0);
  ASSERT_FALSE(state.readLimits.empty());
  EXPECT_EQ(state.readLimits.front(), 3000ms);
  EXPECT_EQ(clock.Elapsed(), 3000ms);
}

TEST_F(UsbTest, SinglePassReadsOneReportWithAShortWait) {
  ASSERT_EQ(usb.Open(), 0);
  state.input = Reports(Packet(64));
  Bytes got;
  EXPECT_EQ(ReadAll(got, 4096, true), 64);  // incomplete, but one pass only
  EXPECT_EQ(ReadAll(got, 4096, true), 64);
  EXPECT_EQ(ReadAll(got, 4096, true), 0);
  EXPECT_EQ(state.readLimits, std::vector<std::chrono::milliseconds>(3, 100ms));
  EXPECT_EQ(clock.Elapsed(), 100ms);
  EXPECT_FALSE(log.Contains("--- Rcv"));
}

// A damaged packet ends the read as soon as its length is in (the parser judges it); an
// incomplete one when no report follows within the packet's pause, not the 100 ms between the
// reports of a reply; nothing at all at the total limit.
TEST_F(UsbTest, IncompleteDamagedOrMissingRepliesEnd) {
  ASSERT_EQ(usb.Open(), 0);
  usb.SetPacketPause(300);
  Bytes damaged = Packet(40);
  damaged.back() ^= 0xFF;
  struct Case {
    const char* name;
    std::deque<Bytes> reports;
    int gathered;
    std::chrono::milliseconds took;
  };
  const Case cases[] = {
      {"first half of a long packet", {Reports(Packet(200)).front()}, 64, 300ms},
      {"damaged checksum", Reports(damaged), 46, 0ms},
      {"nothing at all", {}, 0, 5000ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.input = c.reports;
    const auto start = clock.Elapsed();
    Bytes got;
    EXPECT_EQ(ReadAll(got, 4096, false), c.gathered);
    EXPECT_EQ(clock.Elapsed() - start, c.took);
    usb.Close();  // drops what was held, as the reopen before each exchange does
    ASSERT_EQ(usb.Open(), 0);
  }
}

// A packet cut half way is dated when its last report came, not when the read gave up on the
// rest; a lone start byte is no packet yet, and the read ends at the gap between reports.
TEST_F(UsbTest, BytesAreDatedWhenTheyCameAndOnlyAHeaderWithLengthHoldsTheRead) {
  ASSERT_EQ(usb.Open(), 0);
  usb.SetPacketPause(5000);
  Bytes loneStart(65, 0);
  loneStart[1] = 0xAC;
  struct Case {
    const char* name;
    std::deque<Bytes> reports;
    std::chrono::milliseconds took;
  };
  const Case cases[] = {
      {"first half of a long packet", {Reports(Packet(200)).front()}, 5000ms},
      {"a lone start byte", {loneStart}, 100ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock.Advance(1000ms);
    state.input = c.reports;
    const auto came = clock.Now();
    Bytes got;
    EXPECT_GT(ReadAll(got, 4096, false), 0);
    EXPECT_EQ(clock.Now() - came, c.took);
    const std::optional<ByteArrival> arrival = usb.LastArrival();
    ASSERT_TRUE(arrival.has_value());
    EXPECT_EQ(arrival->clock, static_cast<const void*>(static_cast<Sleeper*>(&clock)));
    EXPECT_EQ(arrival->at, came);
    usb.Close();
    ASSERT_EQ(usb.Open(), 0);
  }
}

// A device that fails (unplugged) ends the read at once with what came, not at the time limit
// as a silent one does, and says so in the log.
TEST_F(UsbTest, AFailedDeviceEndsTheReadAtOnce) {
  ASSERT_EQ(usb.Open(), 0);
  state.readsFail = true;
  Bytes got;
  EXPECT_EQ(ReadAll(got, 4096, false), 0);
  EXPECT_EQ(clock.Elapsed(), 0ms);
  EXPECT_TRUE(log.Contains("the HID device failed to read"));
  std::uint8_t report[65];
  EXPECT_EQ(usb.ReadReport(report, false), 0);
}

TEST_F(UsbTest, ReadStopsWhenTheBufferIsFull) {
  ASSERT_EQ(usb.Open(), 0);
  const Bytes packet = Packet(200);
  state.input = Reports(packet);
  Bytes got;
  EXPECT_EQ(ReadAll(got, 100, false), 100);
  EXPECT_EQ(got, Bytes(packet.begin(), packet.begin() + 100));
  EXPECT_TRUE(log.Contains("--- Rcv 2 blocks, length = 128 bytes"));
}

TEST_F(UsbTest, SetExitEventEndsReadsAtOnce) {
  ASSERT_EQ(usb.Open(), 0);
  state.input = Reports(Packet(4));
  exitEvent.Set();
  Bytes got;
  EXPECT_EQ(ReadAll(got, 64, false), 0);
  EXPECT_EQ(got, Bytes(64, 0));  // the buffer is cleared all the same
  EXPECT_EQ(state.input.size(), 1u);
  const Bytes packet = Packet(4);
  EXPECT_EQ(usb.Write(packet.data(), 10), 0);
}

TEST_F(UsbTest, OpenTakesReportSizesOnceAndReportsErrors) {
  state.inputLength = 33;
  state.outputLength = 17;
  EXPECT_EQ(usb.Open(), 0);
  EXPECT_EQ(usb.Open(), 0);
  EXPECT_EQ(state.opens, 1);
  EXPECT_EQ(usb.InputPayloadLength(), 32);
  EXPECT_EQ(usb.OutputPayloadLength(), 16);
  const Bytes packet = Packet(4);
  EXPECT_EQ(usb.Write(packet.data(), 10), 16);

  usb.Close();
  state.openError = 13;
  EXPECT_EQ(usb.Open(), 13);
  EXPECT_FALSE(usb.IsOpen());
}

TEST(UsbEnumHid, DevicesWithoutSerialNumberAreLeftOut) {
  FakeHidState state;
  FakeHidBackend backend(state);
  state.devices = {{"/dev/hidraw0", "KV0001"}, {"/dev/hidraw1", ""}, {"/dev/hidraw2", "KV0002"}};
  std::vector<HidDeviceInfo> found;
  EXPECT_EQ(CUsb::EnumHid(CUsb::kVendorId, CUsb::kProductId, found, backend), 1);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].serialNumber, "KV0001");
  EXPECT_EQ(found[1].path, "/dev/hidraw2");
  state.listFails = true;
  found.clear();
  EXPECT_EQ(CUsb::EnumHid(CUsb::kVendorId, CUsb::kProductId, found, backend), 0);
}

TEST(HidReportDescriptor, SizesOfVendorReports) {
  // Vendor page, 64-byte input and output reports without report ids.
  const Bytes plain = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x01, 0x15, 0x00,
                       0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x81, 0x02, 0x09, 0x01,
                       0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x91, 0x02, 0xC0};
  auto sizes = ParseHidReportDescriptor(plain.data(), plain.size());
  ASSERT_TRUE(sizes);
  EXPECT_EQ(sizes->inputLength, 65u);
  EXPECT_EQ(sizes->outputLength, 65u);
  EXPECT_FALSE(sizes->numberedReports);

  // Report id 1 with 32 bytes in, 2 with 16 bytes + 4 bits out.
  const Bytes numbered = {0x85, 0x01, 0x75, 0x08, 0x95, 0x20, 0x81, 0x02, 0x85, 0x02,
                          0x95, 0x10, 0x91, 0x02, 0x75, 0x01, 0x95, 0x04, 0x91, 0x02};
  sizes = ParseHidReportDescriptor(numbered.data(), numbered.size());
  ASSERT_TRUE(sizes);
  EXPECT_EQ(sizes->inputLength, 33u);
  EXPECT_EQ(sizes->outputLength, 18u);
  EXPECT_TRUE(sizes->numberedReports);

  // An item that runs past the end, and a descriptor without output reports.
  EXPECT_FALSE(ParseHidReportDescriptor(plain.data(), 17));
  EXPECT_FALSE(ParseHidReportDescriptor(plain.data(), 20));
}

}  // namespace
