// The certificate of a station report in the main window against dorod-instrument-sim: a
// family-12 station serves a fixture report as its test record; Download Log lists it and
// "Generate certificate" opens the program's certificate dialog with the report's values.
#include <gtest/gtest.h>

#include <QDate>
#include <QLineEdit>
#include <QTextEdit>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <string>

#include "communication/station_report_list.h"
#include "controls/list_ctrl.h"
#include "e2e_ui/window_sim_rig.h"
#include "report/certificate_report_reader.h"
#include "support/station_datalog_view.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/widget_driver.h"
#include "views/dlg_certificates.h"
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

}  // namespace
