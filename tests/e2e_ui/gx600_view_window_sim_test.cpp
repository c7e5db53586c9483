// The single-gas configuration view in the real main window against dorod-instrument-sim: a
// Read fills the form and the event pages, edited fields are written and read back, and an
// invalid field stops the write before any set command reaches the instrument.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>

#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "e2e/sim_process.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/product/model_factory.h"
#include "model/single_gas/single_gas.h"
#include "platform/app_registry.h"
#include "support/fake_prompt.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "support/widget_driver.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/settings_store.h"
#include "views/dlg_gx600.h"
#include "views/pages/page_factory.h"
#include "views/pages/single_gas_events_page.h"
#include "views/view_factory.h"
#include "vornedlg/device_search.h"
#include "vornedlg/product_log_devices.h"
#include "vornedlg/product_operations.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

// An event page that counts the rows its host view gives it.
class CountingEventsPage : public SingleGasEventsPage {
 public:
  using SingleGasEventsPage::SingleGasEventsPage;
  void ClearEvents() override { alarms = bumps = calibrations = 0; }
  void AddAlarmRow(DatalogAlarmRecord, bool) override { ++alarms; }
  void AddBumpRow(DatalogBumpRecord) override { ++bumps; }
  void AddCalibrationRow(DatalogCalibrationRecord) override { ++calibrations; }
  int alarms = 0, bumps = 0, calibrations = 0;
};


TEST(Gx600ViewWindowSim, ReadEditWriteAndReadBack) {
  App();
  // A CO detector in ppm with one decimal: range 1000.0, high 35.0, low 20.0, span 100.0.
  WindowSimRig rig({"--product-id", "0x00010001", "--sn", "GXSIM0000001", "--events", "3", "--parameter-mask",
                    "0x01B3", "--parameter", "5=1000000", "--parameter", "8=2"});
  SimProcess& sim = rig.Sim();
  FakePrompt& prompt = rig.Prompt();
  const DefaultDatalogTables tables;
  std::vector<CountingEventsPage*> pages;
  Pages().gx600Events = [&pages](QWidget* parent) -> SingleGasEventsPage* {
    pages.push_back(new CountingEventsPage(parent));
    return pages.back();
  };
  const bool opened = rig.Open({});  // the program's own views
  Pages().gx600Events = {};
  ASSERT_TRUE(opened);
  {
    CVorneDlg& window = rig.Window();
    auto* view = dynamic_cast<CDlgGX600*>(window.findChild<QWidget*>("CDlgGX600"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(pages.size(), 2u);
    const auto field = [&](int id) { return view->findChild<QLineEdit*>(QString::number(id)); };
    const auto press = [&](int id) { return rig.Press(id); };

    ASSERT_TRUE(rig.Search());
    ASSERT_EQ(window.RootItem()->childCount(), 1);
    rig.Select(window.RootItem()->child(0));
    EXPECT_EQ(press(VorneCtrl::kRead), "Get configurations completed.");

    EXPECT_EQ(field(1012)->text(), "GXSIM0000001");
    EXPECT_EQ(field(1074)->text(), "1000.0");
    EXPECT_EQ(field(1040)->text(), "35.0");
    EXPECT_EQ(field(1041)->text(), "20.0");
    EXPECT_TRUE(field(1046)->isHidden());  // the simulator returns no STEL or TWA
    EXPECT_EQ(field(1048)->text(), "100.0");
    EXPECT_EQ(field(1218)->text(), "30");
    EXPECT_EQ(field(1166)->text(), "ppm");
    // At the window's start size the view keeps its least size (it scrolls) and every value is
    // whole: a range of 1000.0 must never read "00.0".
    window.resize(1280, 800);
    window.show();
    RenderPage(&window, "gx600_view_window_1280x800", QSize(1280, 800));
    EXPECT_EQ(window.size(), QSize(1280, 800));
    EXPECT_GE(view->width(), view->minimumWidth());
    for (const int id : {1012, 1074, 1040, 1041, 1048, 1218, 1166}) {
      EXPECT_TRUE(ShowsWholeText(field(id))) << id << " " << field(id)->text().toStdString() << " in "
                                             << field(id)->width() << " px";
    }
    // Every alarm record the instrument holds that decodes is a row of the Alarm page.
    auto* gas = dynamic_cast<SingleGas*>(view->GetProduct());
    ASSERT_NE(gas, nullptr);
    ASSERT_EQ(gas->GetAlarmEventCount(), 3);
    int decodable = 0;
    for (std::uint16_t i = 0; i < gas->GetAlarmEventCount(); ++i) {
      std::uint8_t record[SingleGas::kAlarmEventSize] = {};
      gas->GetAlarmEvent(i, record);
      DatalogParser parser(tables);
      decodable += parser.ParseRecord(record, sizeof record, 255) == 0 && parser.GetKind() == 1 ? 1 : 0;
    }
    EXPECT_EQ(decodable, 3);
    EXPECT_EQ(pages[0]->alarms, decodable);

    field(1040)->setText("41.5");
    field(1218)->setText("45");
    EXPECT_EQ(press(VorneCtrl::kWrite), "Configuration was written successfully.");
    // high 41500 and low 20000 in the set mask's order, then span; the intervals 45 and 180
    EXPECT_FALSE(sim.JournalLines("request 001C 00011300").empty());
    bool highWritten = false;
    for (const auto& line : sim.JournalLines("request 001C ")) {
      highWritten = highWritten || line.find("0000A21C") != std::string::npos;
    }
    EXPECT_TRUE(highWritten);
    EXPECT_FALSE(sim.JournalLines("request 0124 00002D00B4").empty());

    field(1040)->setText("");
    field(1218)->setText("");
    EXPECT_EQ(press(VorneCtrl::kRead), "Get configurations completed.");
    EXPECT_EQ(field(1040)->text(), "41.5");
    EXPECT_EQ(field(1218)->text(), "45");

    // An invalid high alarm: its box, "Please check input!", and nothing set.
    const std::size_t setsBefore = sim.JournalLines("request 001C").size() + sim.JournalLines("request 0124").size();
    field(1040)->setText("4x");
    prompt.ExpectMessage(Prompt::Answer::kOk, UiText(252));
    prompt.ExpectMessage(Prompt::Answer::kOk, UiText(172));
    EXPECT_EQ(press(VorneCtrl::kWrite), UiText(172).toStdString());
    EXPECT_TRUE(prompt.Done());
    EXPECT_EQ(sim.JournalLines("request 001C").size() + sim.JournalLines("request 0124").size(), setsBefore);
  }
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

}  // namespace
