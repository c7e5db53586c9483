// The replies a link still owes: which reply is recognised as the late one of an earlier request
// and passed over, and which is left to the request that waits.
#include <gtest/gtest.h>

#include <vector>

#include "protocol/owed_replies.h"

namespace {

using Head = OwedReplies::Head;
using Bytes = std::vector<std::uint8_t>;

// A station's relay requests share one code and differ by their sub-command.
const Head kRelayOn = Head::ForRequest(0xFFF5, 0x01);
const Head kRelayOff = Head::ForRequest(0xFFF5, 0x02);
const Head kBusy = Head::ForRequest(0x0000, std::nullopt);
const Head kProductId = Head::ForRequest(0x0015, std::nullopt);

const Bytes kRelayOnReply = {0xFF, 0xF6, 0x01, 0x01};
const Bytes kRelayOffReply = {0xFF, 0xF6, 0x02, 0x01};
const Bytes kBusyReply = {0x00, 0x01, 0x00};

TEST(OwedRepliesTest, HeadIsTheReplyCodeAndTheEchoedSubCommand) {
  EXPECT_EQ(kRelayOff.code, 0xFFF6);
  EXPECT_EQ(Head::ForRequest(0x00FF, std::nullopt).code, 0x0100);  // the carry goes into the high byte
  EXPECT_TRUE(kRelayOff.Heads(kRelayOffReply.data(), kRelayOffReply.size()));
  EXPECT_FALSE(kRelayOn.Heads(kRelayOffReply.data(), kRelayOffReply.size()));
  const Bytes codeOnly = {0xFF, 0xF6};
  EXPECT_FALSE(kRelayOff.Heads(codeOnly.data(), codeOnly.size())) << "the sub-command is missing";
  EXPECT_TRUE(kBusy.Heads(kBusyReply.data(), 2));
  EXPECT_FALSE(kBusy.Heads(kBusyReply.data(), 1));
}

struct PassCase {
  const char* name;
  std::vector<Head> owed;  // oldest first; the waiting request's own is owed last
  Head own;
  Bytes reply;
  bool passed;
  std::size_t owedAfter;
};

TEST(OwedRepliesTest, OnlyTheReplyOfAnEarlierRequestStillOwedIsPassedOver) {
  const PassCase cases[] = {
      {"its own reply", {kRelayOff, kRelayOn}, kRelayOn, kRelayOnReply, false, 2},
      {"a silent relay-off's late reply to the relay-on", {kRelayOff, kRelayOn}, kRelayOn, kRelayOffReply, true, 1},
      {"a relay-off reply nobody owes", {kRelayOn}, kRelayOn, kRelayOffReply, false, 1},
      {"a relay-on asked twice answers the relay-off late", {kRelayOn, kRelayOff}, kRelayOff, kRelayOnReply, true, 1},
      {"another command's late reply", {kBusy, kProductId}, kProductId, kBusyReply, true, 1},
      {"a reply of another code nobody owes", {kProductId}, kProductId, kBusyReply, false, 1},
      {"nothing owed", {}, kRelayOn, kRelayOffReply, false, 0},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    OwedReplies owed;
    for (const Head& head : c.owed) owed.Owe(head);
    EXPECT_EQ(owed.PassOver(c.reply.data(), c.reply.size(), c.own), c.passed);
    EXPECT_EQ(owed.Count(), c.owedAfter);
  }
}

TEST(OwedRepliesTest, EachLateReplyIsPassedOverOnceAndItsOwnSettlesOne) {
  OwedReplies owed;
  owed.Owe(kRelayOff);
  owed.Owe(kRelayOff);  // two silent relay-offs
  owed.Owe(kRelayOn);
  EXPECT_TRUE(owed.PassOver(kRelayOffReply.data(), kRelayOffReply.size(), kRelayOn));
  EXPECT_TRUE(owed.PassOver(kRelayOffReply.data(), kRelayOffReply.size(), kRelayOn));
  EXPECT_FALSE(owed.PassOver(kRelayOffReply.data(), kRelayOffReply.size(), kRelayOn)) << "a third was never owed";
  owed.Settle(kRelayOn);
  EXPECT_EQ(owed.Count(), 0u);
  owed.Settle(kRelayOn);  // nothing owed: no change
  EXPECT_EQ(owed.Count(), 0u);
}

TEST(OwedRepliesTest, TheOldestAreForgottenBeyondTheLimit) {
  OwedReplies owed;
  owed.Owe(kBusy);
  for (std::size_t i = 0; i < OwedReplies::kMostOwed; ++i) owed.Owe(kRelayOff);
  EXPECT_EQ(owed.Count(), OwedReplies::kMostOwed);
  EXPECT_FALSE(owed.PassOver(kBusyReply.data(), kBusyReply.size(), kRelayOn)) << "the oldest went first";
}

}  // namespace
