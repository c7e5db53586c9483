// Report disks in the real main window: Search lists a docking unit's disk and a station's card
// made in temporary folders, selecting one loads its reports into the datalog page of the view
// that stands for the USB-disk views, a selected report shows its text, and the window is ready
// for the next Search with the busy count where it was.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "e2e_ui/window_sim_support.h"
#include "support/fake_device_links.h"
#include "support/fake_prompt.h"
#include "support/fake_report_disk.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/settings_store.h"
#include "utils/kivrel/kvcommon.h"
#include "views/device_view.h"
#include "views/dlg_datalog_summary.h"
#include "views/pages/dlg_device_datalog.h"
#include "views/pages/page_factory.h"
#include "vornedlg/device_search.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

// Hosts the program's datalog page as a USB-disk view does: the window raises the busy count,
// the view gives the page its disk and starts the load, which gives the count back.
class DiskHostView : public DeviceView {
 public:
  explicit DiskHostView(QWidget* parent)
      : DeviceView(parent), page_(dynamic_cast<CDlgDeviceDatalog*>(CreateDatalogPage(this))) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(page_);
  }
  void SetDriveLetter(char drive) override { page_->SetDriveLetter(drive); }
  void SetDiskFolder(const std::string& folder) override { page_->SetDiskFolder(folder); }
  bool LoadDisk() override {
    ++loads;
    page_->SetHost(Host());
    page_->StartDiskLoad();
    return true;
  }
  void StopDiskLoad() override { page_->StopDiskLoad(); }
  void ClearView() override { page_->ClearView(); }

  CDlgDeviceDatalog* Page() const { return page_; }
  int loads = 0;

 private:
  CDlgDeviceDatalog* page_;
};

class DiskReportsWindowTest : public testing::Test {
 protected:
  DiskReportsWindowTest() {
    TestApp();
    BusyCounter() = 0;
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
    GetSettingsStore().SetLogDays("All");
    GetSettingsStore().SetLogFilter("0");
    SetDeviceViewFactory([this](ViewSlot slot, QWidget* parent) -> DeviceView* {
      if (slot != ViewSlot::kGX920UDisk && slot != ViewSlot::kGX800T1U) return new DeviceView(parent);
      auto* view = new DiskHostView(parent);
      (slot == ViewSlot::kGX920UDisk ? docking : station) = view;
      return view;
    });
    window = std::make_unique<CVorneDlg>(nullptr, &prompt);
    SetDeviceViewFactory({});
    window->SetDeviceLinkFactory(links);
    window->Search().SetSetupProvider([this] {
      SearchWorkerSetup setup;
      setup.portCache = &portCache;
      return setup;
    });
    window->resize(1100, 700);
    window->show();
  }
  ~DiskReportsWindowTest() override { window.reset(); }

  QPushButton* Button(int id) { return window->findChild<QPushButton*>(QString::number(id)); }
  QTreeWidget* DeviceTree() { return window->findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree)); }
  bool Search() {
    Button(VorneCtrl::kSearch)->click();
    return WaitFor(
        [&] { return window->Search().Accounting().AllReported() && window->Search().RunningWorkers() == 0 && !window->OperationHeld(); });
  }
  // The root's child whose label starts with prefix, or null.
  QTreeWidgetItem* Item(const QString& prefix) {
    QTreeWidgetItem* root = window->RootItem();
    for (int i = 0; i < root->childCount(); ++i) {
      if (root->child(i)->text(0).startsWith(prefix)) return root->child(i);
    }
    return nullptr;
  }
  // Selects a disk item and waits for its load to end and the window to take it in.
  bool LoadByClick(QTreeWidgetItem* item, DiskHostView* view) {
    const int before = view->loads;
    DeviceTree()->setCurrentItem(item);
    return view->loads == before + 1 &&
           WaitFor([&] { return view->Page()->GetLoaderState() != CDlgDeviceDatalog::kLoaderListing &&
                                BusyCounter().load() == 0 && Button(VorneCtrl::kSearch)->isEnabled(); });
  }
  static QStringList Labels(const CDlgDeviceDatalog& page) {
    QStringList labels;
    for (int i = 0; i < page.Tree()->topLevelItemCount(); ++i) labels << page.Tree()->topLevelItem(i)->text(0);
    return labels;
  }

  TempDir home;
  std::shared_ptr<FakeDeviceLinkFactory> links = std::make_shared<FakeDeviceLinkFactory>();
  SettingsStore portCache{home.path() / "settings"};
  FakePrompt prompt;
  std::unique_ptr<CVorneDlg> window;
  DiskHostView* docking = nullptr;
  DiskHostView* station = nullptr;
};

TEST_F(DiskReportsWindowTest, SearchLoadAndReadTheReportsOfBothDiskKinds) {
  FakeReportDisk dock(0x30002);
  dock.Csv("AB12CD34", "202403", "05101530.CSV", "\r\nCP,CO,50\r\n");
  dock.Csv("AB12CD34", "202403", "06080000.CSV", "\r\nBF,H2S,25\r\n");
  dock.Csv("AB12CD34", "202403", "notes.CSV", "\r\nCP\r\n");  // not a report name
  FakeReportDisk card(0x30001);
  const std::string report = StationReportText("ABCDEFGHIJKL", "2024-03-05 10:15:30", "Bump Result:Pass\r\n");
  card.Txt("GX800T1_202403", StationReportName("ABCDEFGHIJKL", "202403", "05101530"), report);
  links->disks = {UDiskInfo{dock.Root().string(), "0781", "SN1"}, UDiskInfo{card.Root().string(), "0781", "SN2"}};

  ASSERT_TRUE(Search());
  ASSERT_NE(docking, nullptr);
  ASSERT_NE(station, nullptr);
  QTreeWidgetItem* dockItem = Item("TESSAVAR DOXA UDisk");
  QTreeWidgetItem* cardItem = Item("Tessavar TF Card");
  ASSERT_NE(dockItem, nullptr);
  ASSERT_NE(cardItem, nullptr);

  ASSERT_TRUE(LoadByClick(dockItem, docking));
  CDlgDeviceDatalog& dockPage = *docking->Page();
  EXPECT_EQ(Labels(dockPage),
            (QStringList{"1 M020AB12CD34_20240306_080000", "2 M020AB12CD34_20240305_101530"}));
  EXPECT_TRUE(dockPage.IsDiskListingReady());
  EXPECT_TRUE(dockPage.isVisible()) << "the window shows the disk view";
  dockPage.Tree()->setCurrentItem(dockPage.Tree()->topLevelItem(1));
  EXPECT_EQ(dockPage.TextPane()->toPlainText().toStdString(), "CP,CO,50\n") << "the file from its third byte";
  RenderPage(window.get(), "disk_reports_window_docking");

  ASSERT_TRUE(LoadByClick(cardItem, station));
  CDlgDeviceDatalog& cardPage = *station->Page();
  ASSERT_EQ(cardPage.Tree()->topLevelItemCount(), 1);
  EXPECT_TRUE(cardPage.Tree()->topLevelItem(0)->text(0).startsWith("1 ABCDEFGHIJKL "));
  cardPage.Tree()->setCurrentItem(cardPage.Tree()->topLevelItem(0));
  EXPECT_TRUE(cardPage.TextPane()->toPlainText().contains("Bump Result:Pass"));

  // Ready for the next Search, which finds both disks again and leaves the count at rest.
  EXPECT_TRUE(Button(VorneCtrl::kSearch)->isEnabled());
  EXPECT_TRUE(DeviceTree()->isEnabled());
  EXPECT_EQ(BusyCounter().load(), 0);
  ASSERT_TRUE(Search());
  EXPECT_NE(Item("TESSAVAR DOXA UDisk"), nullptr);
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_TRUE(prompt.messages.isEmpty());
}

// The page's Summary on a docking unit's disk opens the program's summary dialog with a line per
// report, newest first and numbered from 1, and its Export offers the event folder.
TEST_F(DiskReportsWindowTest, SummaryOfADockingUnitDisk) {
  FakeReportDisk dock(0x30002);
  const auto report = [](const std::string& stamp, const std::string& time, const std::string& serial) {
    return "\r\nGX920_B_" + stamp + ",BP\r\nSN,=\"DOX1\"\r\nTime,=\"" + time +
           "\"\r\nBump result,Pass\r\nDetector info\r\nSN,=\"" + serial + "\"\r\n";
  };
  dock.Csv("AB12CD34", "202403", "05101530.CSV", report("20240305_101530", "2024-03-05 10:15:30", "GX-OLD"));
  dock.Csv("AB12CD34", "202403", "06080000.CSV", report("20240306_080000", "2024-03-06 08:00:00", "GX-NEW"));
  links->disks = {UDiskInfo{dock.Root().string(), "0781", "SN1"}};
  ASSERT_TRUE(Search());
  QTreeWidgetItem* dockItem = Item("TESSAVAR DOXA UDisk");
  ASSERT_NE(dockItem, nullptr);
  ASSERT_TRUE(LoadByClick(dockItem, docking));

  TempDir out;
  prompt.ExpectModal([&](QDialog& dialog) {
    auto* list = dialog.findChild<QTableView*>(QString::number(CDlgDatalogSummary::kListId));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "1");
    EXPECT_EQ(list->model()->index(0, 8).data().toString(), "GX-NEW");
    EXPECT_EQ(list->model()->index(1, 8).data().toString(), "GX-OLD");
    prompt.ExpectSaveFile(QString::fromStdString((out.path() / "summary.csv").string()))
        .ExpectMessage(Prompt::Answer::kOk, UiText(6300));
    dialog.findChild<QPushButton*>(QString::number(CDlgDatalogSummary::kExportId))->click();
  });
  docking->Page()->OnBnClickedSummary();
  EXPECT_TRUE(prompt.Done());
  ASSERT_GE(prompt.prompts.size(), 2u);
  EXPECT_TRUE(prompt.prompts[1].folder.startsWith(QString::fromStdString(GetCommonUtils().EventFolder().string())));
  EXPECT_TRUE(std::filesystem::exists(out.path() / "summary.csv"));
  EXPECT_EQ(BusyCounter().load(), 0);
}

// A disk removed while it is listed: the window stops the load, which still gives the count back.
TEST_F(DiskReportsWindowTest, ClosingTheWindowDuringALoadGivesTheCountBack) {
  FakeReportDisk dock(0x30002);
  for (int i = 0; i < 2000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d%06d.CSV", 1 + i % 28, i);
    dock.Csv("SN" + std::to_string(100000 + i / 500), "202403", name, "\r\nCP\r\n");
  }
  links->disks = {UDiskInfo{dock.Root().string(), "0781", "SN1"}};
  ASSERT_TRUE(Search());
  QTreeWidgetItem* dockItem = Item("TESSAVAR DOXA UDisk");
  ASSERT_NE(dockItem, nullptr);
  DeviceTree()->setCurrentItem(dockItem);
  EXPECT_EQ(docking->loads, 1);
  window->close();
  window.reset();
  EXPECT_TRUE(WaitFor([] { return BusyCounter().load() == 0; }));
}

}  // namespace
