// The station view: its tabs by family, the refresh that fills the shown page, and the copy into
// the station before a Write, which checks every value and inlet before it changes the model.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>

#include <cstring>
#include <string>

#include "controls/chanel_grid_ctrl.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/pages/dlg_device_datalog.h"
#include "views/station/dlg_gx800.h"
#include "views/station/dlg_gx800_cfg.h"
#include "views/station/dlg_gx920_t4_cfg.h"
#include "views/station/station_test_support.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kLocationId = 1025;
constexpr int kHibernateId = 1023;
constexpr int kPurgeId = 1535;
constexpr int kBumpId = 1523;

// Members are built in declaration order and destroyed in reverse: the application is there before
// a widget is made, and the view goes before the host whose address it holds. The fixed clock
// keeps the expiry checks and the shown PC time independent of the day the tests run.
struct View {
  View() {
    host.prompt.AllowMessages();
    view.SetHost(&host);
    view.SetClock(StationTestNow);
    view.resize(900, 650);
    view.show();
  }
  // Attaches, clears and refreshes in that order, then lets queued calls run so that expectations
  // see the settled page. A test may call it again with another station; the same view then has to
  // switch family.
  void Show(TestStation& station) {
    view.AttachProduct(&station, nullptr);
    view.ClearView();
    view.RefreshPages();
    WaitForQueuedCalls();
  }
  QLineEdit* Edit(QWidget* page, int id) { return FindById<QLineEdit>(page, id); }
  bool app = (TestApp(), true);
  RecordingViewHost host;
  CDlgGX800 view;
};

// The expected refusal text: 10000000 gives text 235, then " #10000000. ", then text 674.
std::string ErrorCode(std::uint32_t code) {
  return UiText(235).toStdString() + " #" + std::to_string(code) + ". " + UiText(674).toStdString();
}

TEST(Gx800View, TabsAndPagesByFamily) {
  View v;
  TestStation t4(kStation16Id);
  v.Show(t4);
  EXPECT_EQ(v.view.Tabs()->count(), 1) << "no Datalog tab for a family-16 station";
  EXPECT_TRUE(v.view.T4Page()->isVisible());
  EXPECT_FALSE(v.view.StationPage()->isVisible());
  EXPECT_EQ(v.view.GasLibrary().GetType(), GasLib::kDefaultType) << "the station did not answer its library";

  TestStation five(kStation5Id);
  five.Channel(1, "LOT-A1", 2027, 6, 30, {{kGasCo, 100000, 0, 2}});
  v.Show(five);
  ASSERT_EQ(v.view.Tabs()->count(), 2) << "the Datalog tab is back";
  EXPECT_EQ(v.view.Tabs()->tabText(1), UiText(290));
  EXPECT_TRUE(v.view.StationPage()->isVisible());
  EXPECT_FALSE(v.view.T4Page()->isVisible());
  // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
  // grandparent, not its parent.
  EXPECT_EQ(v.view.DatalogPage()->parentWidget()->parentWidget(), v.view.Tabs());
  EXPECT_TRUE(v.view.StationPage()->IsSyncTimeChecked());
  v.view.Tabs()->setCurrentIndex(1);
  EXPECT_TRUE(v.view.DatalogPage()->isVisible());
  v.view.Tabs()->setCurrentIndex(0);
  EXPECT_TRUE(v.view.StationPage()->isVisible());
}

// An operation's worker rewrites the station record while the user may change tabs: the
// configuration tab shows the page of the family the station was attached with.
TEST(Gx800View, ATabChangeGoesByTheFamilyTheStationWasAttachedWith) {
  View v;
  TestStation five(kStation5Id);
  v.Show(five);
  // Changes the model's family from 5 to 16 with no new attach or refresh. Going to tab 1 and back
  // makes the view choose the configuration page again, and a choice made from the model's current
  // id would show the T4 page.
  five.SetInstrumentId(kStation16Id);
  v.view.Tabs()->setCurrentIndex(1);
  v.view.Tabs()->setCurrentIndex(0);
  EXPECT_TRUE(v.view.StationPage()->isVisible());
  EXPECT_FALSE(v.view.T4Page()->isVisible());
}

TEST(Gx800View, ApplyRefusalsLeaveTheStationAsItWas) {
  View v;
  std::string status;
  EXPECT_FALSE(v.view.ApplyToProduct(status));
  EXPECT_EQ(status, ErrorCode(10000000));

  TestStation station(kStation12Id);
  // Against the clock of December 14, 2026, bottle 1 is still good and bottle 2 expired on January
  // 1. A copy made inlet by inlet before all were checked would already have touched the station
  // when bottle 2 is refused.
  station.Channel(1, "LOT-A1", 2027, 6, 30, {{kGasCo, 100000, 0, 2}}).Channel(2, "LOT-B2", 2026, 1, 1, {{kGasO2, 180000000, 1, 3}});
  v.Show(station);
  QWidget* page = v.view.StationPage();
  v.Edit(page, kLocationId)->setText("Bay 9");
  EXPECT_FALSE(v.view.ApplyToProduct(status));
  // The grid refuses the expired bottle with its own box; the message stays empty.
  EXPECT_EQ(status, "");
  EXPECT_TRUE(v.host.prompt.messages.join("\n").contains(UiText(321)));
  EXPECT_STREQ(station.GetLocationText(), "Bay 3") << "nothing copied";
  EXPECT_EQ(station.GetChannelGasCount(1), 1);
  EXPECT_FALSE(station.GetUsePcTime());

  // 32 characters is one more than the longest accepted location. The expired bottle is still on
  // the page, yet the status is the location's text and not empty, so the length is checked before
  // the grid.
  v.Edit(page, kLocationId)->setText(QString(32, 'L'));
  EXPECT_FALSE(v.view.ApplyToProduct(status));
  EXPECT_EQ(status, UiText(172).toStdString());
  EXPECT_STREQ(station.GetLocationText(), "Bay 3");

}

// A family-5 station has one inlet; a second channel it reports is not on the page and keeps
// what the station holds through a Write.
TEST(Gx800View, AChannelBeyondTheInletsKeepsItsBottle) {
  View v;
  TestStation five(kStation5Id);
  five.Channel(1, "LOT-A1", 2027, 6, 30, {{kGasCo, 100000, 0, 2}}).Channel(2, "LOT-B2", 2027, 6, 30, {{kGasO2, 180000000, 1, 3}});
  v.Show(five);
  const CChanelGridCtrl* grid = v.view.StationPage()->ChannelGrid();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetInletColumns(), 1);
  std::string status;
  // The copy has to go by the grid's one column, not by the two channel bits of the model, or it
  // would overwrite channel 2 from an inlet the page lacks.
  ASSERT_TRUE(v.view.ApplyToProduct(status)) << status;
  EXPECT_EQ(five.GetChannelBottleLot(1), "LOT-A1");
  EXPECT_EQ(five.GetChannelGasId(1, 0), kGasCo);
  EXPECT_EQ(five.GetChannelBottleLot(2), "LOT-B2");
  ASSERT_EQ(five.GetChannelGasCount(2), 1);
  EXPECT_EQ(five.GetChannelGasId(2, 0), kGasO2);
  EXPECT_EQ(five.GetChannelGasConcentration(2, 0), 180000000u);
  // The expiry holds the year as two bytes, high byte first: 2027 is 0x07EB, so index 1 is 0xEB.
  EXPECT_EQ(five.GetChannelExpiration(2)[1], 2027 & 0xFF);
}

TEST(Gx800View, ApplyCopiesTheShownPage) {
  View v;
  TestStation station(kStation12Id);
  // An inlet without gas is written without the expiry check.
  station.Channel(1, "LOT-A1", 2027, 6, 30, {{kGasCo, 100000, 0, 2}}).Channel(2, "ABCDEFGHIJKLMNO", 2020, 1, 1, {});
  v.Show(station);
  QWidget* page = v.view.StationPage();
  v.Edit(page, kLocationId)->setText(QString(31, 'L'));
  v.Edit(page, kHibernateId)->setText("900");
  std::string status;
  ASSERT_TRUE(v.view.ApplyToProduct(status)) << status;
  EXPECT_EQ(std::strlen(station.GetLocationText()), 31u);
  EXPECT_EQ(station.GetHibernateTimeout(), 900);
  EXPECT_TRUE(station.GetUsePcTime()) << "Sync. Time with PC is checked after a refresh";
  EXPECT_EQ(v.view.StationPage()->GetDeviceTimeText(), "2026-12-14 09:30:00") << "the pickers show the PC's time";
  EXPECT_EQ(station.GetChannelGasId(1, 0), kGasCo);
  EXPECT_EQ(station.GetChannelBottleLot(2), "ABCDEFGHIJKLMNO") << "15 characters pass";
  EXPECT_EQ(station.GetChannelGasCount(2), 0);

  // Family 16 copies the timeout, the location, purge and bump times only.
  TestStation t4(kStation16Id);
  t4.SetPurgeTime(30);
  t4.SetBumpTime(60);
  // The same view now holds a family-16 station, so the next Apply has to read the T4 page and not
  // the configuration page filled above.
  v.Show(t4);
  QWidget* t4Page = v.view.T4Page();
  v.Edit(t4Page, kPurgeId)->setText("45");
  v.Edit(t4Page, kBumpId)->setText("75");
  v.Edit(t4Page, kLocationId)->setText("Dock 4");
  ASSERT_TRUE(v.view.ApplyToProduct(status)) << status;
  EXPECT_EQ(t4.GetPurgeTime(), 45);
  EXPECT_EQ(t4.GetBumpTime(), 75);
  EXPECT_STREQ(t4.GetLocationText(), "Dock 4");
}

TEST(Gx800View, LooksRight) {
  View v;
  TestStation station(kStation12Id);
  station.Channel(1, "LOT-A1", 2027, 6, 30, {{kGasCo, 100000, 0, 2}, {kGasH2s, 25000, 0, 2}})
      .Channel(2, "LOT-B2", 2027, 5, 1, {{kGasO2, 180000000, 1, 3}});
  v.Show(station);
  RenderPage(&v.view, "gx800_view_configurations");
  // The Datalog page has to be the current tab before it is drawn, and attaching family 16 further
  // down takes this tab away.
  v.view.Tabs()->setCurrentIndex(1);
  RenderPage(&v.view, "gx800_view_datalog");
  TestStation t4(kStation16Id);
  v.Show(t4);
  RenderPage(&v.view, "gx800_view_t4");
}

}  // namespace
