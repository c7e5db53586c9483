// The GX610 view in the real main window against dorod-instrument-sim: family 17 sub-types 1
// and 2 show it and sub-type 3 the GX600 view; a Read shows the simulator's values; the
// instrument's events show its kind-1 alarms only; an edited high alarm and span are written and
// read back; "Export datalog" writes the kind-1 and kind-9 alarms of the instrument's event file.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

#include <fstream>

#include "datalog/record_builder.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/single_gas/single_gas.h"
#include "support/widget_driver.h"
#include "views/dlg_gx610.h"
#include "views/pages/single_gas_events_page.h"
#include "vornedlg/ui_text.h"

namespace {

using Record = std::vector<std::uint8_t>;
constexpr char kAccessCode[] = "QWERTYUI";

std::string WriteEvents(const std::filesystem::path& file) {
  const std::vector<Record> records = {AlarmEvent(1, 0x71, {2025, 3, 5, 8, 15, 0}, 120, 52000),
                                       AlarmEvent(9, 0x73, {2025, 3, 6, 10, 0, 5}, 210, 30500, 42),
                                       AlarmEvent(10, 0x73, {2025, 3, 7, 10, 0, 5}, 60, 30500, 42),
                                       GasTestEvent(11, {2025, 3, 8, 9, 0, 0}, true, 50000)};
  std::ofstream out(file, std::ios::binary);
  for (const Record& r : records) out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
  return file.string();
}

// The view the window shows for the selected instrument.
QWidget* ShownView(CVorneDlg& window) {
  for (const char* name : {"CDlgGX600", "CDlgGX610"}) {
    auto* view = window.findChild<QWidget*>(name);
    if (view != nullptr && view->isVisibleTo(&window)) return view;
  }
  return nullptr;
}

TEST(Gx610ViewWindowSim, SubTypesPickTheirViews) {
  App();
  const struct {
    const char* productId;
    const char* view;
  } cases[] = {{"0x00140003", "CDlgGX600"}, {"0x00140001", "CDlgGX610"}, {"0x00140002", "CDlgGX610"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.productId);
    WindowSimRig rig({"--product-id", c.productId, "--sn", "GXSIM0000610", "--access-code", kAccessCode}, kAccessCode);
    ASSERT_TRUE(rig.Open({}));
    ASSERT_TRUE(rig.Search());
    ASSERT_EQ(rig.Window().RootItem()->childCount(), 1);
    rig.Select(rig.Window().RootItem()->child(0));
    EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
    QWidget* shown = ShownView(rig.Window());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->objectName().toStdString(), c.view);
    rig.CloseWindow();
  }
}

TEST(Gx610ViewWindowSim, ReadEditWriteReadBackAndExport) {
  App();
  TempDir files;
  // A CO sensor in ppm with one decimal: range 500.0, high 35.0, low 20.0, span 100.0.
  WindowSimRig rig({"--product-id", "0x00140001", "--sn", "GXSIM0000610", "--sensor-id", "0x0001",
                    "--parameter-mask", "0x01B3", "--parameter", "5=500000", "--parameter", "8=2", "--parameter",
                    "7=1", "--access-code", kAccessCode, "--events-file", WriteEvents(files.path() / "events.bin")},
                   kAccessCode);
  ASSERT_TRUE(rig.Open({}));
  CVorneDlg& window = rig.Window();
  auto* view = dynamic_cast<CDlgGX610*>(window.findChild<QWidget*>("CDlgGX610"));
  ASSERT_NE(view, nullptr);
  const auto field = [&](int id) { return view->findChild<QLineEdit*>(QString::number(id)); };
  ASSERT_TRUE(rig.Search());
  ASSERT_EQ(window.RootItem()->childCount(), 1);
  rig.Select(window.RootItem()->child(0));
  EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
  EXPECT_EQ(field(1012)->text(), "GXSIM0000610");
  EXPECT_EQ(field(1044)->text(), "CO");
  EXPECT_EQ(field(1074)->text(), "500.0");
  EXPECT_EQ(field(1040)->text(), "35.0");
  EXPECT_EQ(field(1048)->text(), "100.0");
  // The summary read of sub-types 1 and 2 brings no alarm events; the model's own event read
  // does, through the same link, and a refresh shows the kind-1 alarms only.
  auto* gas = dynamic_cast<SingleGas*>(view->GetProduct());
  ASSERT_NE(gas, nullptr);
  EXPECT_EQ(gas->GetAlarmEventCount(), 0);
  ASSERT_TRUE(gas->OpenPort());
  ASSERT_TRUE(gas->ReadDatalog());
  gas->ClosePort();
  ASSERT_EQ(gas->GetAlarmEventCount(), 4);
  view->RefreshFromProduct();
  auto* list = view->AlarmPage()->findChild<QAbstractItemView*>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->model()->rowCount(), 1);

  field(1040)->setText("41.5");
  field(1048)->setText("50");
  EXPECT_EQ(rig.Press(VorneCtrl::kWrite), "Configuration was written successfully.");
  bool written = false;
  for (const auto& line : rig.Sim().JournalLines("request 001C ")) {
    written = written || line.find("0000A21C00004E200000C350") != std::string::npos;
  }
  EXPECT_TRUE(written);  // high 41500, low 20000 as read, span 50000

  field(1040)->setText("");
  EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
  EXPECT_EQ(field(1040)->text(), "41.5");
  EXPECT_EQ(field(1048)->text(), "50.0");

  const auto csv = files.path() / "gx610.csv";
  rig.Prompt().ExpectSaveFile(QString::fromStdString(csv.string()));
  rig.Prompt().ExpectMessage(Prompt::Answer::kOk, UiText(190));
  emit view->findChild<QTabWidget*>("1138")->tabBar()->customContextMenuRequested(QPoint(5, 5));
  ASSERT_TRUE(TriggerMenuCommand(32771));
  EXPECT_TRUE(rig.Prompt().Done());
  std::ifstream in(csv, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(bytes.find("Total Number,4\r\nTotal Alarming Time,0:05:30\r\n"), std::string::npos) << bytes;
  EXPECT_TRUE(bytes.ends_with("Event Date,Time,Duration,Reading,Alarm\r\n"
                              "3/5/2025,08:15:00,0:02:00,52.0,High\r\n"
                              "3/6/2025,10:00:05,0:03:30,30.5,Low\r\n"))
      << bytes;
  rig.CloseWindow();
}

}  // namespace
