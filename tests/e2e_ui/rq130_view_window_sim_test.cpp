// The RQ130 view in the real main window against dorod-instrument-sim as a family-8 detector:
// Search and select read it and fill the controls; edited settings are written (the journal
// holds their requests) and read back equal; a Write without edits changes nothing and keeps
// the feature bits the page does not edit; a fourth sensor keeps its settings; an id without a
// datalog interval never gets one written. The pages after a Read are rendered for a person to
// look at; a template saved after a Read loads back and a Write then leaves the instrument as
// it was.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>

#include "e2e_ui/family_view_rig.h"
#include "e2e_ui/multi_gas_page_edits.h"
#include "model/multi_gas/multi_gas.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "support/widget_driver.h"
#include "views/multi_gas/dlg_rq130.h"
#include "views/multi_gas/dlg_rq130_cfg.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr char kSerial[] = "RQSIM0000008";
constexpr char kWritten[] = "Configuration was written successfully.";
constexpr char kRead[] = "Get configurations completed.";
constexpr char kDatalogIntervalSet[] = "FFF305";

std::vector<std::string> Args(const char* id, std::vector<std::string> more) {
  std::vector<std::string> args = {"--product-id", id, "--sn", kSerial, "--access-code", kAccessCode};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The window with the program's own views, searched and the detector selected (which reads it).
struct Rq130Rig : FamilyViewRig<CDlgRQ130> {
  explicit Rq130Rig(std::vector<std::string> more, const char* id = "0x00130001")
      : FamilyViewRig(Args(id, std::move(more)), kAccessCode, "CDlgRQ130") {}

  bool Open() { return OpenAndSelect() && view->GetMultiGas() != nullptr; }
};

// What a Read leaves in the model, the clock aside.
std::string Snapshot(MultiGas& gas) {
  const std::pair<const char*, int> values[] = {
      {"alarm outputs", gas.GetAlarmDevice()},     {"alarm mode", gas.GetAlarmModel()},
      {"backlight", gas.GetBacklightMode()},       {"language", gas.GetLanguage()},
      {"contrast", gas.GetLcdContrast()},          {"pump", gas.GetPumpSpeed()},
      {"temperature", gas.GetTemperatureUnit()},   {"time format", gas.GetTimeDisplayFormat()},
      {"auth mode", gas.GetPasswordAuthenticateMode()}, {"confidence", gas.GetConfidenceLedInterval()},
      {"diagnostic", gas.GetDiagnosticUiState()},  {"channel", gas.GetCommunicationChannel()},
      {"feature", static_cast<int>(gas.GetFeature())}, {"datalog", gas.GetDatalogInterval()}};
  std::string text;
  for (const auto& [name, value] : values) text += std::string(name) + "=" + std::to_string(value) + " ";
  text += "password=" + std::string(reinterpret_cast<const char*>(gas.GetPassword()), gas.GetPasswordLength());
  for (std::size_t i = 0; i < gas.GetSensorCount(); ++i) {
    const MultiGasSensorRecord& s = gas.GetSensorRecords()[i];
    text += " sensor" + std::to_string(i) + "=" + std::to_string(s.sensorId) + "/" + std::to_string(s.highAlarm) + "/" +
            std::to_string(s.lowAlarm);
  }
  return text;
}

TEST(Rq130ViewWindowSim, ReadEditWriteReadBack) {
  App();
  // Language 5 is not one the view offers: it shows English and writes it.
  Rq130Rig g({"--sensors", "1,2,3", "--languages", "5,0,1,2"});
  ASSERT_TRUE(g.Open());
  EXPECT_EQ(g.rig.StatusText(), kRead);
  EXPECT_EQ(g.Id<QLineEdit>(1012)->text(), kSerial);
  EXPECT_EQ(g.Id<QLineEdit>(1049)->text(), "1234");
  EXPECT_EQ(g.Id<QComboBox>(1101)->count(), 3);
  EXPECT_EQ(g.Id<QComboBox>(1101)->currentIndex(), 0);
  EXPECT_EQ(g.view->Config()->SensorTabs()->count(), 3);
  EXPECT_EQ(g.Tabs().first(), UiText(288));
  EXPECT_TRUE(g.Tabs().contains(UiText(290)));
  RenderPage(&g.rig.Window(), "rq130_window_three_sensors", QSize(1600, 1000));

  multi_gas_page_edits::EditSharedSettings(g);
  g.Id<QLineEdit>(1070)->setText("60");
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten);
  multi_gas_page_edits::ExpectSharedSettingRequests(g);
  EXPECT_EQ(g.Requests("0034"), std::vector<std::string>{"01"});
  EXPECT_EQ(g.Requests(kDatalogIntervalSet), std::vector<std::string>{"003C"});

  multi_gas_page_edits::ExpectSharedSettingsReadBack(g, kRead);
  EXPECT_EQ(g.Id<QLineEdit>(1070)->text(), "60");
  g.rig.CloseWindow();
}

TEST(Rq130ViewWindowSim, WriteWithoutEditsKeepsSettingsFeatureBitsAndTheFourthSensor) {
  App();
  // 3-point calibration and both inert O2 bits set; a PID sensor with custom gases; four sensors.
  Rq130Rig g({"--feature", "0x313", "--sensors", "1,3,6,2", "--languages", "0,1,2"});
  ASSERT_TRUE(g.Open());
  MultiGas& gas = *g.view->GetMultiGas();
  EXPECT_EQ(gas.GetSensorCount(), 4);
  EXPECT_EQ(g.view->Config()->SensorTabs()->count(), 3);
  EXPECT_TRUE(g.Tabs().contains(UiText(289)));
  RenderPage(&g.rig.Window(), "rq130_window_four_sensors", QSize(1600, 1000));
  const std::string before = Snapshot(gas);
  EXPECT_EQ(gas.GetFeature() & 0x313, 0x313u);
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten);
  EXPECT_EQ(g.rig.Press(VorneCtrl::kRead), kRead);
  EXPECT_EQ(Snapshot(gas), before);
  g.rig.CloseWindow();
}

TEST(Rq130ViewWindowSim, AnIdWithoutDatalogIntervalNeverWritesOne) {
  App();
  Rq130Rig g({"--sensors", "1"}, "0x00130100");
  ASSERT_TRUE(g.Open());
  EXPECT_TRUE(g.Id<QWidget>(1432)->isHidden());
  EXPECT_EQ(g.view->Config()->SensorTabs()->count(), 1);
  RenderPage(&g.rig.Window(), "rq130_window_one_sensor", QSize(1600, 1000));
  g.Id<QSlider>(1225)->setValue(30);
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten);
  EXPECT_EQ(g.Requests("010E"), std::vector<std::string>{"1E"});
  EXPECT_TRUE(g.Requests(kDatalogIntervalSet).empty());
  g.rig.CloseWindow();
}

TEST(Rq130ViewWindowSim, TemplateSavedAfterAReadLoadsBackAndWritesNothingNew) {
  App();
  Rq130Rig g({"--feature", "0x313", "--sensors", "1,6", "--languages", "0,1,2"});
  ASSERT_TRUE(g.Open());
  MultiGas& gas = *g.view->GetMultiGas();
  const std::string before = Snapshot(gas);
  TempDir dir;
  const QString path = QString::fromStdString((dir.path() / "rq130.kcd").string());
  EXPECT_EQ(g.SaveTemplateTo(path), UiText(239));

  // What the user changed since is what the template gives back.
  multi_gas_page_edits::ChangeAfterSave(g);
  auto* high = FindById<QLineEdit>(g.view->Config()->SensorPageAt(0), 1040);
  ASSERT_NE(high, nullptr);
  const QString highText = high->text();
  high->setText("99");
  EXPECT_EQ(g.LoadTemplateFrom(path), QStringList{UiText(247)});
  EXPECT_EQ(g.Id<QLineEdit>(1049)->text(), "1234");
  EXPECT_EQ(high->text(), highText);

  multi_gas_page_edits::ExpectHeldChannel(g);
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten);
  multi_gas_page_edits::ExpectHeldChannel(g);
  EXPECT_EQ(g.rig.Press(VorneCtrl::kRead), kRead);
  EXPECT_EQ(Snapshot(gas), before);
  EXPECT_EQ(gas.GetCommunicationChannel(), 11);
  g.rig.CloseWindow();
}

}  // namespace
