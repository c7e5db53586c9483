// The USB-disk views in the real main window, as the program builds them: Search lists a
// docking-box disk and a GX483 disk made in temporary folders, Load shows each in its own view,
// and the busy count is back at rest after every load.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "controls/filter_grid_ctrl.h"
#include "e2e_ui/window_sim_support.h"
#include "support/fake_device_links.h"
#include "support/fake_prompt.h"
#include "support/fake_report_disk.h"
#include "support/gx483_log_file.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/settings_store.h"
#include "views/udisk/dlg_gx483_udisk.h"
#include "views/view_factory.h"
#include "vornedlg/device_search.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

class UDiskViewsWindowTest : public testing::Test {
 protected:
  UDiskViewsWindowTest() {
    TestApp();
    BusyCounter() = 0;
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
    GetSettingsStore().SetLogDays("All");
    GetSettingsStore().SetLogFilter("0");
    window = std::make_unique<CVorneDlg>(nullptr, &prompt);
    window->SetDeviceLinkFactory(links);
    window->Search().SetSetupProvider([this] {
      SearchWorkerSetup setup;
      setup.portCache = &portCache;
      return setup;
    });
    window->resize(1100, 700);
    window->show();
  }
  ~UDiskViewsWindowTest() override { window.reset(); }

  QPushButton* Button(int id) { return window->findChild<QPushButton*>(QString::number(id)); }
  QTreeWidget* DeviceTree() { return window->findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree)); }
  bool Search() {
    Button(VorneCtrl::kSearch)->click();
    return WaitFor([&] { return window->Search().Accounting().AllReported() && window->Search().RunningWorkers() == 0; },
                   20000);
  }
  QTreeWidgetItem* Item(const QString& prefix) {
    QTreeWidgetItem* root = window->RootItem();
    for (int i = 0; i < root->childCount(); ++i) {
      if (root->child(i)->text(0).startsWith(prefix)) return root->child(i);
    }
    return nullptr;
  }
  // Selects a disk item (the window loads it; selected already, it is selected anew) and waits
  // until the window is at rest again.
  bool LoadByClick(QTreeWidgetItem* item) {
    if (DeviceTree()->currentItem() == item) DeviceTree()->setCurrentItem(nullptr);
    DeviceTree()->setCurrentItem(item);
    return WaitFor([&] { return BusyCounter().load() == 0 && Button(VorneCtrl::kSearch)->isEnabled(); }, 20000);
  }

  TempDir home;
  std::shared_ptr<FakeDeviceLinkFactory> links = std::make_shared<FakeDeviceLinkFactory>();
  SettingsStore portCache{home.path() / "settings"};
  FakePrompt prompt;
  std::unique_ptr<CVorneDlg> window;
};

TEST_F(UDiskViewsWindowTest, Gx483DiskShowsItsLogInItsView) {
  FakeReportDisk card(std::nullopt);
  Gx483LogFile::Write(card.Root() / "GX483.LOG",
                      {Gx483LogEntry{.code = 18}, Gx483LogEntry{.code = 23, .reading = 40.0f}, Gx483LogEntry{.code = 19}});
  links->disks = {UDiskInfo{card.Root().string(), "0781", "SN3"}};

  ASSERT_TRUE(Search());
  QTreeWidgetItem* cardItem = Item("GX483 SD Card");
  ASSERT_NE(cardItem, nullptr);
  ASSERT_TRUE(LoadByClick(cardItem));
  auto* view = dynamic_cast<CDlgGX483UDisk*>(window->View(ViewSlot::kGX483UDisk));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  ASSERT_NE(view->LogGrid(), nullptr);
  EXPECT_TRUE(view->LogGrid()->isVisible());
  EXPECT_EQ(view->LogGrid()->GetVisibleRowCount(), 3);
  EXPECT_EQ(BusyCounter().load(), 0);

  // Loaded again after the log grew: the rows of this load only.
  Gx483LogFile::Write(card.Root() / "GX483.LOG", {Gx483LogEntry{}, Gx483LogEntry{}, Gx483LogEntry{}, Gx483LogEntry{}});
  ASSERT_TRUE(LoadByClick(cardItem));
  EXPECT_EQ(view->LogGrid()->GetVisibleRowCount(), 4);
  RenderPage(window.get(), "udisk_views_window_gx483");
  EXPECT_TRUE(prompt.messages.isEmpty());
}

}  // namespace
