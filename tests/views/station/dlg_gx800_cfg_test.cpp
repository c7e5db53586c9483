// The station configuration page of families 5, 7, 12 and 15 on a station filled as a Read
// fills it: identity and clock, the field checks with their boxes and marks, the grid laid out
// by family with a column per channel, the grid's gas edits kept and rebuilt, the inlets read
// back with the duplicate check, the clear, the template values and "Sync. Time with PC".
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimeEdit>

#include "controls/chanel_grid_ctrl.h"
#include "controls/color_edit.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/station/dlg_gx800_cfg.h"
#include "views/station/station_test_support.h"
#include "vornedlg/ui_text.h"

namespace {

// Runs a real configuration page against a station held in memory and checks what its boxes, clock
// pickers and channel grid show. A test fills the station, then shows the page, which loads it and
// lets queued calls run before anything is read. Widgets are found by their numeric ids, the
// grid's cells by row and column. Message boxes land in the host's record, which tests empty
// before a step whose boxes they compare. The clock stands at 14 December 2026, 09:30, so dates
// worked out from "now" are fixed.
const QColor kInvalidBackground(255, 250, 205);

// The page is given plain pointers to host and station, so both are declared before it and outlive
// it.
struct Page {
  explicit Page(std::uint32_t instrumentId = kStation12Id) : station(instrumentId) {
    // The tests read the boxes from the record of messages.
    host.prompt.AllowMessages();
    page.SetViewHost(&host);
    page.SetClock(StationTestNow);
    page.SetProduct(&station);
  }
  // Fill the station before calling this, as the load reads it here. The wait lets queued calls
  // finish before a test looks at the grid.
  void Show() {
    page.LoadFromProduct();
    page.resize(900, 600);
    page.show();
    WaitForQueuedCalls();
  }
  QString Text(int id) { return FindById<QLineEdit>(&page, id)->text(); }
  CColorEdit* Edit(int id) { return FindById<CColorEdit>(&page, id); }
  QDateTime PickerTime() {
    return QDateTime(FindById<QDateEdit>(&page, 1197)->date(), FindById<QTimeEdit>(&page, 1213)->time());
  }
  // Ask again after a gas edit: the page replaces the grid then, and a pointer kept from before
  // goes stale.
  CChanelGridCtrl* Grid() { return page.ChannelGrid(); }

  // Members are built in declaration order and Qt needs its application before the first widget,
  // so this stays first. The comma expression runs TestApp() and keeps true.
  bool app = (TestApp(), true);
  RecordingViewHost host;
  TestStation station;
  CDlgGX800Cfg page;
};

TEST(Gx800Cfg, FillsIdentityClockAndAColumnPerChannel) {
  Page p;
  p.station.Channel(1, "LOT-A1", 2027, 6, 30, {{kGasCo, 100000, 0, 2}, {kGasH2s, 25000, 0, 2}})
      .Channel(2, "LOT-B2", 2027, 5, 1, {{kGasO2, 180000000, 1, 3}});
  p.Show();
  EXPECT_EQ(p.Text(1012), "STN000000042");
  EXPECT_EQ(p.Text(1015), "V2.1.0");
  EXPECT_EQ(p.Text(1023), "600");
  EXPECT_EQ(p.Text(1025), "Bay 3");
  EXPECT_EQ(p.PickerTime(), QDateTime(QDate(2026, 11, 2), QTime(8, 15, 30)));

  // Family 12, channels 1 and 2: dock type 2, two inlets, as many gas groups as the fuller one.
  CChanelGridCtrl* grid = p.Grid();
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(grid->isVisible());
  EXPECT_EQ(grid->GetDockType(), 2);
  EXPECT_EQ(grid->GetInletColumns(), 2);
  EXPECT_EQ(grid->GetGasRowGroups(), 2);
  EXPECT_EQ(grid->CellText(CChanelGridCtrl::kLotRow, 1), "LOT-A1");
  EXPECT_EQ(grid->CellText(CChanelGridCtrl::kLotRow, 2), "LOT-B2");
  // Gas groups count from 0 and inlet columns from 1, so NameRow(1) in column 1 is the second gas
  // of inlet 0.
  EXPECT_EQ(grid->CellText(CChanelGridCtrl::NameRow(1), 1), "H2S");
  EXPECT_EQ(grid->CellText(CChanelGridCtrl::NameRow(0), 2), "O2");
  // The raw 180000000 is shown divided by ten million.
  EXPECT_EQ(grid->CellText(CChanelGridCtrl::ConcentrationRow(0), 2), "18.0");
  EXPECT_EQ(grid->currentIndex(), grid->model()->index(4, 1));
  EXPECT_EQ(grid->InletRecord(0)->expiry.ToFields(), (LocalDateTimeFields{2027, 6, 30, 0, 0, 0}));

  // Read back unchanged: the records the grid was given.
  ASSERT_EQ(p.page.GetInletRecords(), 2);
  const GasInletRecord inlet0 = p.page.GetInletRecord(0);
  EXPECT_EQ(LotText(inlet0), u"LOT-A1");
  ASSERT_EQ(inlet0.gasCount, 2);
  EXPECT_EQ(inlet0.gases[1].gasId, kGasH2s);
  EXPECT_EQ(inlet0.gases[1].concentration, 25000u);
  EXPECT_EQ(p.page.GetInletRecord(1).gases[0].concentration, 180000000u);
  // Inlet 7 lies past the two in use and gives a record without gases.
  EXPECT_EQ(p.page.GetInletRecord(7).gasCount, 0);
  RenderPage(&p.page, "gx800_cfg");
}

TEST(Gx800Cfg, LayoutByFamily) {
  struct Case {
    const char* name;
    std::uint32_t id;
    std::uint16_t extraChannels;  // beyond channel 1
    int dockType;
    int inlets;
  };
  const Case cases[] = {
      {"family 5, one inlet", kStation5Id, 0, 0, 1},
      {"family 7, one inlet", kStation7Id, 0, 1, 1},
      {"family 15, bits 1 and 3", kStation15Id, 1 << 3, 3, 2},
      // A third channel is beyond the family's two inlets: the page shows the first two.
      {"family 12, bits 1, 2 and 5", kStation12Id, 1 << 2 | 1 << 5, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p(c.id);
    p.station.Channel(1, "L1", 2027, 1, 1, {{kGasCo, 50000, 0, 2}});
    // Bits already in the map stay; for family 15 the case adds 1 << 3 = 8. The OR works in int,
    // hence the cast back to 16 bits.
    p.station.SetGasChannelBitmap(static_cast<std::uint16_t>(p.station.GetGasChannelBitmap() | c.extraChannels | 1));
    p.Show();
    EXPECT_EQ(p.Grid()->GetDockType(), c.dockType);
    EXPECT_EQ(p.Grid()->GetInletColumns(), c.inlets);
    // Only channel 1 has a gas, so one group of rows is enough even with two inlets.
    EXPECT_EQ(p.Grid()->GetGasRowGroups(), 1);
    EXPECT_EQ(CDlgGX800Cfg::InletCountOf(p.station.GetModelFamily()), c.dockType >= 2 ? 2 : 1);
  }
  // Another family is not laid out: an empty grid.
  Page other(kStation16Id);
  other.Show();
  EXPECT_EQ(other.Grid()->GetInletColumns(), 0);
}

TEST(Gx800Cfg, AChannelWithoutGasExpiresAtTheEndOfThisYearAndSixGasesShowFive) {
  Page p;
  p.station.Channel(1, "EMPTY", 2027, 6, 30, {})
      .Channel(2, "FULL", 2027, 6, 30,
               {{kGasCo, 1000, 0, 2}, {kGasH2s, 1000, 0, 2}, {kGasO2, 1000, 1, 3}, {kGasCh4, 1000, 0, 4},
                {0x0D40, 1000, 0, 2}, {0x0810, 1000, 0, 2}});
  p.Show();
  // The station's 30 June 2027 is not used for a channel without gas. Both the year and the 09:30
  // come from the page's clock.
  EXPECT_EQ(p.Grid()->InletRecord(0)->expiry.ToFields(), (LocalDateTimeFields{2026, 12, 31, 9, 30, 0}));
  EXPECT_EQ(p.Grid()->InletRecord(0)->gasCount, 0);
  EXPECT_EQ(p.Grid()->InletRecord(1)->gasCount, 5);
  EXPECT_EQ(p.Grid()->GetGasRowGroups(), 5);
}

TEST(Gx800Cfg, ClockRecordsSyncAndClear) {
  Page p;
  p.Show();
  const QDateTime shown = p.PickerTime();
  // The first two bytes are the year, high byte first: 0x07DE is 7 * 256 + 222 = 2014.
  p.station.SetRtcValue({0x07, 0xDE, 5, 5, 5, 5, 5});  // 2014: outside the clock's years
  p.page.LoadFromProduct();
  EXPECT_EQ(p.PickerTime(), shown);

  auto* sync = FindById<QCheckBox>(&p.page, 1019);
  auto* date = FindById<QDateEdit>(&p.page, 1197);
  p.page.SetSyncTimeFlag(1);
  EXPECT_TRUE(sync->isChecked());
  EXPECT_FALSE(date->isEnabled());
  EXPECT_EQ(p.page.SyncTimeFlag(), 1);
  // Unticking by mouse frees the pickers and sets the flag to 0; the second click below reverses
  // both.
  QTest::mouseClick(sync, Qt::LeftButton);
  EXPECT_FALSE(sync->isChecked());
  EXPECT_TRUE(date->isEnabled());
  EXPECT_TRUE(FindById<QTimeEdit>(&p.page, 1213)->isEnabled());
  EXPECT_EQ(p.page.SyncTimeFlag(), 0);
  QTest::mouseClick(sync, Qt::LeftButton);
  EXPECT_FALSE(date->isEnabled());
  EXPECT_EQ(p.page.SyncTimeFlag(), 1);

  p.page.SetDeviceTimeToNow();
  EXPECT_EQ(p.PickerTime(), QDateTime(QDate(2026, 12, 14), QTime(9, 30, 0)));
  EXPECT_EQ(p.page.GetDeviceTimeText(), "2026-12-14 09:30:00");

  p.page.EnableTimePickers(0);
  sync->setChecked(false);
  CChanelGridCtrl* grid = p.Grid();
  p.page.ClearPage();
  for (int id : {1043, 1038, 1012, 1015, 1023, 1025}) EXPECT_EQ(p.Text(id), "") << id;
  // Clearing ticks the box while the flag reads 0, so SyncTimeFlag() must not be taken for the
  // state of the box.
  EXPECT_TRUE(sync->isChecked());
  EXPECT_FALSE(date->isEnabled());
  EXPECT_EQ(p.page.SyncTimeFlag(), 0);  // the flag keeps its value
  EXPECT_EQ(p.page.GetDeviceTimeText(), "1970-01-01 00:00:00");
  // Clearing keeps the grid object, unlike adding a gas, which replaces it.
  EXPECT_EQ(p.Grid(), grid);
}

TEST(Gx800Cfg, HibernateTimeoutAndLocationChecks) {
  Page p;
  p.Show();
  struct Case {
    const char* text;
    // Expected result of the check called with true; the mark is read after this call.
    bool quiet;
    bool loud;
    int textId;  // the loud box, 0 for none
    bool marked;
  };
  // The limits are 0 and 65535. An empty text gets past the quiet check and is refused only by the
  // loud one, with a text of its own.
  const Case hibernate[] = {
      {"65535", true, true, 0, false}, {"0", true, true, 0, false},    {"65536", false, false, 335, true},
      {"", true, false, 336, false},   {"abc", false, false, 335, true}, {"-1", false, false, 335, true},
  };
  for (const Case& c : hibernate) {
    SCOPED_TRACE(c.text);
    p.Edit(1023)->setText(c.text);
    // Removes a mark left by the last case or by setText, so the colour read below comes from the
    // quiet check.
    p.Edit(1023)->ClearInvalidMark();
    EXPECT_EQ(p.page.ValidateHibernateTimeout(true), c.quiet);
    EXPECT_EQ(p.Edit(1023)->BkColor() == kInvalidBackground, c.marked);
    p.host.prompt.messages.clear();
    EXPECT_EQ(p.page.ValidateHibernateTimeout(false), c.loud);
    EXPECT_EQ(p.host.prompt.messages, c.textId != 0 ? QStringList{UiText(c.textId)} : QStringList{});
  }
  p.Edit(1023)->setText("");
  p.host.prompt.messages.clear();
  EXPECT_FALSE(p.page.ValidateAll());
  EXPECT_EQ(p.host.prompt.messages, QStringList{UiText(336)});
  // A valid timeout again, so the boxes that follow come from the location alone.
  p.Edit(1023)->setText("120");

  // A location may have 31 characters at most; adding one X gives the first length that is
  // refused.
  const QString long31(31, QLatin1Char('L'));
  const Case location[] = {
      {"", true, true, 0, false},
      {"  Yard  ", true, true, 0, false},
  };
  for (const Case& c : location) {
    p.Edit(1025)->setText(c.text);
    EXPECT_TRUE(p.page.ValidateLocation(true));
  }
  p.Edit(1025)->setText(long31);
  p.host.prompt.messages.clear();
  EXPECT_TRUE(p.page.ValidateAll());
  p.Edit(1025)->setText(long31 + "X");
  EXPECT_FALSE(p.page.ValidateLocation(true));
  EXPECT_TRUE(p.host.prompt.messages.isEmpty());
  EXPECT_EQ(p.Edit(1025)->BkColor(), kInvalidBackground);
  EXPECT_FALSE(p.page.ValidateAll());
  EXPECT_EQ(p.host.prompt.messages, QStringList{UiText(337)});

  // Typing an accented letter says so at once, though typing is otherwise quiet.
  p.Edit(1025)->clear();
  p.host.prompt.messages.clear();
  QTest::keyClicks(p.Edit(1025), "Caf");
  EXPECT_TRUE(p.host.prompt.messages.isEmpty());
  // QLineEdit inserts the event's text, so U+00E9 is passed along with the key code.
  QTest::sendKeyEvent(QTest::Click, p.Edit(1025), Qt::Key_Eacute, QStringLiteral("\u00e9"), Qt::NoModifier);
  EXPECT_EQ(p.host.prompt.messages, QStringList{UiText(719)});
  EXPECT_EQ(p.Edit(1025)->BkColor(), kInvalidBackground);
  // And typing past 31 characters marks without a box.
  p.Edit(1025)->clear();
  p.host.prompt.messages.clear();
  QTest::keyClicks(p.Edit(1025), long31 + "X");
  EXPECT_TRUE(p.host.prompt.messages.isEmpty());
  EXPECT_EQ(p.Edit(1025)->BkColor(), kInvalidBackground);
  // Backspace takes the 32 characters back to 31, and the mark goes as soon as the text is valid.
  QTest::keyClick(p.Edit(1025), Qt::Key_Backspace);
  EXPECT_EQ(p.Edit(1025)->BkColor(), QColor(Qt::white));
}

TEST(Gx800Cfg, AGasAddedInTheGridShowsAfterTheRebuild) {
  Page p;
  p.station.Channel(1, "LOT-A1", 2027, 6, 30, {{kGasCo, 100000, 0, 2}}).Channel(2, "LOT-B2", 2027, 5, 1, {});
  p.Show();
  CChanelGridCtrl* before = p.Grid();
  // A QPointer turns null when the grid is destroyed, which the raw pointer beside it cannot tell.
  QPointer<CChanelGridCtrl> old(before);
  RightClickCell(before, CChanelGridCtrl::NameRow(0), 1);
  ASSERT_TRUE(TriggerMenuCommand(CChanelGridCtrl::kAddGasCommand));
  WaitForQueuedCalls();
  CChanelGridCtrl* after = p.Grid();
  ASSERT_NE(after, before);
  EXPECT_TRUE(after->isVisible());
  EXPECT_EQ(p.page.GetInletRecord(0).gasCount, 2);
  EXPECT_EQ(after->GetGasRowGroups(), 2);
  EXPECT_FALSE(after->CellText(CChanelGridCtrl::NameRow(1), 1).isEmpty());
  EXPECT_EQ(after->CellText(CChanelGridCtrl::kLotRow, 2), "LOT-B2");
  // The old grid is gone once the event loop ran.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull());

  // An inlet the page does not hold is ignored.
  p.page.OnInletRecordChanged(2, GasInletRecord{});
  EXPECT_EQ(p.page.GetInletRecord(0).gasCount, 2);
}

TEST(Gx800Cfg, OneGasInBothInletsIsRefused) {
  Page p;
  p.station.Channel(1, "LOT-A1", 2027, 6, 30, {{kGasCo, 100000, 0, 2}})
      .Channel(2, "LOT-B2", 2027, 5, 1, {{kGasCo, 50000, 0, 2}});
  p.Show();
  p.host.prompt.messages.clear();
  // Lots, expiries and concentrations differ; the shared gas alone causes the refusal.
  EXPECT_EQ(p.page.GetInletRecords(), -1);
  EXPECT_EQ(p.host.prompt.messages, QStringList{UiText(330)});
  // Before any fill there is no grid to read.
  Page empty;
  EXPECT_EQ(empty.page.GetInletRecords(), -1);
}

TEST(Gx800Cfg, TemplateValuesStayWithinTheRecords) {
  Page p;
  p.Show();
  // A lot holds 15 characters, so these 19 are cut to BOTTLE-LOT-1234. Indexes 2 and -1 below
  // match no inlet and are ignored.
  p.page.SetInletBottleLot(0, "BOTTLE-LOT-12345678");
  p.page.SetInletBottleLot(1, "SHORT");
  p.page.SetInletBottleLot(2, "NOWHERE");
  p.page.SetInletBottleLot(-1, "NOWHERE");
  p.page.SetInletExpiration(0, "2027- 3- 9");
  // This form is not taken as a date: inlet 1 reads the end of 2026 afterwards, not of 2027.
  p.page.SetInletExpiration(1, "31.12.2027");
  // Selects the gas slot that the name, concentration and unit setters write to, so it has to come
  // before them.
  p.page.SelectInletGas(0, 1);
  p.page.SetInletGasName(0, "Carbon monoxide");
  p.page.SetInletGasConcentration(0, "50000");
  p.page.SetInletGasUnit(0, "ppm");
  // Slots run from 0 to 4. After selecting 5 the next two writes do not reach slot 1, which still
  // reads CO with 50000 instead of O2 with 1.
  p.page.SelectInletGas(0, 5);
  p.page.SetInletGasName(0, "O2");
  p.page.SetInletGasConcentration(0, "1");
  p.page.SelectInletGas(0, 4);
  // An unknown name is stored as gas id 0xFFFF, and the unknown unit below as unit id 7.
  p.page.SetInletGasName(0, "No such gas");
  p.page.SetInletGasUnit(0, "furlongs");
  // Counts are held between 0 and 5: here 9 becomes 5, and -3 becomes 0 for the other inlet.
  p.page.SetInletGasCount(0, 9);
  p.page.SetInletGasCount(1, -3);

  const GasInletRecord inlet0 = p.page.GetInletRecord(0);
  EXPECT_EQ(LotText(inlet0), u"BOTTLE-LOT-1234");
  EXPECT_EQ(inlet0.expiry.ToFields(), (LocalDateTimeFields{2027, 3, 9, 0, 0, 0}));
  EXPECT_EQ(inlet0.gases[1].gasId, kGasCo);
  EXPECT_EQ(inlet0.gases[1].concentration, 50000u);
  EXPECT_EQ(inlet0.gases[1].unitId, 2);
  EXPECT_EQ(inlet0.gases[4].gasId, 0xFFFF);
  EXPECT_EQ(inlet0.gases[4].unitId, 7);
  EXPECT_EQ(inlet0.gasCount, 5);
  const GasInletRecord inlet1 = p.page.GetInletRecord(1);
  EXPECT_EQ(LotText(inlet1), u"SHORT");
  EXPECT_EQ(inlet1.expiry.ToFields(), (LocalDateTimeFields{2026, 12, 31, 9, 30, 0}));
  EXPECT_EQ(inlet1.gasCount, 0);

  // The grid follows the records.
  p.page.RefreshChannelGridFromRecords();
  EXPECT_EQ(p.Grid()->GetGasRowGroups(), 5);
  EXPECT_EQ(p.Grid()->CellText(CChanelGridCtrl::kLotRow, 2), "SHORT");
}

}  // namespace
