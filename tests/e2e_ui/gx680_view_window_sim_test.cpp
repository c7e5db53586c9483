// The photo-ionisation view in the real main window against dorod-instrument-sim as a family-10
// detector: Search and select read it and fill the controls; edited settings are written (the
// journal holds their requests) and read back equal; a Write without edits changes nothing; the
// detector's padded user name shows without a box and goes back as it was; the gas modes, the
// GX685 and a detector with 8-bit intervals and a bad clock fill as they should;
// a concentration survives a round trip through a mass unit. Each tab after a Read is rendered
// for a person to look at.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>

#include "e2e_ui/family_view_rig.h"
#include "model/pid/pid_gas.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "support/widget_driver.h"
#include "views/multi_gas/dlg_gx680.h"
#include "views/multi_gas/dlg_gx680_cfg.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr char kSerial[] = "PID000000068";
constexpr char kWritten[] = "Configuration was written successfully.";
constexpr char kRead[] = "Get configurations completed.";

std::vector<std::string> Args(const char* productId, std::vector<std::string> more) {
  // A user name the page's user id accepts (the simulator's own ends in blanks).
  std::vector<std::string> args = {"--product-id", productId, "--sn",        kSerial,
                                   "--access-code", kAccessCode, "--user-name", "TECH0001"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The window with the program's own views, searched and the detector selected (which reads it).
struct Gx680Rig : FamilyViewRig<CDlgGX680> {
  Gx680Rig(const char* productId, std::vector<std::string> more)
      : FamilyViewRig(Args(productId, std::move(more)), kAccessCode, "CDlgGX680") {}

  bool Open() { return OpenAndSelect() && view->GetPidGas() != nullptr; }
  void Type(int id, const QString& text) { Id<QLineEdit>(id)->setText(text); }
  QString Text(int id) { return Id<QLineEdit>(id)->text(); }
  // The simulator's warning time (15 s) is below what the page lets through.
  void MakeWritable() { Type(1361, "30"); }
  void RenderTabs(const std::string& prefix) {
    const std::pair<int, const char*> shots[] = {{CMultiGasViewHost::kConfigPage, "config"},
                                                 {CMultiGasViewHost::kUserGasPage, "user_gas"},
                                                 {CMultiGasViewHost::kDatalogPage, "datalog"},
                                                 {CMultiGasViewHost::kEventsPage, "sampling"},
                                                 {CMultiGasViewHost::kBumpCalPage, "events"},
                                                 {CMultiGasViewHost::kLiveReadingsPage, "live"}};
    for (const auto& [type, name] : shots) {
      if (view->FindTabIndex(type) == view->TabBar()->count()) continue;
      view->TabBar()->setCurrentIndex(view->FindTabIndex(type));
      RenderPage(&rig.Window(), prefix + name, QSize(1600, 1000));
    }
    view->TabBar()->setCurrentIndex(0);
  }
};

// What a Read leaves in the model, the clock aside, as "name=value" items.
std::string Snapshot(PidGas& gas) {
  const std::pair<const char*, long> values[] = {
      {"pump", gas.GetPumpSpeed()},
      {"backlight", gas.GetBacklight()},
      {"contrast", gas.GetLcdContrast()},
      {"language", gas.GetLanguage()},
      {"alarm model", gas.GetAlarmModel()},
      {"alarm device", gas.GetAlarmDevice()},
      {"man down", gas.GetManDownAlarm()},
      {"sensitivity", gas.GetSensitivityLevel()},
      {"motionless", gas.GetManDownMotionlessTime()},
      {"warning", gas.GetManDownWarningTime()},
      {"diagnostic", gas.GetDiagnosticEnable()},
      {"datalog", gas.GetDatalogInterval()},
      {"feature", static_cast<long>(gas.GetFeature())},
      {"measurement", gas.GetMeasurementGasId()},
      {"calibration", gas.GetCalibrationGasId()},
      {"unit", static_cast<long>(gas.GetMeasurementUnit())},
      {"high", static_cast<long>(gas.GetHighAlarm())},
      {"low", static_cast<long>(gas.GetLowAlarm())},
      {"stel", static_cast<long>(gas.GetStelAlarm())},
      {"twa", static_cast<long>(gas.GetTwaAlarm())},
      {"span", static_cast<long>(gas.GetSpanConcentration())},
      {"bump", gas.GetBumpInterval()},
      {"cal", gas.GetCalInterval()},
      {"temperature", gas.GetTemperatureUnit()}};
  std::string text;
  for (const auto& [name, value] : values) text += std::string(name) + "=" + std::to_string(value) + " ";
  return text + "password=" + gas.GetPasswordText() + " site=" + gas.GetSiteIdText() + " user=" + gas.GetUserNameText();
}

TEST(Gx680ViewWindowSim, VocModeReadEditWriteReadBack) {
  App();
  Gx680Rig g("0x000A0006", {"--gas-mode", "0", "--lamp-user-gases", "--gases", "1,2"});
  ASSERT_TRUE(g.Open());
  EXPECT_EQ(g.rig.StatusText(), kRead);
  EXPECT_EQ(g.Text(1012), kSerial);
  // User gas 2 has no 9.8 eV factor: only user gas 1 is offered, then the lamp's library.
  EXPECT_EQ(g.Id<QComboBox>(1097)->itemText(0), "User gas 1");
  EXPECT_NE(g.Id<QComboBox>(1097)->itemText(1), "User gas 2");
  EXPECT_EQ(g.Id<QComboBox>(1097)->currentIndex(), 0);
  EXPECT_EQ(g.Id<QComboBox>(1093)->currentIndex(), -1) << "the calibration gas has no 9.8 eV factor";
  EXPECT_TRUE(g.Tabs().contains(UiText(289)));
  EXPECT_TRUE(g.Tabs().contains(UiText(292)));
  g.RenderTabs("gx680_window_voc_");

  g.MakeWritable();
  g.Type(1210, "5678");
  g.Id<QRadioButton>(1152)->click();  // pump low
  g.Id<QRadioButton>(1162)->click();  // backlight off
  g.Id<QSlider>(1145)->setValue(70);
  g.Type(1360, "60");
  ChooseEntry(g.Id<QComboBox>(1093), 1);  // the lamp's first library gas
  const std::uint16_t calibration = g.view->Config()->GetCalibrationGasId();
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten) << g.rig.Prompt().messages.join(" | ").toStdString();
  EXPECT_EQ(g.Requests("0106"), std::vector<std::string>{"00"});
  EXPECT_EQ(g.Requests("010C"), std::vector<std::string>{"02"});
  EXPECT_EQ(g.Requests("010E"), std::vector<std::string>{"46"});
  EXPECT_EQ(g.Requests("011A"), std::vector<std::string>{"3C"});

  g.Type(1210, "");
  g.Id<QSlider>(1145)->setValue(0);
  EXPECT_EQ(g.rig.Press(VorneCtrl::kRead), kRead);
  EXPECT_EQ(g.Text(1210), "5678");
  EXPECT_TRUE(g.Id<QRadioButton>(1152)->isChecked());
  EXPECT_TRUE(g.Id<QRadioButton>(1162)->isChecked());
  EXPECT_EQ(g.Id<QSlider>(1145)->value(), 70);
  EXPECT_EQ(g.Text(1360), "60");
  EXPECT_EQ(g.view->GetPidGas()->GetCalibrationGasId(), calibration);
  EXPECT_EQ(g.Id<QComboBox>(1093)->currentIndex(), 1);

  // A Write without edits leaves every setting as it was.
  PidGas& gas = *g.view->GetPidGas();
  const std::string before = Snapshot(gas);
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten);
  EXPECT_EQ(g.rig.Press(VorneCtrl::kRead), kRead);
  EXPECT_EQ(Snapshot(gas), before);
  g.rig.CloseWindow();
}

// The detector pads its user name with blanks to eight characters. The page shows it without
// them and raises no box (a padded name failed the user id's character check while the page was
// filled), and a Write without edits gives the detector the name back as it was.
TEST(Gx680ViewWindowSim, PaddedUserNameShowsWithoutABoxAndGoesBackAsItWas) {
  App();
  Gx680Rig g("0x000A0001", {"--user-name", "TECH01  "});  // the last --user-name counts
  ASSERT_TRUE(g.Open());
  EXPECT_EQ(g.rig.StatusText(), kRead);
  EXPECT_EQ(g.Text(1509), "TECH01");
  EXPECT_TRUE(g.rig.Prompt().messages.isEmpty()) << g.rig.Prompt().messages.join(" | ").toStdString();
  g.MakeWritable();
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten) << g.rig.Prompt().messages.join(" | ").toStdString();
  EXPECT_EQ(g.rig.Press(VorneCtrl::kRead), kRead);
  EXPECT_STREQ(g.view->GetPidGas()->GetUserNameText(), "TECH01  ");
  EXPECT_TRUE(g.rig.Prompt().messages.isEmpty()) << g.rig.Prompt().messages.join(" | ").toStdString();
  g.rig.CloseWindow();
}

TEST(Gx680ViewWindowSim, BenzeneModeShowsItsGasAndWritesNoGas) {
  App();
  // Isobutylene (0x08A0) stands for the mode's own gas, which this gas library lacks.
  Gx680Rig g("0x000A0006", {"--gas-mode", "1", "--lamp-user-gases", "--gases", "0x08A0,0x08A0"});
  ASSERT_TRUE(g.Open());
  EXPECT_EQ(g.view->Config()->findChild<QGroupBox*>("1353")->title(), "Sensor (Benzene Mode)");
  for (const int id : {1093, 1097}) {
    EXPECT_EQ(g.Id<QComboBox>(id)->count(), 1);
    EXPECT_FALSE(g.Id<QComboBox>(id)->isEnabled());
  }
  EXPECT_EQ(g.Id<QComboBox>(1097)->currentText(), "Isobutylene");
  EXPECT_EQ(g.Id<QLabel>(1359)->text(), "1.00");
  EXPECT_FALSE(g.Tabs().contains(UiText(289)));
  g.RenderTabs("gx680_window_benzene_");
  g.MakeWritable();
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten) << g.rig.Prompt().messages.join(" | ").toStdString();
  EXPECT_TRUE(g.Requests("0112").empty());
  g.rig.CloseWindow();
}

TEST(Gx680ViewWindowSim, Gx685WithNarrowIntervalsAndABadClock) {
  App();
  Gx680Rig g("0x000A3005", {"--narrow-intervals", "--clock-month", "13"});
  ASSERT_TRUE(g.rig.Open({}));
  ASSERT_TRUE(g.rig.Search());
  g.view = dynamic_cast<CDlgGX680*>(g.rig.Window().findChild<QWidget*>("CDlgGX680"));
  ASSERT_NE(g.view, nullptr);
  const QDate before = g.Id<QDateEdit>(1197)->date();
  g.rig.Select(g.rig.Window().RootItem()->child(0));
  ASSERT_NE(g.view->GetPidGas(), nullptr);
  EXPECT_EQ(g.rig.StatusText(), kRead);
  EXPECT_FALSE(g.Tabs().contains(UiText(292)));
  EXPECT_EQ(g.view->Config()->GetIntervalLayout(), g.view->Config()->IsThreePointCalibration() ? 2 : 3);
  EXPECT_EQ(g.Id<QDateEdit>(1197)->date(), before);
  EXPECT_TRUE(g.Id<QCheckBox>(1019)->isChecked());
  g.RenderTabs("gx685_window_");
  g.rig.CloseWindow();
}

TEST(Gx680ViewWindowSim, HighAlarmSurvivesAMassUnitRoundTrip) {
  App();
  // User gas 1 (molecular weight 78.11) is the measurement gas; high 50 ppm.
  Gx680Rig g("0x000A0001", {"--lamp-user-gases", "--gases", "1,1", "--parameter", "0=50000"});
  ASSERT_TRUE(g.Open());
  QComboBox* unit = g.Id<QComboBox>(1216);
  const int ppm = unit->currentIndex();
  ASSERT_EQ(unit->currentText(), "ppm");
  ChooseEntry(unit, unit->findText("mg/m³"));
  EXPECT_NE(g.Text(1040), "50.00");
  ChooseEntry(unit, ppm);
  EXPECT_EQ(g.Text(1040), "50.00");
  g.MakeWritable();
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten) << g.rig.Prompt().messages.join(" | ").toStdString();
  const std::vector<std::string> sets = g.Requests("001C");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].substr(6, 8), "0000C350") << sets[0];
  g.rig.CloseWindow();
}

TEST(Gx680ViewWindowSim, TemplateSavedAndLoadedSelectsTheSameGases) {
  App();
  Gx680Rig g("0x000A0006", {"--gas-mode", "0", "--lamp-user-gases", "--gases", "1,2"});
  ASSERT_TRUE(g.Open());
  ChooseEntry(g.Id<QComboBox>(1093), 1);  // a library gas below user gas 1
  const int calibration = g.Id<QComboBox>(1093)->currentIndex();
  const int measurement = g.Id<QComboBox>(1097)->currentIndex();
  g.MakeWritable();
  TempDir dir;
  const QString path = QString::fromStdString((dir.path() / "gx686.kcd").string());
  EXPECT_EQ(g.SaveTemplateTo(path), UiText(239));

  ChooseEntry(g.Id<QComboBox>(1093), 0);
  ChooseEntry(g.Id<QComboBox>(1097), calibration);
  g.Type(1360, "90");
  EXPECT_EQ(g.LoadTemplateFrom(path), QStringList{UiText(247)});
  EXPECT_EQ(g.Id<QComboBox>(1093)->currentIndex(), calibration);
  EXPECT_EQ(g.Id<QComboBox>(1097)->currentIndex(), measurement);
  EXPECT_EQ(g.Text(1360), "30");
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten) << g.rig.Prompt().messages.join(" | ").toStdString();
  g.rig.CloseWindow();
}

// Limits off the page's two-decimal grid survive a template: saved after a Read, typed over,
// loaded back and written, the instrument gets the values it held.
TEST(Gx680ViewWindowSim, TemplateOfLimitsOffTheGridWritesWhatWasRead) {
  App();
  Gx680Rig g("0x000A0001", {"--parameter", "0=142776", "--parameter", "1=5432", "--parameter", "2=98765",
                            "--parameter", "3=33333"});
  ASSERT_TRUE(g.Open());
  g.MakeWritable();
  const QString high = g.Text(1040);
  TempDir dir;
  const QString path = QString::fromStdString((dir.path() / "gx680.kcd").string());
  EXPECT_EQ(g.SaveTemplateTo(path), UiText(239));
  for (const int id : {1040, 1041, 1163, 1047}) g.Type(id, "1");
  EXPECT_EQ(g.LoadTemplateFrom(path), QStringList{UiText(247)});
  EXPECT_EQ(g.Text(1040), high);
  EXPECT_EQ(g.rig.Press(VorneCtrl::kWrite), kWritten) << g.rig.Prompt().messages.join(" | ").toStdString();
  const std::vector<std::string> sets = g.Requests("001C");
  ASSERT_EQ(sets.size(), 1u);
  // High, Low, STEL and TWA as the simulator holds them: 142,776, 5,432, 98,765 and 33,333.
  EXPECT_EQ(sets[0].substr(6, 32), "00022DB800001538000181CD00008235") << sets[0];
  g.rig.CloseWindow();
}

}  // namespace
