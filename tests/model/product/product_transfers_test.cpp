// Compressed, multi-packet and stream transfers over a scripted link.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>

#include "model/log_lines.h"
#include "model/scripted_link.h"
#include "utils/tool/lzss.h"

namespace {

using std::chrono::milliseconds;

Bytes Compress(const Bytes& plain) {
  Bytes out(4000);
  LzssBufferDesc d{plain.data(), static_cast<std::uint16_t>(plain.size()), out.data(),
                   static_cast<std::uint16_t>(out.size()), 0};
  EXPECT_TRUE(CompressBuffer(d));
  out.resize(d.outputLength);
  return out;
}

Bytes Wrapped(std::uint16_t code, const Bytes& inner) {
  return Pkt(Concat({{static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)},
                     Compress(inner)}));
}

// A burst reply packet: record count 1, record index, packet index, 4 record bytes.
Bytes BurstPacket(std::uint8_t index) {
  return Pkt({0xFF, 0xF4, 0x03, 0x01, 0, 0, 0, index, index, 0xA0, 0xA1, 0xA2, 0xA3});
}

class ProductTransfersTest : public ScriptedProductTest {};

TEST_F(ProductTransfersTest, CompressedProductIdTravelsWrapped) {
  product.SetCommandResult(1);
  script->Expect(Wrapped(0xFFF2, {0x00, 0x15}),
                 Wrapped(0xFFF3, {0x00, 0x16, 0x00, 0x04, 0x00, 0x01}));
  EXPECT_EQ(product.ExecuteCommandById(0x10001500), kProductOk);
  EXPECT_EQ(product.GetInstrumentId(), 0x00040001u);
}

TEST_F(ProductTransfersTest, CompressedReplyOutcomesTable) {
  product.SetCommandResult(1);
  Bytes huge(2000, 0);
  huge[0] = 0x00;
  huge[1] = 0x16;
  const struct {
    const char* name;
    Bytes reply;
    std::uint8_t want;
    const char* logText;
  } cases[] = {
      {"wrapper not supported", Pkt({0xFF, 0xFF}), kProductNotSupported,
       "command Encryption Command not supported"},
      {"inner not supported", Wrapped(0xFFF3, {0xFF, 0xFF}), kProductNotSupported,
       "command 0x10001500 not supported"},
      {"inner length differs", Wrapped(0xFFF3, {0x00, 0x16, 0x00, 0x04, 0x00, 0x01, 0x00}),
       kProductRespLengthWrong, "should be 6 for response command 0x10001500"},
      {"inner beyond 1536 bytes", Wrapped(0xFFF3, huge), kProductParseFailed,
       "does not expand to a reply within 1536 bytes"},
      {"outer code wrong", Pkt({0xFF, 0xF4, 0x00}), kProductRespWrong,
       "command Encryption Command wrong response 255 244"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogLines log;
    script->Expect(Wrapped(0xFFF2, {0x00, 0x15}), c.reply);
    EXPECT_EQ(product.Transact(Index(0x10001500), nullptr, 0), c.want);
    EXPECT_TRUE(log.Contains(c.logText)) << log.All();
  }
}

// A station's relay requests and the enciphered requests to the detector docked in it share one
// link: a reply that one of them owes and that comes late is passed over by the other.
TEST_F(ProductTransfersTest, CompressedAndPlainRequestsPassOverEachOthersLateReplies) {
  LogLines log;
  const Bytes relayOff = Pkt({0xFF, 0xF5, 0x02});
  const Bytes relayOffReply = Pkt({0xFF, 0xF6, 0x02, 0x01});
  const Bytes productId = Wrapped(0xFFF2, {0x00, 0x15});
  const Bytes productIdReply = Wrapped(0xFFF3, {0x00, 0x16, 0x00, 0x04, 0x00, 0x01});
  script->Expect(relayOff);  // unanswered: the relay counts as off
  EXPECT_EQ(product.SetRelayOff(), kProductOk);
  product.SetCommandResult(1);
  script->ExpectChunks(productId, {relayOffReply, productIdReply});
  EXPECT_EQ(product.Transact(Index(0x10001500), nullptr, 0), kProductOk);
  EXPECT_TRUE(log.Contains("command 0x10001500 skips the late reply of an earlier request"));

  script->Expect(productId);
  EXPECT_EQ(product.Transact(Index(0x10001500), nullptr, 0), kProductRespTimeout);
  product.SetCommandResult(0);
  script->ExpectChunks(relayOff, {productIdReply, relayOffReply});
  EXPECT_EQ(product.SetRelayOff(), kProductOk);
  EXPECT_TRUE(log.Contains("command 0x10fff502 skips the late reply of an earlier request"));
  EXPECT_TRUE(script->pending.empty()) << "the relay-off's own reply was read";
}

TEST_F(ProductTransfersTest, IncompressibleRequestIsRefusedUnsent) {
  Bytes data(250);
  std::mt19937 random(7);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  EXPECT_EQ(product.TransactCompressed(Index(0x10002000), data.data(),
                                       static_cast<std::uint16_t>(data.size())),
            kProductPackFailed);
  const Bytes tooLong(255, 'A');  // code + 255 > 256
  EXPECT_EQ(product.TransactCompressed(Index(0x10002000), tooLong.data(),
                                       static_cast<std::uint16_t>(tooLong.size())),
            kProductPackFailed);
  EXPECT_TRUE(script->writes.empty());
}

const Bytes kBurstRequest = Pkt({0xFF, 0xF3, 0x03});

TEST_F(ProductTransfersTest, MultiPacketDispatchesEveryIntactPacket) {
  const int index = Index(RecordingProduct::kBurstLogData);
  script->Expect(kBurstRequest, Concat({BurstPacket(0), BurstPacket(1), BurstPacket(2)}));
  EXPECT_EQ(product.TransactMultiPacket(index, nullptr, 0), kProductOk);
  EXPECT_EQ(product.replies.size(), 3u);

  product.replies.clear();
  Bytes damaged = BurstPacket(1);
  damaged[8] ^= 0x40;
  LogLines log;
  script->Expect(kBurstRequest, Concat({BurstPacket(0), damaged, BurstPacket(2)}));
  EXPECT_EQ(product.TransactMultiPacket(index, nullptr, 0), kProductOk);
  ASSERT_EQ(product.replies.size(), 2u);
  EXPECT_EQ(product.replies[0][7], 0);
  EXPECT_EQ(product.replies[1][7], 2);
  EXPECT_TRUE(log.Contains("offset 19 length 19 in command 285209347 failed to parse"));
}

TEST_F(ProductTransfersTest, MultiPacketFindsHeaderBehindOddNoiseAndBoundsLength) {
  const int index = Index(RecordingProduct::kBurstLogData);
  // One stray byte: stepping two bytes at a time would walk over the header.
  script->Expect(kBurstRequest, Concat({{0x00}, BurstPacket(0), {0x55, 0x55, 0x55}, BurstPacket(1)}));
  EXPECT_EQ(product.TransactMultiPacket(index, nullptr, 0), kProductOk);
  EXPECT_EQ(product.replies.size(), 2u);

  // A length field promising more than arrived ends the walk without reading past the bytes.
  product.replies.clear();
  Bytes cut = BurstPacket(1);
  cut[3] = 0x40;
  script->Expect(kBurstRequest, Concat({BurstPacket(0), cut}));
  EXPECT_EQ(product.TransactMultiPacket(index, nullptr, 0), kProductOk);
  EXPECT_EQ(product.replies.size(), 1u);

  script->Expect(kBurstRequest);
  EXPECT_EQ(product.TransactMultiPacket(index, nullptr, 0), kProductRespTimeout);
}

TEST_F(ProductTransfersTest, StreamConsumesPacketsKeepsPartialAndMeasuresSilence) {
  const int index = Index(RecordingProduct::kBurstLogData);
  const Bytes second = BurstPacket(1);
  const Bytes secondHead(second.begin(), second.begin() + 7);
  const Bytes secondTail(second.begin() + 7, second.end());
  // Packet 0, then packet 1 split over two polls with a quiet poll between, then packet 2.
  script->ExpectChunks(kBurstRequest, {Concat({BurstPacket(0), secondHead}), {}, {}, secondTail,
                                       {}, BurstPacket(2)});
  EXPECT_EQ(product.TransactStream(index, nullptr, 0), kProductOk);
  ASSERT_EQ(product.replies.size(), 3u);
  for (std::uint8_t i = 0; i < 3; ++i) EXPECT_EQ(product.replies[i][7], i);
  // Three quiet 1 ms polls before the last burst, then 3 × 1000 ms of silence.
  EXPECT_EQ(sleeper.Elapsed(), milliseconds(3 + 3000));
}

TEST_F(ProductTransfersTest, StreamSilenceWindowIsThreeRowBudgets) {
  const int index = Index(RecordingProduct::kSubDeviceCount);  // wait 4 s
  script->ExpectChunks(Pkt({0xFF, 0xF5, 0x00}), {Pkt({0xFF, 0xF6, 0x00, 0x00, 0x02})});
  EXPECT_EQ(product.TransactStream(index, nullptr, 0), kProductOk);
  EXPECT_EQ(product.replies.size(), 1u);
  EXPECT_EQ(sleeper.Sleeps().size(), 12000u);
  EXPECT_EQ(sleeper.Elapsed(), milliseconds(12000));
}

// A request from a thread that does not hold the link (the detector docked on a station's link,
// asked from another worker) is refused before it changes anything of the link: the holder's
// received bytes and the replies its link still owes stay as they were, and nothing is written.
// So for a plain, a compressed and a stream request; each fails as unsent.
TEST_F(ProductTransfersTest, ARefusedRequestLeavesTheHoldersLinkAsItWas) {
  const struct {
    const char* name;
    std::function<std::uint8_t(RecordingProduct&)> send;
  } cases[] = {
      {"plain", [](RecordingProduct& p) { return p.Transact(Index(0x10001500), nullptr, 0); }},
      {"compressed",
       [](RecordingProduct& p) {
         p.SetCommandResult(1);
         return p.Transact(Index(0x10001500), nullptr, 0);
       }},
      {"stream",
       [](RecordingProduct& p) { return p.TransactStream(Index(RecordingProduct::kBurstLogData), nullptr, 0); }},
  };
  // This thread holds the link: its last request went unanswered, and bytes it has not taken yet
  // lie in the receive buffer.
  const Bytes busyQuery = Pkt({0x00, 0x00});
  script->Expect(busyQuery);
  ASSERT_EQ(product.Transact(Index(0x10000000), nullptr, 0), kProductRespTimeout);
  DeviceEntry& link = *product.GetDeviceEntry();
  ASSERT_EQ(link.owedReplies.Count(), 1u);
  const Bytes held = Pkt({0x00, 0x01, 0x00});
  std::copy(held.begin(), held.end(), link.receiveBuffer.begin());
  link.receivedLength = static_cast<std::uint32_t>(held.size());
  const std::size_t writes = script->writes.size();

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingProduct other;
    other.SetDeviceManager(&com);
    other.SetDeviceEntry(product.GetDeviceEntry());
    other.SetSleeper(&sleeper);
    other.SetInstrumentCodes(codes);
    std::uint8_t result = kProductOk;
    bool refused = false;
    std::thread([&] {
      result = c.send(other);
      refused = CommonCom::TakeClaimRefused();
    }).join();
    EXPECT_EQ(result, kProductSendFailed);
    EXPECT_TRUE(refused);
    EXPECT_EQ(link.owedReplies.Count(), 1u) << "the holder's owed replies changed";
    ASSERT_EQ(link.receivedLength, held.size()) << "the holder's received bytes changed";
    EXPECT_EQ(Bytes(link.receiveBuffer.begin(), link.receiveBuffer.begin() + held.size()), held);
    EXPECT_EQ(script->writes.size(), writes);
  }

  // The holder goes on: the link is still its own.
  script->Expect(busyQuery, Pkt({0x00, 0x01, 0x00}));
  EXPECT_EQ(product.Transact(Index(0x10000000), nullptr, 0), kProductOk);
}

TEST_F(ProductTransfersTest, StreamEndsAtOnceWhenLinkIsClosing) {
  script->Expect(kBurstRequest);
  product.GetDeviceEntry()->exitEvent.Set();
  EXPECT_EQ(product.TransactStream(Index(RecordingProduct::kBurstLogData), nullptr, 0),
            kProductOk);
  EXPECT_EQ(sleeper.Elapsed(), milliseconds(0));
  product.GetDeviceEntry()->exitEvent.Reset();
}

}  // namespace
