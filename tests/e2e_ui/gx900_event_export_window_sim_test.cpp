// The multi-gas event pages in the real main window against dorod-instrument-sim as a family-11
// detector whose event log holds a record of every kind: after Download Log each page (alarms,
// bump tests, calibrations) exports its records through its context menu into a file that
// Python's csv module reads with the caption's field count on every record line, and "Generate
// certificate" on a bump test opens the certificate of that test's day through the window's
// opener.
#include <gtest/gtest.h>

#include <QTabBar>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "controls/edit_grid_list_ctrl.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/multi_gas/multi_gas.h"
#include "support/recording_report_dialogs.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/widget_driver.h"
#include "views/multi_gas/dlg_gx900.h"
#include "views/pages/dlg_event_bump_cal.h"
#include "views/pages/dlg_gx9xx_device_events.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_ids.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr char kSerial[] = "MGSIM0000011";

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The field count of every record of the file as Python's csv module reads it.
std::vector<int> FieldCounts(const std::filesystem::path& file) {
  int exitCode = -1;
  std::istringstream counts(RunCommand(
      "/usr/bin/python3 " + (TestSourceDir() / "scripts" / "csv_field_counts.py").string() + " " + file.string(),
      &exitCode));
  EXPECT_EQ(exitCode, 0);
  std::vector<int> fields;
  for (int n = 0; counts >> n;) fields.push_back(n);
  return fields;
}

TEST(Gx900EventExportWindowSim, EachEventPageExportsAndABumpTestOpensItsCertificate) {
  App();
  TempDir files;
  const auto log = files.path() / "events.bin";
  ASSERT_TRUE(WriteFixtureEventLog(log));
  WindowSimRig rig({"--product-id", "0x00040084", "--sn", kSerial, "--access-code", kAccessCode, "--firmware-version",
                    "0.0.10.0", "--events-file", log.string(), "--datalog-records", "60", "--datalog-sessions", "1"},
                   kAccessCode);
  ASSERT_TRUE(rig.Open({}));
  ASSERT_TRUE(rig.Search());
  ASSERT_EQ(rig.Window().RootItem()->childCount(), 1);
  auto* view = dynamic_cast<CDlgGX900*>(rig.Window().findChild<QWidget*>("CDlgGX900"));
  ASSERT_NE(view, nullptr);
  rig.Select(rig.Window().RootItem()->child(0));
  MultiGas* product = view->GetMultiGas();
  ASSERT_NE(product, nullptr);
  RecordingReportDialogs dialogs;
  rig.Window().SetReportDialogs(&dialogs);
  rig.Window().resize(1400, 900);
  rig.Window().show();

  EXPECT_EQ(rig.Press(VorneCtrl::kDownload), UiText(153).toStdString());
  auto* host = view->findChild<CDlgEventBumpCal*>();
  ASSERT_NE(host, nullptr);
  view->TabBar()->setCurrentIndex(view->FindTabIndex(CMultiGasViewHost::kBumpCalPage));
  WaitForQueuedCalls();

  struct Case {
    int page;
    const char* logType;
    std::size_t captionFields;
  };
  const Case cases[] = {{0, "Log Type,Alarm Event Log", 7}, {1, "Log Type,Bump Test Event Log", 4},
                        {2, "Log Type,Calibration Event Log", 6}};
  for (const Case& c : cases) {
    host->Tabs()->setCurrentIndex(c.page);
    WaitForQueuedCalls();
    CDlgGX9xxDeviceEvents* page = host->Page(c.page);
    const int rows = page->List()->GetItemCount();
    ASSERT_GT(rows, 0) << "page " << c.page;
    const auto file = files.path() / ("page" + std::to_string(c.page) + ".csv");
    rig.Prompt().ExpectSaveFile(QString::fromStdString(file.string()))
        .ExpectMessage(Prompt::Answer::kOk, UiText(190));
    RightClickCell(page->List(), 0, 1);
    ASSERT_TRUE(TriggerMenuCommand(CDlgGX9xxDeviceEvents::kExportCommand));
    EXPECT_TRUE(rig.Prompt().Done());

    const std::string written = ReadBytes(file);
    const std::string header = "Product Name," + std::string(product->GetProductName()) + "\r\n" + c.logType +
                               "\r\nSerial No.," + kSerial + "\r\nFirmware Version," +
                               product->GetVersionNumber() + "\r\nTotal Number," + std::to_string(rows) + "\r\n";
    EXPECT_EQ(written.substr(0, header.size()), header) << "page " << c.page;
    EXPECT_EQ(written.find("\xEF\xBB\xBF"), std::string::npos);
    const std::vector<int> fields = FieldCounts(file);
    ASSERT_EQ(fields.size(), 6u + static_cast<std::size_t>(rows)) << "five header lines, the caption, the records";
    for (std::size_t i = 5; i < fields.size(); ++i) {
      EXPECT_EQ(fields[i], static_cast<int>(c.captionFields)) << "page " << c.page << " line " << i;
    }
  }

  // "Generate certificate" on the second bump test: its day's tests in the multi-gas layout.
  host->Tabs()->setCurrentIndex(1);
  WaitForQueuedCalls();
  CDlgGX9xxDeviceEvents* bumps = host->Page(1);
  ASSERT_GE(bumps->List()->GetItemCount(), 2);
  const auto record = static_cast<std::size_t>(bumps->List()->GetItemData(1));
  const DatalogRawTime clicked = bumps->GetBumpRecords().at(record).CopyDate();
  RightClickCell(bumps->List(), 1, 1);
  ASSERT_TRUE(TriggerMenuCommand(CDlgGX9xxDeviceEvents::kCertificateCommand));
  ASSERT_EQ(dialogs.recordCertificates.size(), 1u);
  const auto& opened = dialogs.recordCertificates[0];
  EXPECT_EQ(opened.kind, 4);
  EXPECT_EQ(opened.instrument.serial, kSerial);
  EXPECT_EQ(opened.instrument.model, product->GetProductModel());
  EXPECT_EQ(opened.instrument.sensors.size(), product->GetSensorModuleCount());
  ASSERT_FALSE(opened.bumps.empty());
  for (const DatalogBumpRecord& bump : opened.bumps) {
    EXPECT_TRUE(std::equal(clicked.begin(), clicked.begin() + 4, bump.CopyDate().begin()));
  }
  EXPECT_TRUE(opened.calibrations.empty());
  // The page remembers its tab in the settings; later windows of this program start on alarms.
  host->Tabs()->setCurrentIndex(0);
  rig.Window().SetReportDialogs(nullptr);
  rig.CloseWindow();
}

}  // namespace
