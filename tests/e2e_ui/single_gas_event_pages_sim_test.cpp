// The single-gas event pages after a Read against dorod-instrument-sim: alarm, bump and
// calibration records of each kind (one damaged) come from the simulator's event file through
// the real serial transport into SingleGas, fill the GX600 view's two pages and the GX610
// view's page as their hosts do, and are exported through each page's context menu. The files
// hold exactly the decodable records of each page's kinds.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "controls/list_ctrl.h"
#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "datalog/record_builder.h"
#include "e2e/sim_process.h"
#include "model/single_gas/single_gas.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "views/pages/dlg_gx600_device_events.h"
#include "views/pages/dlg_gx610_device_alarms.h"
#include "window_sim_support.h"

namespace {

// Serves a list of hand-made event records from a simulator process, reads them into a SingleGas
// and turns the raw records it keeps into page rows. StartAndRead has to run first, because the
// fill helpers take the record count, unit and decimal places from the model. Export then drives a
// filled page's context menu, with the host's scripted prompt answering the dialogs, and returns
// the saved file split into lines. The expected texts follow from the records, so a changed record
// needs changed rows and totals.
constexpr char kAccessCode[] = "QWERTYUI";
constexpr char kSerial[] = "SGSIM0000042";
using Record = std::vector<std::uint8_t>;

// The peak is in ppb: 52000 is expected as 52.0 (ppm) in the export. With userId left at 0 the
// user column of the row stays empty.
Record Alarm(std::uint8_t kind, std::uint8_t code, EventTime start, int seconds, std::uint32_t peakPpb,
             std::uint64_t userId = 0) {
  return AlarmEvent(kind, code, start, seconds, peakPpb, userId);
}
// The kind decides whether the record becomes a bump or a calibration row: here 11 and 13 are bump
// tests and 8 is a calibration.
Record GasTest(std::uint8_t kind, EventTime at, bool passed, std::uint32_t ppb) {
  return GasTestEvent(kind, at, passed, ppb);
}

// The user database: one user of the simulated instrument.
class SimUsers final : public UserTable {
 public:
  bool SelectOrderById(std::int16_t, const char*) override { return false; }
  // Gives -1 until ExistsById has matched, then 1, so the answer depends on the last lookup.
  int GetCount() const override { return found_ ? 1 : -1; }
  void MoveFirst() override {}
  bool MoveNext() override { return false; }
  UserRecord ReadCurrent() const override {
    UserRecord row;
    // Copies the 11 characters without a terminator, so where the name ends depends on the bytes a
    // new UserRecord starts with.
    if (found_) std::memcpy(row.userName.data(), "Night Shift", 11);
    return row;
  }
  // Keeps its result in found_ for GetCount and ReadCurrent. The id has to come zero-padded to ten
  // digits, with this instrument's serial number and model 1; user 77 therefore finds nothing.
  bool ExistsById(const UserRecord& r) override {
    found_ = std::string(r.userId.data()) == "0000000042" && std::string(r.instrumentSn.data()) == kSerial &&
             r.productModel == 1;
    return found_;
  }

 private:
  bool found_ = false;
};

// Splits at CR LF only, so a lone LF stays visible inside a line. "a\r\n\r\nb" gives "a", "" and
// "b<no CR LF>"; the marker makes a comparison fail when the last line is not closed. A missing
// file gives no lines.
std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

class EventPagesSimTest : public testing::Test {
 protected:
  EventPagesSimTest() { App(); }

  // A failed ASSERT leaves only this helper, not the test, so the caller has to check the event
  // count before it goes on.
  void StartAndRead(const std::vector<Record>& records) {
    const auto file = dir.path() / "events.bin";
    {
      // The inner scope closes the stream, so the whole file is on disk before the simulator
      // starts.
      std::ofstream out(file, std::ios::binary);
      for (const Record& r : records) out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
    }
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--family", "1", "--sn", kSerial, "--access-code",
                                                                kAccessCode, "--events-file", file.string()});
    ASSERT_TRUE(sim->Running());
    com = std::make_unique<CommonCom>(std::make_shared<SimLinkFactory>(sim->Link()));
    ASSERT_EQ(com->EnumerateDevices(), 1);
    gas.SetDeviceManager(com.get());
    gas.SetDeviceIndex(0);
    gas.BindDeviceEntry();
    gas.SetBaudRate(115200);
    gas.SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
    ASSERT_TRUE(gas.OpenPort());
    ASSERT_TRUE(gas.ReadProductInfo());
    // The records stay in the model, so the pages are filled later with the port closed.
    gas.ClosePort();
  }
  void TearDown() override {
    // The model lets go of the link manager before that is destroyed, and the manager goes before
    // the simulator it talks to.
    gas.ResetState();
    com.reset();
    sim.reset();
  }

  // What the GX600 view does after a Read: layout, product, user name, then every record that
  // parses to the page of its kind.
  void FillGx600(CDlgGX600DeviceEvents& alarms, CDlgGX600DeviceEvents& bumpCal) {
    alarms.SetHost(&host);
    bumpCal.SetHost(&host);
    bumpCal.UpdateColumnWidths(SingleGasEventsPage::kBumpCalibrationLayout);
    // The user column exists only when the instrument supports a current user, so the column
    // numbers after it depend on this choice.
    alarms.UpdateColumnWidths(gas.IsCurrentUserSupported() ? SingleGasEventsPage::kAlarmWithUserLayout
                                                           : SingleGasEventsPage::kAlarmLayout);
    alarms.AttachProduct(&gas);
    bumpCal.AttachProduct(&gas);
    alarms.SetUserName("Night Shift");
    alarms.ClearEvents();
    bumpCal.ClearEvents();
    DatalogParser parser(tables);
    for (std::uint16_t i = 0; i < gas.GetAlarmEventCount(); ++i) {
      std::array<std::uint8_t, 32> buffer{};
      gas.GetAlarmEvent(i, buffer.data());
      // The record with the broken CRC is dropped here; it counts in GetAlarmEventCount but gives
      // no row.
      if (parser.ParseRecord(buffer.data(), buffer.size(), 255) != 0) continue;
      // Unit and decimal places come from the model, not from the record, and are set before the
      // parsed record is handed to a page.
      parser.SetSensorFormat(static_cast<std::uint8_t>(gas.GetMeasurementUnit()), gas.GetDecimalPlaces(), 1);
      alarms.SetGasId(1);
      bumpCal.SetGasId(1);
      // Of the test's eight records, kinds 1, 9 and 10 give three alarm rows, and kinds 11, 8 and
      // 13 give three bump and calibration rows. The damaged record and kind 16 give none.
      switch (parser.GetKind()) {
        case 1: case 9: case 10: alarms.AddAlarmRow(parser.GetAlarmRecord(), true); break;
        case 7: case 11: case 13: bumpCal.AddBumpRow(parser.GetBumpRecord()); break;
        case 8: case 12: case 14: case 17: bumpCal.AddCalibrationRow(parser.GetCalibrationRecord()); break;
        default: break;
      }
    }
    alarms.RedrawList();
    bumpCal.RedrawList();
  }
  // What the GX610 view does: layout 0, kind 1 only.
  void FillGx610(CDlgGX610DeviceAlarms& page) {
    page.SetHost(&host);
    page.UpdateColumnWidths(SingleGasEventsPage::kAlarmLayout);
    page.ClearEvents();
    page.AttachProduct(&gas);
    DatalogParser parser(tables);
    for (std::uint16_t i = 0; i < gas.GetAlarmEventCount(); ++i) {
      std::array<std::uint8_t, 32> buffer{};
      gas.GetAlarmEvent(i, buffer.data());
      if (parser.ParseRecord(buffer.data(), buffer.size(), 255) != 0) continue;
      parser.SetSensorFormat(static_cast<std::uint8_t>(gas.GetMeasurementUnit()), gas.GetDecimalPlaces(), 1);
      page.SetGasId(1);
      if (parser.GetKind() == 1) page.AddAlarmRow(parser.GetAlarmRecord(), true);
    }
    page.RedrawList();
  }
  std::vector<std::string> Export(CDlgSingleGasEvents& page, const char* name) {
    const auto file = dir.path() / name;
    // Both answers are queued before the menu command runs, since the dialogs come up while it is
    // being handled.
    host.prompt.ExpectSaveFile(QString::fromStdString(file.string()))
        .ExpectMessage(Prompt::Answer::kOk, QStringLiteral("Datalog exported successfully."));
    page.resize(page.minimumSize());
    page.show();
    WaitForQueuedCalls();
    // The menu is opened on the first cell, so the page needs at least one row.
    RightClickCell(page.List(), 0, 0);
    EXPECT_TRUE(TriggerMenuCommand(CDlgSingleGasEvents::kExportCommand));
    EXPECT_TRUE(host.prompt.Done());
    return Lines(file);
  }

  TempDir dir;
  RecordingViewHost host;
  DefaultDatalogTables tables;
  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<CommonCom> com;
  SingleGas gas;
};

TEST_F(EventPagesSimTest, ReadFillsThePagesAndTheExportsHoldTheDecodableRecords) {
  Record damaged = Alarm(1, 0x71, {2025, 3, 8, 8, 0, 0}, 60, 1000);
  damaged[1] ^= 0x5A;  // its CRC
  // The durations test the formatting: 210 s becomes 0:03:30, and 25 * 3600 s stays 25:00:00
  // instead of turning into a day. User 42 is in the simulated table and user 77 is not.
  StartAndRead({Alarm(1, 0x71, {2025, 3, 5, 8, 15, 0}, 120, 52000),
                GasTest(11, {2025, 3, 5, 9, 0, 0}, true, 50000),
                Alarm(9, 0x73, {2025, 3, 6, 10, 0, 5}, 210, 30500, 42),
                damaged,
                GasTest(8, {2025, 3, 6, 11, 0, 0}, true, 100000),
                Alarm(10, 0x77, {2025, 3, 7, 0, 0, 0}, 25 * 3600, 99900, 77),
                Alarm(16, 0x7F, {2025, 3, 7, 6, 0, 0}, 60, 1000),
                GasTest(13, {2025, 3, 8, 12, 0, 0}, false, 50000)});
  // All eight are counted, the damaged one too, because the model stores records undecoded.
  ASSERT_EQ(gas.GetAlarmEventCount(), 8);
  host.userTables = [] { return std::make_unique<SimUsers>(); };

  CDlgGX600DeviceEvents alarms;
  CDlgGX600DeviceEvents bumpCal;
  FillGx600(alarms, bumpCal);
  ASSERT_EQ(alarms.GetLayout(), SingleGasEventsPage::kAlarmWithUserLayout);
  ASSERT_EQ(alarms.List()->GetItemCount(), 3);
  // Column 1 is the user: empty for id 0, the name for a known user, and the ten-digit id when the
  // table has no match.
  EXPECT_EQ(alarms.List()->GetItemText(0, 1).toStdString(), "");
  EXPECT_EQ(alarms.List()->GetItemText(1, 1).toStdString(), "Night Shift");
  EXPECT_EQ(alarms.List()->GetItemText(2, 1).toStdString(), "0000000077");
  ASSERT_EQ(bumpCal.List()->GetItemCount(), 3);
  EXPECT_EQ(bumpCal.List()->GetItemText(1, 1).toStdString(), "Calibration");
  RenderPage(&alarms, "sim_gx600_alarm_page");
  RenderPage(&bumpCal, "sim_gx600_bump_calibration_page");

  const std::string product = gas.GetProductName();
  const std::string version = gas.GetVersionNumber();
  const std::string userId = gas.FormatUserId();
  // The total alarming time is 120 s + 210 s = 330 s, or 0:05:30; the 25 hours of the STEL alarm
  // are not in it. The rows carry the user's id where the list shows the name.
  EXPECT_EQ(Export(alarms, "alarms.csv"),
            (std::vector<std::string>{"Product Name," + product, "Log Type,Event Log",
                                      std::string("Serial No.,") + kSerial, "Firmware Version," + version,
                                      "ID," + userId + ",(Night Shift)", "Total Number,3",
                                      "Total Alarming Time,0:05:30", "", "",
                                      "User ID,Event Date,Time,Duration,Reading,Alarm",
                                      ",3/5/2025,08:15:00,0:02:00,52.0 (ppm),High",
                                      "0000000042,3/6/2025,10:00:05,0:03:30,30.5 (ppm),Low",
                                      "0000000077,3/7/2025,00:00:00,25:00:00,99.9 (ppm),STEL"}));
  const std::vector<std::string> bumpLines = Export(bumpCal, "bumpcal.csv");
  ASSERT_EQ(bumpLines.size(), 9u);
  EXPECT_EQ(bumpLines[1], "Log Type,Bump/Calibration Log");
  EXPECT_EQ(bumpLines[4], "Total Number,3");
  EXPECT_EQ(bumpLines[5], "Event Date,Time,Reading after Cal,Result,Type");
  EXPECT_EQ(bumpLines[6], "3/5/2025,09:00:00,50.0 (ppm),Passed,Bump Test");
  EXPECT_EQ(bumpLines[7], "3/6/2025,11:00:00,100.0 (ppm),Passed,Calibration");
  // Only the first 28 and the last 17 characters of the failed test's row are compared; what
  // stands between them is left open.
  EXPECT_EQ(bumpLines[8].substr(0, 28), "3/8/2025,12:00:00,50.0 (ppm)");
  EXPECT_EQ(bumpLines[8].substr(bumpLines[8].size() - 17), ",Failed,Bump Test");

  CDlgGX610DeviceAlarms gx610;
  FillGx610(gx610);
  ASSERT_EQ(gx610.List()->GetItemCount(), 1);
  RenderPage(&gx610, "sim_gx610_alarm_page");
  const std::vector<std::string> gx610Lines = Export(gx610, "gx610.csv");
  // Ten header lines and two rows: the list and the total hold the kind 1 alarm alone, while the
  // expected rows also include the kind 9 alarm.
  ASSERT_EQ(gx610Lines.size(), 12u);
  EXPECT_EQ(gx610Lines[4], "ID," + userId);
  EXPECT_EQ(gx610Lines[5], "Total Number,1");
  EXPECT_EQ(gx610Lines[9], "Event Date,Time,Duration,Reading,Alarm");
  EXPECT_EQ(gx610Lines[10], "3/5/2025,08:15:00,0:02:00,52.0 (ppm),High");
  EXPECT_EQ(gx610Lines[11], "3/6/2025,10:00:05,0:03:30,30.5 (ppm),Low");
}

}  // namespace
