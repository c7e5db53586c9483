// The formaldehyde view in the real main window against dorod-instrument-sim: a Read fills the
// configuration page, the edited contrast, back light, language, datalog interval and password
// are written and read back, a ppb instrument keeps its unit, and Download Log fills the
// sampling-record and datalog pages of the page's inner tab.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>

#include <string>

#include "controls/list_ctrl.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/hcho/hcho_gas.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "views/dlg_gx670.h"
#include "views/dlg_gx670_cfg.h"
#include "views/pages/dlg_device_datalog.h"
#include "views/gx670_log_page_fakes.h"
#include "views/pages/dlg_device_events.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";

bool Journalled(SimProcess& sim, const std::string& line) {
  for (const std::string& entry : sim.JournalLines(line)) {
    if (entry.find(line) != std::string::npos) return true;
  }
  return false;
}

TEST(Gx670ViewWindowSim, ReadEditWriteReadBackAndDownloadLog) {
  App();
  // A ppb instrument with a range of 5000 ppb; two sampling records and four datalog sessions.
  WindowSimRig rig({"--family", "9", "--sn", "HCSIM0000670", "--access-code", kAccessCode, "--parameter", "5=5000",
                    "--parameter", "8=7", "--datalog-records", "400", "--datalog-sessions", "4"},
                   kAccessCode);
  rig.LogDevices().SetSysParaFlagReader([](std::string_view name) { return name == "GX670IntraMode"; });
  ASSERT_TRUE(rig.Open({}));
  CVorneDlg& window = rig.Window();
  auto* view = window.findChild<CDlgGX670*>("CDlgGX670");
  ASSERT_NE(view, nullptr);
  CDlgGX670Cfg* page = view->Page();
  page->SetIntraModeReader([] { return true; });
  const auto field = [&](int id) { return FindById<QLineEdit>(page, id); };
  const auto combo = [&](int id) { return FindById<QComboBox>(page, id); };
  auto* contrast = FindById<QSlider>(page, 1145);

  ASSERT_TRUE(rig.Search());
  ASSERT_EQ(window.RootItem()->childCount(), 1);
  rig.Select(window.RootItem()->child(0));
  EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
  EXPECT_TRUE(view->isVisibleTo(&window));
  EXPECT_EQ(field(1012)->text(), "HCSIM0000670");
  EXPECT_EQ(contrast->value(), 60);
  EXPECT_EQ(field(1062)->text(), "60");
  EXPECT_EQ(field(1074)->text(), "5000");
  EXPECT_EQ(FindById<QLabel>(page, 1178)->text(), "ppb");
  EXPECT_EQ(combo(1216)->currentIndex(), -1);
  EXPECT_TRUE(FindById<QRadioButton>(page, 1160)->isChecked());
  RenderPage(view, "gx670_window_read", view->size());

  contrast->setValue(25);
  FindById<QRadioButton>(page, 1162)->click();
  combo(1101)->setCurrentIndex(1);
  emit combo(1101)->activated(1);
  field(1062)->setText("15");
  field(1210)->setText("4321");
  EXPECT_EQ(rig.Press(VorneCtrl::kWrite), "Configuration was written successfully.");
  EXPECT_TRUE(Journalled(rig.Sim(), "request 010C 02"));
  EXPECT_TRUE(Journalled(rig.Sim(), "request 010E 19"));
  EXPECT_TRUE(Journalled(rig.Sim(), "request 0110 01"));
  EXPECT_TRUE(Journalled(rig.Sim(), "request FFF305 000F"));
  EXPECT_TRUE(Journalled(rig.Sim(), "request 0036 (5 secret bytes)"));

  // A fresh Read shows what was written; the unit is still ppb.
  field(1062)->clear();
  field(1210)->clear();
  contrast->setValue(0);
  EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
  EXPECT_EQ(contrast->value(), 25);
  EXPECT_TRUE(FindById<QRadioButton>(page, 1162)->isChecked());
  EXPECT_EQ(combo(1101)->currentIndex(), 1);
  EXPECT_EQ(field(1062)->text(), "15");
  EXPECT_EQ(field(1210)->text(), "4321");
  EXPECT_EQ(FindById<QLabel>(page, 1178)->text(), "ppb");
  auto* gas = rig.FirstModel<HchoGas>();
  ASSERT_NE(gas, nullptr);
  EXPECT_EQ(gas->GetMeasurementUnit(), 7u);

  // Download Log: the sampling records and the sessions reach the pages of the inner tab.
  rig.Press(VorneCtrl::kDownload);
  EXPECT_TRUE(gas->IsLogDownloaded());
  // The simulator's sampling records are not sample blocks: the page decodes none of them, in
  // the product's own unit.
  auto* sampling = dynamic_cast<CDlgDeviceEvents*>(page->SamplingPage());
  ASSERT_NE(sampling, nullptr);
  EXPECT_EQ(gas->GetSamplingRecords().size(), 2u);
  EXPECT_EQ(sampling->GetUnitCode(), 7u);
  auto* datalog = dynamic_cast<CDlgDeviceDatalog*>(page->Datalog());
  ASSERT_NE(datalog, nullptr);
  EXPECT_EQ(datalog->Tree()->topLevelItemCount(), 4);
  EXPECT_TRUE(datalog->Tree()->isEnabled());  // browsable once the download ended
  auto* inner = FindById<QTabWidget>(page, CDlgGX670Cfg::kInnerTabId);
  ASSERT_EQ(inner->count(), 2);
  inner->setCurrentIndex(1);
  RenderPage(view, "gx670_window_datalog", view->size());
  rig.CloseWindow();
}

// What the window asks of the page's log pages in a download, in order, and what the product
// holds when they are filled.
TEST(Gx670ViewWindowSim, DownloadLogReachesTheLogPages) {
  App();
  std::vector<std::string> log;
  const Gx670LogPageFakes fakes(log);
  WindowSimRig rig({"--family", "9", "--sn", "HCSIM0000670", "--access-code", kAccessCode, "--datalog-records", "400",
                    "--datalog-sessions", "4"},
                   kAccessCode);
  rig.LogDevices().SetSysParaFlagReader([](std::string_view name) { return name == "GX670IntraMode"; });
  ASSERT_TRUE(rig.Open({}));
  CVorneDlg& window = rig.Window();
  auto* view = window.findChild<CDlgGX670*>("CDlgGX670");
  ASSERT_NE(view, nullptr);
  CDlgGX670Cfg* page = view->Page();
  page->SetIntraModeReader([] { return true; });
  ASSERT_TRUE(rig.Search());
  ASSERT_EQ(window.RootItem()->childCount(), 1);
  rig.Select(window.RootItem()->child(0));
  EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
  log.clear();
  rig.Press(VorneCtrl::kDownload);
  auto* gas = rig.FirstModel<HchoGas>();
  ASSERT_NE(gas, nullptr);
  ASSERT_TRUE(gas->IsLogDownloaded());
  // The view operation state comes and goes between them.
  std::erase_if(log, [](const std::string& call) { return call.starts_with("datalog.SetViewMode"); });
  ASSERT_GE(log.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 5),
            (std::vector<std::string>{"datalog.SetBrowsingEnabled(1)", "events.ClearView", "datalog.ClearView",
                                      "datalog.SetBrowsingEnabled(0)", "datalog.ClearView"}));
  const auto at = [&](const std::string& call) { return std::find(log.begin(), log.end(), call) - log.begin(); };
  EXPECT_LT(at("events.LoadEvents(2)"), at("datalog.FillTreeFromProduct"));
  EXPECT_LT(at("datalog.FillTreeFromProduct"), static_cast<std::ptrdiff_t>(log.size()));
  auto* sampling = dynamic_cast<RecordingEventsPage*>(page->SamplingPage());
  auto* datalog = dynamic_cast<RecordingDatalogPage*>(page->Datalog());
  ASSERT_NE(sampling, nullptr);
  ASSERT_NE(datalog, nullptr);
  EXPECT_EQ(sampling->samplesLoaded, 2u);
  EXPECT_EQ(datalog->sessionsShown, gas->GetDatalogSessions().size());
  EXPECT_EQ(datalog->sessionsShown, 4u);
  EXPECT_EQ(view->GetDatalogOption(), 4);
  EXPECT_EQ(log.back(), "datalog.SetBrowsingEnabled(1)");
  rig.CloseWindow();
}

}  // namespace
