// The relay sequence to a docked instrument, the verification of the selected device, the
// firmware upgrade requests and the template views, without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "fake_model_operations.h"
#include "views/view_factory.h"
#include "vornedlg/device_verification.h"
#include "vornedlg/firmware_launch.h"
#include "vornedlg/relay_sequence.h"
#include "vornedlg/selected_device.h"
#include "vornedlg/template_dispatch.h"

namespace {

using Texts = std::vector<std::string>;

// Stand-in model objects, compared by address only.
struct Objects {
  // One eight-byte word per handle, so Get(0) to Get(9) give distinct addresses. An index past 9
  // would point outside the array. The words hold no Product, so a handle from Get must never be
  // dereferenced.
  alignas(16) std::array<std::uint64_t, 10> storage{};
  Product* Get(int i) { return reinterpret_cast<Product*>(&storage[i]); }
};

// Googletest builds a new fixture for each test, so call logs, open failures and relay answers set
// in one test do not reach the next. Within a test the fake is shared, which is why the looped
// cases clear its calls first. The names given here are what the expected call texts, such as
// "OpenPort station", are spelled with.
class DeviceOperationsTest : public testing::Test {
 protected:
  DeviceOperationsTest() {
    models.Name(station(), "station");
    models.Name(instrument(), "instrument");
  }
  // Slots 0 and 1 of the shared storage. Tests that need more objects take further slots from Get
  // directly, and may use slot 1 in another role.
  Product* station() { return objects.Get(0); }
  Product* instrument() { return objects.Get(1); }

  Objects objects;
  FakeModelOperations models;
};

// The acceptance rule decides what counts as switched: an answer of 2 is refused under kExactlyOne
// but taken under kNonZero, and 0 is refused under both. The body's run count and the full call
// order are checked for each row.
TEST_F(DeviceOperationsTest, RelaySequenceOrderAndAcceptance) {
  struct Case {
    RelayAccept accept;
    std::uint8_t answer;
    bool switched;
  };
  for (const Case c : {Case{RelayAccept::kExactlyOne, 1, true}, Case{RelayAccept::kExactlyOne, 2, false},
                       Case{RelayAccept::kExactlyOne, 0, false}, Case{RelayAccept::kNonZero, 2, true},
                       Case{RelayAccept::kNonZero, 0, false}}) {
    SCOPED_TRACE(testing::Message() << "answer " << int(c.answer));
    models.ClearCalls();
    models.relayOnAnswer = c.answer;
    int runs = 0;
    // The comma operator counts the run and then returns true. A false outcome.result can
    // therefore only mean that the body was not run, which is what the rows with a refused answer
    // expect.
    const RelayOutcome outcome = RunThroughStation(models, *station(), 3, c.accept, [&] { return ++runs, true; });
    EXPECT_TRUE(outcome.opened);
    EXPECT_EQ(outcome.switched, c.switched);
    EXPECT_EQ(outcome.result, c.switched);
    EXPECT_EQ(runs, c.switched ? 1 : 0);
    // The relay is switched off and given 200 to settle before the channel is switched on. After a
    // refused switch-on no second SetRelayOff is expected, yet the port that was opened must still
    // be closed.
    Texts want = {"OpenPort station", "SetRelayOff station", "Wait 200", "SetRelayOn station 3"};
    if (c.switched) want.push_back("SetRelayOff station");
    want.push_back("ClosePort station");
    EXPECT_EQ(models.Texts(), want);
  }
}

// The body would return true, so the false result shows that it was not taken from the body. A
// port that failed to open is not closed either: the failed OpenPort is the whole log.
TEST_F(DeviceOperationsTest, RelaySequenceStopsWhenTheStationDoesNotOpen) {
  models.openFails.insert(station());
  const RelayOutcome outcome = RunThroughStation(models, *station(), 1, RelayAccept::kNonZero, [] { return true; });
  EXPECT_FALSE(outcome.opened);
  EXPECT_FALSE(outcome.result);
  EXPECT_EQ(models.Texts(), (Texts{"OpenPort station"}));
}

// Live readings run until stopped, between the relay switched on and off again; a station that
// does not open or switch still has the body run once, told to stop before it asks anything.
TEST_F(DeviceOperationsTest, AWorkerBodyRunsOnceThroughTheStationOrStoppedAtOnce) {
  struct Case {
    bool opens;
    std::uint8_t answer;
    bool switched;
    Texts around;  // the model calls, the body's as "body"
  };
  const Texts relayOn = {"OpenPort station", "SetRelayOff station", "Wait 200", "SetRelayOn station 3"};
  // Takes its texts by value, so each row extends its own copy and relayOn stays the common prefix
  // for the next one.
  const auto with = [](Texts texts, std::initializer_list<const char*> more) {
    texts.insert(texts.end(), more.begin(), more.end());
    return texts;
  };
  // The position of "body" is the point of these rows. With the relay on, the body runs before the
  // relay goes off and the port closes. With answer 0, the station's port is closed first and the
  // body runs afterwards. With no open port, nothing but the body follows OpenPort.
  for (const Case& c : {Case{true, 2, true, with(relayOn, {"body", "SetRelayOff station", "ClosePort station"})},
                        Case{true, 0, false, with(relayOn, {"ClosePort station", "body"})},
                        Case{false, 2, false, {"OpenPort station", "body"}}}) {
    SCOPED_TRACE(testing::Message() << "opens " << c.opens << ", answer " << int(c.answer));
    models.ClearCalls();
    models.openFails.clear();
    if (!c.opens) models.openFails.insert(station());
    models.relayOnAnswer = c.answer;
    // Nobody requests a stop on this source. When the body sees stop_requested() as true, the
    // request must come from RunWorkerThroughStation itself and not from the caller's token.
    std::stop_source worker;
    std::vector<bool> stopAsked;
    const RelayOutcome outcome = RunWorkerThroughStation(
        models, *station(), 3, RelayAccept::kNonZero, worker.get_token(), [&](std::stop_token stop) {
          stopAsked.push_back(stop.stop_requested());
          // Serves as a marker: it puts the body's run into the same log as the relay calls, so
          // that their relative order can be compared.
          models.ReadIdentity(*instrument());
        });
    EXPECT_EQ(outcome.opened, c.opens);
    EXPECT_EQ(outcome.switched, c.switched);
    EXPECT_EQ(stopAsked, std::vector<bool>{!c.switched}) << "the body runs once";
    Texts calls = models.Texts();
    // The log has no entry of its own for the body, so its marker call is renamed to match the
    // "body" entry in the expected texts.
    std::replace(calls.begin(), calls.end(), std::string("ReadIdentity instrument"), std::string("body"));
    EXPECT_EQ(calls, c.around);
  }
}

// Each row changes one condition against the first, where the serial read from the link equals the
// one already known. The result code and the text id derived from it are checked together; a match
// has text id 0.
TEST_F(DeviceOperationsTest, VerificationResults) {
  struct Case {
    const char* name;
    std::uint32_t code;
    bool usbDisk, bootLoader, openFails, readFails;
    const char* serialAfter;
    std::uint8_t want;
    int textId;
  };
  // The serial comparison ignores case, so "sn-0001" still matches "SN-0001". The disk and boot
  // loader rows keep a matching serial and a working link, which shows that the flag alone gives
  // result 2.
  const Case cases[] = {
      {"same serial", 0x110000, false, false, false, false, "SN-0001", 0, 0},
      {"case differs only", 0x110000, false, false, false, false, "sn-0001", 0, 0},
      {"another instrument", 0x110000, false, false, false, false, "SN-0002", 1, 745},
      {"usb disk", 0x110000, true, false, false, false, "SN-0001", 2, 109},
      {"boot loader", 0x110000, false, true, false, false, "SN-0001", 2, 109},
      {"link does not open", 0x110000, false, false, true, false, "SN-0001", 3, 124},
      {"identity read fails", 0x110000, false, false, false, true, "SN-0001", 3, 124},
      {"family without verification", 0x30000, false, false, false, false, "SN-0001", 3, 124},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fake per row keeps an open failure or a failed read from carrying over into the
    // following rows.
    FakeModelOperations fresh;
    fresh.serials[instrument()] = "SN-0001";
    fresh.serialsAfterRead[instrument()] = c.serialAfter;
    if (c.openFails) fresh.openFails.insert(instrument());
    fresh.results["ReadSerialNumber"] = !c.readFails;
    SelectedDevice device;
    device.viewCode = c.code;
    device.formaldehyde = instrument();
    device.isUsbDisk = c.usbDisk;
    device.inBootLoader = c.bootLoader;
    const std::uint8_t result = VerifyDevice(fresh, device);
    EXPECT_EQ(result, c.want);
    EXPECT_EQ(VerificationTextId(result), c.textId);
  }
  SelectedDevice none;
  none.viewCode = 0x110000;  // the record holds no object
  EXPECT_EQ(VerifyDevice(models, none), Verification::kNoAnswer);
}

// The view code and the parent station's family choose the path, and the call log shows which one
// was taken. For example, 0x10000 without a parent closes the port, sets 9600 and reopens it,
// while the same code under family 5 goes through the relay on channel 2 and leaves the
// instrument's own port alone.
TEST_F(DeviceOperationsTest, VerificationRoutesByFamily) {
  models.serials[instrument()] = "A1";
  models.serials[station()] = "S1";
  struct Case {
    const char* name;
    std::uint32_t code;
    int parentFamily;
    Texts want;
  };
  const Case cases[] = {
      {"single-gas on a direct link reopens at 9600", 0x10000, 0,
       {"ClosePort instrument", "SetBaudRate instrument 9600", "OpenPort instrument", "ReadSerialNumber instrument",
        "ClosePort instrument"}},
      {"docked single-gas through the station", 0x10000, 5,
       {"OpenPort station", "SetRelayOff station", "Wait 200", "SetRelayOn station 2", "ReadSerialNumber instrument",
        "SetRelayOff station", "ClosePort station"}},
      {"station switches its relay off first", 0x30001, 0,
       {"OpenPort station", "SetRelayOff station", "ReadSerialNumber station", "ClosePort station"}},
      {"multi-gas identity", 0x130000, 0, {"OpenPort instrument", "ReadIdentity instrument", "ClosePort instrument"}},
      {"gateway link check", 0x20000, 0, {"OpenPort instrument", "CheckLink instrument", "ClosePort instrument"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    models.ClearCalls();
    SelectedDevice device;
    device.viewCode = c.code;
    device.parentStationFamily = c.parentFamily;
    device.channel = 2;
    device.station = station();
    // One object fills three fields, so the log reads "instrument" whichever field the code
    // selects. The rows therefore tell apart the call sequences, not the fields.
    device.singleGas = device.multiGas = device.gateway = instrument();
    EXPECT_EQ(VerifyDevice(models, device), Verification::kSameDevice);
    EXPECT_EQ(models.Texts(), c.want);
  }
  // A station that does not switch the relay leaves the instrument unasked.
  models.relayOnAnswer = 0;
  // Answer 0 fails under either acceptance rule, so this holds whichever rule the docked multi-gas
  // path uses.
  SelectedDevice docked;
  docked.viewCode = 0x40000;
  docked.parentStationFamily = 12;
  docked.station = station();
  docked.multiGas = instrument();
  EXPECT_EQ(VerifyDevice(models, docked), Verification::kNoAnswer);
}

// Positions in the products array are fixed by role: 0 station, 1 single-gas, 3 pid, 4 multi-gas,
// 5 diffusion or family 22, and 7 gateway. Entries left out of a braced list are null, so
// comparing whole arrays also proves that no other position was filled.
TEST_F(DeviceOperationsTest, UpgradeRequestsFillTheirPositions) {
  Product* s = objects.Get(0);
  Product* single = objects.Get(1);
  Product* multi = objects.Get(2);
  Product* diffusion = objects.Get(3);
  Product* gateway = objects.Get(4);
  Product* pid = objects.Get(5);

  SelectedDevice docked;
  docked.station = s;
  docked.singleGas = single;
  docked.viewCode = 0x10000;
  FirmwareUpgradeRequest want{0x10003, {s, single}};
  EXPECT_EQ(UpgradeRequestFor(docked, 0x10003), want);

  SelectedDevice multiGas;
  multiGas.station = s;
  multiGas.multiGas = multi;
  // The product id is passed in by the caller, and 7 is arbitrary here because just the products
  // are compared.
  EXPECT_EQ(UpgradeRequestFor(multiGas, 7).products, (std::array<Product*, 8>{s, nullptr, nullptr, nullptr, multi}));

  // Although the record has a station, position 0 is expected to stay null for this instrument,
  // unlike the multi-gas record above.
  SelectedDevice family22;
  family22.station = s;
  family22.family22 = diffusion;
  EXPECT_EQ(UpgradeRequestFor(family22, 7).products,
            (std::array<Product*, 8>{nullptr, nullptr, nullptr, nullptr, nullptr, diffusion}));

  SelectedDevice onlyStation;
  onlyStation.station = s;
  EXPECT_EQ(UpgradeRequestFor(onlyStation, 7).products, (std::array<Product*, 8>{s}));

  struct Case {
    std::uint32_t code;
    std::uint32_t productId;
    std::array<Product*, 8> products;
  };
  // All these fields are filled at once, so the view code alone must pick the right ones. The same
  // object is in diffusionMultiGas and family22; the 0x120000 and 0x170000 rows differ in whether
  // the station goes along.
  SelectedDevice boot;
  boot.station = s;
  boot.singleGas = single;
  boot.multiGas = multi;
  boot.diffusionMultiGas = diffusion;
  boot.family22 = diffusion;
  boot.gateway = gateway;
  boot.pid = pid;
  // The product id is not always the view code: 0x140000 maps to 0x10000, 0x130000 to 0x40000, and
  // 0x120F01 to 0x30001 with the station alone, despite sharing its high half with 0x120000.
  const Case cases[] = {
      {0x140000, 0x10000, {s, single}},
      {0x120F01, 0x30001, {s}},
      {0x20000, 0x20000, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, gateway}},
      {0x130000, 0x40000, {s, nullptr, nullptr, nullptr, multi}},
      {0xA0000, 0xA0000, {nullptr, nullptr, nullptr, pid}},
      {0x120000, 0x120000, {s, nullptr, nullptr, nullptr, nullptr, diffusion}},
      {0x170000, 0x170000, {nullptr, nullptr, nullptr, nullptr, nullptr, diffusion}},
  };
  for (const Case& c : cases) {
    boot.viewCode = c.code;
    const auto request = BootLoaderRequestFor(boot).request;
    ASSERT_TRUE(request.has_value()) << std::hex << c.code;
    EXPECT_EQ(*request, (FirmwareUpgradeRequest{c.productId, c.products})) << std::hex << c.code;
  }
  // A code without an upgrade yields neither a request nor a refusal text, which sets it apart
  // from the refused docked instruments in the next test.
  boot.viewCode = 0x30002;
  const BootLoaderLaunch none = BootLoaderRequestFor(boot);
  EXPECT_FALSE(none.request.has_value());
  EXPECT_EQ(none.refusal, 0);
}

// The station's relay follows the product id's low 16 bits: a docked instrument in its boot
// loader gets its own channel there, never channel 0 for every slot, and the family id stays in
// the high bits. Where the channel cannot be told, nothing is opened and the reason is given.
TEST_F(DeviceOperationsTest, BootLoaderRequestsCarryTheDockedInstrumentsChannel) {
  Product* s = objects.Get(0);
  Product* single = objects.Get(1);
  Product* multi = objects.Get(2);
  Product* diffusion = objects.Get(3);
  struct Case {
    const char* name;
    std::uint32_t code;
    int stationFamily;  // 0: not docked
    std::uint32_t channel;
    bool station = true;
    bool instrument = true;
    std::optional<std::uint32_t> productId = std::nullopt;  // none: refused
  };
  // The expected id is the family's base plus the zero-based channel: 0x130000 in slot 2 has base
  // 0x40000 and channel 1, giving 0x40001. A channel of 0x10001 does not fit the low half; cut to
  // 16 bits it would become 1 and switch slot 2 instead.
  const Case cases[] = {
      {"single-gas, station 7, slot 1", 0x10000, 7, 0, true, true, 0x10000},
      {"single-gas, station 7, slot 2", 0x10000, 7, 1, true, true, 0x10001},
      {"single-gas of family 2, station 7, slot 2", 0xB0000, 7, 1, true, true, 0x10001},
      {"single-gas of family 20, station 5, slot 2", 0x100000, 5, 1, true, true, 0x10001},
      {"single-gas, station 5, slot 1", 0x10000, 5, 0, true, true, 0x10000},
      {"multi-gas, station 12, slot 1", 0x40000, 12, 0, true, true, 0x40000},
      {"multi-gas, station 12, slot 2", 0x40000, 12, 1, true, true, 0x40001},
      {"multi-gas of family 8, docked, slot 2", 0x130000, 12, 1, true, true, 0x40001},
      {"diffusion, station 15, slot 1", 0x120000, 15, 0, true, true, 0x120000},
      {"diffusion, station 15, slot 2", 0x120000, 15, 1, true, true, 0x120001},
      {"diffusion, station 16, slot 3", 0x120000, 16, 2, true, true, 0x120002},
      // On its own line the low bits hold its link index, which no relay takes.
      {"single-gas on its own line", 0x10000, 0, 3, false, true, 0x10000},
      {"diffusion on its own line", 0x120000, 0, 2, false, true, 0x120000},
      {"multi-gas on its own line", 0x40000, 0, 5, false, true, 0x40000},
      // Refused: no station to switch, no instrument in that slot, or a channel the id cannot
      // hold without naming another family (a family-5 station, a family-12 one, a family-15
      // one) or at all.
      {"single-gas docked without its station", 0x10000, 7, 1, false, true},
      {"single-gas docked, no instrument in the slot", 0x10000, 7, 1, true, false},
      {"diffusion docked without its station", 0x120000, 15, 1, false, true},
      {"multi-gas docked, no instrument in the slot", 0x40000, 12, 0, true, false},
      {"single-gas channel naming a station", 0x10000, 7, 0x0F00, true, true},
      {"multi-gas channel naming a station", 0x40000, 12, 0x0F01, true, true},
      {"diffusion channel naming a station", 0x120000, 15, 0x1F01, true, true},
      {"channel past 16 bits", 0x10000, 7, 0x10001, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectedDevice d;
    d.viewCode = c.code;
    d.inBootLoader = true;
    d.parentStationFamily = c.stationFamily;
    d.channel = c.channel;
    d.station = c.station ? s : nullptr;
    // The dialog's position of the instrument, and the field its record fills.
    const bool diffusionCode = c.code == 0x120000;
    const bool multiGasCode = c.code == 0x40000 || c.code == 0x130000;
    // A reference to the record's own pointer, so the assignment below fills the field that
    // BootLoaderRequestFor reads. A plain pointer copy would leave the record empty.
    Product*& field = diffusionCode ? d.diffusionMultiGas : multiGasCode ? d.multiGas : d.singleGas;
    field = !c.instrument ? nullptr : diffusionCode ? diffusion : multiGasCode ? multi : single;
    // Position 0 takes whatever station the record has, so it is null for the instruments on their
    // own line, and the other positions start as null.
    std::array<Product*, 8> products{d.station};
    products[diffusionCode ? 5 : multiGasCode ? 4 : 1] = field;
    const BootLoaderLaunch launch = BootLoaderRequestFor(d);
    // Rows that leave out productId expect a refusal with its reason. They stop here, since there
    // is no request to dereference.
    if (!c.productId) {
      EXPECT_FALSE(launch.request.has_value());
      EXPECT_EQ(launch.refusal, kTextDockedChannelUnknown);
      continue;
    }
    EXPECT_EQ(launch.refusal, 0);
    ASSERT_TRUE(launch.request.has_value());
    EXPECT_EQ(*launch.request, (FirmwareUpgradeRequest{*c.productId, products}));
  }
}

// The sub-type matters for 0x140000, where 2 and 3 give different views and 3 shares the view of
// 0xC0000. The low half of the code counts too: 0x30003 has a view and 0x30002 has none, which
// comes back as an empty optional.
TEST(TemplateViewFor, CodesAndSubTypes) {
  EXPECT_EQ(TemplateViewFor(0xC0000, 0), ViewSlot::kGX600);
  EXPECT_EQ(TemplateViewFor(0x140000, 2), ViewSlot::kGX610);
  EXPECT_EQ(TemplateViewFor(0x140000, 3), ViewSlot::kGX600);
  EXPECT_EQ(TemplateViewFor(0x30003, 0), ViewSlot::kGX800);
  EXPECT_EQ(TemplateViewFor(0x170000, 0), ViewSlot::kGX920Second);
  EXPECT_EQ(TemplateViewFor(0x130000, 0), ViewSlot::kRQ130);
  EXPECT_FALSE(TemplateViewFor(0x30002, 0).has_value());
  EXPECT_FALSE(TemplateViewFor(0x20000, 0).has_value());
}

}  // namespace
