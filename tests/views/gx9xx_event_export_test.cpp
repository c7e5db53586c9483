// The multi-gas event pages' export and certificates: the file of the page as it stands through
// the save-file prompt and the event folder, Cancel and an unwritable target, the empty page;
// the certificate of the clicked record's day in the layout of the attached instrument, the
// same group whatever the rows' order, 688 without an instrument or a focused row, and nothing
// for the photo-ionisation bump page.
#include <gtest/gtest.h>

#include <QHeaderView>

#include <cstring>
#include <fstream>
#include <sstream>

#include "controls/edit_grid_list_ctrl.h"
#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "datalog/record_builder.h"
#include "protocol/instrument_id.h"
#include "support/model_read_state.h"
#include "support/recording_view_host.h"
#include "support/temp_dir.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/settings_store.h"
#include "support/render_page.h"
#include "views/dlg_9xx_certificates.h"
#include "views/pages/dlg_gx9xx_device_events.h"
#include "views/program_report_dialogs.h"
#include "vornedlg/ui_text.h"

namespace {

using Page = CDlgGX9xxDeviceEvents;

// The bare ids go into the events as they are, while Sensor() ORs InstrumentId::kBareSensorBase
// into them for the instrument's configuration. Passing a combined id to Bump() or Calibration()
// would be a different input.
constexpr std::uint16_t kCo = 0x01;
constexpr std::uint16_t kO2 = 0x03;
const QString kNotOfInstrument = QStringLiteral(
    "The selected record does not belong to the configuration of the current instrument.\nPlease select another record.");

// A model with the serial and version a Read leaves.
template <class Model>
class Named : public Model {
 public:
  Named(const char* serial, const char* version) {
    // The base class depends on the template parameter, so its members are found through this->.
    // strcpy checks no length: the serial and version given must fit the model's buffers with
    // their terminators.
    std::strcpy(this->MutableProductSn(), serial);
    std::strcpy(this->MutableVersionNumber(), version);
  }
};

// Binary mode keeps the "\r\n" line ends that the header check compares. A file that can't be
// opened gives an empty string, the same as an empty file, so a test that must tell them apart
// checks for existence first.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

MultiGasSensorRecord Sensor(std::uint16_t id, std::uint16_t unit) {
  MultiGasSensorRecord record;
  record.sensorId = InstrumentId::kBareSensorBase | id;
  record.unit = unit;
  record.decimals = 1;
  record.enabled = 1;
  return record;
}

class EventExportTest : public testing::Test {
 protected:
  EventExportTest() {
    TestApp();
    parser.SetGasLibrary(&tables.DefaultGasLibrary());
    MultiGasReadState(multi).Sensors({Sensor(kCo, 2), Sensor(kO2, 3)});
  }

  // Makes the record by the parser's own route: event bytes of type 11 are parsed, then the result
  // is copied out, so the next parse leaves this record alone. The parse is checked with EXPECT
  // because ASSERT can't be used in a function that returns a value.
  DatalogBumpRecord Bump(EventTime at, bool passed, std::uint16_t sensor) {
    const auto bytes = GasTestEvent(11, at, passed, 50000, sensor);
    EXPECT_EQ(parser.ParseRecord(bytes.data(), bytes.size(), 255), 0);
    DatalogBumpRecord record = parser.GetBumpRecord();
    record.SetFormat(2, 1, sensor);  // one gas per sensor
    return record;
  }
  // Same route as Bump(), with event type 8 and no SetFormat step. The record is returned by
  // value, so several can be made in a row from the one parser.
  DatalogCalibrationRecord Calibration(EventTime at, bool passed, std::uint16_t sensor) {
    const auto bytes = GasTestEvent(8, at, passed, 52000, sensor);
    EXPECT_EQ(parser.ParseRecord(bytes.data(), bytes.size(), 255), 0);
    return parser.GetCalibrationRecord();
  }
  // Bumps of 5 March (CO at 8:00 and 10:00, O2 at 9:00) and 6 March (CO).
  void AddBumps(Page& page) {
    // The order of adding matters to the tests below: the 6 March bump goes in second and is the
    // one the sorting test finds by item data 1.
    page.SetupColumns(Page::kBumps, 11);
    page.AddBumpEvent(Bump({2024, 3, 5, 8, 0, 0}, true, kCo));
    page.AddBumpEvent(Bump({2024, 3, 6, 11, 0, 0}, true, kCo));
    page.AddBumpEvent(Bump({2024, 3, 5, 10, 0, 0}, false, kCo));
    page.AddBumpEvent(Bump({2024, 3, 5, 9, 0, 0}, true, kO2));
  }
  // The times of the group the last certificate was made of.
  std::vector<std::string> CertificateTimes() const {
    // Looks at the last certificate opened and gives an empty list if there was none. Dates come
    // without leading zeros and hours with them, as in "3/5/2024 09:00:00".
    std::vector<std::string> times;
    if (host.dialogs.recordCertificates.empty()) return times;
    const auto& last = host.dialogs.recordCertificates.back();
    for (const auto& r : last.bumps) times.push_back(r.GetDateText() + " " + r.GetTimeText());
    for (const auto& r : last.calibrations) times.push_back(r.GetDateText() + " " + r.GetTimeText());
    return times;
  }

  // Declared ahead of the parser, which is built on these tables and also gets their gas library,
  // so the tables are destroyed after it.
  DefaultDatalogTables tables;
  DatalogParser parser{tables};
  // Prompts and opened certificates pile up here for the length of one test, so later steps either
  // index past the earlier entries or clear the list first.
  RecordingViewHost host;
  Named<MultiGas> multi{"MG0000009", "1.0.7"};
};

TEST_F(EventExportTest, ExportWritesThePageThroughTheEventFolder) {
  TempDir dir;
  Page page;
  page.SetHost(&host);
  AddBumps(page);
  const std::filesystem::path file = dir.path() / "bumps";  // the prompt adds ".csv"
  // The answers are queued before the command runs, because OnExportEventLog asks for the file and
  // shows its message before it returns.
  host.prompt.ExpectSaveFile(QString::fromStdString(file.string()))
      .ExpectMessage(Prompt::Answer::kOk, QStringLiteral("Datalog exported successfully."));
  page.OnExportEventLog();
  EXPECT_TRUE(host.prompt.Done());
  EXPECT_EQ(host.prompt.prompts[0].filters, QStringLiteral("Text Files (*.csv);;All Files (*.*)"));
  EXPECT_EQ(host.prompt.prompts[1].icon, Prompt::Icon::kInformation);
  const std::string written = ReadBytes(file.string() + ".csv");
  std::string expected;
  // The expected text comes from the same writer, run over the page's own source into a string.
  // This shows that the page saves that output unchanged; the literal header below checks the
  // content independently.
  ASSERT_TRUE(WriteEventPageCsv(page.ExportSource(), [](int id) { return GetCommonUtils().LoadUiText(static_cast<unsigned>(id)); },
                                [&expected](std::string_view bytes) {
                                  expected.append(bytes);
                                  return true;
                                }));
  EXPECT_EQ(written, expected);
  // No instrument: the header names none and no firmware line is written.
  const std::string header = "Product Name,\r\nLog Type,Bump Test Event Log\r\nSerial No.,\r\nTotal Number,4\r\n";
  EXPECT_EQ(written.substr(0, header.size()), header);
  std::string folder;
  ASSERT_TRUE(GetSettingsStore().GetEventFolder(folder));
  EXPECT_EQ(std::filesystem::path(folder), dir.path());

  // The next export starts there; sorting the rows changes nothing in the file.
  page.OnHeaderClick(3);
  page.OnHeaderClick(3);
  const std::filesystem::path again = dir.path() / "again.csv";
  host.prompt.ExpectSaveFile(QString::fromStdString(again.string())).ExpectMessage();
  page.OnExportEventLog();
  // Index 2 is the second export's save prompt: 0 and 1 were the first export's save prompt and
  // its success message.
  EXPECT_EQ(host.prompt.prompts[2].folder, QString::fromStdString((dir.path() / "*.csv").string()));
  EXPECT_EQ(ReadBytes(again), written);
}

TEST_F(EventExportTest, CancelEmptyPageAndUnwritableTarget) {
  TempDir dir;
  Page page;
  page.SetHost(&host);
  page.AttachMultiGas(&multi);
  page.SetupColumns(Page::kCalibrations, 11);
  (void)GetSettingsStore().SetEventFolder((dir.path() / "start.csv").string());

  // Cancel: nothing written, no message, the folder unchanged.
  host.prompt.ExpectSaveFile(QString());
  page.OnExportEventLog();
  EXPECT_TRUE(host.prompt.Done());
  EXPECT_EQ(host.prompt.messages.size(), 0u);
  std::string folder;
  ASSERT_TRUE(GetSettingsStore().GetEventFolder(folder));
  // The setting was given the path of start.csv but reads back as its folder. Storing it creates
  // no file, which the count of directory entries below relies on.
  EXPECT_EQ(std::filesystem::path(folder), dir.path());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0) << "nothing written";

  // An empty page: an empty file, and the export still reports success.
  const std::filesystem::path file = dir.path() / "empty.csv";
  host.prompt.ExpectSaveFile(QString::fromStdString(file.string())).ExpectMessage(Prompt::Answer::kOk, UiText(190));
  page.OnExportEventLog();
  // Asserted first because file_size throws for a missing file. The size of 0 means that a page
  // without records gets no header lines either.
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), 0u);

  // A target that cannot be written: 189 with the path, the old file and the folder kept.
  page.AddCalibrationEvent(Calibration({2024, 3, 5, 8, 0, 0}, true, kCo));
  { std::ofstream(file, std::ios::binary) << "old"; }
  (void)GetSettingsStore().SetEventFolder(file.string());
  // The folder "gone" is not created, so opening the target fails whatever rights the test runs
  // with.
  const QString missing = QString::fromStdString((dir.path() / "gone" / "x.csv").string());
  host.prompt.ExpectSaveFile(missing).ExpectMessage(Prompt::Answer::kOk,
                                                    UiText(189) + QStringLiteral(" '") + missing + QStringLiteral("'"));
  page.OnExportEventLog();
  EXPECT_TRUE(host.prompt.Done());
  EXPECT_EQ(host.prompt.prompts.back().icon, Prompt::Icon::kError);
  EXPECT_EQ(ReadBytes(file), "old");
  // The failed export must not store its own target: the folder stays the one set just before, not
  // its subfolder "gone".
  ASSERT_TRUE(GetSettingsStore().GetEventFolder(folder));
  EXPECT_EQ(std::filesystem::path(folder), dir.path());
}

TEST_F(EventExportTest, CertificateOfTheClickedDayByInstrument) {
  Named<PidGas> pid{"PID0001", "2.0"};
  Named<MulDiffuGas> diffusion{"DIF0001", "3.0"};
  struct Case {
    const char* what;
    int pageKind;
    Product* product;
    int certificateKind;  // 0: none opens
    std::vector<std::string> times;
  };
  // 5 March has three bumps, but the certificate takes the latest of each sensor: CO at 10:00,
  // though it failed, replaces the passed one at 8:00, and O2 at 9:00 stays. The 6 March bump is
  // another day.
  const std::vector<std::string> bumpDay = {"3/5/2024 10:00:00", "3/5/2024 09:00:00"};
  // Each sensor has one calibration on 5 March, CO at 9:00 and O2 at 8:00, so both stay and the 6
  // March one drops out.
  const std::vector<std::string> calibrationDay = {"3/5/2024 09:00:00", "3/5/2024 08:00:00"};
  const Case cases[] = {
      {"multi-gas bumps", Page::kBumps, &multi, 4, bumpDay},
      {"diffusion bumps", Page::kBumps, &diffusion, 5, bumpDay},
      {"photo-ionisation bumps", Page::kBumps, &pid, 0, {}},
      {"photo-ionisation calibrations", Page::kCalibrations, &pid, 3, calibrationDay},
      {"multi-gas calibrations", Page::kCalibrations, &multi, 4, calibrationDay},
      {"diffusion calibrations", Page::kCalibrations, &diffusion, 5, calibrationDay},
  };
  for (const Case& c : cases) {
    // The host serves all the cases, so without this the check for exactly one certificate would
    // fail from the second opened one on.
    host.dialogs.recordCertificates.clear();
    Page page;
    page.SetHost(&host);
    // Each instrument type has its own attach method, so the table's Product pointer is matched by
    // address to pick the right one.
    if (c.product == &multi) page.AttachMultiGas(&multi);
    if (c.product == &diffusion) page.AttachMulDiffuGas(&diffusion);
    if (c.product == &pid) page.AttachPidGas(&pid);
    if (c.pageKind == Page::kBumps) {
      AddBumps(page);
    } else {
      page.SetupColumns(Page::kCalibrations, 11);
      page.AddCalibrationEvent(Calibration({2024, 3, 6, 8, 0, 0}, true, kCo));
      page.AddCalibrationEvent(Calibration({2024, 3, 5, 9, 0, 0}, true, kCo));
      page.AddCalibrationEvent(Calibration({2024, 3, 5, 8, 0, 0}, true, kO2));
    }
    // The first bump added is of 5 March, but the first calibration added is of 6 March, so the
    // calibration page focuses the next row to land on the expected day.
    page.List()->SetFocusCell(c.pageKind == Page::kBumps ? 0 : 1, 0);
    page.OnGenerateCertificate();
    if (c.certificateKind == 0) {
      EXPECT_TRUE(host.dialogs.recordCertificates.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(host.dialogs.recordCertificates.size(), 1u) << c.what;
    const auto& opened = host.dialogs.recordCertificates[0];
    EXPECT_EQ(opened.kind, c.certificateKind) << c.what;
    EXPECT_EQ(opened.instrument.serial, c.product->GetProductSn()) << c.what;
    EXPECT_EQ(CertificateTimes(), c.times) << c.what;
    if (c.product == &multi) {
      EXPECT_EQ(opened.instrument.sensors.size(), 2u);
    }
    // No sensors were set up for this instrument, yet its certificate lists one; the multi-gas one
    // lists the two given in the fixture's constructor.
    if (c.product == &pid) {
      EXPECT_EQ(opened.instrument.sensors.size(), 1u);
    }
  }
  // No prompt was queued in this test, so a message from one of the cases, including the one that
  // opens nothing, shows up here.
  EXPECT_TRUE(host.prompt.Done());
  EXPECT_TRUE(host.prompt.messages.isEmpty());
}

TEST_F(EventExportTest, SortingTheRowsKeepsTheClickedRecordsGroup) {
  Page page;
  page.SetHost(&host);
  page.resize(700, 300);
  page.show();
  page.AttachMultiGas(&multi);
  AddBumps(page);
  // Row of the 6 March test: its group is that test alone, at any row order.
  for (int column = 0; column < page.List()->GetColumnCount(); ++column) {
    for (int click = 0; click < 2; ++click) {
      page.OnHeaderClick(column);
      // Sorting moves the rows but the item data stays with its record, so the 6 March bump is
      // looked up again after each click.
      int row = 0;
      while (row < page.List()->GetItemCount() && page.List()->GetItemData(row) != 1) ++row;
      page.List()->SetFocusCell(row, 0);
      page.OnGenerateCertificate();
      EXPECT_EQ(CertificateTimes(), (std::vector<std::string>{"3/6/2024 11:00:00"})) << "column " << column;
    }
  }
  // The certificate command of the context menu opens it too.
  host.dialogs.recordCertificates.clear();
  // The list was just cleared, so the count of one below comes from the menu command alone. Which
  // record lies in row 0 after the sorting doesn't matter here.
  RightClickCell(page.List(), 0, 1);
  ASSERT_TRUE(TriggerMenuCommand(Page::kCertificateCommand));
  EXPECT_EQ(host.dialogs.recordCertificates.size(), 1u);
}

TEST_F(EventExportTest, NoInstrumentOrNoFocusedRowSays688) {
  Page page;
  page.SetHost(&host);
  AddBumps(page);
  // The first half has a focused row but no instrument; the second has an instrument but no
  // focused row. Both must end in the same message and no certificate.
  page.List()->SetFocusCell(0, 0);
  host.prompt.ExpectMessage(Prompt::Answer::kOk, kNotOfInstrument);
  page.OnGenerateCertificate();
  EXPECT_EQ(host.prompt.prompts.back().icon, Prompt::Icon::kNone);

  page.AttachMultiGas(&multi);
  // An invalid model index clears the current cell, which takes away the focus set above.
  page.List()->setCurrentIndex({});
  host.prompt.ExpectMessage(Prompt::Answer::kOk, kNotOfInstrument);
  page.OnGenerateCertificate();
  EXPECT_TRUE(host.prompt.Done());
  EXPECT_TRUE(host.dialogs.recordCertificates.empty());
}

// The program's own certificate dialog behind the opener, as the main window gives it.
class ProgramDialogsHost : public RecordingViewHost {
 public:
  // The page gets its opener through this override, so certificates go to the real dialogs instead
  // of the recorder. The opener shares the base class's prompt, which is constructed before it and
  // so can be passed to it.
  ReportDialogOpener& DialogOpener() override { return program; }
  ProgramReportDialogs program{prompt};
};

TEST_F(EventExportTest, TheProgramsOpenerShowsTheGroupInTheCertificateDialog) {
  for (const int kind : {Page::kBumps, Page::kCalibrations}) {
    ProgramDialogsHost programHost;
    Page page;
    page.SetHost(&programHost);
    page.AttachMultiGas(&multi);
    if (kind == Page::kBumps) {
      AddBumps(page);
    } else {
      page.SetupColumns(Page::kCalibrations, 11);
      page.AddCalibrationEvent(Calibration({2024, 3, 5, 9, 0, 0}, true, kCo));
      page.AddCalibrationEvent(Calibration({2024, 3, 5, 8, 0, 0}, false, kO2));
    }
    page.List()->SetFocusCell(0, 0);
    bool shown = false;
    // The callback runs while OnGenerateCertificate is still showing the dialog, so the captured
    // locals are alive. Queued calls are let through first, so the checks see the dialog after
    // them.
    programHost.prompt.ExpectModal([&shown, kind](QDialog& dialog) {
      WaitForQueuedCalls();
      auto* certificate = dynamic_cast<CDlg9XXCertificates*>(&dialog);
      ASSERT_NE(certificate, nullptr);
      EXPECT_EQ(certificate->IsBumpCertificate(), kind == Page::kBumps);
      EXPECT_EQ(certificate->CertificateKind(), 4);
      EXPECT_EQ(certificate->PageData().serial, QStringLiteral("MG0000009"));
      RenderPage(&dialog, kind == Page::kBumps ? "gx9xx_events_bump_certificate" : "gx9xx_events_calibration_certificate");
      shown = true;
      // Closes the dialog, so that OnGenerateCertificate can return to the test.
      dialog.reject();
    });
    page.OnGenerateCertificate();
    // The flag is set after the checks in the callback, so this also fails when no dialog opened
    // or when the callback left early because the dialog had another type.
    EXPECT_TRUE(shown) << kind;
    EXPECT_TRUE(programHost.prompt.Done());
  }
}

}  // namespace
