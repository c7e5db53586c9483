// An operation's instrument that falls silent is lost at the silence limit of its last byte, on
// the program's clock: every wait of the operation (a reply with no wait of its own, the presence
// query, the pauses between them) ends at what is left of the limit, nothing but the steps that
// put the instrument back is sent past it, and a station and the detector docked in it share one
// silence.
#include <gtest/gtest.h>

#include "model/product/link_operation.h"
#include "model/product/product_result.h"
#include "model/scripted_link.h"

namespace {

using std::chrono::milliseconds;

constexpr std::uint32_t kBusy = 0x10000000;
const milliseconds kLimit = LinkOperation::kSilenceLimit;

Bytes BusyRequest() { return Pkt({0x00, 0x00}); }
Bytes BusyReply() { return Pkt({0x00, 0x01, 0x00}); }

class PuttingBackProduct : public RecordingProduct {
 public:
  using Product::PutBack;
};

class SilenceLimitTest : public ScriptedProductTest {
 protected:
  void SetUp() override {
    ScriptedProductTest::SetUp();
    script->waitsOn = &sleeper;
  }
};

TEST_F(SilenceLimitTest, ASilentInstrumentIsLostAtTheLimitOfItsLastByteAndNothingIsSentAfter) {
  PuttingBackProduct p;
  Bind(p);
  const LinkOperation operation(p);
  sleeper.Advance(milliseconds(1500));  // the operation's own work before the instrument talks
  script->Expect(BusyRequest(), BusyReply());
  ASSERT_TRUE(p.IsReady());
  const auto lastByte = sleeper.Now();
  // Every ask waits the link's own 500 ms, then the presence query is asked with pauses until
  // the limit: the last wait is cut to what is left of it.
  script->unanswered = BusyRequest();
  EXPECT_NE(p.ExecuteCommandById(kBusy), kProductOk);
  EXPECT_EQ(operation.Fault(), kProductRespTimeout);
  EXPECT_EQ(sleeper.Now() - lastByte, kLimit);

  // Lost: nothing more is asked. A step that puts the instrument back still goes out, in case
  // it ignored only the others, but its reply is not waited for.
  const std::size_t written = script->writes.size();
  EXPECT_NE(p.ExecuteCommandById(kBusy), kProductOk);
  EXPECT_EQ(script->writes.size(), written);
  EXPECT_FALSE(p.PutBack([&] { return p.IsReady(); }));
  EXPECT_EQ(script->writes.size(), written + 1);
  EXPECT_LE(sleeper.Now() - lastByte, kLimit + milliseconds(1));
}

TEST_F(SilenceLimitTest, TheLinksOwnReplyWaitEndsWithTheLimit) {
  const LinkOperation operation(product);
  script->Expect(BusyRequest(), BusyReply());
  ASSERT_TRUE(product.IsReady());
  // A relay-off left unanswered (it counts as done) keeps the program waiting from its request
  // through the steps after it.
  const auto unansweredAt = sleeper.Now();
  script->unanswered = Pkt({0xFF, 0xF5, 0x02});
  ASSERT_EQ(product.SetRelayOff(), kProductOk);
  sleeper.Advance(milliseconds(4800) - std::chrono::duration_cast<milliseconds>(sleeper.Now() - unansweredAt));
  // 200 ms are left: the reply of a command with no wait of its own is waited for that long.
  script->unanswered = BusyRequest();
  EXPECT_NE(product.ExecuteCommandById(kBusy), kProductOk);
  EXPECT_EQ(operation.Fault(), kProductRespTimeout);
  EXPECT_EQ(sleeper.Now() - unansweredAt, kLimit);
}

TEST_F(SilenceLimitTest, AStationAndItsDockedDetectorShareOneSilence) {
  RecordingProduct station;
  RecordingProduct docked;
  Bind(docked);
  Bind(station);
  docked.SetDeviceEntry(station.GetDeviceEntry());  // a docked detector talks on its station's link
  const LinkOperation stationOperation(station);
  const LinkOperation dockedOperation(docked);
  // The docked detector talks through the station for longer than the limit ...
  for (int second = 0; second < 8; ++second) {
    sleeper.Advance(milliseconds(1000));
    script->Expect(BusyRequest(), BusyReply());
    ASSERT_TRUE(docked.IsReady());
  }
  // ... so the station, heard on the same link, is not silent: its relay request goes out and
  // is answered.
  script->Expect(BusyRequest(), BusyReply());
  EXPECT_TRUE(station.IsReady());
  EXPECT_EQ(stationOperation.Fault(), 0);
  EXPECT_EQ(dockedOperation.Fault(), 0);
}

// The program waits on the instrument only while a request of its own is unanswered: the user
// reading a question or holding a Pause after a whole reply, however long, is no silence; after a
// request the instrument left unanswered the same time is.
TEST_F(SilenceLimitTest, OnlyARequestLeftUnansweredIsWaitedOn) {
  struct Case {
    const char* name;
    bool answeredBefore;    // a request was answered whole before the hold
    bool unansweredBefore;  // then one went unanswered (a relay-off, which counts as done)
    bool answered;
  };
  for (const Case& c : {Case{"hold before the first request", false, false, true},
                        Case{"hold after a whole reply", true, false, true},
                        Case{"hold after a request left unanswered", true, true, false}}) {
    SCOPED_TRACE(c.name);
    RecordingProduct p;
    Bind(p);
    const LinkOperation operation(p);
    if (c.answeredBefore) {
      script->Expect(BusyRequest(), BusyReply());
      ASSERT_TRUE(p.IsReady());
    }
    const auto unansweredAt = sleeper.Now();
    if (c.unansweredBefore) {
      script->unanswered = Pkt({0xFF, 0xF5, 0x02});
      ASSERT_EQ(p.SetRelayOff(), kProductOk);
    }
    sleeper.Advance(milliseconds(7000));
    EXPECT_EQ(p.SilentFor(), c.unansweredBefore ? sleeper.Now() - unansweredAt : milliseconds(0));
    if (c.answered) script->Expect(BusyRequest(), BusyReply());
    const std::size_t written = script->writes.size();
    EXPECT_EQ(p.IsReady(), c.answered);
    EXPECT_EQ(operation.Fault(), c.answered ? 0 : kProductRespTimeout);
    // A wait already past the limit sends nothing more.
    EXPECT_EQ(script->writes.size(), written + (c.answered ? 1 : 0));
    if (c.answered) {
      EXPECT_EQ(p.SilentFor(), milliseconds(0)) << "a whole reply ends the wait";
    }
    EXPECT_TRUE(script->Done());
    script->unanswered.clear();
  }
}

// A station's relay-off that went unanswered counts as done, but carried no byte: the silence
// still runs from the last byte, and the operation records that.
TEST_F(SilenceLimitTest, OnlyBytesFromTheLinkEndASilenceAndTheRecordCountsFromTheLastOne) {
  RecordingProduct station;
  RecordingProduct docked;
  Bind(docked);
  Bind(station);
  docked.SetDeviceEntry(station.GetDeviceEntry());
  {
    const LinkOperation stationOperation(station);
    const LinkOperation dockedOperation(docked);
    script->Expect(BusyRequest(), BusyReply());
    ASSERT_TRUE(station.IsReady());
    const auto lastByte = sleeper.Now();
    script->unanswered = Pkt({0xFF, 0xF5, 0x02});
    EXPECT_EQ(station.SetRelayOff(), kProductOk);
    ASSERT_LT(sleeper.Now() - lastByte, kLimit);
    // The docked detector, asked next on the same link, has the station's silence.
    script->unanswered = BusyRequest();
    EXPECT_FALSE(docked.IsReady());
    EXPECT_EQ(dockedOperation.Fault(), kProductRespTimeout);
    EXPECT_EQ(sleeper.Now() - lastByte, kLimit);
    sleeper.Advance(milliseconds(250));  // the operation's own end steps
  }
  EXPECT_EQ(docked.SilenceAtOperationEnd(), kLimit + milliseconds(250));
  EXPECT_EQ(sleeper.Now() - docked.LastByteAtOperationEnd(), kLimit + milliseconds(250));
}

TEST_F(SilenceLimitTest, OutsideAnOperationTheLinksOwnWaitHolds) {
  script->Expect(BusyRequest(), BusyReply());
  ASSERT_TRUE(product.IsReady());
  sleeper.Advance(milliseconds(60000));
  script->Expect(BusyRequest());
  const auto asked = sleeper.Now();
  EXPECT_FALSE(product.IsReady());
  EXPECT_EQ(sleeper.Now() - asked, milliseconds(500));
}

}  // namespace
