// Certificates in the main window against dorod-instrument-sim: a family-12 station serves a
// fixture report as its test record; Download Log lists it and "Generate certificate" opens the
// program's certificate dialog with the report's values. A photo-ionisation and a diffusion
// detector serve an event log with calibration records; "Generate certificate" on the
// calibration page opens the record certificate of that day, which prints to a PDF that
// pdftotext reads.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "communication/station_report_list.h"
#include "controls/edit_grid_list_ctrl.h"
#include "controls/edit_list_ctrl.h"
#include "controls/list_ctrl.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/station/cal_station.h"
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

// Every piece found in the printed page's text, each after the one before.
testing::AssertionResult InPageOrder(const std::string& text, const std::vector<std::string>& pieces) {
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    const std::size_t found = text.find(piece, at);
    if (found == std::string::npos) {
      return testing::AssertionFailure() << piece << " after position " << at << " in\n" << text;
    }
    at = found + piece.size();
  }
  return testing::AssertionSuccess();
}

// The main window with the test station view, its one station found, selected and its log
// downloaded: the station's datalog page, or none when a step failed.
CDlgDeviceDatalog* DownloadStationLog(WindowSimRig& rig) {
  StationDatalogView* view = nullptr;
  const bool opened = rig.Open([&view](ViewSlot slot, QWidget* parent) -> DeviceView* {
    if (slot != ViewSlot::kGX800) return new DeviceView(parent);
    view = new StationDatalogView(parent);
    return view;
  });
  if (!opened || !rig.Search() || rig.Window().RootItem()->childCount() != 1) return nullptr;
  rig.Select(rig.Window().RootItem()->child(0));
  if (view == nullptr) return nullptr;
  EXPECT_EQ(rig.Press(VorneCtrl::kDownload), UiText(153).toStdString());
  return view->Page();
}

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
  CDlgDeviceDatalog* downloaded = DownloadStationLog(rig);
  ASSERT_NE(downloaded, nullptr);
  CDlgDeviceDatalog& page = *downloaded;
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

// The station's own records as dorod-instrument-sim generates them (--station-records): even
// ones bump tests, odd ones calibrations, the third and fourth of every four failed; each names
// its detector DT<index + 1> and is dated as its name says. The certificate of a record shows
// the record's kind, date, detector and results, on the dialog and on the printed page.
struct StationRecordCase {
  int family;
  int record;
  bool bump;
  const char* result;
  const char* model;
  const char* serial;
  const char* sensorType;   // of the sensor table's first row
  const char* sensorCell;   // its result (bump) or reading (calibration)
  const char* sensorSerial;  // its serial (multi-sensor stations only)
};

QTreeWidgetItem* RecordItem(const CDlgDeviceDatalog& page, int record) {
  for (int i = 0; i < page.Tree()->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = page.Tree()->topLevelItem(i);
    if (item->data(0, Qt::UserRole).toInt() == record) return item;
  }
  return nullptr;
}

// The date a record's name gives (LABEL_KIND_YYYYMMDD_hhmmss).
QDate RecordDate(const std::string& name) {
  const std::size_t kind = name.find('_');
  const std::size_t date = name.find('_', kind + 1);
  return QDate::fromString(QString::fromStdString(name.substr(date + 1, 8)), "yyyyMMdd");
}

TEST(CertificateWindowSim, StationRecordsCertifyTheirOwnKindDateDetectorAndResults) {
  App();
  const StationRecordCase cases[] = {
      {12, 0, true, "PASS", "GX900", "DT0000000001", "CO", "PASS", "S1-000001"},
      {12, 1, false, "PASS", "GX900", "DT0000000002", "CO", "98", "S1-000002"},
      {12, 2, true, "FAIL", "GX900", "DT0000000003", "CO", "PASS", "S1-000003"},
      {5, 0, true, "PASS", "GX600", "DT0000000001", "CO", "CO", nullptr},
      {5, 3, false, "FAIL", "GX600", "DT0000000004", "CO", "98", nullptr},
  };
  TempDir files;
  for (const int family : {12, 5}) {
    char serial[16];
    std::snprintf(serial, sizeof serial, "STN%09d", family);
    WindowSimRig rig({"--family", std::to_string(family), "--sn", serial, "--station-records", "4"});
    CDlgDeviceDatalog* downloaded = DownloadStationLog(rig);
    ASSERT_NE(downloaded, nullptr);
    CDlgDeviceDatalog& page = *downloaded;
    auto* station = rig.FirstModel<CalStation>();
    ASSERT_NE(station, nullptr);
    for (const StationRecordCase& c : cases) {
      if (c.family != family) continue;
      const std::string name = "family" + std::to_string(c.family) + "_record" + std::to_string(c.record);
      SCOPED_TRACE(name);
      ASSERT_LT(static_cast<std::size_t>(c.record), station->StationLogRecords().size());
      const std::string recordName = station->StationLogRecords()[static_cast<std::size_t>(c.record)].header;
      EXPECT_NE(recordName.find(c.bump ? "_BUMP_" : "_CAL_"), std::string::npos) << recordName;
      const QDate date = RecordDate(recordName);
      ASSERT_TRUE(date.isValid()) << recordName;
      QTreeWidgetItem* item = RecordItem(page, c.record);
      ASSERT_NE(item, nullptr);
      page.Tree()->setCurrentItem(item);
      WaitForQueuedCalls();

      const QString title = UiText(c.bump ? 602 : 601);
      const QString heading = UiText(c.bump ? 616 : 615);
      const std::string pdf = (files.path() / (name + ".pdf")).string();
      bool shown = false;
      rig.Prompt()
          .ExpectModal([&](QDialog& dialog) {
            auto* certificate = dynamic_cast<CDlgCertificates*>(&dialog);
            ASSERT_NE(certificate, nullptr);
            shown = true;
            EXPECT_EQ(FindById<QLabel>(certificate, 1393)->text().toStdString(), title.toStdString());
            EXPECT_EQ(FindById<QDateTimeEdit>(certificate, 1467)->date().toString(Qt::ISODate).toStdString(),
                      date.toString(Qt::ISODate).toStdString());
            EXPECT_EQ(FindById<QLabel>(certificate, 1309)->text().toStdString(), heading.toStdString());
            EXPECT_EQ(FindById<QLineEdit>(certificate, 1311)->text().toStdString(), c.result);
            EXPECT_EQ(FindById<QLineEdit>(certificate, 1282)->text().toStdString(), c.model);
            EXPECT_EQ(FindById<QLineEdit>(certificate, 1284)->text().toStdString(), c.serial);
            auto* sensors = FindById<CListCtrl>(certificate, 1460);
            ASSERT_GT(sensors->GetItemCount(), 0);
            EXPECT_EQ(sensors->GetItemText(0, 0), c.sensorType);
            // A single-sensor bump shows the gas, a calibration its reading after calibration.
            EXPECT_EQ(sensors->GetItemText(0, c.family == 5 && c.bump ? 1 : 3), c.sensorCell);
            if (c.sensorSerial != nullptr) {
              EXPECT_EQ(sensors->GetItemText(0, 4), c.sensorSerial);
            }
            if (c.family == 12 && c.bump) {
              EXPECT_EQ(sensors->GetItemText(2, 3), c.result) << "the last sensor carries the test's result";
            }
            FindById<QLineEdit>(certificate, 1270)->setText("Carl Printer");
            RenderPage(certificate, "station_record_certificate_" + name);
            QTest::mouseClick(FindById<QPushButton>(certificate, 1458), Qt::LeftButton);
          })
          .ExpectPrint(QString::fromStdString(pdf));
      FindById<QPushButton>(&page, CDlgDeviceDatalog::kCertificateId)->click();
      EXPECT_TRUE(shown);
      EXPECT_TRUE(rig.Prompt().Done());

      int exitCode = -1;
      const std::string text = RunCommand("pdftotext -layout '" + pdf + "' -", &exitCode);
      ASSERT_EQ(exitCode, 0) << text;
      const std::vector<std::string> expected = {title.toStdString(), "DATE", date.toString("MM/dd/yyyy").toStdString(),
                                                 "Carl Printer", heading.toStdString(), c.result, "Serial #",
                                                 c.serial, "Model #", c.model, c.sensorType};
      EXPECT_TRUE(InPageOrder(text, expected));
      RunCommand("pdftoppm -r 100 -png -singlefile '" + pdf + "' '" +
                 (TestOutputDir() / ("station_record_certificate_" + name + "_pdf")).string() + "'");
    }
    rig.CloseWindow();
  }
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
    ASSERT_TRUE(InPageOrder(text, expected));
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
