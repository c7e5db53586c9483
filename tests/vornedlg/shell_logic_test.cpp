// Pure logic of the main window: tree item decoding, button plans, progress estimates, the
// error and range texts and the status-bar layout.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "views/view_factory.h"
#include "vornedlg/button_states.h"
#include "vornedlg/error_text.h"
#include "vornedlg/item_data.h"
#include "vornedlg/progress_estimate.h"
#include "vornedlg/vorne_ids.h"

namespace {

using C = ShellControl;

// ---- item data ----

TEST(DecodeItemData, DeviceDecodingTable) {
  // A row with ok false leaves its other fields unchecked, since the loop moves on as soon as the
  // decoder has refused the data.
  struct Case {
    std::uint32_t data;
    bool ok;
    std::uint32_t code, channel;
    bool boot, disk;
  };
  // The rows show three layouts. With 0x10000 the link sits in the low bits and bit 31 marks the
  // boot loader, so 0x80010003 splits into code 0x10000, link 3 and the flag. A station keeps its
  // link in bits 4 to 7, because the lowest bits belong to its code: 0x30001 with link 5 is
  // 0x30051. A disk item has its code in the upper half and the drive letter in the lower half.
  const Case cases[] = {
      {0x80010003, true, 0x10000, 3, true, false},    // single-gas on link 3 in its boot loader
      {0x10F20, true, 0x10F00, 2, false, false},      // family-5 station on link 2
      {0x140201, true, 0x140000, 1, false, false},    // family 17, sub-type 2 dropped
      {0x30001 | (5 << 4), true, 0x30001, 5, false, false},
      {0x120F01 | (9 << 4), true, 0x120F01, 9, false, false},
      {0x11F00, true, 0x11F00, 0, false, false},      // accepted although never written
      {0x30002, true, 0x30002, 0, false, false},
      {0x170012, true, 0x170000, 0x12, false, false}, // all 16 bits for a device lookup
      {0x120007, true, 0x120000, 7, false, false},
      {0x20004, true, 0x20000, 4, false, false},
      {(0xCCCCu << 16) | 'E', true, 0xCCCCu << 16, 'E', false, true},
      {(0x9999u << 16) | 'F', true, 0x9999u << 16, 'F', false, true},
      {0, false, 0, 0, false, false},                 // the root
      {0x50000, false, 0, 0, false, false},           // no view has this code
      {0x80000000, false, 0, 0, false, false},        // boot bit alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.data);
    const auto item = DecodeItemData(c.data, DecodeFor::kDevice);
    // The fatal assertion ends the test on a mismatch, so the lines below never dereference an
    // empty optional.
    ASSERT_EQ(item.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(item->code, c.code);
    EXPECT_EQ(item->channel, c.channel);
    EXPECT_EQ(item->inBootLoader, c.boot);
    EXPECT_EQ(item->isUsbDisk, c.disk);
  }
}

TEST(DecodeItemData, FamilyDecodingDiffersFromDevice) {
  // Family 22 keeps the link in the low 4 bits for the family decode only.
  EXPECT_EQ(DecodeItemData(0x170012, DecodeFor::kFamily)->channel, 2u);
  // These codes are valid items for a device lookup but name nothing in a family lookup, so a
  // caller that decodes for the family has to cope with an empty result.
  for (std::uint32_t code : {0x30002u, 0x41F00u, 0x42F00u}) {
    EXPECT_TRUE(DecodeItemData(code, DecodeFor::kDevice)) << std::hex << code;
    EXPECT_FALSE(DecodeItemData(code, DecodeFor::kFamily)) << std::hex << code;
  }
}

// The item data has four bits for a station's link, so links above 15 are cut when the item is
// written. The optional third argument of the decoder carries the full index and replaces the cut
// one.
TEST(DecodeItemData, FullLinkIndexBeatsTheFourBitField) {
  // A station on link 17: the data can hold only 17 & 0xF = 1.
  const std::uint32_t station = StationItemData(0x30001, 17, false);
  // 17 & 0xF is 1, which shifted into bits 4 to 7 is 0x10, and 0x30001 | 0x10 is 0x30011.
  EXPECT_EQ(station, 0x30011u);
  EXPECT_EQ(DecodeItemData(station, DecodeFor::kDevice)->channel, 1u);
  EXPECT_EQ(DecodeItemData(station, DecodeFor::kDevice, 17u)->channel, 17u);
  // Without masking, link 17 would have spilled into the code bits and lost the item.
  EXPECT_EQ(DecodeItemData(0x30001 | (17 << 4), DecodeFor::kDevice), std::nullopt);

  // The sub-type goes to bits 8 and up (0x200), link 18 is cut to 18 & 0xF = 2, and the boot flag
  // is bit 31. Together with 0x140000 that makes 0x80140202.
  const std::uint32_t family17 = Family17ItemData(2, 18, true);
  EXPECT_EQ(family17, 0x80140202u);
  const auto item = DecodeItemData(family17, DecodeFor::kDevice, 18u);
  // The sub-type is dropped from the decoded code, while the boot flag is still reported when the
  // link comes from the extra argument.
  EXPECT_EQ(item->code, 0x140000u);
  EXPECT_EQ(item->channel, 18u);
  EXPECT_TRUE(item->inBootLoader);
  // Items whose data holds the whole link ignore the extra value.
  EXPECT_EQ(DecodeItemData(0x10003, DecodeFor::kDevice, 99u)->channel, 3u);
}

TEST(StationFamilyOfItem, ParentDataToFamily) {
  // Link bits and the boot bit must not disturb the match: 0x40F01 | 0x30 is a station on link 3
  // and still family 12. Two codes, 0x10F00 and 0x11F00, share family 5. Data that is no station,
  // such as 0x10000 or the root's 0, gives 0.
  const std::pair<std::uint32_t, int> cases[] = {
      {0x40F01 | 0x30, 12}, {0x120F01, 15}, {0x30001 | 0x80000000, 7}, {0x30002, 13},
      {0x30003, 16},        {0x10F00, 5},   {0x11F00 | 0x20, 5},      {0x10000, 0}, {0, 0},
  };
  for (const auto& [data, family] : cases) EXPECT_EQ(StationFamilyOfItem(data), family) << std::hex << data;
}

TEST(InfoTipForItem, StationMaskFirstThenCode) {
  // Text id 0 stands for no tip, here for the root.
  EXPECT_EQ(InfoTipForItem(0).textId, 0);
  // 0x30021 matches no plain code. The tip is found because the link bits are masked off for
  // stations before the comparison.
  EXPECT_EQ(InfoTipForItem(0x30001 | 0x20).textId, 819);
  EXPECT_EQ(InfoTipForItem(0x30002).textId, 159);
  // The prefix is a C string, so its characters are compared and not the pointer.
  EXPECT_STREQ(InfoTipForItem(0x30002).prefix, "DOXA - ");
  EXPECT_EQ(InfoTipForItem(0xC0003).textId, 835);
  EXPECT_EQ(InfoTipForItem(0x100001).textId, 836);
  // Sub-type 2 and link 1 are both ignored when the tip for 0x140000 is chosen.
  EXPECT_EQ(InfoTipForItem(0x140201).textId, 847);
  EXPECT_EQ(InfoTipForItem(0x80010003).textId, 0);  // boot-loader items have no tip
  EXPECT_EQ(InfoTipForItem((0xDDDDu << 16) | 'G').textId, 0);
}

// The second argument is the sub-type. It decides the slot for 0x140000, where 1 and 3 lead to
// different views.
TEST(ViewSlotForCode, SubTypeAndCodesWithoutView) {
  EXPECT_EQ(ViewSlotForCode(0x140000, 1), ViewSlot::kGX610);
  EXPECT_EQ(ViewSlotForCode(0x140000, 3), ViewSlot::kGX600);
  EXPECT_EQ(ViewSlotForCode(0xE0000), ViewSlot::kGX600);
  EXPECT_EQ(ViewSlotForCode(0x170000), ViewSlot::kGX920Second);
  EXPECT_EQ(ViewSlotForCode(0x30003), ViewSlot::kGX800);
  EXPECT_EQ(ViewSlotForCode(0xBBBBu << 16), ViewSlot::kGX800T1U);
  // 0x30002 decodes as a valid device item and has an info tip, yet it has no view slot. A decoded
  // item is therefore no promise of a view.
  EXPECT_EQ(ViewSlotForCode(0x30002), std::nullopt);
  EXPECT_EQ(ViewSlotForCode(0x80000), std::nullopt);
}

// ---- button plans ----

ButtonContext Selected(std::uint32_t code, int parentFamily = 0) {
  // Fields not set here keep their defaults, so each test changes just the fact it is about.
  ButtonContext context;
  context.hasDevice = true;
  context.viewCode = code;
  context.parentStationFamily = parentFamily;
  return context;
}

// The result has three states: true and false switch the control, and an empty optional means the
// plan leaves it as it is. Comparing with false therefore fails for an untouched control.
std::optional<bool> Enabled(const ButtonPlan& plan, C c) { return plan[c].enabled; }

TEST(PlanButtons, SimpleStates) {
  const ButtonContext idle = Selected(0x10000);
  // -1 turns everything off whatever runs.
  ButtonContext busy = idle;
  busy.busyCounter = 2;
  // An untouched control would compare unequal to false, so this proves that each one is switched
  // off explicitly, even while the busy counter is above zero.
  for (const auto& c : PlanButtons(-1, 1, busy).controls) EXPECT_EQ(c.enabled, false);

  const ButtonPlan zero = PlanButtons(0, 1, idle);
  // State 0 leaves the user the tree and the search, and turns off the buttons that act on a
  // device.
  EXPECT_EQ(Enabled(zero, C::kTree), true);
  EXPECT_EQ(Enabled(zero, C::kSearch), true);
  for (C c : {C::kRead, C::kWrite, C::kLoad, C::kSave, C::kFirmware, C::kDownload, C::kClear}) {
    EXPECT_EQ(Enabled(zero, c), false);
  }
  const ButtonPlan two = PlanButtons(2, 1, idle);
  EXPECT_EQ(Enabled(two, C::kRead), true);
  EXPECT_EQ(Enabled(two, C::kWrite), false);

  const ButtonPlan disk = PlanButtons(8, 1, idle);
  EXPECT_EQ(Enabled(disk, C::kSearch), true);
  // A default ControlChange means that nothing is changed. State 8 frees the search but leaves
  // Read in whatever state it had.
  EXPECT_EQ(disk[C::kRead], ControlChange{});

  // A running search leaves every state but -1 and 6 alone; so do states out of range.
  for (int state : {0, 1, 2, 3, 8}) {
    // The whole control array is compared with that of an empty plan, so a single stray change in
    // any control fails the test.
    EXPECT_EQ(PlanButtons(state, 1, busy).controls, ButtonPlan{}.controls) << state;
  }
  for (int state : {-2, 10}) EXPECT_EQ(PlanButtons(state, 1, idle).controls, ButtonPlan{}.controls) << state;
}

TEST(PlanButtons, DeviceTableA) {
  // An empty optional in a row expects the plan to leave that property alone. The load column is
  // used for Save as well, because the two buttons go together.
  struct Row {
    const char* name;
    ButtonContext context;
    std::optional<bool> firmware, download, downloadShown, clear, clearShown, load, read;
    std::optional<int> downloadCaption;
  };
  // The contexts below share a view code with another row and differ in one extra fact, which
  // shows what that fact alone changes. The serial flag turns on Firmware for 0x10000 but not
  // Download, unlike docking in a station, which turns on both.
  ButtonContext gx600Serial = Selected(0x10000);
  gx600Serial.gx600Serial = true;
  ButtonContext intra = Selected(0x120000);
  // Intra mode turns Clear from disabled to enabled. The button is shown in both cases.
  intra.gx920IntraMode = true;
  ButtonContext pid5 = Selected(0xA0000);
  // This instrument id is the one PID row that loses Firmware. Id 0xA0006 under the same view code
  // keeps it.
  pid5.pidInstrumentId = 0xA0005;
  ButtonContext pid6 = Selected(0xA0000);
  pid6.pidInstrumentId = 0xA0006;
  const Row rows[] = {
      {"station 7", Selected(0x30001), true, true, true, false, false, true, true, {}},
      {"station 12", Selected(0x40F01), true, true, true, true, true, true, true, {}},
      {"station 16", Selected(0x30003), true, false, false, false, false, false, true, {}},
      {"station 13", Selected(0x30002), true, false, false, false, false, true, true, {}},
      {"single-gas alone", Selected(0xB0000), false, false, false, false, false, true, true, {}},
      {"single-gas docked in 7", Selected(0x10000, 7), true, true, true, false, false, true, true, {}},
      {"single-gas docked in 5", Selected(0x10000, 5), true, true, true, false, false, true, true, {}},
      {"single-gas serial flag", gx600Serial, true, false, false, false, false, true, true, {}},
      {"diffusion", Selected(0x120000), true, true, true, false, true, true, true, 146},
      {"diffusion intra", intra, true, true, true, true, true, true, true, 146},
      {"family 22", Selected(0x170000), true, true, true, true, true, true, true, 146},
      {"pid 0xA0005", pid5, false, true, true, true, true, true, true, {}},
      {"pid other", pid6, true, true, true, true, true, true, true, {}},
      {"family 17", Selected(0x140000), true, false, false, false, false, true, true, {}},
      {"gateway", Selected(0x20000), true, false, false, false, false, false, false, {}},
      {"fixed", Selected(0x80000), true, false, false, false, false, false, false, {}},
  };
  // These five states share one device table, so each row must give the same result in all of
  // them.
  for (int state : {1, 3, 4, 5, 7}) {
    for (const auto& r : rows) {
      SCOPED_TRACE(testing::Message() << r.name << " state " << state);
      const ButtonPlan plan = PlanButtons(state, 1, r.context);
      EXPECT_EQ(Enabled(plan, C::kTree), true);
      EXPECT_EQ(Enabled(plan, C::kSearch), true);
      EXPECT_EQ(Enabled(plan, C::kFirmware), r.firmware);
      EXPECT_EQ(Enabled(plan, C::kDownload), r.download);
      EXPECT_EQ(plan[C::kDownload].shown, r.downloadShown);
      EXPECT_EQ(Enabled(plan, C::kClear), r.clear);
      EXPECT_EQ(plan[C::kClear].shown, r.clearShown);
      EXPECT_EQ(Enabled(plan, C::kLoad), r.load);
      EXPECT_EQ(Enabled(plan, C::kSave), r.load);
      EXPECT_EQ(Enabled(plan, C::kRead), r.read);
      EXPECT_EQ(plan[C::kDownload].captionId, r.downloadCaption);
    }
  }
  // No device selected: only the common part.
  const ButtonPlan none = PlanButtons(1, 1, ButtonContext{});
  // Without a device the common part still enables Read, but Firmware is left untouched and not
  // disabled, because no table row applies.
  EXPECT_EQ(Enabled(none, C::kRead), true);
  EXPECT_EQ(none[C::kFirmware], ControlChange{});
}

TEST(PlanButtons, MultiGasFirmwareRule) {
  struct Row {
    const char* name;
    int parentFamily;
    std::optional<MultiGasFacts> facts;
    bool recordFlag;
    ControlChange want;
  };
  // The order of the rules matters. Docking in family 12 disables Firmware even when the product's
  // facts would allow it. For 0x40EFE and 0x41EFE the first flag decides and the record flag is
  // ignored. For other ids a set record flag hands the decision to the second flag, and without it
  // the button is enabled. The last value of each expected change is the tooltip, 683 when the
  // record flag forbids the button and 115 in the plain case.
  const Row rows[] = {
      {"docked in 12", 12, MultiGasFacts{0x40EFE, true, true}, false, {false, {}, {}, {}}},
      {"docked in 13", 13, std::nullopt, false, {false, {}, {}, {}}},
      {"no product", 0, std::nullopt, false, {true, {}, {}, {}}},
      {"0x40EFE cannot", 0, MultiGasFacts{0x40EFE, false, true}, true, {false, false, {}, {}}},
      {"0x41EFE can", 0, MultiGasFacts{0x41EFE, true, false}, false, {true, true, {}, {}}},
      {"record flag, capability off", 0, MultiGasFacts{0x40001, true, false}, true, {false, false, {}, 683}},
      {"record flag, capability on", 0, MultiGasFacts{0x40001, false, true}, true, {true, true, {}, {}}},
      {"plain", 0, MultiGasFacts{0x40001, false, false}, false, {true, true, {}, 115}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ButtonContext context = Selected(0x40000, r.parentFamily);
    context.multiGas = r.facts;
    context.gx900RecordFlag = r.recordFlag;
    EXPECT_EQ(PlanButtons(1, 1, context)[C::kFirmware], r.want);
  }
}

// In state 6 the busy counter picks the branch: zero uses a device table of its own, a positive
// value means a running transfer, and a negative value has its own step 1. The second argument is
// the step within the branch.
TEST(PlanButtons, DownloadStateSix) {
  // Nothing running: device table B.
  ButtonPlan plan = PlanButtons(6, 1, Selected(0x170000));
  // The values of a ControlChange are enabled, shown, caption id and tooltip id, in that order.
  EXPECT_EQ(plan[C::kDownload], (ControlChange{true, true, 146, {}}));
  EXPECT_EQ(plan[C::kClear], (ControlChange{true, true, 486, 119}));
  plan = PlanButtons(6, 1, Selected(0xA0000));
  EXPECT_EQ(plan[C::kClear].tooltipId, std::nullopt);  // this row keeps its tip
  // A multi-gas detector docked in family 12 keeps Firmware off in this table too, so the docking
  // rule is not limited to the first table.
  plan = PlanButtons(6, 1, Selected(0x40000, 12));
  EXPECT_EQ(Enabled(plan, C::kFirmware), false);
  plan = PlanButtons(6, 1, Selected(0x30001));
  // Clear is disabled and hidden for this station, yet its caption and tip are still reset, so no
  // Stop caption can stay behind on it.
  EXPECT_EQ(plan[C::kClear], (ControlChange{false, false, 486, 119}));
  plan = PlanButtons(6, 1, Selected(0x120000));
  EXPECT_EQ(plan[C::kClear].enabled, false);
  plan = PlanButtons(6, 1, Selected(0x10000));  // a row without download: only captions
  // Neither enabled nor shown is set here, so the button keeps its state from the earlier plan and
  // gets its normal caption back.
  EXPECT_EQ(plan[C::kDownload], (ControlChange{{}, {}, 143, {}}));
  EXPECT_EQ(Enabled(plan, C::kFirmware), true);

  ButtonContext running = Selected(0x40000);
  running.busyCounter = 1;
  plan = PlanButtons(6, 1, running);
  EXPECT_EQ(Enabled(plan, C::kSearch), false);
  EXPECT_EQ(Enabled(plan, C::kFirmware), false);
  // During the first step Download is disabled, and the Clear button is given caption 151 and
  // serves as Stop.
  EXPECT_EQ(plan[C::kDownload], (ControlChange{false, {}, 150, {}}));
  EXPECT_EQ(plan[C::kClear], (ControlChange{true, {}, 151, 118})) << "Stop from the start of the transfer";
  ButtonContext station = Selected(0x10F00);
  station.busyCounter = 1;
  EXPECT_EQ(PlanButtons(6, 1, station)[C::kClear], (ControlChange{false, {}, 151, 118})) << "a station's log has no Stop";
  plan = PlanButtons(6, 2, running);
  // Step 2 changes the caption and tip of Download but not whether it is enabled. The switch-off
  // made in step 1 therefore stays in force, as it does for Search, which this step does not
  // mention.
  EXPECT_EQ(plan[C::kDownload], (ControlChange{{}, {}, 490, 121}));
  EXPECT_EQ(plan[C::kClear], (ControlChange{true, {}, {}, {}}));
  EXPECT_EQ(plan[C::kSearch], ControlChange{});
  plan = PlanButtons(6, 3, running);
  EXPECT_EQ(plan[C::kDownload], (ControlChange{true, {}, 150, 120}));
  // A step the running branch does not know changes nothing.
  EXPECT_EQ(PlanButtons(6, 4, running).controls, ButtonPlan{}.controls);

  // With the counter below zero, step 1 gives Firmware back and puts the Clear caption 486 in
  // place of Stop, while Download stays disabled. Step 2 has no effect in this branch.
  running.busyCounter = -1;
  plan = PlanButtons(6, 1, running);
  EXPECT_EQ(Enabled(plan, C::kFirmware), true);
  EXPECT_EQ(plan[C::kDownload], (ControlChange{false, {}, 485, 117}));
  EXPECT_EQ(plan[C::kClear], (ControlChange{true, {}, 486, 119}));
  EXPECT_EQ(PlanButtons(6, 2, running).controls, ButtonPlan{}.controls);
}

// ---- progress ----

TEST(TimerPercent, FormulasAndCap) {
  struct Case {
    int timer;
    std::uint32_t seconds;
    int links;
    std::uint32_t total;
    std::optional<std::uint32_t> want;
  };
  // The expected values fit six seconds per link for the search, with 0 links counted as 1: 3 s on
  // 2 links is 300 / 12 = 25. Read and write fit a fixed six seconds, so 5 s gives 500 / 6 = 83
  // after truncation. The result stops at 98, so an estimate never shows a finished operation. The
  // export timer has no estimate at all. In the last row, 42950 s in milliseconds times 100 is
  // 4295000000, just past the 32-bit limit of 4294967295.
  const Case cases[] = {
      {VorneTimer::kSearch, 3, 2, 1, 25},       {VorneTimer::kSearch, 12, 2, 1, 98},
      {VorneTimer::kSearch, 500, 2, 1, 98},     {VorneTimer::kSearch, 3, 0, 1, 50},
      {VorneTimer::kRead, 3, 0, 1, 50},         {VorneTimer::kRead, 7200, 0, 1, 98},  // two hours
      {VorneTimer::kWrite, 5, 0, 1, 83},        {VorneTimer::kDownload, 6, 0, 40, 50},
      {VorneTimer::kDownload, 6, 0, 0, 98},     // total 0 counts as 1
      {VorneTimer::kExport, 6, 0, 1, std::nullopt},
      // 32-bit arithmetic would wrap here (about 12 hours) and fall back to 0.
      {VorneTimer::kRead, 42950, 0, 1, 98},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimerPercent(c.timer, c.seconds, c.links, c.total), c.want)
        << "timer " << c.timer << " s " << c.seconds;
  }
  // The unit word comes from the caller, so the function needs no text table.
  EXPECT_EQ(ElapsedSecondsText(12, "seconds"), "12 seconds");
}

TEST(StatusPaneWidths, NarrowAndWideWindows) {
  // The four widths add up to 20 less than the window: 150 + 450 + 150 + 254 = 1004. In the narrow
  // window the first three sit at a minimum. At 2000 they fit 10, 30 and 10 percent, and the last
  // pane takes the rest.
  EXPECT_EQ(StatusPaneWidths(1024), (std::array<int, 4>{150, 450, 150, 254}));
  EXPECT_EQ(StatusPaneWidths(2000), (std::array<int, 4>{200, 600, 200, 980}));
}

// ---- error and range texts ----

std::string FakeText(int id) { return "T" + std::to_string(id); }

// The error value travels in an integer, so a float is passed as its bit pattern and not
// converted: 1000.0f becomes 0x447A0000. A plain cast to integer would make the formatter read a
// different number.
std::intptr_t FloatBits(float value) { return static_cast<std::intptr_t>(std::bit_cast<std::uint32_t>(value)); }

TEST(ErrorTextForCode, FormatsByCode) {
  // Code 9 needs two limits and gets the address of this array as its value, so the array has to
  // live until the loop below is done.
  const float span2[2] = {12.7f, 500.0f};
  struct Case {
    int code;
    std::intptr_t value;
    std::string want;
  };
  // Limits are cut to whole numbers, not rounded: 12.7 prints as 12. The upper limit is
  // right-aligned in seven places after the comma and its space. 123456789 is not exact in a
  // float, and its nearest value is 123456792. Code 9 with value 0 has no limits to read and falls
  // back to text 172, as do codes without a text of their own. Code 0 gives an empty string.
  const Case cases[] = {
      {0, 0, ""},
      {4, FloatBits(1000.0f), "T162 [0,    1000]."},
      {5, FloatBits(20.4f), "T163 [0,      20]."},
      {8, FloatBits(123456789.0f), "T166 [0, 123456792]."},  // wider than 7: not cut
      {10, FloatBits(365.0f), "T160 [0,     365]."},
      {11, FloatBits(180.0f), "T161 [0,     180]."},
      {9, reinterpret_cast<std::intptr_t>(span2), "T167 [12,     500]."},
      {9, 0, "T172"},
      {12, 0x80090016, "T168 0x80090016."},
      {14, 2, "T169 0x2."},
      {17, 0xff, "T171 0xff."},
      {13, 0, "T172"},
      {1, 0, "T172"},
      {18, 0, "T172"},
  };
  // The fake text source returns the id itself, so the comparison shows which text was chosen and
  // does not depend on the real wording.
  for (const auto& c : cases) EXPECT_EQ(ErrorTextForCode(c.code, c.value, FakeText), c.want) << c.code;
}

}  // namespace
