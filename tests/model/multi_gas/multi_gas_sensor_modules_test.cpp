// Multi-gas sensor modules behind the relay: the scan into sensor positions, the per-module
// reads that borrow the instrument's identity fields, and the look-ups by sensor id.
#include <gtest/gtest.h>

#include <string>

#include "model/log_lines.h"
#include "model/multi_gas/multi_gas_fixture.h"

namespace {

// Tests how sensor modules are reached through the relay and stored by position. Selecting a
// module makes the ordinary identity requests answer for it, so its id, serial number or version
// lands in the fields that hold the instrument's own. The setup fills those fields first, and the
// scan, id and version tests check that they come back. The other tests cover calibration points,
// serial numbers from the installed list, and look-ups and copies on the sensor records.
class MultiGasModulesTest : public MultiGasTest {
 protected:
  // The base setup runs first because the replies need its object. A result of 0 means the reply
  // was accepted, so a broken setup stops here and does not show up later as a lost identity.
  void SetUp() override {
    MultiGasTest::SetUp();
    ASSERT_EQ(Reply(0x10001700, Sn("INSTRUMENT01")), 0);
    ASSERT_EQ(Reply(0x10002300, Text({0x00, 0x24}, "0.0.7.9")), 0);
  }

  static Bytes Sn(const std::string& text) { return Text({0x00, 0x18}, text); }
  // Adds no terminating zero, so the string comparisons also rely on the stored field being
  // terminated by the object.
  static Bytes Text(Bytes head, const std::string& text) {
    head.insert(head.end(), text.begin(), text.end());
    return head;
  }
  // The module number is sent as two bytes, high byte first: 1 goes out as 00 01.
  void RelayOn(std::uint16_t k) {
    Exchange({0xFF, 0xF5, 0x01, static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k)},
             {0xFF, 0xF6, 0x01, 0x01});
  }
  void RelayOff() { Exchange({0xFF, 0xF5, 0x02}, {0xFF, 0xF6, 0x02, 0x01}); }
  void ProductId(std::uint32_t id) { Exchange({0x00, 0x15}, Concat({{0x00, 0x16}, MgBeU32(id)})); }
  // Product id and serial number of the module the relay has selected.
  void ModuleIdentity(std::uint32_t id, const std::string& sn) {
    ProductId(id);
    Exchange({0x00, 0x17}, Sn(sn));
  }
  void ExpectInstrumentIdentity() {
    EXPECT_EQ(gas.GetInstrumentId(), kMultiGasId);
    EXPECT_STREQ(gas.GetProductSn(), "INSTRUMENT01");
    EXPECT_STREQ(gas.GetVersionNumber(), "0.0.7.9");
  }
  // Reads up to the first zero byte, so leftovers behind the terminator do not count.
  std::string SerialAt(std::size_t position) const {
    return std::string(gas.sensors_[position].serialNumber.data());
  }
};

// Product id 0x20 marks a module with two sensors, and each half is selected by a second relay
// request inside the module. After the first half the relay is released, so the module must be
// selected again before half 1. Three sub devices therefore fill four positions, and sub device 2
// moves to position 3.
TEST_F(MultiGasModulesTest, Scan_DualModuleTakesTwoPositions) {
  gas.subDeviceCount_ = 3;
  RelayOn(0);
  ModuleIdentity(0xFFFE0001, "SENSOR000001");
  RelayOff();
  RelayOn(1);
  ModuleIdentity(0xFFFE0020, "DUALMODULE01");
  RelayOn(0);  // half 0
  ModuleIdentity(0xFFFE0001, "HALFCO000001");
  RelayOff();
  RelayOn(1);  // the module again, then half 1
  RelayOn(1);
  ModuleIdentity(0xFFFE0002, "HALFH2S00001");
  RelayOff();
  RelayOn(2);
  ModuleIdentity(0xFFFE0003, "OXYGEN000001");
  RelayOff();
  RelayOff();  // the final one
  EXPECT_TRUE(gas.ScanSensorModules());

  EXPECT_EQ(gas.sensorModuleCount_, 4);
  EXPECT_EQ(gas.subDeviceCount_, 3);
  // Both halves keep the id of the module that holds them, while the sensor id and the serial
  // number are those of the half itself. DUALMODULE01 is not stored in a position.
  const std::uint32_t modules[] = {0xFFFE0001, 0xFFFE0020, 0xFFFE0020, 0xFFFE0003};
  const std::uint32_t sensors[] = {0xFFFE0001, 0xFFFE0001, 0xFFFE0002, 0xFFFE0003};
  const char* serials[] = {"SENSOR000001", "HALFCO000001", "HALFH2S00001", "OXYGEN000001"};
  for (std::size_t p = 0; p < 4; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(gas.sensors_[p].moduleId, modules[p]);
    EXPECT_EQ(gas.sensors_[p].sensorId, sensors[p]);
    EXPECT_EQ(SerialAt(p), serials[p]);
  }
  ExpectInstrumentIdentity();
}

// An answer with the instrument's own id means that the relay has not switched over. After six
// tries the scan moves on, and the skipped position still counts, so sub device 1 stays at
// position 1.
TEST_F(MultiGasModulesTest, Scan_InstrumentAnsweringIsReselectedThenSkipped) {
  gas.subDeviceCount_ = 2;
  // Sub device 0 keeps answering as the instrument: the first try and five more.
  for (int i = 0; i < 6; ++i) {
    RelayOn(0);
    ModuleIdentity(kMultiGasId, "INSTRUMENT01");
    RelayOff();
  }
  RelayOn(1);
  ModuleIdentity(0xFFFE0003, "OXYGEN000001");
  RelayOff();
  RelayOff();
  EXPECT_TRUE(gas.ScanSensorModules());
  EXPECT_EQ(gas.sensors_[0].sensorId, 0u);  // left empty
  EXPECT_EQ(gas.sensors_[1].sensorId, 0xFFFE0003u);
  EXPECT_EQ(gas.sensorModuleCount_, 2);
  ExpectInstrumentIdentity();
}

// A module that answers nothing ends the scan, so sub device 2 is not selected at all. The scan
// still returns true, and the count stays 3 although one position was filled.
TEST_F(MultiGasModulesTest, Scan_UnreadableModuleEndsScanKeepingEarlierPositions) {
  gas.subDeviceCount_ = 3;
  RelayOn(0);
  ModuleIdentity(0xFFFE0001, "SENSOR000001");
  RelayOff();
  RelayOn(1);
  for (int i = 0; i < 6; ++i) Silence({0x00, 0x15});  // every identity try goes unanswered
  RelayOff();
  RelayOff();
  EXPECT_TRUE(gas.ScanSensorModules());
  EXPECT_EQ(gas.sensors_[0].sensorId, 0xFFFE0001u);
  EXPECT_EQ(gas.sensorModuleCount_, 3);
  ExpectInstrumentIdentity();
}

// The id read asks for the product id alone and leaves the serial number out. It closes with one
// more relay release after the last module, which the version read does not do.
TEST_F(MultiGasModulesTest, ModuleIdsAndVersions_RestoreInstrumentIdentity) {
  gas.subDeviceCount_ = 2;
  RelayOn(0);
  ProductId(0xFFFE0006);
  RelayOff();
  RelayOn(1);
  ProductId(0xFFFE001F);
  RelayOff();
  RelayOff();
  EXPECT_TRUE(gas.ReadSensorModuleIds());
  EXPECT_EQ(gas.sensors_[0].sensorId, 0xFFFE0006u);
  EXPECT_EQ(gas.sensors_[1].sensorId, 0xFFFE001Fu);
  ExpectInstrumentIdentity();

  // The version read is given its count here in sensorModuleCount_, while the id read above was
  // given subDeviceCount_.
  gas.sensorModuleCount_ = 2;
  RelayOn(0);
  Exchange({0x00, 0x23}, Text({0x00, 0x24}, "1.0.0.3"));
  RelayOff();
  RelayOn(1);
  Exchange({0x00, 0x23}, Text({0x00, 0x24}, "2.11.0.10"));
  RelayOff();
  EXPECT_TRUE(gas.ReadSensorModuleVersions());
  EXPECT_STREQ(gas.moduleVersions_[0].data(), "1.0.0.3");
  EXPECT_STREQ(gas.moduleVersions_[1].data(), "2.11.0.10");
  ExpectInstrumentIdentity();
}

// Each point is asked with 00 05 first, and only when that stays silent with 01 47, whose reply
// holds two 32-bit values. Point 2 is stored as 102 and 202. The second argument is the position
// the points are stored under, here 4.
TEST_F(MultiGasModulesTest, CalibrationPoints_ThreeForOxygenWithThirtyTwoBitFallback) {
  for (std::uint8_t i = 0; i < 3; ++i) {
    Silence({0x00, 0x05, 0x00, i});
    Exchange({0x01, 0x47, 0x00, i},
             Concat({{0x01, 0x48, 0x00, i}, MgBeU32(100u + i), MgBeU32(200u + i)}));
  }
  EXPECT_TRUE(gas.ReadCalibrationPoints(0xFFFE0003, 4));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(gas.calibrationPoints_[4][i].first, 100u + i);
    EXPECT_EQ(gas.calibrationPoints_[4][i].second, 200u + i);
  }
  // Two points for any other sensor; a position beyond the six is refused.
  for (std::uint8_t i = 0; i < 2; ++i) {
    Silence({0x00, 0x05, 0x00, i});
    Exchange({0x01, 0x47, 0x00, i}, Concat({{0x01, 0x48, 0x00, i}, MgBeU32(1), MgBeU32(2)}));
  }
  EXPECT_TRUE(gas.ReadCalibrationPoints(0xFFFE0001, 0));
  EXPECT_FALSE(gas.ReadCalibrationPoints(0xFFFE0001, 6));
}

TEST_F(MultiGasModulesTest, SensorSerialNumbers_NewerFirmwareReadsInstalledList) {
  Exchange({0x00, 0x01}, {0x00, 0x02, 2, 0x00, 0x01, 0x00, 0x03});
  Exchange({0x00, 0x29, 0}, Text({0x00, 0x2A}, "CO0000000001"));
  Exchange({0x00, 0x29, 1}, Text({0x00, 0x2A}, "O20000000001"));
  EXPECT_TRUE(gas.ReadSensorSerialNumbers());
  EXPECT_EQ(SerialAt(1), "O20000000001");
}

// The id is the low half of a sensor id: 0x03 stands for 0xFFFE0003.
struct LookupCase {
  const char* name;
  std::uint16_t id;
  std::int32_t value;
  bool valid;
};

TEST_F(MultiGasModulesTest, LookupsBySensorId) {
  gas.sensorModuleCount_ = 2;
  gas.sensorCount_ = 2;
  gas.sensors_[0].sensorId = 0xFFFE0006;  // photo-ionisation
  gas.sensors_[0].param9 = 7;
  gas.sensors_[0].unit = 9;
  gas.sensors_[1].sensorId = 0xFFFE0013;  // oxygen, another variant than 0x03
  gas.sensors_[1].span = 9;
  gas.sensors_[1].decimals = 2;
  gas.sensors_[1].unit = 5;

  EXPECT_EQ(gas.FindModuleIndexBySensorId(0x06), 0);
  // Asked for 0x03, the look-up finds the fitted 0x13, because oxygen variants count as one kind.
  EXPECT_EQ(gas.FindModuleIndexBySensorId(0x03), 1);  // same kind of sensor
  EXPECT_EQ(gas.FindModuleIndexBySensorId(0x02), -1);
  EXPECT_EQ(gas.GetSensorUnit(0x06), 9);
  EXPECT_EQ(gas.GetSensorUnit(0x03), 5);
  EXPECT_EQ(gas.GetSensorUnit(0x26), 4);  // LEL, not fitted
  // A sensor that is not fitted gets a default chosen by its kind: unit 2 for this one, 4 for LEL
  // and 3 for oxygen.
  EXPECT_EQ(gas.GetSensorUnit(0x01), 2);
  EXPECT_EQ(gas.GetSensorDecimals(0x13), 2);
  EXPECT_EQ(gas.GetSensorDecimals(0x26), 1);
  EXPECT_EQ(gas.GetSensorDecimals(0x01), 0);

  // A PID value must equal the stored param9 of that very id: 7 passes for 0x06 but fails for
  // 0x1C, although a PID is fitted. CO2 is judged by its limit alone, as none is fitted here.
  const LookupCase cases[] = {
      {"oxygen above 10", 0x03, 11, false},
      {"oxygen fitted, span 9", 0x03, 10, false},
      {"CO2 below 11", 0x1F, 10, true},
      {"CO2 at 11", 0x1F, 11, false},
      {"PID with that parameter", 0x06, 7, true},
      {"PID with another", 0x06, 8, false},
      {"PID not fitted", 0x1C, 7, false},
      {"other sensor", 0x02, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gas.CheckSensorValue(c.id, c.value), c.valid);
  }
  // Oxygen is held to 10 and also to the fitted sensor's span, so 10 fails with span 9 and passes
  // with span 10.
  gas.sensors_[1].span = 10;
  EXPECT_TRUE(gas.CheckSensorValue(0x03, 10));
  gas.sensors_[1].sensorId = 0xFFFE0001;  // no oxygen sensor left
  // The zero span shows that the span of another sensor is not used: with no oxygen sensor fitted,
  // only the limit of 10 remains.
  gas.sensors_[1].span = 0;
  EXPECT_TRUE(gas.CheckSensorValue(0x03, 10));
  EXPECT_EQ(gas.GetSensorUnit(0x03), 3);
}

// Records are taken in sequence and not by position: record 0 goes to position 1, record 1 to
// position 3, and record 2 is left over. Indexing them by position would run past the
// three-element array at position 3.
TEST_F(MultiGasModulesTest, CopyEnabledRecordsFillsOnlyEnabledPositions) {
  gas.sensorCount_ = 4;
  for (std::size_t p = 0; p < 4; ++p) gas.sensors_[p] = {};
  gas.sensors_[1].enabled = 1;
  gas.sensors_[3].enabled = 1;
  MultiGasSensorRecord records[3] = {};
  for (std::uint32_t i = 0; i < 3; ++i) {
    records[i].enabled = 1;
    records[i].sensorId = 0xFFFE0000 + i + 1;
  }
  gas.CopyEnabledSensorRecords(records);
  EXPECT_EQ(gas.sensors_[0].sensorId, 0u);
  EXPECT_EQ(gas.sensors_[1].sensorId, 0xFFFE0001u);
  EXPECT_EQ(gas.sensors_[3].sensorId, 0xFFFE0002u);

  // The arguments are text, length and position. Of the 36 characters 31 fit in the 32-byte field.
  gas.SetSensorSerialNumber("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 36, 2);
  EXPECT_EQ(SerialAt(2).size(), 31u);  // the last byte stays the terminator
  // The length argument decides, not the terminator of the text, so the Z is left out. The new
  // terminator also cuts off the longer number stored before.
  gas.SetSensorSerialNumber("XYZ", 2, 2);
  EXPECT_EQ(SerialAt(2), "XY");
}

}  // namespace
