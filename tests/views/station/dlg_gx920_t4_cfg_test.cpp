// The T4 station page: the station's fields, switches and read-only channel grid, the checks of
// the maximum bump and purge times, the clear that keeps what only the USB disk sets, the
// template values through the two inlet pages, and the scrolling hint.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QStackedWidget>
#include <QTabWidget>

#include "controls/chanel_grid_ctrl.h"
#include "controls/color_edit.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/station/dlg_gas_channel.h"
#include "views/station/dlg_gx920_t4_cfg.h"
#include "views/station/station_test_support.h"
#include "vornedlg/ui_text.h"

namespace {

// The constructor hands the station over but does not load it, so a test sees the empty page until
// it calls LoadFromProduct. The page is declared last and so destroyed first, while the host and
// station it points to still exist.
struct Page {
  Page() : station(kStation16Id) {
    // The tests read the boxes from the record of messages.
    host.prompt.AllowMessages();
    page.SetViewHost(&host);
    page.SetClock(StationTestNow);
    page.SetProduct(&station);
    page.resize(900, 600);
    page.show();
    WaitForQueuedCalls();
  }
  QString Text(int id) { return FindById<QLineEdit>(&page, id)->text(); }
  bool Checked(int id) { return FindById<QCheckBox>(&page, id)->isChecked(); }
  // Null until the first load. Each load makes a new grid, so fetch it again after LoadFromProduct
  // instead of keeping the pointer.
  CChanelGridCtrl* Grid() { return page.ChannelGrid(); }

  bool app = (TestApp(), true);
  RecordingViewHost host;
  TestStation station;
  CDlgGX920T4Cfg page;
};

TEST(Gx920T4Cfg, StartsWithTheInletPagesDisabledAndTheBoxChecked) {
  Page p;
  EXPECT_TRUE(p.Checked(1019));
  EXPECT_EQ(p.page.InletTabs()->count(), 2);
  EXPECT_EQ(p.page.InletTabs()->tabText(1), "Gas Inlet #2");
  EXPECT_TRUE(p.page.InletTabs()->isVisible());
  for (int inlet : {0, 1}) EXPECT_FALSE(p.page.InletPage(inlet)->ControlsEnabled());
  EXPECT_EQ(p.page.InletPage(2), nullptr);
  for (int id : {1023, 1523, 1535, 1489, 1490, 1494, 1492, 1496, 1392, 1448, 1521, 1526, 1518, 1520}) {
    EXPECT_FALSE(FindById<QWidget>(&p.page, id)->isEnabled()) << id;
  }
  EXPECT_TRUE(FindById<QWidget>(&p.page, 1025)->isEnabled());
  EXPECT_FALSE(FindById<QWidget>(&p.page, 1183)->isVisible());
  EXPECT_EQ(p.Grid(), nullptr);
  RenderPage(&p.page, "gx920_t4_cfg_empty");
}

TEST(Gx920T4Cfg, FillsFromTheStationWithASwitchPerFunctionBit) {
  Page p;
  p.station.SetPurgeTime(30);
  p.station.SetBumpTime(90);
  // These set bits 1, 3, 4 and 7 of the channel bitmap, 0x9A. Columns follow the order of the
  // channels present, not their numbers: channel 7 is column 4. Channel 4 has no gas but still
  // takes a column, and the largest gas count, channel 1's two, gives the number of row groups.
  p.station.Channel(1, "LOT-A1", 2027, 6, 30, {{kGasCo, 100000, 0, 2}, {kGasH2s, 25000, 0, 2}})
      .Channel(3, "LOT-C3", 2027, 1, 31, {{kGasO2, 180000000, 1, 3}})
      .Channel(4, "LOT-D4", 2027, 2, 1, {})
      .Channel(7, "LOT-G7", 2027, 3, 1, {{kGasCh4, 25000000, 0, 4}});
  // The place in the array is the bit number. 0x05 has bits 0 and 2, so 1490 and 1492 are checked;
  // 0xF5 gives the same picture because the upper four bits are dropped.
  const int switches[] = {1490, 1494, 1492, 1496};
  for (std::uint8_t functions : {0x00, 0x01, 0x02, 0x04, 0x08, 0x0F, 0xF5}) {
    p.station.SetFunctionParameters(functions);
    p.page.LoadFromProduct();
    for (int bit = 0; bit < 4; ++bit) EXPECT_EQ(p.Checked(switches[bit]), (functions >> bit & 1) != 0) << int(functions);
    EXPECT_EQ(p.page.GetFunctionSwitches(), functions & 0x0F);
  }
  // The station stores its serial in lower case, "stn000000042"; the page shows it in upper case.
  EXPECT_EQ(p.Text(1012), "STN000000042");
  EXPECT_EQ(p.Text(1023), "600");
  EXPECT_EQ(p.Text(1025), "Bay 3");
  EXPECT_EQ(p.Text(1535), "30");
  EXPECT_EQ(p.Text(1523), "90");
  // The station's own clock is shown, not the PC's time: the bytes 0x07, 0xEA make 2026, followed
  // by 11, 2, 8, 15, 30.
  EXPECT_EQ(p.page.GetDeviceTimeText(), "2026-11-02 08:15:30");

  CChanelGridCtrl* grid = p.Grid();
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(grid->isVisible());
  EXPECT_FALSE(p.page.InletTabs()->isVisible());
  EXPECT_TRUE(grid->IsReadOnly());
  EXPECT_EQ(grid->GetDockType(), 4);
  EXPECT_EQ(grid->GetInletColumns(), 4);
  EXPECT_EQ(grid->GetGasRowGroups(), 2);
  EXPECT_EQ(grid->CellText(CChanelGridCtrl::kLotRow, 4), "LOT-G7");
  EXPECT_EQ(grid->CellText(CChanelGridCtrl::NameRow(1), 1), "H2S");
  // Records count from 0 and columns from 1, so record 2 is column 3, channel 4. It has no gas,
  // and its stored expiry of February 1, 2027 gives way to December 31 of the clock's year at the
  // clock's 09:30.
  EXPECT_EQ(grid->InletRecord(2)->expiry.ToFields(), (LocalDateTimeFields{2026, 12, 31, 9, 30, 0}));
  RenderPage(&p.page, "gx920_t4_cfg");

  // A new load replaces the grid.
  p.page.LoadFromProduct();
  EXPECT_NE(p.Grid(), grid);
}

TEST(Gx920T4Cfg, AStationWithoutChannelsGivesAnEmptyLayout) {
  Page p;
  p.page.LoadFromProduct();
  ASSERT_NE(p.Grid(), nullptr);
  EXPECT_EQ(p.Grid()->GetInletColumns(), 0);
  EXPECT_EQ(p.Grid()->GetGasRowGroups(), 0);
  // Bit 0 names no channel.
  p.station.SetGasChannelBitmap(0x0001);
  p.page.LoadFromProduct();
  EXPECT_EQ(p.Grid()->GetInletColumns(), 0);
}

TEST(Gx920T4Cfg, BumpAndPurgeTimeChecks) {
  Page p;
  p.page.LoadFromProduct();
  struct Case {
    int id;
    const char* text;
    bool valid;
    int textId;
  };
  // Each limit is tried on both sides: bump takes 10 to 120, purge 10 to 60. Text that is no
  // number is refused like a value out of range.
  const Case cases[] = {
      {1523, "9", false, 804},  {1523, "10", true, 0}, {1523, "120", true, 0}, {1523, "121", false, 804},
      {1535, "9", false, 805},  {1535, "10", true, 0}, {1535, "60", true, 0},  {1535, "61", false, 805},
      {1523, "x", false, 804},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
    auto* edit = FindById<CColorEdit>(&p.page, c.id);
    edit->setText(c.text);
    p.host.prompt.messages.clear();
    // The argument true asks for the verdict alone; false gives the same verdict and shows the box
    // on a refusal.
    const bool quiet = c.id == 1523 ? p.page.ValidateMaxBumpTime(true) : p.page.ValidateMaxPurgeTime(true);
    EXPECT_EQ(quiet, c.valid);
    EXPECT_TRUE(p.host.prompt.messages.isEmpty());
    const bool loud = c.id == 1523 ? p.page.ValidateMaxBumpTime(false) : p.page.ValidateMaxPurgeTime(false);
    EXPECT_EQ(loud, c.valid);
    EXPECT_EQ(p.host.prompt.messages, c.valid ? QStringList{} : QStringList{UiText(c.textId)});
    // Puts a valid value back. Otherwise the last case would leave "x" in the bump time, and the
    // ValidateAll checks below could fail on that field instead of the one they empty.
    edit->setText(c.id == 1523 ? "60" : "30");
  }
  // Empty passes quietly and is refused by ValidateAll, which stops at the first failure.
  struct Empty {
    int id;
    int textId;
  };
  for (const Empty& e : {Empty{1523, 804}, Empty{1535, 805}, Empty{1023, 336}}) {
    auto* edit = FindById<CColorEdit>(&p.page, e.id);
    const QString kept = edit->text();
    edit->clear();
    p.host.prompt.messages.clear();
    EXPECT_FALSE(p.page.ValidateAll());
    EXPECT_EQ(p.host.prompt.messages, QStringList{UiText(e.textId)});
    edit->setText(kept);
  }
  p.host.prompt.messages.clear();
  EXPECT_TRUE(p.page.ValidateAll());
  EXPECT_TRUE(p.host.prompt.messages.isEmpty());
}

TEST(Gx920T4Cfg, ClearKeepsTimesSwitchesInletsAndGrid) {
  Page p;
  p.station.SetPurgeTime(30);
  p.station.SetBumpTime(90);
  p.station.SetFunctionParameters(0x05);
  p.station.Channel(1, "LOT-A1", 2027, 6, 30, {{kGasCo, 100000, 0, 2}});
  p.page.LoadFromProduct();
  p.page.SetInletBottleLot(0, "KEPT");
  CChanelGridCtrl* grid = p.Grid();
  // Moves the box off its starting state, which is checked; otherwise the expectation after the
  // clear could not tell a reset from no change.
  FindById<QCheckBox>(&p.page, 1019)->setChecked(false);
  p.page.EnableTimePickers(0);
  p.page.ClearPage();
  for (int id : {1043, 1038, 1012, 1015, 1023, 1025}) EXPECT_EQ(p.Text(id), "") << id;
  EXPECT_EQ(p.Text(1535), "30");
  EXPECT_EQ(p.Text(1523), "90");
  EXPECT_TRUE(p.Checked(1490));
  EXPECT_TRUE(p.Checked(1492));
  EXPECT_TRUE(p.Checked(1019));
  EXPECT_FALSE(FindById<QDateEdit>(&p.page, 1197)->isEnabled());
  EXPECT_EQ(p.page.GetDeviceTimeText(), "1970-01-01 00:00:00");
  EXPECT_EQ(p.Grid(), grid);
  EXPECT_EQ(p.page.GetInletBottleLot(0), "KEPT");
}

TEST(Gx920T4Cfg, TemplateValuesThroughTheInletPages) {
  Page p;
  p.page.SetInletChannel(1, 3);
  p.page.SetInletBottleLot(1, "O2-BOTTLE-0903");
  p.page.SetInletSoakTime(1, 45);
  p.page.SetInletExpiration(1, "2027- 5- 1");
  // Selects the gas that the following id, concentration, unit and decimals calls for this inlet
  // write to, so it must come before them.
  p.page.BeginInletGas(1, 0);
  // The id is read as hexadecimal without a prefix: "BB0" is 0x0BB0, kGasO2.
  p.page.SetInletGasId(1, "BB0");
  p.page.SetInletGasConcentration(1, "180000000");
  p.page.SetInletGasUnit(1, "3");
  p.page.SetInletGasDecimals(1, "1");
  p.page.BeginInletGas(1, 1);
  // An empty id and concentration do not cancel the gas already begun: the inlet still counts two
  // gases.
  p.page.SetInletGasId(1, "");
  p.page.SetInletGasConcentration(1, "");
  p.page.SetInletGasUnit(1, "2");
  p.page.SetInletGasDecimals(1, "0");
  // Indexes the page lacks go nowhere.
  p.page.SetInletBottleLot(2, "NOWHERE");
  p.page.BeginInletGas(2, 0);
  // Gas index 7 is refused, so the decimals call after it has no gas to write to and inlet 0 keeps
  // a count of 0.
  p.page.BeginInletGas(0, 7);
  p.page.SetInletGasDecimals(0, "1");

  EXPECT_EQ(p.page.InletPage(1)->ChannelNumber(), 3);
  EXPECT_EQ(p.page.GetInletBottleLot(1), "O2-BOTTLE-0903");
  EXPECT_EQ(p.page.GetInletSoakTimeText(1), "45");
  EXPECT_EQ(p.page.GetInletExpirationText(1), "2027-05-01");
  EXPECT_EQ(p.page.GetInletGasCount(1), 2);
  EXPECT_EQ(p.page.GetInletGasId(1, 0), kGasO2);
  EXPECT_EQ(p.page.GetInletGasConcentration(1, 0), 180000000u);
  EXPECT_EQ(p.page.GetInletGasUnit(1, 0), 3);
  EXPECT_EQ(p.page.GetInletGasDecimals(1, 0), 1);
  EXPECT_EQ(p.page.GetInletGasCount(0), 0);
  EXPECT_EQ(p.page.GetInletBottleLot(5), "");
  EXPECT_EQ(p.page.GetInletGasId(1, 5), 0);
  EXPECT_EQ(p.page.GetInletGasId(-1, 0), 0);

  // Shown on its tab while no station is loaded.
  p.page.InletTabs()->setCurrentIndex(1);
  RenderPage(&p.page, "gx920_t4_cfg_template");
}

TEST(Gx920T4Cfg, TheHintReentersAtTheLabelsWidth) {
  Page p;
  auto* label = FindById<QWidget>(&p.page, 1183);
  // It starts at the label's right end (the real timer may have moved it already).
  p.page.OnHintTimer();
  // The first pass starts from the label's right end in page coordinates, later passes from the
  // label's width alone. Each tick moves the text 5 to the left.
  const int right = label->mapTo(&p.page, QPoint(0, 0)).x() + label->width();
  EXPECT_LE(p.page.HintX(), right - 5);
  const int textWidth = p.page.fontMetrics().horizontalAdvance(p.page.HintText());
  int ticks = 1;
  // Stops once the text's right end is at 5 or less, where the next tick brings the hint back in:
  // with a text width of 300, at x = -295 or below. The tick limit ends the loop even if the hint
  // does not move.
  while (p.page.HintX() + textWidth > 0 + 5 && ticks < 10000) {
    p.page.OnHintTimer();
    ++ticks;
  }
  p.page.OnHintTimer();
  EXPECT_EQ(p.page.HintX(), label->width());
  p.page.OnHintTimer();
  EXPECT_EQ(p.page.HintX(), label->width() - 5);
  EXPECT_EQ(p.page.HintText(), UiText(870));
  // Well inside the page, where a person sees it.
  for (int i = 0; i < 80; ++i) p.page.OnHintTimer();
  RenderPage(&p.page, "gx920_t4_cfg_hint", p.page.size());
}

}  // namespace
