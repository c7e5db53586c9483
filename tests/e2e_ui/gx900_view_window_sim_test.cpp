// The GX900 view in the real main window against dorod-instrument-sim as a family-11 detector:
// Search and select read it and fill the controls; edited settings are written (the journal
// holds their requests) and read back equal; a Write without edits changes nothing; an inert O2
// instrument keeps its feature bits; the tabs follow the instrument; the user names page resets
// and reads the instrument's list; a template saved after a Read loads back into the same
// instrument and a Write then leaves it as it was; each sensor page shows its module's version,
// also when the detector is selected again. Each tab after a Read is rendered for a person to
// look at.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

#include "e2e_ui/family_view_rig.h"
#include "e2e_ui/multi_gas_page_edits.h"
#include "model/multi_gas/multi_gas.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "views/form_state.h"
#include "support/widget_driver.h"
#include "views/multi_gas/dlg_gx900.h"
#include "views/multi_gas/dlg_gx900_cfg.h"
#include "views/multi_gas/dlg_gx900_h.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr char kSerial[] = "MGSIM0000011";
constexpr char kWritten[] = "Configuration was written successfully.";
constexpr char kRead[] = "Get configurations completed.";

std::vector<std::string> Args(std::vector<std::string> more) {
  std::vector<std::string> args = {"--product-id", "0x00040084", "--sn",        kSerial,
                                   "--access-code", kAccessCode, "--firmware-version", "0.0.10.0"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The window with the program's own views, searched and the detector selected (which reads it).
struct Gx900Rig : FamilyViewRig<CDlgGX900> {
  explicit Gx900Rig(std::vector<std::string> more) : FamilyViewRig(Args(std::move(more)), kAccessCode, "CDlgGX900") {}

  bool Open() { return OpenAndSelect() && view->GetMultiGas() != nullptr; }
  void Type(int id, const QString& text) { Id<QLineEdit>(id)->setText(text); }
  std::size_t JournalSize() { return rig.Sim().JournalLines("").size(); }
};

// What a Read leaves in the model, the clock aside, as "name=value" items.
std::string Snapshot(MultiGas& gas) {
  const std::pair<const char*, int> values[] = {
      {"alarm outputs", gas.GetAlarmDevice()},       {"alarm mode", gas.GetAlarmModel()},
      {"backlight", gas.GetBacklightMode()},         {"language", gas.GetLanguage()},
      {"contrast", gas.GetLcdContrast()},            {"rotate", gas.GetLcdRotateState()},
      {"man down", gas.GetManDownAlarm()},           {"sensitivity", gas.GetSensitivityLevel()},
      {"pump", gas.GetPumpSpeed()},                  {"temperature", gas.GetTemperatureUnit()},
      {"time format", gas.GetTimeDisplayFormat()},   {"auth mode", gas.GetPasswordAuthenticateMode()},
      {"confidence", gas.GetConfidenceLedInterval()}, {"rtd", gas.GetRealtimeDataEnable()},
      {"diagnostic", gas.GetDiagnosticUiState()},    {"channel", gas.GetCommunicationChannel()},
      {"feature", static_cast<int>(gas.GetFeature())}, {"datalog", gas.GetDatalogInterval()},
      {"policy", gas.IsPolicyBit1Set() | gas.IsPolicyBit2Set() << 1 | gas.IsPolicyBit4Set() << 2 |
                     gas.IsPolicyBit8Set() << 3},
      {"motionless", gas.GetManDownMotionlessTime()}, {"warning", gas.GetManDownWarningTime()}};
  std::string text;
  for (const auto& [name, value] : values) text += std::string(name) + "=" + std::to_string(value) + " ";
  text += "password=" + std::string(reinterpret_cast<const char*>(gas.GetPassword()), gas.GetPasswordLength());
  text += " user=" + std::string(gas.GetCurrentUserName());
  return text;
}

TEST(Gx900ViewWindowSim, ReadEditWriteReadBack) {
  App();
  Gx900Rig g({});
  ASSERT_TRUE(g.Open());
  EXPECT_EQ(g.rig.StatusText(), kRead);
  EXPECT_EQ(g.Id<QLineEdit>(1012)->text(), kSerial);
  EXPECT_EQ(g.Id<QLineEdit>(1015)->text(), "0.0.10.0");
  EXPECT_EQ(g.Id<QLineEdit>(1049)->text(), "1234");
  EXPECT_EQ(g.Id<QComboBox>(1101)->count(), 4);  // the instrument's own list
  // Events (the bump and calibration page) as the settings' event flag asks.
  const bool events = GetSettingsStore().GetReadEventFlag();
  QStringList tabs{UiText(288), UiText(293), UiText(289), UiText(290)};
  if (events) tabs << UiText(291);
  EXPECT_EQ(g.Tabs(), tabs << UiText(251));
  // The window as a user sees it, each tab in turn.
  const std::pair<int, const char*> shots[] = {{CMultiGasViewHost::kConfigPage, "gx900_window_config"},
                                               {CMultiGasViewHost::kUsersPage, "gx900_window_users"},
                                               {CMultiGasViewHost::kUserGasPage, "gx900_window_user_gas"},
                                               {CMultiGasViewHost::kDatalogPage, "gx900_window_datalog"},
                                               {CMultiGasViewHost::kBumpCalPage, "gx900_window_events"},
                                               {CMultiGasViewHost::kLiveReadingsPage, "gx900_window_live"}};
  for (const auto& [type, name] : shots) {
    if (g.view->FindTabIndex(type) == g.view->TabBar()->count()) continue;
    g.view->TabBar()->setCurrentIndex(g.view->FindTabIndex(type));
    RenderPage(&g.rig.Window(), name, QSize(1600, 1000));
    // Tabs made while the window was hidden still give the bar its height.
    EXPECT_GT(g.view->TabBar()->height(), 10) << name;
  }
  g.view->ShowPage(CMultiGasViewHost::kConfigPage);

  multi_gas_page_edits::EditSharedSettings(g);
  g.Id<QCheckBox>(1223)->setChecked(true);
  g.Id<QCheckBox>(1229)->setChecked(true);  // must bump
  g.Type(1070, "60");
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten);
  multi_gas_page_edits::ExpectSharedSettingRequests(g);
  EXPECT_EQ(g.Requests("0034"), std::vector<std::string>{"05"});
  EXPECT_EQ(g.Requests("011E"), std::vector<std::string>{"01"});

  multi_gas_page_edits::ExpectSharedSettingsReadBack(g, kRead);
  EXPECT_TRUE(g.Id<QCheckBox>(1223)->isChecked());
  EXPECT_TRUE(g.Id<QCheckBox>(1229)->isChecked());
  EXPECT_EQ(g.Id<QLineEdit>(1070)->text(), "60");
  g.rig.CloseWindow();
}

// Each sensor page shows its own module's version, not the instrument's firmware version; the
// detector selected again after another device shows the same pages without a new read.
TEST(Gx900ViewWindowSim, SensorPagesShowTheirModulesVersionsAlsoWhenSelectedAgain) {
  App();
  WindowSimRig rig(Args({}), kAccessCode);
  rig.AddSim({"--family", "9", "--sn", "HCSIM0000009", "--access-code", kAccessCode});
  ASSERT_TRUE(rig.Open({}));
  ASSERT_TRUE(rig.Search());
  QTreeWidgetItem* root = rig.Window().RootItem();
  ASSERT_EQ(root->childCount(), 2);
  QTreeWidgetItem* detector = nullptr;
  QTreeWidgetItem* other = nullptr;
  for (int i = 0; i < root->childCount(); ++i) {
    (root->child(i)->text(0).contains(QLatin1String(kSerial)) ? detector : other) = root->child(i);
  }
  ASSERT_TRUE(detector != nullptr && other != nullptr);
  auto* view = dynamic_cast<CDlgGX900*>(rig.Window().findChild<QWidget*>("CDlgGX900"));
  ASSERT_NE(view, nullptr);
  const auto versions = [&] {
    QStringList texts;
    for (int i = 0; i < view->Config()->GetSensorCount(); ++i) {
      texts << FindById<QLineEdit>(view->Config()->SensorPageAt(i), 1113)->text();
    }
    return texts;
  };

  rig.Select(detector);
  ASSERT_EQ(rig.StatusText(), kRead);
  MultiGas* gas = view->GetMultiGas();
  ASSERT_NE(gas, nullptr);
  QStringList modules;
  for (int i = 0; i < view->Config()->GetSensorCount(); ++i) {
    modules << QString::fromLatin1(gas->GetSensorModuleVersion(static_cast<std::size_t>(i)));
  }
  EXPECT_EQ(versions(), modules);
  EXPECT_EQ(versions(), (QStringList{"1.0.0", "1.0.1", "1.0.2", "1.0.3"}));
  const auto pages = FormState(view->Config());
  view->Config()->SensorTabs()->setCurrentIndex(view->Config()->SensorTabs()->count() - 1);
  RenderPage(&rig.Window(), "gx900_window_sensor_module_version", QSize(1600, 1000));

  rig.Select(other);
  ASSERT_EQ(rig.StatusText(), kRead);
  const std::size_t requests = rig.Sim().JournalLines("request ").size();
  rig.Select(detector);
  EXPECT_EQ(rig.Sim().JournalLines("request ").size(), requests) << "shown from what was read";
  EXPECT_EQ(versions(), modules);
  EXPECT_EQ(FormState(view->Config()), pages);
  rig.CloseWindow();
}

TEST(Gx900ViewWindowSim, WriteWithoutEditsChangesNothing) {
  App();
  // Inert O2 offered and on; a PID sensor with custom gases; one language reported.
  Gx900Rig g({"--feature", "0x300", "--sensors", "1,3,6", "--languages", "0"});
  ASSERT_TRUE(g.Open());
  MultiGas& gas = *g.view->GetMultiGas();
  // The list of firmware 0.0.10.0 (at least 0.0.8.1 by components): 0, 1, 2, 8.
  EXPECT_EQ(g.Id<QComboBox>(1101)->count(), 4);
  EXPECT_TRUE(g.Tabs().contains(UiText(289)));
  const std::string before = Snapshot(gas);
  EXPECT_EQ(gas.GetFeature() & 0x300, 0x300u);
  EXPECT_TRUE(g.Id<QCheckBox>(1231)->isChecked());
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten);
  // Neither user command went out.
  EXPECT_TRUE(g.Requests("012C").empty());
  EXPECT_TRUE(g.Requests("0166").empty());
  EXPECT_EQ(g.rig.Press(VorneCtrl::kRead), kRead);
  EXPECT_EQ(Snapshot(gas), before);
  EXPECT_EQ(gas.GetFeature() & 0x300, 0x300u);
  g.rig.CloseWindow();
}

TEST(Gx900ViewWindowSim, LiveReadingsTabFollowsTheRtdStatus) {
  App();
  const struct {
    const char* rtd;
    bool tab;
  } cases[] = {{"none", true}, {"0", true}, {"1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rtd);
    Gx900Rig g({"--rtd-enable", c.rtd});
    ASSERT_TRUE(g.Open());
    EXPECT_EQ(g.Tabs().contains(UiText(251)), c.tab);
    EXPECT_EQ(g.view->GetMultiGas()->IsRtdEnableSupported(), std::string(c.rtd) != "none");
    g.rig.CloseWindow();
  }
}

TEST(Gx900ViewWindowSim, UserNamesResetThenRead) {
  App();
  Gx900Rig g({});
  ASSERT_TRUE(g.Open());
  CDlgGX900H* users = g.view->Users();
  auto* read = FindById<QPushButton>(users, CDlgGX900H::kReadId);
  auto* reset = FindById<QPushButton>(users, CDlgGX900H::kResetId);
  EXPECT_FALSE(reset->isEnabled());
  read->click();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !users->IsExchanging() && !g.rig.Window().OperationHeld(); }));
  EXPECT_EQ(users->NameAt(0), "ALICE");
  ASSERT_TRUE(reset->isEnabled());
  g.rig.Prompt().ExpectMessage(Prompt::Answer::kOk, UiText(355));
  reset->click();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !users->IsExchanging() && !g.rig.Window().OperationHeld(); }));
  EXPECT_TRUE(g.rig.Prompt().Done());
  for (int row = 0; row < 16; ++row) users->SetNameAt(row, "");
  read->click();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !users->IsExchanging() && !g.rig.Window().OperationHeld(); }));
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(users->NameAt(row), QString("USR%1").arg(row + 1, 2, 10, QChar('0')));
  }
  EXPECT_EQ(BusyCounter().load(), 0);
  g.rig.CloseWindow();
}

// The sensors' settings a template carries, as the instrument holds them.
std::string SensorSnapshot(MultiGas& gas) {
  std::string text;
  for (std::uint16_t i = 0; i < gas.GetSensorModuleCount(); ++i) {
    const MultiGasSensorRecord& r = gas.GetSensorRecords()[i];
    for (const long value : {long{r.highAlarm}, long{r.lowAlarm}, long{r.stelAlarm}, long{r.twaAlarm}, long{r.span},
                             long{r.unit}, long{r.bumpInterval}, long{r.calibrationInterval}, long{r.measurementGasId},
                             long{r.calibrationGasId}}) {
      text += std::to_string(value) + " ";
    }
    text += "| ";
  }
  return text;
}

TEST(Gx900ViewWindowSim, TemplateSavedAfterAReadLoadsBackAndWritesNothingNew) {
  App();
  Gx900Rig g({"--feature", "0x300", "--sensors", "1,3"});
  ASSERT_TRUE(g.Open());
  MultiGas& gas = *g.view->GetMultiGas();
  const std::string before = Snapshot(gas);
  const std::string sensorsBefore = SensorSnapshot(gas);
  TempDir dir;
  const QString path = QString::fromStdString((dir.path() / "gx900.kcd").string());
  EXPECT_EQ(g.SaveTemplateTo(path), UiText(239));

  // What the user changed since is what the template gives back.
  multi_gas_page_edits::ChangeAfterSave(g);
  auto* bump = FindById<QLineEdit>(g.view->Config()->SensorPageAt(0), 1218);
  ASSERT_NE(bump, nullptr);
  const QString bumpDays = bump->text();
  bump->setText("99");
  EXPECT_EQ(g.LoadTemplateFrom(path), QStringList{UiText(247)});
  EXPECT_EQ(g.Id<QLineEdit>(1049)->text(), "1234");
  EXPECT_EQ(bump->text(), bumpDays);

  multi_gas_page_edits::ExpectHeldChannel(g);
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten);
  multi_gas_page_edits::ExpectHeldChannel(g);
  EXPECT_EQ(g.rig.Press(VorneCtrl::kRead), kRead);
  EXPECT_EQ(Snapshot(gas), before);
  EXPECT_EQ(gas.GetCommunicationChannel(), 11);
  EXPECT_EQ(SensorSnapshot(gas), sensorsBefore);
  g.rig.CloseWindow();
}

}  // namespace
