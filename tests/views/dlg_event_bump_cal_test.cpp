// The bump and calibration event host: which records of an instrument's event log reach which
// page, the two-tab diffusion instrument, the remembered tab, the unit change, the tab changes
// for USB-disk event files, and event-file images whole, cut or too short.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTest>

#include "controls/edit_grid_list_ctrl.h"
#include "datalog/record_builder.h"
#include "protocol/gas_lib.h"
#include "protocol/instrument_id.h"
#include "support/glog_capture.h"
#include "support/model_read_state.h"
#include "support/render_page.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/settings_store.h"
#include "views/pages/dlg_event_bump_cal.h"
#include "views/pages/dlg_gx9xx_device_events.h"
#include "views/pages/page_factory.h"
#include "vornedlg/ui_text.h"

namespace {

using Host = CDlgEventBumpCal;
using Records = std::vector<std::vector<std::uint8_t>>;

// The number in each name is the one the tests pass as the third argument of SetUnitsAndFlag, not
// the upper half of the id: family 11 has 4 there and family 22 has 0x17, which is 23. The lower
// half is 1 in all five.
constexpr std::uint32_t kFamily11 = 0x00040001;
constexpr std::uint32_t kFamily14 = 0x00120001;
constexpr std::uint32_t kFamily22 = 0x00170001;
constexpr std::uint32_t kFamily8 = 0x00130001;
constexpr std::uint32_t kFamily10 = 0x000A0001;
constexpr std::uint16_t kCo = 0x01;
constexpr std::uint16_t kO2 = 0x03;

// Day is the only part of the date that changes, so it alone orders the records. The raw value
// 52000 stands for 52 ppm, as a raw count here is a thousandth of a ppm.
std::vector<std::uint8_t> Alarm(std::uint8_t kind, int day, std::uint16_t sensor = kCo) {
  return AlarmEvent(kind, 0x71, {2025, 3, day, 8, 0, 0}, 60, 52000, 0, sensor);
}
// Bumps of kinds 7, 11 and 13; calibrations of kinds 8, 12 and 14 in the kind-8 layout; kind 17
// with its flags (zero gas, type given) and two-digit year.
std::vector<std::uint8_t> GasTest(std::uint8_t kind, int day) {
  // Nine o'clock is an hour after the alarms' eight, so an alarm and a gas test of the same day
  // still have an order, and the hour in a row tells which helper made it.
  const EventTime at{2025, 3, day, 9, 0, 0};
  if (kind == 7 || kind == 11 || kind == 13) return GasTestEvent(kind, at, true, 50000);
  std::vector<std::uint8_t> record = GasTestEvent(8, at, true, 50000);
  if (kind != 17) {
    // Only the first byte, the kind, is replaced and the record is not framed again. The counts
    // expected for kinds 12 and 14 rest on such a record still being accepted.
    record[0] = kind;
    return record;
  }
  // The first two bytes are the old header. Leaving them out and framing the rest again under kind
  // 17 gives the bytes changed below a header that matches them.
  std::vector<std::uint8_t> p(record.begin() + 2, record.end());
  p[0] = 0x82;
  // One year byte, 25 for 2025, then month, day, hour, minute and second. They replace payload
  // bytes 1 to 6, right after the flags.
  const std::uint8_t date[6] = {25, 3, static_cast<std::uint8_t>(day), 9, 0, 0};
  std::copy(std::begin(date), std::end(date), p.begin() + 1);
  return Frame(17, p);
}
// A status record (kind 2) and a record whose CRC is damaged.
std::vector<std::uint8_t> Status() { return Frame(2, std::vector<std::uint8_t>(30, 0)); }
// Kind 16 is chosen because a multi-gas instrument does show it: if the damaged record were let
// through, the alarm page would have two rows and not one. XOR with a value other than zero is
// certain to change the byte.
std::vector<std::uint8_t> BadCrc() {
  std::vector<std::uint8_t> record = Alarm(16, 9);
  record[1] ^= 0x5A;
  return record;
}

// One record of every kind the host meets, oldest first, as the instrument keeps them.
Records EveryKind() {
  // Days rise from 1 to 11 through the gas tests, so the last bump is kind 13 of day 7. There are
  // four alarms, three bumps, four calibrations, and two records at the end that no page may show.
  return {Alarm(1, 1), Alarm(9, 2), Alarm(10, 3), Alarm(16, 4), GasTest(7, 5),  GasTest(11, 6), GasTest(13, 7),
          GasTest(8, 8), GasTest(12, 9), GasTest(14, 10), GasTest(17, 11), Status(), BadCrc()};
}

// The id is given bare, as the alarm records carry it, and gets its base here. Unit 2 is ppm, 3 is
// % and 7 is ppb in the texts these tests expect.
MultiGasSensorRecord Sensor(std::uint16_t id, std::uint16_t unit, std::uint16_t decimals) {
  MultiGasSensorRecord record;
  record.sensorId = InstrumentId::kBareSensorBase | id;
  record.unit = unit;
  record.decimals = decimals;
  record.enabled = 1;
  return record;
}

// Counts the rows of the list, not the stored records. The page index is fixed at 0 alarms, 1
// bumps, 2 calibrations, even where the instrument has only two tabs.
int Rows(Host& host, int page) { return host.Page(page)->List()->GetItemCount(); }

QStringList TabTexts(const Host& host) {
  QStringList texts;
  for (int i = 0; i < host.Tabs()->count(); ++i) texts << host.Tabs()->tabText(i);
  return texts;
}

class BumpCalHostTest : public testing::Test {
 protected:
  BumpCalHostTest() {
    // Qt needs the application object before the first widget, and each test body builds its host
    // after this constructor.
    TestApp();
    // The settings store is shared by all tests, and a host writes to it when its tab changes.
    // With -1 no tab is remembered, so a test does not open on the tab an earlier one left.
    GetSettingsStore().SetGx900EventTabId(-1);
    GetSettingsStore().SetGx920EventTabId(-1);
    GetSettingsStore().SetGx620EventTabId(-1);
    library.SetDefaultType();
  }
  // Hosts are given the address of this member. They are locals of the test body, so they are gone
  // before the fixture and its library are.
  GasLib library;
};

TEST_F(BumpCalHostTest, EachInstrumentTakesTheKindsOfItsLog) {
  struct Case {
    const char* what;
    std::uint32_t instrument;  // 0: a photo-ionisation instrument
    bool multiGas;
    // Expected rows on pages 0, 1 and 2 out of the same log. The differences between the cases
    // therefore come from the instrument alone.
    int alarms, bumps, calibrations;
    int shown;
  };
  // Every kind: alarms 1, 9, 10, 16; bumps 7, 11, 13; calibrations 8, 12, 14, 17.
  const Case cases[] = {
      {"multi-gas: kind-16 alarms only", kFamily11, true, 1, 3, 4, 0},
      {"diffusion family 14: kind 10", kFamily14, false, 1, 3, 4, 0},
      {"diffusion family 22: kinds 1 and 10", kFamily22, false, 2, 3, 4, 0},
      {"photo-ionisation: no alarms, kind-17 calibrations, opens on calibrations", 0, false, 0, 3, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host host;
    // Turns the instrument id into the family number the host expects: 0 gives 10, the
    // photo-ionisation family, and what is left over gives 11.
    host.SetUnitsAndFlag(400, 800, c.instrument == 0 ? 10 : c.instrument == kFamily22 ? 22 : c.instrument == kFamily14 ? 14 : 11);
    // All three models are declared outside the branches because the host gets a pointer and reads
    // the log only in FillEvents, after the branch has ended.
    MultiGas multi;
    MulDiffuGas diffusion;
    PidGas pid;
    if (c.multiGas) {
      multi.SetInstrumentId(c.instrument);
      MultiGasReadState(multi).Sensors({Sensor(kCo, 2, 1)}).EventLog(EveryKind());
      host.AttachGX900(&multi);
    } else if (c.instrument != 0) {
      diffusion.SetInstrumentId(c.instrument);
      MulDiffuGasReadState(diffusion).Sensors({Sensor(kCo, 2, 1)}).EventLog(EveryKind());
      host.AttachGX920(&diffusion);
    } else {
      pid.SetInstrumentId(kFamily10);
      PidGasReadState(pid).EventLog(EveryKind());
      host.AttachGX680(&pid);
    }
    host.SetConfigBuffer(&library);
    host.FillEvents();
    EXPECT_EQ(Rows(host, 0), c.alarms);
    EXPECT_EQ(Rows(host, 1), c.bumps);
    EXPECT_EQ(Rows(host, 2), c.calibrations);
    EXPECT_EQ(host.ShownPage(), c.shown);
    // Newest first: the log is read from its last record down.
    if (c.instrument != kFamily22) {
      // The newest bump is kind 13 of day 7. Reading the log upwards would put kind 7 of day 5 in
      // this row.
      EXPECT_EQ(host.Page(1)->List()->GetItemText(0, 3), "03/07/2025 09:00:00");
    }
  }
}

TEST_F(BumpCalHostTest, TwoTabInstrumentRemembersItsTab) {
  MulDiffuGas gas;
  gas.SetInstrumentId(kFamily22);
  MulDiffuGasReadState(gas).Sensors({Sensor(kCo, 2, 1)}).EventLog({Alarm(1, 1), GasTest(14, 2)});
  Host host;
  host.SetUnitsAndFlag(400, 800, 22);
  host.AttachGX920(&gas);
  // The two captions are there before any event is filled in. The bump caption, text 389, is the
  // one left out.
  EXPECT_EQ(TabTexts(host), (QStringList{UiText(653), UiText(286)}));
  host.SetConfigBuffer(&library);
  host.FillEvents();
  EXPECT_EQ(host.ShownPage(), 0);
  host.Tabs()->setCurrentIndex(1);
  EXPECT_EQ(host.ShownPage(), 2) << "tab 1 shows the calibrations";
  // What is stored is the tab index 1, not the page index 2, and it goes to this instrument's own
  // setting. The GX900 setting keeps its -1.
  EXPECT_EQ(GetSettingsStore().GetGx620EventTabId(), 1);
  EXPECT_EQ(GetSettingsStore().GetGx900EventTabId(), -1);
  // Leaving the tab and coming back stores 0 and then 1 again, so the fill below has to find the
  // last choice and not the first.
  host.Tabs()->setCurrentIndex(0);
  host.Tabs()->setCurrentIndex(1);
  host.ClearView();
  host.FillEvents();
  EXPECT_EQ(host.ShownPage(), 2) << "the next fill opens the remembered tab";
  EXPECT_EQ(host.Tabs()->currentIndex(), 1);
  EXPECT_EQ(Rows(host, 2), 1);
  RenderPage(&host, "bump_cal_host_two_tabs");
}

TEST_F(BumpCalHostTest, EmptyLogKeepsThePagesAndOpensTheRememberedTab) {
  MultiGas gas;
  gas.SetInstrumentId(kFamily11);
  MultiGasReadState(gas).Sensors({Sensor(kCo, 2, 1)}).EventLog({GasTest(13, 1), GasTest(8, 2)});
  Host host;
  host.SetUnitsAndFlag(400, 800, 11);
  host.AttachGX900(&gas);
  host.FillEvents();
  host.Tabs()->setCurrentIndex(1);
  EXPECT_EQ(GetSettingsStore().GetGx900EventTabId(), 1);

  // A second instrument without an event log takes the place of the first while the rows of the
  // first are still on the pages.
  MultiGas empty;
  empty.SetInstrumentId(kFamily11);
  host.AttachGX900(&empty);
  // Choosing tab 2 stores 2, so the setting is put back to 1 afterwards. The fill then has to move
  // from tab 2 to tab 1, which shows that it reads the setting and does not just keep the current
  // tab.
  host.Tabs()->setCurrentIndex(2);
  GetSettingsStore().SetGx900EventTabId(1);
  host.FillEvents();
  EXPECT_EQ(Rows(host, 1), 1) << "no records: the pages stay as they were";
  EXPECT_EQ(Rows(host, 2), 1);
  EXPECT_EQ(host.ShownPage(), 1);
  EXPECT_EQ(host.Tabs()->currentIndex(), 1);

  // A stored tab that names no tab opens the first.
  GetSettingsStore().SetGx900EventTabId(7);
  host.FillEvents();
  EXPECT_EQ(host.ShownPage(), 0);
}

TEST_F(BumpCalHostTest, UnitChangeRebuildsEveryPageAndKeepsTheTab) {
  MultiGas gas;
  gas.SetInstrumentId(kFamily11);
  MultiGasReadState(gas).Sensors({Sensor(kCo, 2, 0), Sensor(kO2, 3, 1)}).EventLog({Alarm(16, 1), GasTest(13, 2), GasTest(8, 3)});
  Host host;
  host.SetUnitsAndFlag(400, 800, 11);
  host.AttachGX900(&gas);
  // One unit per sensor, in sensor order: ppm for CO and % for O2. The index in SetSensorSetting
  // below counts in the same order.
  host.SetSensorSettings({2, 3});
  host.FillEvents();
  host.Tabs()->setCurrentIndex(2);
  EXPECT_EQ(host.Page(2)->List()->GetItemText(0, 4), "50 (ppm)");
  host.SetSensorSetting(0, 7);  // ppb
  host.SetTabCaption();
  // The raw value 50000 is unchanged. It reads 50 in ppm and 50000 in ppb, so the row must be
  // built again from the record and not from its old text.
  EXPECT_EQ(host.Page(2)->List()->GetItemText(0, 4), "50000 (ppb)");
  EXPECT_EQ(Rows(host, 0), 1) << "the alarms stay";
  EXPECT_EQ(Rows(host, 1), 1);
  EXPECT_EQ(host.ShownPage(), 2);
  EXPECT_EQ(host.Page(0)->GetSensorUnits(), (std::vector<std::uint8_t>{7, 3}));

  // A photo-ionisation host changes the calibration page's units only.
  PidGas pid;
  Host pidHost;
  pidHost.AttachGX680(&pid);
  // This call gives every page the unit 2, which is why page 0 still reports 2 after the single
  // change below while page 2 reports 1.
  pidHost.SetSensorSettings({2});
  pidHost.SetSensorSetting(0, 1);
  EXPECT_EQ(pidHost.Page(2)->GetSensorUnits(), (std::vector<std::uint8_t>{1}));
  EXPECT_EQ(pidHost.Page(0)->GetSensorUnits(), (std::vector<std::uint8_t>{2}));
}

TEST_F(BumpCalHostTest, TabsForEventFiles) {
  Host host;
  struct Case {
    bool flag;
    int before;
    int after;
  };
  // The cases are a chain on one host, so their order matters: each count before is the count the
  // previous case left, 3 to 1, 1 to 1, 1 to 3, 3 to 3. Asking twice for the same state must
  // neither add nor remove a tab.
  for (const Case& c : {Case{false, 3, 1}, Case{false, 1, 1}, Case{true, 1, 3}, Case{true, 3, 3}}) {
    ASSERT_EQ(host.Tabs()->count(), c.before);
    host.AddBumpCalTabs(c.flag);
    EXPECT_EQ(host.Tabs()->count(), c.after) << c.flag << " " << c.before;
  }
  EXPECT_EQ(TabTexts(host), (QStringList{UiText(653), UiText(389), UiText(286)}));
}

// Builds an event file: an 18-byte header with the id in bytes 0 to 3, the serial in 4 to 15 and
// the record count in 16 and 17, numbers low byte first, then the records end to end. A negative
// count means the true one; another value lets a test make the header lie.
std::vector<std::uint8_t> EventFile(std::uint32_t instrument, const Records& records, int count = -1,
                                    const char* serial = "SN1234567890") {
  std::vector<std::uint8_t> image(18, 0);
  image[0] = static_cast<std::uint8_t>(instrument);
  image[1] = static_cast<std::uint8_t>(instrument >> 8);
  image[2] = static_cast<std::uint8_t>(instrument >> 16);
  image[3] = static_cast<std::uint8_t>(instrument >> 24);
  // At most 12 characters are copied, so a full serial has no terminator and a shorter one is
  // followed by zeros.
  std::copy_n(serial, std::min<std::size_t>(12, std::strlen(serial)), image.begin() + 4);
  const auto n = static_cast<std::uint16_t>(count < 0 ? records.size() : static_cast<std::size_t>(count));
  image[16] = static_cast<std::uint8_t>(n);
  image[17] = static_cast<std::uint8_t>(n >> 8);
  for (const auto& record : records) image.insert(image.end(), record.begin(), record.end());
  return image;
}

TEST_F(BumpCalHostTest, EventFilesOfEachFamily) {
  {
    SCOPED_TRACE("family 8: the one tab Alarm with kinds 1, 9 and 10");
    Host host;
    host.SetUnitsAndFlag(400, 800, 8);
    host.ClearEvents();
    ASSERT_TRUE(host.LoadEventFile(EventFile(kFamily8, EveryKind())));
    host.SetTabCaption();
    EXPECT_EQ(TabTexts(host), (QStringList{UiText(653)}));
    EXPECT_EQ(Rows(host, 0), 3);
    EXPECT_EQ(host.Page(0)->List()->GetItemText(0, 7), "SN1234567890");
    // Kind 10 of day 3 is the newest of the three alarms taken. The kind-16 alarm of day 4 would
    // stand here if this family accepted it.
    EXPECT_EQ(host.Page(0)->List()->GetItemText(0, 5), "03/03/2025 08:00:00") << "newest first";
    EXPECT_EQ(host.Page(1)->GetBumpRecords().size(), 0u);
    EXPECT_EQ(host.ShownPage(), 0);
    RenderPage(&host, "bump_cal_host_event_file_family8");
  }
  {
    SCOPED_TRACE("family 14: bumps of kind 13 and calibrations of kind 14 as well");
    Host host;
    host.SetUnitsAndFlag(400, 800, 14);
    // The host starts this case with one tab, so the three tabs found below must have been brought
    // back for the family 14 file.
    host.AddBumpCalTabs(false);
    ASSERT_TRUE(host.LoadEventFile(EventFile(kFamily14, EveryKind())));
    host.SetTabCaption();
    EXPECT_EQ(host.Tabs()->count(), 3);
    EXPECT_EQ(Rows(host, 0), 3);
    // The file holds bumps of kinds 7, 11 and 13, but only kind 13 is taken. A log read from the
    // same family's instrument gives all three.
    EXPECT_EQ(host.Page(1)->GetBumpRecords().size(), 1u);
    EXPECT_EQ(host.Page(2)->GetCalibrationRecords().size(), 1u);
    // Without an instrument the exports name the file's instrument: the general events with
    // their serial column, the bump and calibration pages by the records' serial text.
    const auto exported = [&host](int page) {
      std::string out;
      EXPECT_TRUE(WriteEventPageCsv(host.Page(page)->ExportSource(),
                                    [](int id) { return GetCommonUtils().LoadUiText(static_cast<unsigned>(id)); },
                                    [&out](std::string_view bytes) {
                                      // The export arrives in pieces, so each is appended.
                                      out.append(bytes);
                                      return true;
                                    }));
      return out;
    };
    // 42 is the length of the two lines: 24 characters and a line end, then 14 and a line end.
    EXPECT_EQ(exported(0).substr(0, 42), "Log Type,Alarm Event Log\r\nTotal Number,3\r\n");
    EXPECT_NE(exported(0).find(",SN1234567890\r\n"), std::string::npos);
    for (int page : {1, 2}) {
      EXPECT_EQ(host.Page(page)->GetRecordSerial(), "SN1234567890");
      EXPECT_NE(exported(page).find("\r\nSerial No.,SN1234567890\r\nTotal Number,1\r\n"), std::string::npos) << page;
    }
  }
  {
    SCOPED_TRACE("a count beyond the image is cut to its whole records; a short image is refused");
    Host host;
    host.SetUnitsAndFlag(400, 800, 8);
    GlogCapture log;
    // The header claims 60000 records, which fits its 16-bit count, over an image with two. With
    // five bytes cut off below, one whole record is left.
    std::vector<std::uint8_t> image = EventFile(kFamily8, {Alarm(1, 1), Alarm(1, 2)}, 60000);
    image.resize(image.size() - 5);  // the second record is cut short
    ASSERT_TRUE(host.LoadEventFile(image));
    EXPECT_TRUE(log.Contains("counts 60000 records but holds 1"));
    host.SetTabCaption();
    EXPECT_EQ(Rows(host, 0), 1);
    // An empty image, and one a single byte short of the header.
    for (std::size_t size : {0u, 17u}) {
      EXPECT_FALSE(host.LoadEventFile(std::vector<std::uint8_t>(size, 0xFF))) << size;
    }
    EXPECT_TRUE(log.Contains("shorter than its 18-byte header"));
    // A bare header with a count of zero is a valid file without events, unlike the images refused
    // above.
    EXPECT_TRUE(host.LoadEventFile(EventFile(kFamily8, {}, 0)));
  }
}

TEST_F(BumpCalHostTest, RegisteredAsTheBumpCalPageAndRendered) {
  QWidget parent;
  BumpCalPage* page = CreateBumpCalPage(&parent);
  EXPECT_NE(dynamic_cast<Host*>(page), nullptr);
  EXPECT_TRUE(HasBumpCalPage());

  MultiGas gas;
  gas.SetInstrumentId(kFamily11);
  Records log;
  // Each day adds one alarm, one bump and one calibration, so six days give every tab six rows.
  // The alarm is pushed first because its hour is earlier, which keeps the log oldest first.
  for (int day = 1; day <= 6; ++day) {
    log.push_back(Alarm(16, day, day % 2 ? kCo : kO2));
    log.push_back(GasTest(13, day));
    log.push_back(GasTest(8, day));
  }
  MultiGasReadState(gas).Sensors({Sensor(kCo, 2, 0), Sensor(kO2, 3, 1)}).EventLog(log);
  Host host;
  host.SetUnitsAndFlag(400, 800, 11);
  host.AttachGX900(&gas);
  host.SetConfigBuffer(&library);
  host.SetSensorSettings({2, 3});
  host.FillEvents();
  for (int tab = 0; tab < 3; ++tab) {
    host.Tabs()->setCurrentIndex(tab);
    EXPECT_EQ(host.ShownPage(), tab);
    EXPECT_EQ(Rows(host, tab), 6);
    RenderPage(&host, "bump_cal_host_tab" + std::to_string(tab));
  }
}

}  // namespace
