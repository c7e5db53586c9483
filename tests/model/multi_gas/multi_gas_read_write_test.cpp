// The multi-gas search, the firmware capability flags, the per-sensor read masks and the
// configuration write's family rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "model/log_lines.h"
#include "model/multi_gas/multi_gas_fixture.h"

namespace {

// Checks the multi-gas object against a scripted instrument. A test queues the requests it expects
// with their replies, sets some of the object's fields directly, makes the call, and then looks at
// the result, the stored fields and the edited step lists. Writes are answered with a last byte of
// 1 for accepted or 0 for refused. A configuration write reads the running mode, enters mode 8,
// sends its settings, and goes back to mode 7 if that is where it began, so the exchanges are
// queued in that order.
class RecordingSink final : public SearchSink {
 public:
  void OnDeviceFound(DeviceRecord& record) override {
    // The copy comes before the caller's model pointer is cleared, so found keeps the pointer the
    // search passed in; the other way round it would hold null.
    found.push_back(record);
    record.model = nullptr;
  }
  void OnNoAnswer() override { ++noAnswer; }
  std::vector<DeviceRecord> found;
  int noAnswer = 0;
};

// Appends the characters with no terminator. The length comes from the std::string, so a zero byte
// placed inside the text is kept.
Bytes WithText(Bytes head, const std::string& text) {
  head.insert(head.end(), text.begin(), text.end());
  return head;
}

class MultiGasReadTest : public MultiGasTest {
 protected:
  // The reply to the mode read has the code 00 1E, which is also the code of the mode write
  // request below; only the direction tells the two apart.
  void ExpectRunningModeRead(std::uint8_t mode) { Exchange({0x00, 0x1D}, {0x00, 0x1E, mode}); }
  void ExpectRunningModeWrite(std::uint8_t mode) {
    Exchange({0x00, 0x1E, mode}, {0x00, 0x1F, 0x01});
  }
  // One diagnostic write takes three requests under FF F9: sub-command 0 with a fixed eight-letter
  // text, 6 with the state, then 1 without data. Each reply repeats the sub-command ahead of its
  // status byte.
  void ExpectDiagnosticWrite(std::uint8_t state) {
    Exchange({0xFF, 0xF9, 0x00, 'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I'}, {0xFF, 0xFA, 0x00, 0x01});
    Exchange({0xFF, 0xF9, 0x06, state}, {0xFF, 0xFA, 0x06, 0x01});
    Exchange({0xFF, 0xF9, 0x01}, {0xFF, 0xFA, 0x01, 0x01});
  }
  void ExpectVersion(const std::string& version) {
    // The zero byte is added as a one-character string because appending the literal "\0" would
    // add nothing. The version reply here therefore ends in a terminator.
    Exchange({0x00, 0x23}, WithText({0x00, 0x24}, version + std::string(1, '\0')));
  }
  bool HasStep(const std::vector<CommandStep>& steps, std::uint32_t uid) {
    return std::any_of(steps.begin(), steps.end(), [&](const CommandStep& s) { return s.uid == uid; });
  }
};

TEST_F(MultiGasReadTest, CapabilityFlagsFollowTheFirmwareVersion) {
  struct Case {
    const char* version;
    std::uint8_t above46, above75, above79, above55;
  };
  const Case cases[] = {
      {"0.0.4.6", 0, 0, 0, 0}, {"0.0.5.0", 1, 0, 0, 0}, {"0.0.5.5", 1, 0, 0, 0},
      {"0.0.5.6", 1, 0, 0, 1}, {"0.0.7.5", 1, 0, 0, 1}, {"0.0.7.8", 1, 1, 0, 1},
      {"0.0.7.9", 1, 1, 0, 1}, {"0.0.8.0", 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ExpectVersion(c.version);
    ASSERT_TRUE(gas.ReadVersionAndFeatures());
    EXPECT_EQ(gas.fwAbove0046_, c.above46);
    EXPECT_EQ(gas.fwAbove0046B_, c.above46);
    EXPECT_EQ(gas.fwAbove0075_, c.above75);
    EXPECT_EQ(gas.fwAbove0079_, c.above79);
    EXPECT_EQ(gas.fwAbove0055_, c.above55);
    EXPECT_EQ(gas.GetWirelessState(), c.above46);
  }
}

// No exchange is queued: with true as its argument the search reports one record by itself, marked
// as bootloader and with an empty serial number, since nothing was read from an instrument.
TEST_F(MultiGasReadTest, BootloaderSearchReportsWithoutTraffic) {
  RecordingSink sink;
  gas.SetSearchSink(&sink);
  EXPECT_TRUE(gas.Search(true));
  ASSERT_EQ(sink.found.size(), 1u);
  EXPECT_EQ(sink.found[0].bootloader, 1);
  EXPECT_EQ(sink.found[0].serialNumber[0], '\0');
  EXPECT_EQ(sink.found[0].modelFamily, 11);
}

// The refusal has to come before the request is built: the result is false, the read flag stays 0
// and the script has seen no write.
TEST_F(MultiGasReadTest, PumpThresholdIsNeverAskedOutsideFactoryMode) {
  gas.SetSettingsFlags(false, false);
  EXPECT_FALSE(gas.ReadPumpSttThreshold());
  EXPECT_EQ(gas.pumpSttThresholdRead_, 0);
  EXPECT_TRUE(script->writes.empty());
}

TEST_F(MultiGasReadTest, SensorParameterMasksDependOnTheSensor) {
  struct Case {
    const char* name;
    std::uint32_t sensorId;
    const char* version;
    std::uint8_t feature200;
    std::uint8_t mode;
    std::uint16_t mask;
  };
  const Case cases[] = {
      {"CH4 3B: no STEL/TWA, bit 9", 0xFFFE003B, "0.0.8.0", 0, 11, 0x3B3},
      {"PID: STEL/TWA and bit 9", 0xFFFE0006, "0.0.8.0", 0, 11, 0x3BF},
      {"O2 without feature 0x200", 0xFFFE0003, "0.0.8.0", 0, 11, 0x1B3},
      {"O2 with feature 0x200", 0xFFFE0003, "0.0.8.0", 1, 11, 0x1BF},
      {"O2 with feature 0x200 in mode 8", 0xFFFE0003, "0.0.8.0", 1, 8, 0x1B3},
      {"combustible with feature 0x200", 0xFFFE0026, "0.0.8.0", 1, 11, 0x1BF},
      {"CO2 on 0.0.7.8", 0xFFFE001F, "0.0.7.8", 0, 11, 0x1B3},
      {"CO2 on 0.0.7.9", 0xFFFE001F, "0.0.7.9", 0, 11, 0x1BF},
      {"CO", 0xFFFE0001, "0.0.4.6", 0, 11, 0x1BF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectVersion(c.version);
    ASSERT_TRUE(gas.ReadVersionAndFeatures());
    // Set after the version read, so whatever that read does to the feature flag cannot change the
    // case.
    gas.feature200_ = c.feature200;
    EXPECT_EQ(gas.SensorRequestMask(c.sensorId, c.mode), c.mask);
  }
}

// A PID on this firmware starts with mask 0x3BF. When that request fails, bit 9 is taken out and
// the rest is asked again: 0x3BF without 0x200 is 0x1BF, the mask left at the end.
TEST_F(MultiGasReadTest, RefusedParameterNineIsAskedForOnceMore) {
  ExpectVersion("0.0.8.0");
  ASSERT_TRUE(gas.ReadVersionAndFeatures());
  gas.SetSensorModuleCount(1);
  gas.sensors_[0].sensorId = 0xFFFE0006;
  // Every parameter request fails to go out.
  script->failWrites = true;
  (void)gas.ReadSensorConfiguration(11);
  EXPECT_EQ(gas.parameterRequestMask_, 0x1BF);
}

// The version has to be read before writes start to fail, because it selects the old-firmware
// path. With no request getting out, the dates cannot have come from the instrument. The test does
// not know the current day, so it checks a lowest year and that both dates share the same day.
TEST_F(MultiGasReadTest, OldFirmwareGetsTodaysSensorDates) {
  ExpectVersion("0.0.4.6");
  ASSERT_TRUE(gas.ReadVersionAndFeatures());
  gas.SetSensorModuleCount(1);
  gas.sensors_[0].sensorId = 0xFFFE0001;
  script->failWrites = true;
  (void)gas.ReadSensorConfiguration(11);
  EXPECT_GE(gas.sensors_[0].calibrationYear, 2024);
  EXPECT_EQ(gas.sensors_[0].bumpDay, gas.sensors_[0].calibrationDay);
}

// ---- write ----

TEST_F(MultiGasReadTest, CompactFamilyDropsItsMissingSettingsAndAddsItsOwn) {
  // The instrument id selects the family rules, so it is set before the write edits the step list.
  // In a step's uid the two bytes after 0x10 are the request code: 0x10010C00 goes out as 01 0C.
  gas.SetInstrumentId(kCompactMultiGasId);
  ExpectRunningModeRead(7);
  ExpectRunningModeWrite(8);
  // The list after the family's edits, with the settings other groups send left out.
  gas.settingsWriteSteps_ = {{0x10011C00, "set warning time"}, {0x10010C00, "set backlight"}};
  gas.backlightMode_ = 2;
  Exchange({0x01, 0x0C, 0x02}, {0x01, 0x0D, 0x01});
  // This request and the two after it have no step in the list set above; the write adds them for
  // this family. Their fields were not set here, so they carry zeros.
  Exchange({0x01, 0x5E, 0x00}, {0x01, 0x5F, 0x01});
  Exchange({0x01, 0x5C, 0x00}, {0x01, 0x5D, 0x01});
  Exchange(Concat({{0x00, 0x3C}, MgBeU32(0)}), {0x00, 0x3D, 0x01});
  gas.wirelessChannels_[0] = 7;  // no channel to write
  ExpectDiagnosticWrite(0);
  ExpectRunningModeWrite(7);
  EXPECT_TRUE(gas.WriteProductIdentity());
  const auto& steps = gas.GetSettingsWriteSteps();
  // The warning time step was in the list but has no exchange queued, so it must be removed before
  // the sending begins.
  EXPECT_FALSE(HasStep(steps, 0x10011C00));
  EXPECT_TRUE(HasStep(steps, 0x10015E00));
  EXPECT_TRUE(HasStep(steps, 0x10015C00));
  EXPECT_TRUE(HasStep(steps, 0x10003C00));
}

// A setting a family 8 instrument refuses fails the write at once: neither the diagnostic state
// nor the sensors are written after it, and the running mode is put back.
TEST_F(MultiGasReadTest, CompactFamilyFailsOnARefusedSetting) {
  gas.SetInstrumentId(kCompactMultiGasId);
  ExpectRunningModeRead(7);
  ExpectRunningModeWrite(8);
  gas.settingsWriteSteps_ = {{0x10010C00, "set backlight"}};
  gas.backlightMode_ = 2;
  gas.featureRead_ = 0;
  // Four refusals use up the tries: the first request and three repeats.
  for (int i = 0; i < 4; ++i) Exchange({0x01, 0x0C, 0x02}, {0x01, 0x0D, 0x00});
  // The refusal does not cut the settings list short. The three settings of the family still go
  // out, and the failure takes effect after them, which is why no diagnostic write is queued here.
  Exchange({0x01, 0x5E, 0x00}, {0x01, 0x5F, 0x01});
  Exchange({0x01, 0x5C, 0x00}, {0x01, 0x5D, 0x01});
  Exchange(Concat({{0x00, 0x3C}, MgBeU32(0)}), {0x00, 0x3D, 0x01});
  gas.wirelessChannels_[0] = 7;
  ExpectRunningModeWrite(7);
  EXPECT_FALSE(gas.WriteProductIdentity());
  EXPECT_TRUE(script->Done());
}

// An id with bit 0x100 reads no datalog interval, so it must not write the one it never read.
TEST_F(MultiGasReadTest, CompactFamilyWritesTheDatalogIntervalOnlyWhenItHasOne) {
  // The first id has bit 0x100 set and the second does not, so the two differ in whether the
  // interval belongs to the instrument.
  for (const std::uint32_t id : {0x00130100u, 0x00130001u}) {
    SCOPED_TRACE(id);
    gas.SetInstrumentId(id);
    // The list is filled again on each pass because the write edits it in place: the first id
    // removes this step, and the second would otherwise start without it.
    gas.settingsWriteSteps_ = {{0x10FFF305, "set datalog interval time"}};
    gas.datalogInterval_ = 0x012C;
    gas.featureRead_ = 0;
    ExpectRunningModeRead(7);
    ExpectRunningModeWrite(8);
    // The interval is sent high byte first: 0x012C, or 300, becomes 01 2C. The uid 0x10FFF305 ends
    // in the sub-command 05 that follows FF F3.
    if (id == 0x00130001u) Exchange({0xFF, 0xF3, 0x05, 0x01, 0x2C}, {0xFF, 0xF4, 0x05, 0x01});
    Exchange({0x01, 0x5E, 0x00}, {0x01, 0x5F, 0x01});
    Exchange({0x01, 0x5C, 0x00}, {0x01, 0x5D, 0x01});
    Exchange(Concat({{0x00, 0x3C}, MgBeU32(0)}), {0x00, 0x3D, 0x01});
    gas.wirelessChannels_[0] = 7;
    ExpectDiagnosticWrite(0);
    ExpectRunningModeWrite(7);
    EXPECT_TRUE(gas.WriteProductIdentity());
    EXPECT_EQ(HasStep(gas.GetSettingsWriteSteps(), 0x10FFF305), id == 0x00130001u);
    // Checked inside the loop so that an exchange left over from one id cannot serve the next.
    EXPECT_TRUE(script->Done());
  }
}

// With the settings list empty, the policy request 01 1E is the first thing sent after the mode
// change. Its four refusals fail the write on 0.0.5.0. The instrument was found in mode 8, so no
// mode write follows.
TEST_F(MultiGasReadTest, FullFamilyOnOldFirmwareFailsAtTheFeatureCheck) {
  gas.SetSettingsFlags(false, false);
  ExpectVersion("0.0.5.0");
  ASSERT_TRUE(gas.ReadVersionAndFeatures());
  ExpectRunningModeRead(8);
  ExpectRunningModeWrite(8);
  gas.settingsWriteSteps_.clear();
  gas.policySupported_ = 1;
  gas.featureRead_ = 0;
  for (int i = 0; i < 4; ++i) Exchange({0x01, 0x1E, 0x00}, {0x01, 0x1F, 0x00});
  EXPECT_FALSE(gas.WriteProductIdentity());
  EXPECT_TRUE(script->Done());
}

// A setting the instrument refuses fails the write even when the policy after it is taken.
TEST_F(MultiGasReadTest, ARefusedSettingIsNotHiddenByTheAcceptedPolicy) {
  // The language is refused four times and the policy then accepted. The result must combine both;
  // keeping just the last answer would report success.
  gas.SetSettingsFlags(false, false);
  ExpectVersion("0.0.5.0");
  ASSERT_TRUE(gas.ReadVersionAndFeatures());
  ExpectRunningModeRead(8);
  ExpectRunningModeWrite(8);
  gas.settingsWriteSteps_ = {{0x10011000, "set language"}};
  gas.language_ = 3;
  gas.policySupported_ = 1;
  gas.featureRead_ = 0;
  for (int i = 0; i < 4; ++i) Exchange({0x01, 0x10, 0x03}, {0x01, 0x11, 0x00});
  Exchange({0x01, 0x1E, 0x00}, {0x01, 0x1F, 0x01});
  EXPECT_FALSE(gas.WriteProductIdentity());
  EXPECT_TRUE(script->Done());
}

// A read or write that fails part way puts back running mode 7 as one that succeeds does; an
// instrument found in mode 8 is left there.
TEST_F(MultiGasReadTest, FailedReadAndWriteLeaveTheConfigurationMode) {
  struct Case {
    const char* name;
    bool write;
    std::uint8_t mode0;
  };
  const Case cases[] = {{"read from mode 7", false, 7},
                        {"read from mode 8", false, 8},
                        {"write from mode 7", true, 7},
                        {"write from mode 8", true, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.write) {
      gas.SetSettingsFlags(false, false);
      ExpectVersion("0.0.5.0");
      ASSERT_TRUE(gas.ReadVersionAndFeatures());
    }
    // Only the read path sends this request, and it does so ahead of the running mode read.
    if (!c.write) Exchange({0x00, 0x14, 0x00, 0x02, 0xFF}, {0x00, 0x15, 0x01});  // encryption off
    ExpectRunningModeRead(c.mode0);
    if (c.write) {
      // The write path sends mode 8 even if the instrument is already in it; the read path below
      // skips that request.
      ExpectRunningModeWrite(8);
      gas.settingsWriteSteps_.clear();
      gas.policySupported_ = 1;
      gas.featureRead_ = 0;
      // Set policy refused on every try, on firmware that does not tolerate it.
      for (int i = 0; i < 4; ++i) Exchange({0x01, 0x1E, 0x00}, {0x01, 0x1F, 0x00});
    } else {
      if (c.mode0 != 8) ExpectRunningModeWrite(8);
      Silence({0x00, 0x23});  // the version never comes: each of its tries is asked
      script->unanswered = Pkt({0x00, 0x00});  // nor does anything else: the instrument is lost
    }
    // The way back depends on the mode found at the start and not on the failure, so it is queued
    // for reads and writes alike.
    if (c.mode0 == 7) ExpectRunningModeWrite(7);
    EXPECT_FALSE(c.write ? gas.WriteProductIdentity() : gas.ReadProductInfo());
    EXPECT_TRUE(script->Done());
  }
}

// The first settings flag turns factory mode on, and the twelve serial characters go out under 00
// 18 without a terminator. Slots 255 and 0 are assigned in that order, yet afterwards the list
// begins with 0 and then 254.
TEST_F(MultiGasReadTest, FactoryWriteSendsTheInstrumentSerialFirst) {
  gas.SetSettingsFlags(true, false);
  gas.SetProductSerial("ABCDEF123456");
  ExpectRunningModeRead(8);
  ExpectRunningModeWrite(8);
  gas.ClearModuleSlots();
  gas.AssignModuleSlot(255);
  gas.AssignModuleSlot(0);
  Exchange(WithText({0x00, 0x18}, "ABCDEF123456"), {0x00, 0x19, 0x01});
  EXPECT_TRUE(gas.WriteProductIdentity());
  EXPECT_EQ(gas.GetModuleSlots()[0], 0);
  EXPECT_EQ(gas.GetModuleSlots()[1], 254);
}

// The write mask comes from the mask stored when the sensor was read. Range is bit 5 and the
// decimal point bit 7, together 0xA0, so 0x01BF becomes 0x011F.
TEST_F(MultiGasReadTest, SensorWriteMaskDropsRangeAndDecimalPoint) {
  gas.SetSensorModuleCount(2);
  gas.sensors_[0] = MultiGasSensorRecord{};
  gas.sensors_[0].sensorId = 0xFFFE0001;
  gas.sensors_[0].parameterMask = 0x01BF;
  gas.sensors_[1].sensorId = 0xFFFE0003;  // oxygen
  // Oxygen with feature 0x200 is stored without bits 2 and 3. The write puts them back: 0x0113
  // with 0x000C is 0x011F, so STEL and TWA are still sent.
  gas.sensors_[1].parameterMask = 0x0113;
  gas.feature200_ = 1;
  // Nothing goes out: only the masks are set.
  script->failWrites = true;
  // With a count of 1 the mask checked next belongs to the first sensor. With 2, the mask left
  // behind is that of the oxygen sensor, the last one handled.
  gas.SetSensorModuleCount(1);
  (void)gas.WriteSensorConfiguration();
  EXPECT_EQ(gas.setParameterMask_, 0x011F);
  gas.SetSensorModuleCount(2);
  (void)gas.WriteSensorConfiguration();
  EXPECT_EQ(gas.setParameterMask_, 0x011F);
  // The index runs one past the last sensor once the loop ends, so code that uses it afterwards
  // must set it again.
  EXPECT_EQ(gas.currentSensor_, 2);
  // A PID or LEL sensor needs its gas id written; the list keeps that for later writes.
  gas.sensors_[1].sensorId = 0xFFFE0019;
  (void)gas.WriteSensorConfiguration();
  EXPECT_TRUE(HasStep(gas.GetSensorWriteSteps(), 0x10011200));
  gas.sensors_[1].sensorId = 0xFFFE003B;
  (void)gas.WriteSensorConfiguration();
  // Sensor 0x3B takes the gas id step out again, so a list changed by an earlier write does not
  // carry over to it.
  EXPECT_FALSE(HasStep(gas.GetSensorWriteSteps(), 0x10011200));
}

TEST_F(MultiGasReadTest, SensorModuleSerialsGoToTheirModules) {
  gas.SetSubDeviceCount(2);
  std::snprintf(gas.sensors_[0].serialNumber.data(), 32, "SNZERO");
  std::snprintf(gas.sensors_[1].serialNumber.data(), 32, "SNONE");
  gas.ClearModuleSlots();
  gas.AssignModuleSlot(0);
  gas.AssignModuleSlot(1);
  const Bytes relayOff = {0xFF, 0xF5, 0x02};
  const Bytes relayOffOk = {0xFF, 0xF6, 0x02, 0x01};
  // The relay is released before each module is selected. The module's product id is read next,
  // and its serial number is written after that.
  for (std::uint8_t module = 0; module < 2; ++module) {
    Exchange(relayOff, relayOffOk);
    Exchange({0xFF, 0xF5, 0x01, 0x00, module}, {0xFF, 0xF6, 0x01, 0x01});
    Exchange({0x00, 0x15}, Concat({{0x00, 0x16}, MgBeU32(0xFFFE0001)}));
    Exchange(WithText({0x00, 0x18}, module == 0 ? "SNZERO" : "SNONE"), {0x00, 0x19, 0x01});
  }
  // The instrument's serial number must be in place before the call, because the call saves it and
  // restores it after the module ids and serials have passed through the same fields.
  gas.SetProductSerial("INSTRUMENT01");
  EXPECT_TRUE(gas.WriteSensorModules(2));
  // The modules' identities went through the object's fields; the instrument's came back.
  EXPECT_EQ(gas.GetInstrumentId(), kMultiGasId);
  EXPECT_STREQ(gas.GetProductSn(), "INSTRUMENT01");
  EXPECT_EQ(gas.GetSubDeviceCount(), 2);
}

}  // namespace
