// The sensor page's limits reach the instrument as shown: for every sensor type and unit the unit
// lists offer on every model family, an unchanged page writes back the raw values it read (on
// and off the display grid) and a limit typed as the page shows some raw value reads back as
// typed. Also the texts once written a step low, the family-14 sensors shown in a unit their
// list lacks, an O2 sensor's STEL and TWA that the page never shows, and the version a CO2
// sensor is laid out by.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/check_valid.h"
#include "protocol/gas_lib.h"
#include "support/fake_prompt.h"
#include "support/sensor_page_record.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/sensor_page_layout.h"
#include "utils/kivrel/sensor_unit_list.h"
#include "views/dlg_sensor.h"
#include "views/multi_gas/dlg_gx900_cfg.h"

namespace {

constexpr std::uint32_t kBare = 0xFFFE0000;
constexpr std::uint32_t kCo = 0xFFFE0001;
constexpr std::uint32_t kO2 = 0xFFFE0003;
constexpr std::uint32_t kPid = 0xFFFE0006;
constexpr std::uint32_t kCo2 = 0xFFFE001F;
constexpr std::uint32_t kCh43B = 0xFFFE003B;
constexpr std::uint32_t kCh44B = 0xFFFE004B;
constexpr std::uint32_t kLel41 = 0xFFFE0041;
constexpr std::uint32_t kFamilies[] = {8, 11, 14, 22};
constexpr std::int64_t kRanges[] = {500000, 50000000, 300000000, 1000000000};
constexpr std::uint16_t kStel = 0x4, kTwa = 0x8, kSpan = 0x10;
// Whether the pages take the text as a number: at most 11 characters and 10 digits that fit 31
// bits.
bool Typable(const QString& text) {
  std::int64_t digits = 0;
  std::uint8_t decimals = 0;
  return check_concentration_valid(text.toStdString(), digits, decimals);
}

struct SensorUnit {
  std::uint32_t family;
  std::uint32_t sensorId;
  std::uint32_t unit;
};

// Every sensor type with each unit its family's list offers.
std::vector<SensorUnit> TableSensorUnits() {
  std::vector<SensorUnit> cases;
  for (const std::uint32_t family : kFamilies) {
    for (std::uint32_t type = 0; type <= 0xFF; ++type) {
      const SensorUnitList list = SensorUnitLists::GetSensorUnitList(static_cast<std::uint8_t>(family), kBare + type);
      for (const std::uint32_t unit : list.units) {
        if (unit != 0) cases.push_back({family, kBare + type, unit});
      }
    }
  }
  return cases;
}

std::string Where(const SensorUnit& c, const MultiGasSensorRecord& r) {
  std::ostringstream text;
  text << "family " << c.family << std::hex << " sensor 0x" << c.sensorId << std::dec << " unit " << c.unit
       << " range " << r.range << " decimals " << r.decimals << " high " << r.highAlarm << " low " << r.lowAlarm
       << " stel " << r.stelAlarm << " twa " << r.twaAlarm << " span " << r.span;
  return text.str();
}

class SensorPageLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library.SetDefaultType();
    page.SetGasLibrary(&library);
    page.SetPrompt(&prompt);
    page.show();
  }
  void Load(const MultiGasSensorRecord& record, std::uint32_t family) {
    page.SetLayoutModel(static_cast<int>(family), 0xFFFF);
    page.SetSensor(record);
  }
  QString Text(int id) { return FindById<QLineEdit>(&page, id)->text(); }
  void Type(int id, const QString& text) { FindById<QLineEdit>(&page, id)->setText(text); }
  const MultiGasSensorRecord* Collect() {
    error.clear();
    return page.CollectSettings(error);
  }

  // A record of random raw values within a random range; its unit is the one the page shows it
  // in, as an instrument keeps it.
  MultiGasSensorRecord RandomRecord(const SensorUnit& c) {
    const std::int64_t range = kRanges[random() % std::size(kRanges)];
    std::uniform_int_distribution<std::int64_t> value(0, range);
    MultiGasSensorRecord r = SensorPageRecord(c.sensorId, value(random), range, static_cast<std::uint16_t>(c.unit),
                                              static_cast<std::uint16_t>(random() % 4),
                                              static_cast<std::uint16_t>(0x3 | (random() % 8) << 2));
    r.lowAlarm = static_cast<std::int32_t>(value(random));
    r.stelAlarm = static_cast<std::int32_t>(value(random));
    r.twaAlarm = static_cast<std::int32_t>(value(random));
    r.span = static_cast<std::int32_t>(value(random));
    r.measurementGasId = r.calibrationGasId = MassGas();
    const SensorUnitChoice choice = ChooseSensorUnit(r, c.family, "", false);
    if (choice.unit != 0) r.unit = static_cast<std::uint16_t>(choice.unit);
    return r;
  }

  // A library gas with a molecular weight, so that mass units show numbers.
  std::uint16_t MassGas() {
    for (;;) {
      const std::uint16_t id = library.GetPidGasId(random() % library.CountPidGases());
      if (library.GetMolecularWeightById(id) > 0.0f) return id;
    }
  }

  QApplication& app = TestApp();  // before any widget
  FakePrompt prompt;
  GasLib library;
  CDlgSensor page;
  std::string error;
  std::mt19937 random{91};
};

TEST_F(SensorPageLimitsTest, AnUnchangedPageWritesTheRawValuesItRead) {
  int failed = 0;
  int checked = 0;
  for (const SensorUnit& c : TableSensorUnits()) {
    for (int i = 0; i < 3; ++i) {
      const MultiGasSensorRecord read = RandomRecord(c);
      Load(read, c.family);
      const MultiGasSensorRecord* written = Collect();
      ++checked;
      const bool same = written != nullptr && written->highAlarm == read.highAlarm &&
                        written->lowAlarm == read.lowAlarm && written->stelAlarm == read.stelAlarm &&
                        written->twaAlarm == read.twaAlarm && written->span == read.span &&
                        written->unit == read.unit;
      if (!same && ++failed <= 10) {
        ADD_FAILURE() << Where(c, read) << " -> "
                      << (written == nullptr ? error : Where(c, *written));
      }
    }
  }
  EXPECT_EQ(failed, 0) << "of " << checked;
}

TEST_F(SensorPageLimitsTest, ALimitTypedAsShownReadsBackAsTyped) {
  int failed = 0;
  int checked = 0;
  for (const SensorUnit& c : TableSensorUnits()) {
    for (int i = 0; i < 2; ++i) {
      // The Low alarm: the High picks the unit of some sensors.
      MultiGasSensorRecord read = RandomRecord(c);
      MultiGasSensorRecord other = read;
      other.lowAlarm = static_cast<std::int32_t>(random() % (static_cast<std::uint32_t>(read.range) + 1));
      Load(other, c.family);
      const QString typed = Text(1041);
      Load(read, c.family);
      // A text the field checks refuse cannot be typed.
      if (Text(1041) == typed || !Typable(typed)) continue;
      Type(1041, typed);
      const MultiGasSensorRecord* written = Collect();
      ++checked;
      QString back = "(refused)";
      if (written != nullptr) {
        const MultiGasSensorRecord again = *written;
        Load(again, c.family);
        back = Text(1041);
      }
      if (back != typed && ++failed <= 10) {
        ADD_FAILURE() << Where(c, read) << ": typed " << typed.toStdString() << ", reads back "
                      << back.toStdString() << " " << error;
      }
    }
  }
  EXPECT_EQ(failed, 0) << "of " << checked;
  EXPECT_GT(checked, 500);
}

// Texts that were written a step low when the typed number was multiplied in single precision
// and cut.
TEST_F(SensorPageLimitsTest, TextsOnceWrittenAStepLowAreWrittenExactly) {
  struct Case {
    const char* name;
    MultiGasSensorRecord record;
    QString text;
    std::int32_t raw;
  };
  const Case cases[] = {
      {"CO in ppm", SensorPageRecord(kCo, 50000, 500000, 2, 1, 0x3), "16.3", 16300},
      {"O2 in %", SensorPageRecord(kO2, 235000000, 300000000, 3, 2, 0x3), "0.39", 3900000},
      {"PID in ppb above 16.7 ppm", SensorPageRecord(kPid, 50000000, 100000000, 7, 0, 0x3), "16777217", 16777217},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.record, 11);
    Type(1041, c.text);
    const MultiGasSensorRecord* written = Collect();
    ASSERT_NE(written, nullptr) << error;
    EXPECT_EQ(written->lowAlarm, c.raw);
  }
  // mg/m3 reads back as typed, whichever raw value the molecular weight makes of it.
  MultiGasSensorRecord mass = SensorPageRecord(kCo, 50000, 500000, 5, 3, 0x3);
  mass.measurementGasId = mass.calibrationGasId = library.GetPidGasId(0);
  ASSERT_GT(library.GetMolecularWeightById(mass.measurementGasId), 0.0f);
  Load(mass, 11);
  Type(1041, "14.846");
  const MultiGasSensorRecord* written = Collect();
  ASSERT_NE(written, nullptr) << error;
  Load(*written, 11);
  EXPECT_EQ(Text(1041), "14.846");
}

// Family 14 builds a sensor's unit list by its kind; a sensor whose High puts it in another unit
// is offered that unit, and its limits are read in the unit they are shown in.
TEST_F(SensorPageLimitsTest, Family14ShowsAndWritesInOneUnit) {
  MultiGasSensorRecord ch4 = SensorPageRecord(kCh44B, 30740, 1000000000, 4, 1, kStel | kTwa | kSpan);
  ch4.lowAlarm = 239;
  ch4.stelAlarm = 7632;
  ch4.twaAlarm = 9270;
  ch4.span = 25000000;
  MultiGasSensorRecord ch4Vol = SensorPageRecord(kCh43B, 12500000, 1000000000, 4, 2, 0x3);
  MultiGasSensorRecord lel41 = SensorPageRecord(kLel41, 5000000, 50000000, 4, 1, 0x3);
  struct Case {
    const char* name;
    MultiGasSensorRecord record;
    std::uint32_t unit;
  };
  for (const Case& c : {Case{"CH4 0x4B in %LEL", ch4, 4}, Case{"CH4 0x3B in %VOL", ch4Vol, 9},
                        Case{"LEL 0x41 in ppm", lel41, 2}}) {
    SCOPED_TRACE(c.name);
    Load(c.record, 14);
    EXPECT_EQ(page.GetDisplayUnit(), c.unit);
    EXPECT_EQ(page.GetDisplayUnitText(), std::to_string(c.unit));
    const MultiGasSensorRecord* written = Collect();
    ASSERT_NE(written, nullptr) << error;
    EXPECT_EQ(written->unit, c.unit);
    EXPECT_EQ(written->highAlarm, c.record.highAlarm);
    EXPECT_EQ(written->lowAlarm, c.record.lowAlarm);
    EXPECT_EQ(written->stelAlarm, c.record.stelAlarm);
    EXPECT_EQ(written->twaAlarm, c.record.twaAlarm);
  }
  // Typing a Span leaves the High as read.
  Load(ch4, 14);
  Type(1048, "40.0");
  const MultiGasSensorRecord* written = Collect();
  ASSERT_NE(written, nullptr) << error;
  EXPECT_EQ(written->highAlarm, 30740);
  EXPECT_EQ(written->span, 20000000);
}

// An O2 sensor without alarm modes shows no STEL and TWA: they go back as read, whatever the
// fields hold from the sensor shown before.
TEST_F(SensorPageLimitsTest, AnO2SensorsHiddenStelAndTwaGoBackAsRead) {
  MultiGasSensorRecord co = SensorPageRecord(kCo, 200000, 500000, 2, 0, kStel | kTwa);
  co.stelAlarm = 100000;
  co.twaAlarm = 25000;
  MultiGasSensorRecord o2 = SensorPageRecord(kO2, 235000000, 300000000, 3, 1, kStel | kTwa);
  o2.lowAlarm = 195000000;
  o2.stelAlarm = 60000000;
  o2.twaAlarm = 10000000;
  for (const bool coFirst : {true, false}) {
    SCOPED_TRACE(coFirst ? "after a CO sensor" : "on a new page");
    CDlgSensor fresh;
    fresh.SetGasLibrary(&library);
    fresh.SetPrompt(&prompt);
    fresh.SetLayoutModel(11, 0xFFFF);
    if (coFirst) fresh.SetSensor(co);
    fresh.SetSensor(o2);
    const MultiGasSensorRecord* written = fresh.CollectSettings(error);
    ASSERT_NE(written, nullptr) << error;
    EXPECT_EQ(written->stelAlarm, o2.stelAlarm);
    EXPECT_EQ(written->twaAlarm, o2.twaAlarm);
    EXPECT_EQ(written->highAlarm, o2.highAlarm);
  }
}

// The pumped model lays a CO2 sensor out by the instrument's firmware version and shows its
// module's own version.
TEST(SensorPageVersions, Co2LayoutFollowsTheFirmwareAndTheFieldShowsTheModule) {
  TestApp();
  struct Case {
    const char* name;
    std::string firmware;
    std::string module;
    int variant;
    QString shown;
  };
  const Case cases[] = {
      {"new firmware, module without a version", "0.0.9.0", "", 2, "N/A"},
      {"new firmware, old module", "0.0.9.0", "0.0.5.0", 2, "0.0.5.0"},
      {"old firmware, new module", "0.0.7.0", "1.0.0", 1, "1.0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDlgGX900Cfg cfg(nullptr, false);
    cfg.SetFirmwareVersion(c.firmware);
    cfg.SetSensorModuleVersions({c.module});
    MultiGasSensorRecord co2 = SensorPageRecord(kCo2, 5000000, 50000000, 2, 0, kStel | kTwa);
    cfg.SetSensors(&co2, nullptr, 1, false, 0);
    auto* page = dynamic_cast<CDlgSensor*>(cfg.SensorPageAt(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetLayoutVariant(), c.variant);
    EXPECT_EQ(FindById<QLineEdit>(page, 1113)->text(), c.shown);
  }
}

}  // namespace
