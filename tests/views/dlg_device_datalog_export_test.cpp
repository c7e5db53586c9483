// The datalog page's CSV exports through a recording host: the multi-gas whole export's progress
// order and file, the single exports of a session, a list and a station record, the station's
// whole export, what is not offered or exported (the grid's menu before the session's averages),
// Cancel and a target that cannot be replaced.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTreeWidget>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "communication/station_report_list.h"
#include "datalog/datalog_text_record.h"
#include "controls/multi_line_header_grid_ctrl.h"
#include "model/multi_gas/multi_gas.h"
#include "model/multi_gas/multi_gas_stel_twa.h"
#include "model/pid/pid_gas.h"
#include "model/station/cal_station.h"
#include "support/datalog_test_session.h"
#include "support/recording_view_host.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/settings_store.h"
#include "views/pages/dlg_device_datalog.h"

namespace {

// Sessions are dated from this instant: taking off 3600 or 86400 seconds gives a session an hour
// or a day earlier, which the files must then show as 13:00:00 or as 03/04/2024.
constexpr std::int64_t kMarch5 = 1709647200;  // 2024-03-05 14:00:00 UTC
// The page's clock is fixed here, so the line with the time of the export can be compared to the
// second.
const LocalTime kNow = MakeLocalTime(2024, 3, 5, 14, 7, 9);
constexpr std::uint16_t kCo = 0x01;
constexpr std::uint16_t kO2 = 0x03;

// Gives the product its serial through its own parser of a reply: two leading bytes, then the
// text. ASSERT_EQ leaves this helper but not the calling test, so a refused reply marks the test
// failed while its later lines still run.
void SetSerial(Product& product, const char* serial) {
  const std::string reply = std::string("\x10\x17", 2) + serial;
  ASSERT_EQ(product.ParseProductSn(reinterpret_cast<const std::uint8_t*>(reply.data()),
                                   static_cast<std::uint16_t>(reply.size())), 0);
}

// Reads in binary so that the \r\n line ends reach the comparison unchanged on any platform. A
// file that cannot be opened gives an empty string, so a missing export shows up as a failed
// comparison.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The setting is stored from a file path but read back as its folder: the fixture's
// "/nowhere/before.csv" comes back as "/nowhere". A test can thus tell whether an export replaced
// it.
std::string Folder() {
  std::string folder;
  (void)GetSettingsStore().GetDatalogFolder(folder);
  return folder;
}

// Members are built in declaration order and destroyed in reverse, and the fixture depends on it:
// the application comes first because the page is a widget, and the page comes last so that it
// goes before the host and the instrument it points to. A new member that the page refers to
// belongs above it.
class DatalogExportTest : public testing::Test {
 protected:
  // The settings outlive a single test, so days and filter are set to values that hide no session,
  // and the folder to one that no export here writes to.
  DatalogExportTest() {
    GetSettingsStore().SetLogDays("All");
    GetSettingsStore().SetLogFilter("0");
    (void)GetSettingsStore().SetDatalogFolder("/nowhere/before.csv");
    page.SetHost(&host);
    page.SetClock([] { return kNow; });
    page.SetDateLocale("en_US.UTF-8");
  }
  // This body runs before the members are destroyed, so the instrument is cleaned up while the
  // page attached to it still exists.
  ~DatalogExportTest() override { gas.Cleanup(); }

  // A GX900 with two sessions, every one computed by the worker.
  void AttachComputedGx900() {
    SetSerial(gas, "MG-1");
    gas.SetSensorModuleCount(2);
    *gas.MutableSensorRecord(0) = Sensor(kCo, 2, 1);
    *gas.MutableSensorRecord(1) = Sensor(kO2, 3, 1);
    // CO readings are in thousandths: 35000 prints as 35.0 and, in the next session, 1000 as 1.0.
    // The sessions go in before the worker starts, so the list does not grow while the worker goes
    // through it.
    gas.GetDatalogSessions().push_back(Session(kMarch5, 60, {kCo, kO2}, {{35000, 209000000}, {40000, 208000000}}));
    gas.GetDatalogSessions().push_back(Session(kMarch5 - 86400, 60, {kCo}, {{1000}}));
    page.AttachGX900(&gas);
    page.FillTreeFromProduct();
    gas.StartStelTwaThread();
    // The whole export asks for no file until this holds, so a test that exports must wait here
    // first. The wait keeps serving events, which lets the page handle what reaches it meanwhile.
    ASSERT_TRUE(ProcessEventsUntil([&] { return gas.AllSessionsComputed(); }));
  }

  QString Target(const char* name) const { return QString::fromStdString((dir.path() / name).string()); }

  // The comma expression calls TestApp() for its effect and keeps true, which makes the call part
  // of member initialization, ahead of the page's constructor.
  bool app = (TestApp(), true);
  // Sessions carry seconds since 1970 while the files show a local time; with the zone held at
  // UTC, kMarch5 prints as 14:00:00 wherever the test runs.
  ScopedZone utc{"UTC"};
  TempDir dir;
  RecordingViewHost host;
  MultiGas gas;
  CDlgDeviceDatalog page;
};

TEST_F(DatalogExportTest, MultiGasWholeExportReportsEachSessionInOrder) {
  AttachComputedGx900();
  // The extension is added to a name without one.
  host.prompt.ExpectSaveFile(Target("all"));
  page.OnExportWholeDatalog();
  EXPECT_TRUE(host.prompt.Done());
  // The started call carries the number of sessions, and progress counts from 1 up to it, so the
  // last progress equals the total before the completed call.
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{"ExportStarted(2)", "ExportProgress(1)", "ExportProgress(2)",
                                                    "ExportCompleted"}));
  EXPECT_TRUE(host.prompt.messages.isEmpty()) << "the main window reports the end";
  const std::string file = ReadFile(dir.path() / "all.csv");
  // The gas name stands over the middle of its READING, STEL and TWA columns, hence the two empty
  // cells before CO. O2 has a single READING column, so its name stands directly over it.
  EXPECT_TRUE(file.starts_with("Multiple Gas Monitor \tSN: MG-1\r\nExport all log at 03/05/2024 14:07:09\r\n\r\n"
                               ",,CO(ppm),,O2(%),\r\nStart Time,READING,STEL,TWA,READING\r\n"
                               "03/05/2024 14:00:00,35.0,"))
      << file;
  // The second session has CO alone and so gets its own header without O2. Its one minute at 1 ppm
  // gives 1/15 = 0.07 over the 15 minutes of a STEL, printed 0.1, and 1/480 over the 8 hours of a
  // TWA, printed 0.0.
  EXPECT_TRUE(file.ends_with(",CO(ppm),,\r\nStart Time,READING,STEL,TWA\r\n03/04/2024 14:00:00,1.0,0.1,0.0\r\n")) << file;
  EXPECT_EQ(std::filesystem::path(Folder()), dir.path());
}

TEST_F(DatalogExportTest, MultiGasSessionOnlyOnceShownWithItsAverages) {
  SetSerial(gas, "MG-1");
  gas.SetSensorModuleCount(1);
  *gas.MutableSensorRecord(0) = Sensor(kCo, 2, 0);
  gas.GetDatalogSessions().push_back(Session(kMarch5, 60, {kCo}, {{35000}}));
  page.AttachGX900(&gas);
  page.FillTreeFromProduct();
  // No prompt is scripted for these two calls; the empty prompt list afterwards shows that both
  // returned without asking for a file or giving a message.
  page.OnExportWholeDatalog();  // the worker has not computed every session: nothing asked
  page.OnExportSingleDatalog();  // nothing selected
  EXPECT_TRUE(host.prompt.prompts.empty());

  // Without a worker the page computes the session it shows.
  page.Tree()->setCurrentItem(page.Tree()->topLevelItem(0));
  host.prompt.ExpectSaveFile(Target("one.csv")).ExpectMessage(Prompt::Answer::kOk, "Datalog exported successfully.");
  page.OnExportSingleDatalog();
  EXPECT_TRUE(host.prompt.Done());
  // With no decimals the same averages are rounded to whole numbers: 35/15 = 2.33 prints as 2 and
  // 35/480 = 0.07 as 0.
  EXPECT_EQ(ReadFile(dir.path() / "one.csv"),
            "Multiple Gas Monitor \tSN: MG-1\r\nExport selected log at 03/05/2024 14:07:09\r\n\r\n"
            ",,CO(ppm),,\r\nStart Time,READING,STEL,TWA\r\n03/05/2024 14:00:00,35,2,0\r\n");
  EXPECT_EQ(host.prompt.prompts.back().icon, Prompt::Icon::kInformation);
}

// While the worker has not reached the selected session, the grid's menu offers neither export.
TEST_F(DatalogExportTest, GridMenuWaitsForTheSessionsAverages) {
  SetSerial(gas, "MG-1");
  gas.SetSensorModuleCount(1);
  *gas.MutableSensorRecord(0) = Sensor(kCo, 2, 0);
  // Three sessions leave the worker something to do after the first, so the one selected below is
  // still waiting while session 0 is held.
  for (int i = 0; i < 3; ++i) gas.GetDatalogSessions().push_back(Session(kMarch5 - 86400 * i, 60, {kCo}, {{1000}, {2000}}));
  page.resize(800, 400);
  page.show();
  page.AttachGX900(&gas);
  page.FillTreeFromProduct();
  gas.Lock();  // holds the worker inside its first session
  gas.StartStelTwaThread();
  // The result is not checked here; the assertion on the pending session below is what confirms
  // the state the test needs.
  ProcessEventsUntil([&] { return gas.GetStelTwaWorker().GetComputingSession() == 0; });
  page.Tree()->setCurrentItem(page.Tree()->topLevelItem(1));
  ASSERT_EQ(page.GetPendingSession(), 1);
  // Opens the grid's menu and returns the object names of its commands, with " off" after a
  // disabled one. The signal returns with the menu still open, so it can be read and closed here;
  // if no menu opened, the list is empty and the comparison fails.
  const auto commands = [&] {
    emit page.RecordGrid()->RightClicked(5, 5);
    QStringList ids;
    if (QMenu* menu = OpenMenu()) {
      for (QAction* action : menu->actions()) ids << action->objectName() + (action->isEnabled() ? "" : " off");
      menu->close();
    }
    // Lets the closing of the menu finish, so that the next call does not find this menu instead
    // of its own.
    WaitForQueuedCalls();
    return ids;
  };
  EXPECT_EQ(commands(), (QStringList{"32774 off", "32775 off"}));
  gas.Unlock();
  // The lock has to be released before this wait, since the worker cannot finish its first session
  // without it. A negative pending session means that the page waits for none.
  ASSERT_TRUE(ProcessEventsUntil([&] { return page.GetPendingSession() < 0 && gas.AllSessionsComputed(); }));
  EXPECT_EQ(commands(), (QStringList{"32774", "32775"}));
}

TEST_F(DatalogExportTest, CancelWritesNothingAndAFailedWriteKeepsTheOldFile) {
  AttachComputedGx900();
  // An empty file name is what the file dialog gives back when it is cancelled.
  host.prompt.ExpectSaveFile(QString());
  page.OnExportWholeDatalog();
  EXPECT_TRUE(host.prompt.Done());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(Folder(), "/nowhere");
  EXPECT_TRUE(host.Calls().empty()) << "no progress";

  // A target that cannot be replaced (a folder holding the old data): the progress ends, the
  // status does not say the export completed, 189 with the path, the old data kept.
  const auto target = dir.path() / "kept.csv";
  std::filesystem::create_directory(target);
  { std::ofstream(target / "old", std::ios::binary) << "old"; }
  const QString path = QString::fromStdString(target.string());
  host.prompt.ExpectSaveFile(path).ExpectMessage(Prompt::Answer::kOk,
                                                 QStringLiteral("Failed to open file '") + path + QStringLiteral("'"));
  page.OnExportWholeDatalog();
  EXPECT_TRUE(host.prompt.Done());
  EXPECT_EQ(host.prompt.prompts.back().icon, Prompt::Icon::kError);
  // The cancelled export made no calls, so this list belongs to the second export alone. The
  // sessions are formatted and counted before the target is replaced, which is why the progress
  // runs to its end although the write fails.
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{"ExportStarted(2)", "ExportProgress(1)", "ExportProgress(2)",
                                                    "ExportCompleted", "ShowStatusTextId(189)"}));
  EXPECT_EQ(ReadFile(target / "old"), "old");
  EXPECT_EQ(Folder(), "/nowhere");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
}

TEST_F(DatalogExportTest, RecordListAsShownAndWholeInstrumentExport) {
  // The comma in the serial makes the writer put quotes around the whole first line, as the
  // expected header below shows.
  SetSerial(gas, "RQ,7");
  gas.SetSensorModuleCount(1);
  *gas.MutableSensorRecord(0) = Sensor(kCo, 2, 0);
  gas.GetDatalogSessions().push_back(Session(kMarch5, 60, {kCo}, {{12000}, {13000}}));
  gas.GetDatalogSessions().push_back(Session(kMarch5 - 3600, 60, {kCo}, {{7000}}));
  page.AttachRQ130(&gas);
  page.FillTreeFromProduct();
  // Row 1 is the session an hour earlier, so the single file must hold its reading of 7 and
  // neither 12 nor 13.
  page.Tree()->setCurrentItem(page.Tree()->topLevelItem(1));
  host.prompt.AllowMessages();
  host.prompt.ExpectSaveFile(Target("single.csv")).ExpectSaveFile(Target("whole.csv"));
  page.OnExportSingleDatalog();
  page.OnExportWholeDatalog();
  EXPECT_TRUE(host.prompt.Done());
  EXPECT_EQ(host.prompt.messages, (QStringList{"Datalog exported successfully.", "Datalog exported successfully."}));
  const std::string header = "\"Multiple Gas Monitor \tSN: RQ,7\"\r\nExport ";
  EXPECT_EQ(ReadFile(dir.path() / "single.csv"),
            header + "selected log at 03/05/2024 14:07:09\r\n\r\nStart Time,CO(ppm)\r\n03/05/2024 13:00:00,7\r\n");
  // The column header is repeated before each session, with no empty line between them. The second
  // record of the first session comes 60 seconds after its start, at 14:01:00.
  EXPECT_EQ(ReadFile(dir.path() / "whole.csv"), header +
                                                    "all log at 03/05/2024 14:07:09\r\n\r\n"
                                                    "Start Time,CO(ppm)\r\n03/05/2024 14:00:00,12\r\n03/05/2024 14:01:00,13\r\n"
                                                    "Start Time,CO(ppm)\r\n03/05/2024 13:00:00,7\r\n");
}

// The instrument pads its user id with blanks; the list and the file name the user without them.
TEST_F(DatalogExportTest, WirelessPidUserIdWithoutItsPadding) {
  PidGas pid;
  SetSerial(pid, "PID-1");
  pid.SetCurrentUserSupported(true);
  pid.SetUserNameText("TECH01  ");
  pid.SetSiteIdText("SITE-7");
  pid.SetMeasurementUnit(2);
  pid.GetDatalogSessions().push_back(Session(kMarch5, 60, {0x06}, {{1500}}));
  page.AttachGX680(&pid);
  page.FillTreeFromProduct();
  page.Tree()->setCurrentItem(page.Tree()->topLevelItem(0));
  host.prompt.AllowMessages();
  host.prompt.ExpectSaveFile(Target("single.csv")).ExpectSaveFile(Target("whole.csv"));
  page.OnExportSingleDatalog();
  page.OnExportWholeDatalog();
  EXPECT_TRUE(host.prompt.Done());
  for (const char* name : {"single.csv", "whole.csv"}) {
    SCOPED_TRACE(name);
    const std::string file = ReadFile(dir.path() / name);
    // The search ends at the comma after the site, so the test does not depend on the columns that
    // follow; blanks left after TECH01 would break the match.
    EXPECT_NE(file.find("03/05/2024 14:00:00,TECH01,SITE-7,"), std::string::npos) << file;
  }
}

TEST_F(DatalogExportTest, StationRecordsSingleAndWhole) {
  CalStation station;
  station.SetInstrumentId(0x00040F01);  // family 12
  station.StationLogRecords() = {{"2026-12-10 08:09:10 BUMP", "Bump result: Pass\r\nSensor 1# CO\r\n"},
                                 {"2026-12-11 14:15:16 CAL", "Calibration result: Pass\r\n"},
                                 {"2026-12-12 07:06:05 BUMP", "Bump result: Fail\r\n"}};
  page.AttachGX800(&station);
  page.FillTreeFromStation();
  ASSERT_EQ(page.Tree()->topLevelItemCount(), 3);
  page.Tree()->setCurrentItem(page.Tree()->topLevelItem(1));
  host.prompt.AllowMessages();
  host.prompt.ExpectSaveFile(Target("one.csv")).ExpectSaveFile(Target("all.csv"));
  page.OnExportSingleDatalog();
  page.OnExportWholeDatalog();
  EXPECT_TRUE(host.prompt.Done());
  EXPECT_EQ(ReadFile(dir.path() / "one.csv"),
            "2026-12-11 14:15:16 CAL\r\n" + StripRawCountLines("Calibration result: Pass\r\n", false));
  std::string whole;
  // The whole export keeps each body as stored, while the single export above goes through
  // StripRawCountLines. A body already ends with \r\n, so an empty line comes before the dashes.
  for (const DatalogTextLine& record : station.StationLogRecords()) {
    whole += record.header + "\r\n" + record.body + "\r\n----------------------------------\r\n";
  }
  EXPECT_EQ(ReadFile(dir.path() / "all.csv"), whole);
}

TEST_F(DatalogExportTest, NothingToExportCreatesNothing) {
  // A disk's reports: no single export, and the whole export finds no sessions.
  page.SetDriveLetter('E');
  // One message is scripted for two calls: the single export of a disk page stays silent and the
  // whole export gives the warning.
  host.prompt.ExpectMessage(Prompt::Answer::kOk, "No datalog exported.");
  page.OnExportSingleDatalog();
  page.OnExportWholeDatalog();
  EXPECT_TRUE(host.prompt.Done());
  EXPECT_EQ(host.prompt.prompts.back().icon, Prompt::Icon::kWarning);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(Folder(), "/nowhere");

  // A station's family-16 entry whose log file has not been read.
  CalStation station;
  station.SetInstrumentId(0x00030003);
  // Replaces the 'E' set above, so that the page no longer stands for a disk when the station is
  // attached.
  page.SetDriveLetter('\xFF');
  page.AttachGX800(&station);
  host.prompt.ExpectMessage(Prompt::Answer::kOk, "No datalog exported.");
  // Unlike on a disk page, the single export does give the warning here.
  page.OnExportSingleDatalog();
  EXPECT_TRUE(host.prompt.Done());
}

}  // namespace
