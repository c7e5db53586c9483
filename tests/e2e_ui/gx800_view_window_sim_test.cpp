// The station view in the real main window against dorod-instrument-sim: Search, select and
// Read fill its page; edited settings are written (the simulator's journal holds the bytes) and
// read back; a refused Write sends nothing; Download Log fills its datalog page; a family-16
// station writes its purge and bump times; stations selected again show what was read.
#include <gtest/gtest.h>

#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "controls/chanel_grid_ctrl.h"
#include "controls/chanel_grid_model.h"
#include "e2e_ui/window_sim_rig.h"
#include "platform/app_registry.h"
#include "support/recent_report_folder.h"
#include "support/temp_dir.h"
#include "utils/kivrel/file_password.h"
#include "model/station/cal_station.h"
#include "support/test_paths.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "views/dlg_certificates.h"
#include "views/form_state.h"
#include "views/pages/dlg_device_datalog.h"
#include "views/station/dlg_gx800.h"
#include "views/station/dlg_gx800_cfg.h"
#include "views/station/dlg_gx920_t4_cfg.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kHibernateId = 1023;
constexpr int kLocationId = 1025;
constexpr int kPurgeId = 1535;
constexpr int kBumpId = 1523;
const char kWritten[] = "Configuration was written successfully.";
const char kRead[] = "Get configurations completed.";

struct StationRig {
  explicit StationRig(const std::string& family, std::vector<std::string> more = {}, const std::string& sn = "")
      : rig(Args(family, std::move(more), sn)) {}
  static std::vector<std::string> Args(const std::string& family, std::vector<std::string> more, const std::string& sn) {
    // The simulator's bottles last to the end of the year after its clock's, so they never expire
    // on the day the tests run.
    std::vector<std::string> args = {"--family", family, "--sn", sn.empty() ? "STN00000000" + family.substr(0, 1) : sn};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  bool Open() {
    App();
    if (!rig.Open({}) || !rig.Search() || rig.Window().RootItem()->childCount() != 1) return false;
    view = dynamic_cast<CDlgGX800*>(rig.Window().findChild<QWidget*>("CDlgGX800"));
    if (view == nullptr) return false;
    rig.Select(rig.Window().RootItem()->child(0));
    return WaitFor(
        [this] { return rig.Window().Workers().Running() == 0 && rig.Button(VorneCtrl::kSearch)->isEnabled(); });
  }
  QLineEdit* Edit(QWidget* page, int id) { return FindById<QLineEdit>(page, id); }
  std::vector<std::string> Requests(const std::string& command) { return rig.Sim().JournalLines("request " + command + " "); }

  WindowSimRig rig;
  CDlgGX800* view = nullptr;
};

// Opens the window and searches; the station view once two stations are found, else null.
CDlgGX800* SearchTwoStations(WindowSimRig& rig) {
  if (!rig.Open({}) || !rig.Search() || rig.Window().RootItem()->childCount() != 2) return nullptr;
  return dynamic_cast<CDlgGX800*>(rig.Window().findChild<QWidget*>("CDlgGX800"));
}

TEST(Gx800ViewWindowSim, ReadWriteAndReadBackOfAFamily7Station) {
  StationRig s("7", {"--channel-bitmap", "2"});  // one channel, as the page has one inlet
  ASSERT_TRUE(s.Open());
  ASSERT_EQ(s.rig.Press(VorneCtrl::kRead), kRead);
  QWidget* page = s.view->StationPage();
  EXPECT_TRUE(page->isVisibleTo(s.view));
  EXPECT_EQ(s.Edit(page, kHibernateId)->text(), "600");
  EXPECT_EQ(s.Edit(page, kLocationId)->text(), "Bench");
  EXPECT_EQ(s.view->Tabs()->count(), 2);

  // A refused Write sends nothing to the station.
  s.Edit(page, kLocationId)->setText(QString(32, 'Y'));
  s.rig.Prompt().AllowMessages();
  const std::size_t hibernateWrites = s.Requests("003E").size();
  EXPECT_NE(s.rig.Press(VorneCtrl::kWrite), kWritten);
  EXPECT_EQ(s.Requests("003E").size(), hibernateWrites);
  EXPECT_TRUE(s.Requests("0044").empty());

  s.Edit(page, kLocationId)->setText("Yard 7");
  s.Edit(page, kHibernateId)->setText("900");
  ASSERT_EQ(s.rig.Press(VorneCtrl::kWrite), kWritten);
  ASSERT_FALSE(s.Requests("003E").empty());
  EXPECT_NE(s.Requests("003E").back().find("0384"), std::string::npos) << s.Requests("003E").back();
  ASSERT_FALSE(s.Requests("0044").empty());

  s.Edit(page, kLocationId)->setText("");
  s.Edit(page, kHibernateId)->setText("");
  ASSERT_EQ(s.rig.Press(VorneCtrl::kRead), kRead);
  EXPECT_EQ(s.Edit(page, kHibernateId)->text(), "900");
  EXPECT_EQ(s.Edit(page, kLocationId)->text(), "Yard 7");
  s.rig.CloseWindow();
}

// Select, read, select another station, select back: each station's page shows what its read
// gave. A family-7 station is shown from what was read; a family-16 station is read again at
// every selection, on a worker.
TEST(Gx800ViewWindowSim, StationsSelectedAgainShowTheirValues) {
  App();
  WindowSimRig rig(StationRig::Args("7", {"--channel-bitmap", "2"}, "STN000000007"));
  SimProcess& sim16 = rig.AddSim(StationRig::Args("16", {}, "STN000000016"));
  CDlgGX800* view = SearchTwoStations(rig);
  ASSERT_NE(view, nullptr);
  QTreeWidgetItem* root = rig.Window().RootItem();
  const auto requests = [](SimProcess& sim) { return sim.JournalLines("request ").size(); };
  const auto location = [](QWidget* page) { return FindById<QLineEdit>(page, kLocationId)->text(); };

  // The first selection of each reads it; the family-16 station shows the four-inlet page.
  QTreeWidgetItem* station7 = nullptr;
  QTreeWidgetItem* station16 = nullptr;
  std::map<std::string, std::string> page7, page16;
  for (int i = 0; i < 2; ++i) {
    rig.Select(root->child(i));
    ASSERT_EQ(rig.StatusText(), kRead);
    if (view->T4Page()->isVisibleTo(view)) {
      station16 = root->child(i);
      page16 = FormState(view->T4Page());
      EXPECT_FALSE(location(view->T4Page()).isEmpty());
    } else {
      station7 = root->child(i);
      page7 = FormState(view->StationPage());
      EXPECT_EQ(location(view->StationPage()), "Bench");
    }
  }
  ASSERT_TRUE(station7 != nullptr && station16 != nullptr);

  const std::size_t requests7 = requests(rig.Sim());
  rig.Select(station7);
  EXPECT_TRUE(view->StationPage()->isVisibleTo(view));
  EXPECT_EQ(FormState(view->StationPage()), page7);
  EXPECT_EQ(requests(rig.Sim()), requests7) << "a family-7 station is shown from what was read";
  RenderPage(view, "gx800_station7_selected_again");

  const std::size_t requests16 = requests(sim16);
  rig.Select(station16);
  EXPECT_GT(requests(sim16), requests16) << "a family-16 station is read again";
  EXPECT_TRUE(view->T4Page()->isVisibleTo(view));
  EXPECT_EQ(FormState(view->T4Page()), page16);
  EXPECT_TRUE(rig.Button(VorneCtrl::kRead)->isEnabled());
  RenderPage(view, "gx800_station16_selected_again");
  rig.CloseWindow();
}

// A bottle that expired in the station shows so as it is read, and its unchanged Write stops with
// the reason in a box and a status that says nothing was written.
TEST(Gx800ViewWindowSim, AnExpiredBottleIsMarkedAndItsWriteSaysSo) {
  StationRig s("7", {"--channel-bitmap", "2", "--bottle-expiry", "2020-01-31"});
  ASSERT_TRUE(s.Open());
  ASSERT_EQ(s.rig.StatusText(), kRead);
  const ChanelGridModel& grid = *s.view->StationPage()->ChannelGrid()->GridModel();
  ASSERT_NE(grid.Cell(CChanelGridCtrl::kExpiryRow, 1), nullptr);
  EXPECT_EQ(grid.Cell(CChanelGridCtrl::kExpiryRow, 1)->textColour, CChanelGridCtrl::kErrorText);
  RenderPage(s.view, "gx800_expired_bottle");
  s.rig.Prompt().AllowMessages();
  EXPECT_EQ(s.rig.Press(VorneCtrl::kWrite), UiText(657).toStdString());
  EXPECT_EQ(s.rig.Prompt().messages, QStringList{UiText(321)});
  EXPECT_TRUE(s.Requests("0044").empty()) << "nothing was written";
  s.rig.CloseWindow();
}

// A family-15 station is read again whenever it is selected, as a family-16 one.
TEST(Gx800ViewWindowSim, Family15StationSelectedAgainIsReadAgain) {
  StationRig s("15");
  ASSERT_TRUE(s.Open());
  ASSERT_EQ(s.rig.StatusText(), kRead);
  const auto shown = FormState(s.view->StationPage());
  QTreeWidgetItem* station = s.rig.Window().RootItem()->child(0);
  s.rig.Select(s.rig.Window().RootItem());
  const std::size_t requests = s.rig.Sim().JournalLines("request ").size();
  s.rig.Select(station);
  EXPECT_GT(s.rig.Sim().JournalLines("request ").size(), requests) << "a family-15 station is read again";
  EXPECT_TRUE(s.view->StationPage()->isVisibleTo(s.view));
  EXPECT_EQ(FormState(s.view->StationPage()), shown);
  EXPECT_TRUE(s.rig.Button(VorneCtrl::kRead)->isEnabled());
  s.rig.CloseWindow();
}

// The end of a download shows the Datalog tab with the records to browse.
TEST(Gx800ViewWindowSim, DownloadLogFillsTheDatalogPage) {
  StationRig s("5", {"--channel-bitmap", "2", "--station-reports", (TestSourceDir() / "fixtures" / "station_reports" / "records").string()});
  ASSERT_TRUE(s.Open());
  ListRecordsOfEveryDate();
  ASSERT_EQ(s.rig.Press(VorneCtrl::kRead), kRead);
  EXPECT_EQ(s.view->Tabs()->currentIndex(), CDlgGX800::kConfigTab);
  EXPECT_EQ(s.rig.Press(VorneCtrl::kDownload), UiText(153).toStdString());
  EXPECT_EQ(s.view->Tabs()->currentIndex(), CDlgGX800::kDatalogTab);
  CDlgDeviceDatalog* page = s.view->DatalogPage();
  EXPECT_EQ(page->Tree()->topLevelItemCount(), 3);
  EXPECT_TRUE(page->isVisibleTo(s.view));
  EXPECT_TRUE(page->Tree()->isEnabled());
  EXPECT_TRUE(page->TextPane()->isVisibleTo(s.view) && page->TextPane()->isEnabled());
  RenderPage(s.view, "gx800_after_download");
  s.rig.CloseWindow();
}

// Each station's Datalog page lists, shows and certifies that station's own reports: a family-12
// station chosen after a family-7 station's report folder was listed certifies its own record.
TEST(Gx800ViewWindowSim, AStationsDatalogCertifiesItsOwnRecordAfterAnotherStationsReports) {
  App();
  TempDir reports, records;
  CopyReportFolderDatedRecently(TestSourceDir() / "fixtures" / "station_reports" / "folder", reports.path());
  // The family-12 station's record: a report of its own test, named as tested yesterday so that
  // the page's Last-days filter lists it.
  std::ifstream in(TestSourceDir() / "fixtures" / "station_reports" / "kind1_bump.txt", std::ios::binary);
  const std::string fixture{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string yesterday = QDate::currentDate().addDays(-1).toString("yyyyMMdd").toStdString();
  std::ofstream(records.path() / "01.txt", std::ios::binary)
      << "STN000000012_BUMP_" << yesterday << "_090030\r\n" << fixture.substr(fixture.find("\r\n") + 2);

  WindowSimRig rig(StationRig::Args("7", {"--channel-bitmap", "2"}, "STN000000007"));
  rig.AddSim(StationRig::Args("12", {"--station-reports", records.path().string()}, "STN000000012"));
  CDlgGX800* view = SearchTwoStations(rig);
  ASSERT_NE(view, nullptr);
  QTreeWidgetItem* root = rig.Window().RootItem();
  CDlgDeviceDatalog* page = view->DatalogPage();
  const auto family = [&] { return view->GetProduct() != nullptr ? view->GetProduct()->GetModelFamily() : 0; };
  QTreeWidgetItem* station12 = nullptr;
  for (int i = 0; i < 2; ++i) {
    rig.Select(root->child(i));
    if (family() == 12) station12 = root->child(i);
  }
  ASSERT_NE(station12, nullptr);
  QTreeWidgetItem* station7 = root->child(root->child(0) == station12 ? 1 : 0);

  rig.Select(station7);
  rig.Prompt().ExpectFolder(QString::fromStdString(reports.path().string()));
  ASSERT_EQ(rig.Press(VorneCtrl::kDownload), UiText(153).toStdString());
  ASSERT_EQ(page->Tree()->topLevelItemCount(), 2);

  rig.Select(station12);
  view->Tabs()->setCurrentIndex(CDlgGX800::kDatalogTab);
  EXPECT_EQ(page->Tree()->topLevelItemCount(), 0) << "nothing of this station was downloaded yet";
  ASSERT_EQ(rig.Press(VorneCtrl::kDownload), UiText(153).toStdString());
  ASSERT_EQ(page->Tree()->topLevelItemCount(), 1);
  page->Tree()->setCurrentItem(page->Tree()->topLevelItem(0));
  WaitForQueuedCalls();
  EXPECT_NE(page->TextPane()->toPlainText().indexOf("MG0000001"), -1) << page->TextPane()->toPlainText().toStdString();
  EXPECT_EQ(page->TextPane()->toPlainText().indexOf("GX600A000777"), -1);

  bool shown = false;
  rig.Prompt().ExpectModal([&](QDialog& dialog) {
    auto* certificate = dynamic_cast<CDlgCertificates*>(&dialog);
    ASSERT_NE(certificate, nullptr);
    shown = true;
    EXPECT_EQ(certificate->CertificateKind(), 1);
    ASSERT_TRUE(certificate->Content().date.has_value());
    EXPECT_EQ(certificate->Content().date->year, 2024);
    EXPECT_EQ(certificate->Content().date->month, 4);
    EXPECT_EQ(certificate->Content().date->day, 1);
    EXPECT_EQ(FindById<QLineEdit>(certificate, 1284)->text(), "MG0000001");
    dialog.reject();
  });
  FindById<QPushButton>(page, CDlgDeviceDatalog::kCertificateId)->click();
  EXPECT_TRUE(shown);
  rig.CloseWindow();
}

TEST(Gx800ViewWindowSim, Family16CopiesPurgeAndBumpTimes) {
  StationRig s("16");
  ASSERT_TRUE(s.Open());
  ASSERT_EQ(s.rig.Press(VorneCtrl::kRead), kRead);
  EXPECT_EQ(s.view->Tabs()->count(), 1);
  QWidget* page = s.view->T4Page();
  EXPECT_TRUE(page->isVisibleTo(s.view));
  s.Edit(page, kPurgeId)->setText("45");
  s.Edit(page, kBumpId)->setText("75");
  s.Edit(page, kLocationId)->setText("Dock 4");
  auto* station = dynamic_cast<CalStation*>(s.view->GetProduct());
  ASSERT_NE(station, nullptr);
  std::string status;
  ASSERT_TRUE(s.view->ApplyToProduct(status)) << status;
  EXPECT_EQ(station->GetPurgeTime(), 45);
  EXPECT_EQ(station->GetBumpTime(), 75);
  EXPECT_STREQ(station->GetLocationText(), "Dock 4");
  ASSERT_EQ(s.rig.Press(VorneCtrl::kWrite), kWritten);
  ASSERT_FALSE(s.Requests("0044").empty());
  // The times reach the station.
  ASSERT_FALSE(s.Requests("016A").empty());
  ASSERT_FALSE(s.Requests("016C").empty());
  EXPECT_NE(s.Requests("016A").back().find("002D"), std::string::npos) << s.Requests("016A").back();
  EXPECT_NE(s.Requests("016C").back().find("004B"), std::string::npos) << s.Requests("016C").back();
  s.rig.CloseWindow();
}

TEST(Gx800ViewWindowSim, TemplateOfOneStationWrittenToAnother) {
  TempDir files;
  const QString path = QString::fromStdString((files.path() / "station.kcd").string());
  std::string filePassword;
  {
    StationRig first("12", {}, "STN000000121");
    ASSERT_TRUE(first.Open());
    ASSERT_EQ(first.rig.Press(VorneCtrl::kRead), kRead);
    QWidget* page = first.view->StationPage();
    first.Edit(page, kLocationId)->setText("Yard 12");
    first.Edit(page, kHibernateId)->setText("1200");
    first.rig.Prompt().ExpectSaveFile(path).ExpectMessage(Prompt::Answer::kOk, UiText(239));
    first.rig.Press(VorneCtrl::kSave);
    EXPECT_TRUE(first.rig.Prompt().Done());
    filePassword = AppRegistry().Get(FilePassword::kGroup, FilePassword::kKey).value_or("");
    ASSERT_FALSE(filePassword.empty());
    first.rig.CloseWindow();
  }
  StationRig second("12", {}, "STN000000122");
  // One installation serves both stations: one file password.
  ASSERT_TRUE(AppRegistry().Set(FilePassword::kGroup, FilePassword::kKey, filePassword));
  ASSERT_TRUE(second.Open());
  ASSERT_EQ(second.rig.Press(VorneCtrl::kRead), kRead);
  QWidget* page = second.view->StationPage();
  EXPECT_EQ(second.Edit(page, kLocationId)->text(), "Bench");
  second.rig.Prompt().ExpectOpenFile(path).ExpectMessage(Prompt::Answer::kOk, UiText(247));
  second.rig.Press(VorneCtrl::kLoad);
  EXPECT_TRUE(second.rig.Prompt().Done());
  EXPECT_EQ(second.Edit(page, kLocationId)->text(), "Yard 12");
  ASSERT_EQ(second.rig.Press(VorneCtrl::kWrite), kWritten);
  ASSERT_FALSE(second.Requests("003E").empty());
  EXPECT_NE(second.Requests("003E").back().find("04B0"), std::string::npos) << second.Requests("003E").back();
  second.Edit(page, kLocationId)->setText("");
  ASSERT_EQ(second.rig.Press(VorneCtrl::kRead), kRead);
  EXPECT_EQ(second.Edit(page, kLocationId)->text(), "Yard 12");
  EXPECT_EQ(second.Edit(page, kHibernateId)->text(), "1200");
  second.rig.CloseWindow();
}

}  // namespace
