// Certificates in the main window against dorod-instrument-sim: a family-12 station serves a
// fixture report as its test record; Download Log lists it and "Generate certificate" opens the
// program's certificate dialog with the report's values. A photo-ionisation and a diffusion
// detector serve an event log with calibration records; "Generate certificate" on the
// calibration page opens the record certificate of that day, which prints to a PDF that
// pdftotext reads.
#include <gtest/gtest.h>

#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <string>

#include "communication/station_report_list.h"
#include "controls/edit_grid_list_ctrl.h"
#include "controls/edit_list_ctrl.h"
#include "controls/list_ctrl.h"
#include "e2e_ui/window_sim_rig.h"
#include "report/certificate_report_reader.h"
#include "support/render_page.h"
#include "support/run_command.h"
#include "support/station_datalog_view.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/widget_driver.h"
#include "views/dlg_9xx_certificates.h"
#include "views/dlg_certificates.h"
#include "views/multi_gas/multi_gas_view_host.h"
#include "views/pages/dlg_event_bump_cal.h"
#include "views/pages/dlg_gx9xx_device_events.h"
#include "vornedlg/ui_text.h"

namespace {

class FixedSettings final : public CertificateSettings {
 public:
  std::string Manufacturer(int) const override { return {}; }
  int MonitorKitComplete() const override { return -1; }
  std::string NoMissingParts() const override { return {}; }
  std::string CalibrationGas(int) const override { return {}; }
  std::string ExpireDate(int) const override { return {}; }
  std::string Lot(int) const override { return {}; }
};

TEST(CertificateWindowSim, GenerateCertificateOfAFamily12RecordShowsTheReport) {
  App();
  // The fixture report, after its two leading bytes and its first line, as the station's record.
  std::ifstream in(TestSourceDir() / "fixtures" / "station_reports" / "kind1_bump.txt", std::ios::binary);
  const std::string fixture{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string body = fixture.substr(fixture.find("\r\n") + 2);
  // Named as tested yesterday, so that the page's Last-days filter lists it.
  const std::string yesterday = QDate::currentDate().addDays(-1).toString("yyyyMMdd").toStdString();
  TempDir folder;
  std::ofstream(folder.path() / "01.txt", std::ios::binary) << "STN000000012_BUMP_" << yesterday << "_090030\r\n" << body;

  WindowSimRig rig({"--family", "12", "--sn", "STN000000012", "--station-reports", folder.path().string()});
  StationDatalogView* view = nullptr;
  ASSERT_TRUE(rig.Open([&view](ViewSlot slot, QWidget* parent) -> DeviceView* {
    if (slot != ViewSlot::kGX800) return new DeviceView(parent);
    view = new StationDatalogView(parent);
    return view;
  }));
  ASSERT_TRUE(rig.Search());
  ASSERT_EQ(rig.Window().RootItem()->childCount(), 1);
  rig.Select(rig.Window().RootItem()->child(0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(rig.Press(VorneCtrl::kDownload), UiText(153).toStdString());
  CDlgDeviceDatalog& page = *view->Page();
  ASSERT_EQ(page.Tree()->topLevelItemCount(), 1);
  page.Tree()->setCurrentItem(page.Tree()->topLevelItem(0));
  WaitForQueuedCalls();

  FixedSettings settings;
  CertificateReportReader reader(settings);
  const CertificateContent expected = reader.ParseReport(fixture, 1);
  bool shown = false;
  rig.Prompt().ExpectModal([&](QDialog& dialog) {
    auto* certificate = dynamic_cast<CDlgCertificates*>(&dialog);
    ASSERT_NE(certificate, nullptr);
    shown = true;
    EXPECT_EQ(certificate->CertificateKind(), 1);
    EXPECT_EQ(FindById<QLineEdit>(certificate, 1282)->text(), "GX900");
    EXPECT_EQ(FindById<QLineEdit>(certificate, 1284)->text(), "MG0000001");
    EXPECT_EQ(FindById<QLineEdit>(certificate, 1311)->text(), "PASS");
    auto* sensors = FindById<CListCtrl>(certificate, 1460);
    EXPECT_EQ(sensors->GetItemCount(), 5);
    EXPECT_EQ(sensors->GetItemText(2, 4), "S3-O2-0003");
    EXPECT_EQ(FindById<CListCtrl>(certificate, 1469)->GetItemText(2, 1), "LOT-B2");
    // The station's record reads as the fixture does.
    EXPECT_EQ(certificate->Content().ReportSensors, expected.ReportSensors);
    EXPECT_EQ(certificate->Content().ReportGasEntries, expected.ReportGasEntries);
    EXPECT_EQ(certificate->Content().model, expected.model);
    dialog.reject();
  });
  emit page.TextPane()->customContextMenuRequested({5, 5});
  ASSERT_TRUE(TriggerMenuCommand(CDlgDeviceDatalog::kCertificateCommand));
  EXPECT_TRUE(shown);
  rig.CloseWindow();
}

// A detector whose event log is tests/scripts/datalog_fixtures.py's: the calibration page's newest
// row is the record of 17 March 2024, a passed span of the O2 sensor that read 209000.0 ppm.
struct RecordCase {
  const char* name;
  std::vector<std::string> args;
  int kind;
  const char* serial;
  int gasLists;                   // shown, and printed
  std::vector<const char*> gases;  // typed into the first cell of each list
};

TEST(CertificateWindowSim, CalibrationCertificatesOfPidAndDiffusionRecordsPrintToPdf) {
  App();
  constexpr char kAccessCode[] = "QWERTYUI";
  TempDir files;
  const auto log = files.path() / "events.bin";
  ASSERT_TRUE(WriteFixtureEventLog(log));
  // A photo-ionisation calibration without a second span needs one bottle; a multi-gas one three.
  const RecordCase cases[] = {
      {"pid", {"--family", "10"}, 3, "PIDSIM000010", 1, {"C4H8 100 ppm"}},
      {"diffusion", {"--family", "14"}, 5, "DIF000000014", 3, {"O2 18 %VOL", "CO 100 ppm", "CH4 50 %LEL"}},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--sn", c.serial, "--access-code", kAccessCode, "--events-file", log.string(),
                             "--datalog-records", "60", "--datalog-sessions", "1"});
    WindowSimRig rig(args, kAccessCode);
    ASSERT_TRUE(rig.Open({}));
    ASSERT_TRUE(rig.Search());
    ASSERT_EQ(rig.Window().RootItem()->childCount(), 1);
    rig.Select(rig.Window().RootItem()->child(0));
    // No message box either: the detector's own user id passes the page's check.
    ASSERT_EQ(rig.StatusText(), "Get configurations completed.");
    Product* product = rig.FirstModel<Product>();
    ASSERT_NE(product, nullptr);
    CMultiGasViewHost* view = nullptr;
    for (CMultiGasViewHost* candidate : WidgetsOfClass<CMultiGasViewHost>(rig.Window())) {
      if (candidate->GetProduct() == product) view = candidate;
    }
    ASSERT_NE(view, nullptr);
    rig.Window().resize(1400, 900);
    rig.Window().show();
    EXPECT_EQ(rig.Press(VorneCtrl::kDownload), UiText(153).toStdString());
    view->TabBar()->setCurrentIndex(view->FindTabIndex(CMultiGasViewHost::kBumpCalPage));
    auto* host = view->findChild<CDlgEventBumpCal*>();
    ASSERT_NE(host, nullptr);
    host->Tabs()->setCurrentIndex(host->Tabs()->count() - 1);
    WaitForQueuedCalls();
    CDlgGX9xxDeviceEvents* calibrations = host->Page(CDlgEventBumpCal::kCalibrationPage);
    ASSERT_GT(calibrations->List()->GetItemCount(), 0);

    const std::string pdf = (files.path() / (std::string(c.name) + ".pdf")).string();
    bool shown = false;
    rig.Prompt()
        .ExpectModal([&](QDialog& dialog) {
          auto* certificate = dynamic_cast<CDlg9XXCertificates*>(&dialog);
          ASSERT_NE(certificate, nullptr);
          shown = true;
          WaitForQueuedCalls();  // the records fill the page once it shows
          EXPECT_EQ(certificate->CertificateKind(), c.kind);
          ASSERT_EQ(certificate->GasListCount(), c.gasLists);
          FindById<QLineEdit>(certificate, 1270)->setText("Carl Printer");
          const int lists[] = {1468, 1469, 1473};
          for (std::size_t i = 0; i < c.gases.size(); ++i) {
            FindById<CEditListCtrl>(certificate, lists[i])->SetItemText(0, 1, c.gases[i]);
          }
          RenderPage(certificate, std::string("record_certificate_window_") + c.name);
          QTest::mouseClick(FindById<QPushButton>(certificate, 1458), Qt::LeftButton);
        })
        .ExpectPrint(QString::fromStdString(pdf));
    RightClickCell(calibrations->List(), 0, 1);
    ASSERT_TRUE(TriggerMenuCommand(CDlgGX9xxDeviceEvents::kCertificateCommand));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(rig.Prompt().Done());

    int exitCode = -1;
    const std::string text = RunCommand("pdftotext -layout '" + pdf + "' -", &exitCode);
    ASSERT_EQ(exitCode, 0) << text;
    // In page order: the people, the result, the instrument, the record's row, the bottles.
    std::vector<std::string> expected = {"CERTIFICATE OF MONITOR CALIBRATION", "DATE", "03/17/2024", "Carl Printer",
                                         "CALIBRATION RESULT", "PASSED", "Serial #", c.serial, "Model #",
                                         product->GetProductModel(), "Reading after Cal", "O2", "Span", "PASSED",
                                         "209000.0 (ppm)", "03/17/2024 08:09:10", "Cal. Gas", c.gases[0]};
    for (std::size_t i = 1; i < c.gases.size(); ++i) expected.emplace_back(c.gases[i]);
    std::size_t at = 0;
    for (const std::string& item : expected) {
      const std::size_t found = text.find(item, at);
      ASSERT_NE(found, std::string::npos) << item << " after position " << at << " in\n" << text;
      at = found + item.size();
    }
    EXPECT_NE(text.find("Lot # " + std::to_string(c.gasLists)), std::string::npos) << text;
    EXPECT_EQ(text.find("Lot # " + std::to_string(c.gasLists + 1)), std::string::npos) << text;
    RunCommand("pdftoppm -r 100 -png -singlefile '" + pdf + "' '" +
               (TestOutputDir() / (std::string("record_certificate_window_") + c.name + "_pdf")).string() + "'");
    // Later windows of this program open the event pages on their first tab again.
    host->Tabs()->setCurrentIndex(0);
    rig.CloseWindow();
  }
}

}  // namespace
