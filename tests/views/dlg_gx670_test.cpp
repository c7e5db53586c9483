// The formaldehyde view on a model filled as a Read fills it: what a refresh shows, what an
// apply stores in the model, the log pages around a download, and the rendered view.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimeEdit>

#include <cstring>
#include <string>
#include <vector>

#include "model/hcho/hcho_gas.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/dlg_gx670.h"
#include "views/dlg_gx670_cfg.h"
#include "views/gx670_log_page_fakes.h"
#include "views/test_hcho.h"
#include "views/view_factory.h"
#include "vornedlg/ui_text.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
const QDateTime kNow(QDate(2026, 5, 6), QTime(7, 8, 9));

struct Fixture {
  Fixture() : pages(log) {
    view.SetHost(&host);
    view.SetClock([] { return kNow; });
    view.Page()->SetIntraModeReader([this] { return intra; });
  }
  void Show(HchoGas& model) {
    view.AttachProduct(nullptr, &model);
    view.RefreshFromProduct();
  }
  bool Apply(std::string& status) { return view.ApplyToProduct(status); }
  bool Apply() {
    std::string status;
    return Apply(status);
  }
  QString Text(int id) { return FindById<QLineEdit>(&view, id)->text(); }
  QComboBox* Combo(int id) { return FindById<QComboBox>(&view, id); }
  void Choose(int id, int index) { ChooseEntry(Combo(id), index); }
  QStringList Entries(int id) { return EntriesOf(Combo(id)); }

  bool app = (TestApp(), true);
  std::vector<std::string> log;
  bool intra = false;
  Gx670LogPageFakes pages;
  RecordingViewHost host;
  CDlgGX670 view;
};

TEST(Gx670View, RefreshShowsWhatTheReadBrought) {
  Fixture f;
  TestHcho gas;
  f.Show(gas);
  EXPECT_EQ(f.Text(1038), "GX670");
  EXPECT_EQ(f.Text(1012), "HC0000000009");
  EXPECT_EQ(f.Text(1015), "V0.9.1");
  EXPECT_EQ(f.view.Page()->GetDeviceTimeText(), "2026-03-04 05:06:07");
  EXPECT_TRUE(FindById<QCheckBox>(&f.view, 1019)->isChecked());
  EXPECT_FALSE(FindById<QDateEdit>(&f.view, 1197)->isEnabled());
  EXPECT_EQ(f.Text(1210), "1234");
  EXPECT_TRUE(FindById<QRadioButton>(&f.view, 1161)->isChecked());
  EXPECT_EQ(FindById<QSlider>(&f.view, 1145)->value(), 40);
  EXPECT_EQ(f.Entries(1101), (QStringList{"English", "Simplified Chinese", "Traditional Chinese"}));
  EXPECT_EQ(f.Combo(1101)->currentIndex(), 0);
  EXPECT_EQ(f.Combo(1230)->currentText(), "ºC");
  EXPECT_TRUE(FindById<QCheckBox>(&f.view, 1285)->isChecked());
  EXPECT_EQ(f.Text(1074), "5000");
  EXPECT_EQ(FindById<QLabel>(&f.view, 1178)->text(), "ppb");
  EXPECT_EQ(f.Combo(1216)->currentIndex(), -1);
  EXPECT_EQ(f.Combo(1321)->currentText(), "Kivrel BLE");
  EXPECT_EQ(f.Text(1062), "60");
  auto* tabs = FindById<QTabWidget>(&f.view, 1139);
  ASSERT_EQ(tabs->count(), 1);
  EXPECT_EQ(tabs->tabText(0), UiText(288));
}

TEST(Gx670View, RefreshEdgeCases) {
  Fixture f;
  TestHcho first;
  f.Show(first);
  f.view.GetGasLibrary()->SetType(7);  // as an earlier product with library 7 left it

  // A product without a library version goes back to 14, one without a language mask gets
  // the start list, and a clock that fails its check leaves the pickers.
  TestHcho second;
  second.Reply(&HchoGas::ParseLanguage, {0, 0, 2});
  second.SetRtcValue({0x07, 0xEA, 13, 4, 5, 6, 7});
  f.Show(second);
  EXPECT_EQ(f.view.GetGasLibrary()->GetType(), 14);
  EXPECT_EQ(f.Entries(1101), (QStringList{"English", "Simplified Chinese", "Traditional Chinese"}));
  EXPECT_EQ(f.Combo(1101)->currentIndex(), 2);
  EXPECT_EQ(f.view.Page()->GetDeviceTimeText(), "2026-03-04 05:06:07");
  EXPECT_TRUE(FindById<QCheckBox>(&f.view, 1019)->isChecked());
  EXPECT_FALSE(FindById<QTimeEdit>(&f.view, 1213)->isEnabled());

  // A language mask with a gap offers only its languages; a ppm product selects its unit.
  TestHcho third;
  third.Languages(2, 0b0110);
  third.Sensor(2, 5000);
  f.Show(third);
  EXPECT_EQ(f.Entries(1101), (QStringList{"Simplified Chinese", "Traditional Chinese"}));
  EXPECT_EQ(f.Combo(1101)->currentIndex(), 1);
  EXPECT_EQ(f.Combo(1216)->currentText(), "ppm");
  EXPECT_EQ(f.Text(1074), "5.00");

  // Selected twice: attached and refreshed again, nothing accumulates.
  f.Show(third);
  EXPECT_EQ(f.Combo(1216)->count(), 4);
  EXPECT_EQ(FindById<QTabWidget>(&f.view, 1139)->count(), 1);
}

TEST(Gx670View, ApplyStoresThePageInTheModel) {
  Fixture f;
  TestHcho gas;
  f.Show(gas);
  FindById<QSlider>(&f.view, 1145)->setValue(25);
  FindById<QRadioButton>(&f.view, 1162)->click();
  f.Choose(1101, 2);
  FindById<QCheckBox>(&f.view, 1285)->click();
  FindById<QLineEdit>(&f.view, 1062)->setText("15");
  FindById<QLineEdit>(&f.view, 1210)->setText("98765432");
  f.Choose(1321, 0);
  f.Choose(1216, 2);
  std::string status = "old";
  ASSERT_TRUE(f.Apply(status));
  EXPECT_EQ(f.host.Calls().front(), "ClearStatusText");
  EXPECT_EQ(gas.GetLcdContrast(), 25);
  EXPECT_EQ(gas.GetBacklightMode(), 2);
  EXPECT_EQ(gas.GetLanguage(), 2);
  EXPECT_FALSE(gas.GetDiagnosticUiStatus());
  EXPECT_EQ(gas.GetDatalogInterval(), 15);
  EXPECT_EQ(gas.GetPasswordText(), "98765432");
  EXPECT_EQ(gas.GetWirelessModuleType(0), 0);
  EXPECT_EQ(gas.GetSetParameterMask(), 0x0100);
  EXPECT_EQ(gas.GetMeasurementUnit(), 5u);
  EXPECT_EQ(gas.GetSensorRange(), 5000u);
  // Synchronised: the model sends the PC's time and the pickers show it.
  EXPECT_TRUE(gas.GetUsePcTime());
  EXPECT_EQ(f.view.Page()->GetDeviceTimeText(), "2026-05-06 07:08:09");
}

TEST(Gx670View, ApplyCases) {
  {  // a manual clock goes to the model from the pickers
    Fixture f;
    TestHcho gas;
    f.Show(gas);
    FindById<QCheckBox>(&f.view, 1019)->click();
    FindById<QDateEdit>(&f.view, 1197)->setDate(QDate(2027, 1, 2));
    ASSERT_TRUE(f.Apply());
    EXPECT_FALSE(gas.GetUsePcTime());
    EXPECT_EQ(gas.GetRtcValue(), (Product::Clock7{0x07, 0xEB, 1, 2, 5, 6, 7}));
  }
  {  // no back-light radio gives 0, an empty password only the zero byte
    Fixture f;
    TestHcho gas;
    f.Show(gas);
    auto* group = FindById<QRadioButton>(&f.view, 1161)->group();
    group->setExclusive(false);
    FindById<QRadioButton>(&f.view, 1161)->setChecked(false);
    group->setExclusive(true);
    FindById<QLineEdit>(&f.view, 1210)->clear();
    ASSERT_TRUE(f.Apply());
    EXPECT_EQ(gas.GetBacklightMode(), 0);
    EXPECT_EQ(gas.GetPasswordText(), "");
  }
  {  // a ppb product keeps its unit: the list has no entry for it
    Fixture f;
    TestHcho gas;
    f.Show(gas);
    ASSERT_TRUE(f.Apply());
    EXPECT_EQ(gas.GetMeasurementUnit(), 7u);
    EXPECT_EQ(gas.GetSetParameterMask(), 0x0100);
  }
  {  // a mask with a gap: the second entry is language 2, not 1
    Fixture f;
    TestHcho gas;
    gas.Languages(1, 0b0110);
    f.Show(gas);
    f.Choose(1101, 1);
    ASSERT_TRUE(f.Apply());
    EXPECT_EQ(gas.GetLanguage(), 2);
  }
  {  // no language or module selection: both stay as read
    Fixture f;
    TestHcho gas;
    f.Show(gas);
    f.Combo(1101)->setCurrentIndex(-1);
    f.Combo(1321)->setCurrentIndex(-1);
    ASSERT_TRUE(f.Apply());
    EXPECT_EQ(gas.GetLanguage(), 0);
    EXPECT_EQ(gas.GetWirelessModuleType(0), 7);
  }
}

TEST(Gx670View, ApplyRefusals) {
  struct Case {
    const char* name;
    int field;
    const char* text;
    int message;
  };
  const Case cases[] = {
      {"nine characters", 1210, "123456789", 881},
      {"a character outside the code page", 1210, "日本", 881},
      {"an interval with a point", 1062, "1.5", 314},
  };
  for (const Case& c : cases) {
    Fixture f;
    TestHcho gas;
    f.Show(gas);
    FindById<QLineEdit>(&f.view, 1062)->setText("30");
    FindById<QLineEdit>(&f.view, c.field)->setText(QString::fromUtf8(c.text));
    f.host.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(c.message));
    std::string status;
    EXPECT_FALSE(f.Apply(status)) << c.name;
    EXPECT_EQ(status, UiText(172).toStdString()) << c.name;
    EXPECT_EQ(gas.GetPasswordText(), "1234") << c.name;
    EXPECT_EQ(gas.GetDatalogInterval(), 60) << c.name;
  }
  Fixture f;
  std::string status;
  EXPECT_FALSE(f.Apply(status));
  EXPECT_EQ(status, "Error code #10000002. Please contact Brevanta support.");
  EXPECT_EQ(f.host.Calls(), std::vector<std::string>{"ClearStatusText"});
}

TEST(Gx670View, DownloadStartEmptiesTheLogPages) {
  Fixture f;
  f.intra = true;
  f.view.Page()->InsertTabs();
  TestHcho gas;
  f.Show(gas);
  f.log.clear();
  f.view.BeginDatalogDownload();
  f.view.SetDatalogOption(3);
  f.view.RefreshEventsPage();
  f.view.RefreshDatalogPage();
  f.view.FillDatalogTree(1);
  EXPECT_EQ(f.view.GetDatalogOption(), 3);
  EXPECT_EQ(f.log, (std::vector<std::string>{"datalog.SetBrowsingEnabled(1)", "events.ClearView", "datalog.ClearView",
                                             "datalog.SetBrowsingEnabled(0)", "datalog.ClearView",
                                             "datalog.SetViewMode(3)", "events.LoadEvents(7)",
                                             "datalog.FillTreeFromProduct", "datalog.FillTreeFiltered(1)"}));
  EXPECT_TRUE(f.view.Page()->SamplingPage()->isEnabled());
}

TEST(Gx670View, TheFactoryMakesThisView) {
  TestApp();
  QWidget parent;
  DeviceView* view = CreateDeviceView(ViewSlot::kGX670, &parent);
  EXPECT_NE(dynamic_cast<CDlgGX670*>(view), nullptr);
}

TEST(Gx670View, Render) {
  for (const bool intra : {false, true}) {
    TestApp();
    RecordingViewHost host;
    CDlgGX670 view;
    view.SetHost(&host);
    view.Page()->SetIntraModeReader([intra] { return intra; });
    TestHcho gas;
    view.AttachProduct(nullptr, &gas);
    view.RefreshFromProduct();
    RenderPage(&view, intra ? "gx670_view_intra" : "gx670_view");
  }
  // Half again as large a font, as at 144 dpi: the view grows with it.
  TestApp();
  CDlgGX670 view;
  TestHcho gas;
  view.AttachProduct(nullptr, &gas);
  view.RefreshFromProduct();
  const int normal = view.sizeHint().width();
  QFont larger = view.font();
  larger.setPointSizeF(larger.pointSizeF() * 1.5);
  view.setFont(larger);
  WaitForQueuedCalls();  // the children's new size hints reach the layouts
  RenderPage(&view, "gx670_view_144dpi");
  EXPECT_GT(view.width(), normal);
}

}  // namespace
