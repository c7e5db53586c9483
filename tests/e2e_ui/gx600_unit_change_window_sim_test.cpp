// The single-gas view's unit change and datalog export in the real main window against
// dorod-instrument-sim: a CO detector from ppm to mg/m³ and a photo-ionisation detector from ppb
// to ppm are written and read back with their thresholds, and "Export datalog" writes the
// instrument's alarm events.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

#include <fstream>

#include "e2e_ui/window_sim_rig.h"
#include "model/single_gas/single_gas.h"
#include "protocol/convert_helper.h"
#include "protocol/gas_lib.h"
#include "protocol/measurement_unit.h"
#include "protocol/value_codec.h"
#include "support/widget_driver.h"
#include "views/dlg_gx600.h"
#include "vornedlg/ui_text.h"

namespace {

// The raw values of the last set-sensor-parameters request in the journal: after the mask,
// 4 bytes each.
std::vector<std::uint32_t> SetParameterValues(const std::string& line) {
  std::string hex = line.substr(std::string("request 001C ").size());
  hex = hex.substr(0, hex.find(' '));
  std::vector<std::uint32_t> values;
  for (std::size_t at = 6; at + 8 <= hex.size(); at += 8) values.push_back(std::stoul(hex.substr(at, 8), nullptr, 16));
  return values;
}

QString MgPerM3(float ppm) {
  return QString::fromStdString(
      GetConvertHelper().FormatFloat(ppm * GasLib().GetValueByName("CO") / ValueCodec::kMolarVolume, 2));
}

struct UnitChangeCase {
  const char* name;
  std::vector<std::string> simOptions;
  int newIndex;
  QString highShown;                   // after the change
  std::uint32_t unitWritten;
  std::vector<std::uint32_t> written;  // high, low, span: as the instrument had them
  QString highReadBack;                // in the instrument's decimals
};

TEST(Gx600ViewWindowSim, UnitChangeIsWrittenAndTheDatalogExported) {
  App();
  const UnitChangeCase cases[] = {
      {"CO from ppm to mg/m³", {"--product-id", "0x00010001", "--parameter", "8=2", "--parameter", "5=500000",
                                "--parameter", "7=0"},
       2, MgPerM3(35), 5, {35000, 20000, 100000}, "40"},
      {"PID from ppb to ppm", {"--product-id", "0x00010006", "--parameter", "8=7", "--parameter", "0=500",
                               "--parameter", "1=200", "--parameter", "4=1000", "--parameter", "5=10000",
                               "--parameter", "7=0"},
       1, "0.5", 2, {500, 200, 1000}, "0"},
  };
  for (const UnitChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options = {"--sn", "GXSIM0000002", "--events", "3", "--parameter-mask", "0x01B3"};
    options.insert(options.end(), c.simOptions.begin(), c.simOptions.end());
    WindowSimRig rig(options);
    ASSERT_TRUE(rig.Open({}));
    CVorneDlg& window = rig.Window();
    auto* view = dynamic_cast<CDlgGX600*>(window.findChild<QWidget*>("CDlgGX600"));
    ASSERT_NE(view, nullptr);
    const auto field = [&](int id) { return view->findChild<QLineEdit*>(QString::number(id)); };
    ASSERT_TRUE(rig.Search());
    ASSERT_EQ(window.RootItem()->childCount(), 1);
    rig.Select(window.RootItem()->child(0));
    EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");

    auto* units = view->findChild<QComboBox*>("1089");
    units->setCurrentIndex(c.newIndex);
    emit units->activated(c.newIndex);
    EXPECT_EQ(field(1040)->text(), c.highShown);
    EXPECT_EQ(rig.Press(VorneCtrl::kWrite), "Configuration was written successfully.");
    const auto sets = rig.Sim().JournalLines("request 001C ");
    ASSERT_FALSE(sets.empty());
    const auto values = SetParameterValues(sets.back());
    ASSERT_EQ(values.size(), 4u) << sets.back();
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(values[i], c.written[i]) << i;
    EXPECT_EQ(values[3], c.unitWritten);

    EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
    EXPECT_EQ(units->currentText(), QString::fromUtf8(MeasurementUnit::GetName(c.unitWritten)));
    EXPECT_EQ(field(1040)->text(), c.highReadBack);
    auto* gas = dynamic_cast<SingleGas*>(view->GetProduct());
    ASSERT_NE(gas, nullptr);
    EXPECT_EQ(gas->GetMeasurementUnit(), c.unitWritten);
    EXPECT_EQ(gas->GetHighAlarm(), c.written[0]);

    // A second write of the rounded fields sends nothing back: the values read stay.
    const std::size_t setsBefore = rig.Sim().JournalLines("request 001C ").size();
    EXPECT_EQ(rig.Press(VorneCtrl::kWrite), "Configuration was written successfully.");
    EXPECT_EQ(rig.Sim().JournalLines("request 001C ").size(), setsBefore);

    // "Export datalog" from the tab strip writes the instrument's three alarm events.
    const auto csv = std::filesystem::path(TestOutputDir()) / (std::string("datalog-unit-") + std::to_string(c.unitWritten) + ".csv");
    rig.Prompt().ExpectSaveFile(QString::fromStdString(csv.string()));
    rig.Prompt().ExpectMessage(Prompt::Answer::kOk, UiText(190));
    auto* tabs = view->findChild<QTabWidget*>("1138");
    emit tabs->tabBar()->customContextMenuRequested(QPoint(5, 5));
    ASSERT_TRUE(TriggerMenuCommand(32771));
    EXPECT_TRUE(rig.Prompt().Done());
    std::ifstream in(csv, std::ios::binary);
    std::vector<std::string> events;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(",3/", 0) == 0) events.push_back(line);
    }
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(events[0].starts_with(",3/1/2025,08:00:00,0:01:00,")) << events[0];
    EXPECT_TRUE(events[0].ends_with(",High\r")) << events[0];
    EXPECT_TRUE(events[1].ends_with(",Low\r")) << events[1];
    rig.CloseWindow();
  }
}

}  // namespace
