// The run's one loss latch: a request left unanswered on all its tries loses the instrument, and
// nothing after it reaches the instrument but the relay off that lets a module go; a refusal, a
// try answered at last, a probe, an expected silence and an application's silence before the run
// knows what runs lose nothing.
#include "model/firmware/latched_upgrade_target.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/firmware/latched_upgrade_device.h"
#include "support/fake_upgrade_device.h"

namespace {

using Op = FakeBootLoader::Op;

struct LatchCase {
  const char* name;
  std::function<void(FakeUpgradeDevice&)> script;   // how the instrument answers
  std::function<void(UpgradeDevice&)> steps;        // what the run asks before the erase
  bool lost;
};

class LatchedUpgradeTargetTest : public ::testing::TestWithParam<LatchCase> {};

// After the case's steps the run asks for an erase, a write and the application's start: they
// reach the instrument only while it is not lost.
TEST_P(LatchedUpgradeTargetTest, AnUnansweredRequestStopsEveryLaterOne) {
  const LatchCase& c = GetParam();
  FakeUpgradeDevice inner;
  inner.modules = {FakeUpgradeDevice::Slot{{0xFFFE0006}}};
  c.script(inner);
  LatchedUpgradeDevice device(inner);
  UpgradeTarget& target = device.Target();
  c.steps(device);
  EXPECT_EQ(target.Lost(), c.lost);
  const std::size_t before = inner.loader.journal.size();
  inner.loader.erasesUnanswered = false;
  inner.loader.NoteRequest(true);
  const std::uint8_t block[4] = {1, 2, 3, 4};
  EXPECT_EQ(target.ProductEraseData(0x0000, 0x400), !c.lost);
  EXPECT_EQ(target.WriteBlock(0x0000, 4, block), !c.lost);
  EXPECT_EQ(target.RunApp(), !c.lost);
  EXPECT_EQ(inner.loader.journal.size() - before, c.lost ? 0u : 3u);
  // A lost instrument's module is still let go.
  const std::size_t offs = inner.Count("SetRelayOff");
  device.SetRelayOff();
  EXPECT_EQ(inner.Count("SetRelayOff"), offs + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LatchedUpgradeTargetTest,
    ::testing::Values(
        LatchCase{"AnsweredRequests", [](FakeUpgradeDevice&) {},
                  [](UpgradeDevice& d) {
                    d.SelectSensorModule(0);
                    d.ReadProductId();
                    d.Target().ReadAttachedVersion();
                  },
                  false},
        // Whatever step sent it: the selection, the id, an erase.
        LatchCase{"SelectionUnanswered", [](FakeUpgradeDevice& f) { f.modules[0].selectionUnanswered = true; },
                  [](UpgradeDevice& d) {
                    d.Target().IsInBootloader();
                    d.SelectSensorModule(0);
                  },
                  true},
        LatchCase{"IdUnanswered", [](FakeUpgradeDevice& f) { f.modules[0].idReadsUnanswered = true; },
                  [](UpgradeDevice& d) {
                    d.SelectSensorModule(0);
                    d.ReadProductId();
                  },
                  true},
        LatchCase{"EraseUnanswered", [](FakeUpgradeDevice& f) { f.loader.unansweredErases = {1}; },
                  [](UpgradeDevice& d) { d.Target().ProductEraseData(0x0000, 0x400); }, true},
        // An answer that says no is no loss.
        LatchCase{"EraseRefused", [](FakeUpgradeDevice& f) { f.loader.failingErases = {1}; },
                  [](UpgradeDevice& d) { d.Target().ProductEraseData(0x0000, 0x400); }, false},
        // The tries of one step: lost only when the last try goes unanswered.
        LatchCase{"ATryAnsweredAtLast", [](FakeUpgradeDevice& f) { f.loader.unansweredErases = {1, 2}; },
                  [](UpgradeDevice& d) {
                    const UpgradeTarget::Tries tries(d.Target(), UpgradeTarget::Tries::kOfOneStep);
                    for (int i = 0; i < 3; ++i) d.Target().ProductEraseData(0x0000, 0x400);
                    EXPECT_FALSE(d.Target().Lost());
                  },
                  false},
        LatchCase{"NoTryAnswered", [](FakeUpgradeDevice& f) { f.loader.erasesUnanswered = true; },
                  [](UpgradeDevice& d) {
                    {
                      const UpgradeTarget::Tries tries(d.Target(), UpgradeTarget::Tries::kOfOneStep);
                      for (int i = 0; i < 3; ++i) d.Target().ProductEraseData(0x0000, 0x400);
                      EXPECT_FALSE(d.Target().Lost()) << "lost before the step gave up";
                    }
                  },
                  true},
        // Before the run knows what runs: an application request unanswered is a boot loader's
        // silence, until the probe that follows is unanswered too and the instrument is still
        // silent; a link that is gone is a loss at once.
        LatchCase{"TheIdUnansweredBeforeTheProbe", [](FakeUpgradeDevice& f) { f.loader.NoteRequest(false); },
                  [](UpgradeDevice& d) {
                    d.ReadProductId();
                    d.Target().IsInBootloader();
                  },
                  false},
        LatchCase{"NeitherTheIdNorTheProbeAnswered", [](FakeUpgradeDevice& f) { f.loader.NoteRequest(false); },
                  [](UpgradeDevice& d) {
                    d.ReadProductId();
                    d.Target().IsInBootloader();
                    EXPECT_FALSE(d.Target().Lost()) << "lost by a silence the run expects";
                    d.Target().QueryAttachedProductId();
                  },
                  true},
        LatchCase{"TheLinkGoneBeforeTheProbe",
                  [](FakeUpgradeDevice& f) {
                    f.loader.NoteRequest(false);
                    f.loader.linkGone = true;
                  },
                  [](UpgradeDevice& d) { d.ReadProductId(); }, true},
        // Silences the run expects: a boot loader probe, a restart.
        LatchCase{"ProbeUnanswered", [](FakeUpgradeDevice& f) { f.loader.NoteRequest(false); },
                  [](UpgradeDevice& d) { d.Target().IsInBootloader(); }, false},
        LatchCase{"SilenceExpected", [](FakeUpgradeDevice& f) { f.loader.erasesUnanswered = true; },
                  [](UpgradeDevice& d) {
                    const UpgradeTarget::Tries restart(d.Target(), UpgradeTarget::Tries::kSilenceExpected);
                    d.Target().ProductEraseData(0x0000, 0x400);
                  },
                  false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
