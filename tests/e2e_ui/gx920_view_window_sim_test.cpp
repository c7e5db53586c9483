// The diffusion multi-gas views in the real main window against dorod-instrument-sim: a
// family-14 detector with a Summary in the first instance and a family-22 detector in the
// second. Search and select read them and fill the controls; edits are written (the journal
// holds their requests) and read back; a Write without edits and with the PC clock off sends
// no set command; feature bit 0x10 and the family-22 latched alarm mode survive a Write. A
// family-14 detector keeps no datalog tab by default: its download gets the events and ends on
// their tab.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include "e2e_ui/family_view_rig.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "support/widget_driver.h"
#include "views/multi_gas/dlg_gx920.h"
#include "views/multi_gas/dlg_gx920_cfg.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr char kWritten[] = "Configuration was written successfully.";
constexpr char kRead[] = "Get configurations completed.";
// Set commands of the general settings, as the journal names them.
constexpr const char* kSetCommands[] = {"0010", "0036", "003C", "010C", "010E", "004A", "0114",
                                        "0034", "FFF305", "011E", "0162", "0110", "015E", "012C"};

// The family 14 and family 22 views are two instances, told apart by their object names.
struct Gx920Rig : FamilyViewRig<CDlgGX920> {
  Gx920Rig(const char* objectName, std::vector<std::string> args)
      : FamilyViewRig(std::move(args), kAccessCode, objectName) {}

  bool Open() { return OpenAndSelect() && view->GetMulDiffuGas() != nullptr; }
  std::size_t RequestCount(const std::string& command) { return Requests(command).size(); }
  std::size_t SetRequests() {
    std::size_t count = 0;
    for (const char* command : kSetCommands) count += RequestCount(command);
    return count;
  }
};

std::vector<std::string> Family14() {
  return {"--product-id", "0x00120004", "--sn", "GXD000000014", "--firmware-version", "0.0.10.0", "--feature", "0x11"};
}

std::vector<std::string> Family22() {
  return {"--family", "22", "--sn", "GXD000000022", "--firmware-version", "0.0.10.0", "--feature", "0x13"};
}

TEST(Gx920ViewWindowSim, ReadEditWriteReadBackFamily14) {
  App();
  Gx920Rig g("CDlgGX920", Family14());
  ASSERT_TRUE(g.Open());
  EXPECT_EQ(g.rig.StatusText(), kRead);
  EXPECT_EQ(g.Id<QLineEdit>(1012)->text(), "GXD000000014");
  EXPECT_EQ(g.Id<QLineEdit>(1015)->text(), "0.0.10.0");
  EXPECT_FALSE(g.view->Config()->IsLanguageRowShown());
  EXPECT_EQ(g.view->Config()->SensorTabs()->tabText(0), UiText(347));
  EXPECT_TRUE(g.Id<QCheckBox>(1050)->isChecked());
  EXPECT_TRUE(g.Tabs().startsWith(UiText(288)));
  RenderPage(&g.rig.Window(), "gx920_window_family14", QSize(1600, 1000));

  const std::size_t before = g.SetRequests();
  g.Id<QLineEdit>(1049)->setText("4321");
  g.Id<QRadioButton>(1243)->setChecked(true);  // backlight off
  g.Id<QCheckBox>(1223)->setChecked(true);
  g.Id<QCheckBox>(1222)->setChecked(false);
  g.Id<QCheckBox>(1065)->setChecked(true);
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten);
  EXPECT_EQ(g.Requests("0036"), std::vector<std::string>{"(5 secret bytes)"});
  EXPECT_EQ(g.Requests("010C"), std::vector<std::string>{"02"});
  // Fast start-up and zero calibration from the page, bit 0x10 kept.
  EXPECT_EQ(g.Requests("003C"), std::vector<std::string>{"00000013"});
  EXPECT_GT(g.SetRequests(), before);

  g.Id<QLineEdit>(1049)->setText("");
  EXPECT_EQ(g.rig.Press(VorneCtrl::kRead), kRead);
  EXPECT_EQ(g.Id<QLineEdit>(1049)->text(), "4321");
  EXPECT_TRUE(g.Id<QRadioButton>(1243)->isChecked());
  EXPECT_TRUE(g.Id<QCheckBox>(1223)->isChecked());
  EXPECT_FALSE(g.Id<QCheckBox>(1222)->isChecked());
  EXPECT_TRUE(g.Id<QCheckBox>(1065)->isChecked());
  EXPECT_EQ(g.view->GetMulDiffuGas()->GetFeature(), 0x13u);
  g.rig.CloseWindow();
}

TEST(Gx920ViewWindowSim, Family22WriteWithoutEditsAndWithTheClockAsReadSendsNothing) {
  App();
  Gx920Rig g("CDlgGX920Second", Family22());
  ASSERT_TRUE(g.Open());
  EXPECT_EQ(g.rig.StatusText(), kRead);
  MulDiffuGas& gas = *g.view->GetMulDiffuGas();
  EXPECT_EQ(gas.GetAlarmModel(), 1);
  EXPECT_TRUE(g.Id(1244)->isHidden());
  EXPECT_TRUE(g.Id(1091)->isHidden());
  EXPECT_TRUE(g.Tabs().contains(UiText(290)));
  EXPECT_EQ(g.Id<QLineEdit>(1012)->text(), "GXD000000022");
  RenderPage(&g.rig.Window(), "gx920_window_family22", QSize(1600, 1000));

  g.Id<QCheckBox>(1019)->click();  // Sync. Time with PC off, the clock as read
  const std::size_t before = g.SetRequests();
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten);
  EXPECT_EQ(g.SetRequests(), before);

  // An edit goes out; the latched mode and bit 0x10 stay as the instrument has them.
  g.Id<QLineEdit>(1070)->setText("30");
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten);
  EXPECT_EQ(g.Requests("FFF305"), std::vector<std::string>{"001E"});
  EXPECT_EQ(g.RequestCount("0114"), 0u);
  EXPECT_EQ(g.RequestCount("003C"), 0u);
  EXPECT_EQ(g.rig.Press(VorneCtrl::kRead), kRead);
  EXPECT_EQ(gas.GetAlarmModel(), 1);
  EXPECT_EQ(gas.GetFeature(), 0x13u);
  EXPECT_EQ(g.Id<QLineEdit>(1070)->text(), "30");
  g.rig.CloseWindow();
}

// The download shows the datalog page while it runs; a family-14 detector has no tab for it,
// so the download's end must not leave that page on show under another tab.
TEST(Gx920ViewWindowSim, Family14GetEventsEndsOnTheEventsTab) {
  App();
  Gx920Rig g("CDlgGX920", {"--family", "14", "--sn", "GXD000000014", "--events", "6", "--datalog-records", "60"});
  ASSERT_TRUE(g.Open());
  EXPECT_FALSE(g.Tabs().contains(UiText(290)));  // "Datalog"
  EXPECT_EQ(g.rig.Press(VorneCtrl::kDownload), "Data download completed.");
  EXPECT_EQ(g.view->ShownPageType(), CDlgGX920::kBumpCalPage);
  EXPECT_EQ(g.view->TabBar()->tabText(g.view->TabBar()->currentIndex()).toStdString(), UiText(291).toStdString());
  RenderPage(&g.rig.Window(), "gx920_window_family14_events", QSize(1280, 800));
  g.rig.CloseWindow();
}

TEST(Gx920ViewWindowSim, Family14WithoutSummaryAndThreeLanguages) {
  App();
  Gx920Rig g("CDlgGX920", {"--product-id", "0x00120003", "--sn", "GXD000000003", "--languages", "2,0,5"});
  ASSERT_TRUE(g.Open());
  EXPECT_EQ(g.rig.StatusText(), kRead);
  MulDiffuGas& gas = *g.view->GetMulDiffuGas();
  EXPECT_NE(g.view->Config()->SensorTabs()->tabText(0), UiText(347));
  EXPECT_EQ(g.view->Config()->SensorTabs()->currentIndex(), 0);
  EXPECT_TRUE(g.Id(1297)->isHidden());  // the policy group of the summary models only
  ASSERT_TRUE(g.view->Config()->IsLanguageRowShown());
  auto* languages = g.Id<QComboBox>(1101);
  ASSERT_EQ(languages->count(), 3);
  EXPECT_EQ(languages->currentIndex(), 1);  // id 2 of 0, 2, 5
  languages->setCurrentIndex(2);
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten);
  EXPECT_EQ(g.Requests("0110"), std::vector<std::string>{"05"});
  EXPECT_EQ(g.rig.Press(VorneCtrl::kRead), kRead);
  EXPECT_EQ(gas.GetLanguage(), 5);
  g.rig.CloseWindow();
}

// A CH4 0x4B sensor's limits between the tenths of %LEL its page shows survive a template:
// saved after a Read, typed over, loaded back and written, a new Read finds what was read.
TEST(Gx920ViewWindowSim, TemplateOfLimitsOffTheGridWritesWhatWasRead) {
  App();
  Gx920Rig g("CDlgGX920", {"--family", "14", "--sn", "SIMDIFFU004B", "--sensors", "4B", "--parameter", "0=30740",
                           "--parameter", "1=239", "--parameter", "2=7632", "--parameter", "3=9270",
                           "--parameter", "4=25001", "--parameter", "5=1000000", "--parameter", "8=4"});
  ASSERT_TRUE(g.Open());
  MulDiffuGas& gas = *g.view->GetMulDiffuGas();
  const MultiGasSensorRecord read = gas.GetSensorRecords()[0];
  TempDir dir;
  const QString path = QString::fromStdString((dir.path() / "gx920.kcd").string());
  EXPECT_EQ(g.SaveTemplateTo(path), UiText(239));
  QWidget* sensor = g.view->Config()->SensorPageAt(0);
  ASSERT_NE(sensor, nullptr);
  for (const int id : {1040, 1041}) FindById<QLineEdit>(sensor, id)->setText("1");
  EXPECT_EQ(g.LoadTemplateFrom(path), QStringList{UiText(247)});
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten) << g.rig.Prompt().messages.join(" | ").toStdString();
  EXPECT_EQ(g.rig.Press(VorneCtrl::kRead), kRead);
  const MultiGasSensorRecord back = gas.GetSensorRecords()[0];
  EXPECT_EQ(back.highAlarm, read.highAlarm);
  EXPECT_EQ(back.lowAlarm, read.lowAlarm);
  EXPECT_EQ(back.stelAlarm, read.stelAlarm);
  EXPECT_EQ(back.twaAlarm, read.twaAlarm);
  EXPECT_EQ(back.unit, read.unit);
  g.rig.CloseWindow();
}

}  // namespace
