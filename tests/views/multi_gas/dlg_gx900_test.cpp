// The pumped multi-gas view: its tab list for each kind of instrument, the tab handler's hold on
// the main window's buttons, the page messages it routes, the fill from a model object after a
// Read and the copy into it before a Write, with fake data pages that record what they are asked.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include <algorithm>
#include <cstring>

#include "model/multi_gas/multi_gas.h"
#include "support/memory_user_table.h"
#include "support/model_read_state.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/multi_gas/dlg_gx900.h"
#include "views/multi_gas/dlg_gx900_cfg.h"
#include "views/multi_gas/dlg_gx900_h.h"
#include "views/multi_gas/multi_gas_view_fakes.h"
#include "views/pages/bump_cal_page.h"
#include "views/pages/datalog_page.h"
#include "views/pages/live_readings_page.h"
#include "views/pages/page_factory.h"
#include "views/pages/user_gas_page.h"
#include "vornedlg/ui_text.h"

namespace {

using namespace multi_gas_view_fakes;

constexpr std::uint32_t kCo = 0xFFFE0001;
constexpr std::uint32_t kO2 = 0xFFFE0003;
constexpr std::uint32_t kPid = 0xFFFE0006;
// Both ids share the high half 0x0004 and differ in the low half; the tab test expects the users
// tab for the 4 and not for the 2.
constexpr std::uint32_t kFourGasModel = 0x00040004;
constexpr std::uint32_t kPumpedModel = 0x00040002;

// A model object as a Read leaves it: a pumped detector with CO and O2 unless a test says else.
struct ReadModel : ReadMultiGas {
  ReadModel() : ReadMultiGas(kPumpedModel, "0.0.10.0") {
    // Values the page's checks accept.
    gas.motionlessTime_ = 30;
    gas.warningTime_ = 30;
  }
};

// Member order matters. log is built before pages, which takes it, and view comes last, so it is
// destroyed first, while the host it points to and the rows behind its tables still exist. The
// lambda holds this, so a fixture must stay where it was built.
struct ViewFixture : ViewFixtureBase<ViewFixture> {
  explicit ViewFixture(CDlgGX900::Settings settings = {}, std::vector<std::string> missing = {})
      : pages(log, std::move(missing)), view(nullptr, settings) {
    view.SetHost(&host);
    host.userTables = [this] { return std::make_unique<MemoryUserTable>(users); };
  }

  CallLog log;
  FakePages pages;
  UserRows users;
  RecordingViewHost host;
  CDlgGX900 view;
};

QString T(int id) { return UiText(id); }

// The cases between the first and the last change one input each, and the last combines them. The
// lists fix the order as well as the presence of the tabs: configuration, users, user gases,
// datalog, events, live readings.
TEST(Gx900View, TabListsByInstrument) {
  const QString config = T(288), users = T(293), userGas = T(289), datalog = T(290), events = T(291), live = T(251);
  struct Case {
    const char* name;
    bool readEvents;
    std::uint8_t capability0;
    std::uint32_t instrument;
    bool pidWithGases;
    int rtd;  // -1: the status request was not answered
    QStringList tabs;
  } cases[] = {
      {"plain, rtd unanswered", false, 1, kPumpedModel, false, -1, {config, datalog, live}},
      {"plain, capability 0 clear", false, 0, kPumpedModel, false, -1, {config, datalog, live}},
      {"events", true, 1, kPumpedModel, false, -1, {config, datalog, events, live}},
      {"four-gas", false, 1, kFourGasModel, false, -1, {config, users, datalog, live}},
      {"user gases", false, 1, kPumpedModel, true, -1, {config, userGas, datalog, live}},
      {"rtd 0", false, 1, kPumpedModel, false, 0, {config, datalog, live}},
      {"rtd 1", false, 1, kPumpedModel, false, 1, {config, datalog}},
      {"all", true, 1, kFourGasModel, true, 1, {config, users, userGas, datalog, events}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDlgGX900::Settings settings;
    settings.readEventFlag = c.readEvents;
    ViewFixture f(settings);
    ReadModel m;
    m.gas.SetInstrumentId(c.instrument);
    m.gas.capabilityFlag0_ = c.capability0;
    // This state brings the user gas tab: a PID sensor in the list, one stored gas and the flag
    // that the gases were read. A count of 0 switches user gas off again, as the renumbering test
    // shows.
    if (c.pidWithGases) {
      m.state.Sensors({Sensor(kCo), Sensor(kPid)});
      m.gas.customGases_[0] = Gas(3, 'A');
      m.gas.customGasCount_ = 1;
      m.gas.customGasesRead_ = 1;
    }
    // One number sets two fields: -1 gives supported 0 and enable 0, 0 gives 1 and 0, 1 gives 1
    // and 1. Of these, 1 and 1 takes the live readings tab away.
    m.gas.rtdEnableSupported_ = c.rtd >= 0 ? 1 : 0;
    m.gas.realtimeDataEnable_ = static_cast<std::uint8_t>(std::max(c.rtd, 0));
    f.Refresh(m.gas);
    EXPECT_EQ(f.Tabs(), c.tabs);
    // The same instrument refreshed again: the same tabs, the live readings at most once.
    f.view.RefreshFromProduct();
    f.view.UpdateTabs();
    EXPECT_EQ(f.Tabs(), c.tabs);
    if (c.readEvents) {
      EXPECT_EQ(f.view.GetPageTypeAt(f.Tabs().indexOf(events)), CMultiGasViewHost::kBumpCalPage);
    }
    EXPECT_EQ(f.view.ShownPageType(), CMultiGasViewHost::kConfigPage);
    EXPECT_EQ(f.view.TabBar()->currentIndex(), 0);
  }
}

// The model asks for the users, user gas and events tabs, but the factories supply no user gas,
// events or live readings page. Those tabs are left out, and the page types follow the tabs that
// exist.
TEST(Gx900View, NoPageNoTabAndPageTypesOutsideTheList) {
  CDlgGX900::Settings settings;
  settings.readEventFlag = true;
  ViewFixture f(settings, {"userGas", "bumpCal", "live"});
  EXPECT_EQ(f.view.GetPageTypeAt(0), 0);  // before any tab
  ReadModel m;
  m.gas.SetInstrumentId(kFourGasModel);
  m.state.Sensors({Sensor(kPid)});
  m.gas.customGasCount_ = 1;
  m.gas.customGasesRead_ = 1;
  f.Refresh(m.gas);
  EXPECT_EQ(f.Tabs(), (QStringList{T(288), T(293), T(290)}));
  EXPECT_EQ(f.view.UserGas(), nullptr);
  EXPECT_EQ(f.view.GetPageTypeAt(1), CMultiGasViewHost::kUsersPage);
  EXPECT_EQ(f.view.GetPageTypeAt(3), 0);
  EXPECT_EQ(f.view.GetPageTypeAt(-1), 0);
  // A page without a tab shows; the selection stays.
  f.view.ShowPage(CMultiGasViewHost::kUsersPage);
  f.view.ShowPage(CMultiGasViewHost::kBumpCalPage);
  // ShownPageType answers -1 when no page is shown, while GetPageTypeAt answers 0 for an index
  // without a tab; the two must not be mixed up.
  EXPECT_EQ(f.view.ShownPageType(), -1);
  EXPECT_EQ(f.view.TabBar()->currentIndex(), 1);
  f.view.DetachProduct();
  EXPECT_EQ(f.view.GetPageTypeAt(1), 0);
}

// Download states 0 to 4 go through the same clicks: live readings, datalog, configuration. With 0
// or 4, entering the live tab suspends the main window's buttons and leaving it resumes them; with
// 1 to 3 the tab handler makes neither call.
TEST(Gx900View, LiveReadingsTabHoldsTheButtonsOnlyWhileNoDownloadRuns) {
  for (int state = 0; state <= 4; ++state) {
    SCOPED_TRACE(state);
    ViewFixture f;
    ReadModel m;
    f.Refresh(m.gas);
    f.host.ClearCalls();
    // Code-made selections tell the main window nothing.
    f.view.ShowPage(CMultiGasViewHost::kLiveReadingsPage);
    f.view.ShowPage(CMultiGasViewHost::kConfigPage);
    EXPECT_TRUE(f.host.Calls().empty());

    f.view.SetDatalogOption(state);
    f.ClickTab(CMultiGasViewHost::kLiveReadingsPage);
    EXPECT_EQ(f.view.ShownPageType(), CMultiGasViewHost::kLiveReadingsPage);
    // The fake now reports a running reading, which the view has to stop on leaving. Clearing the
    // log next removes what entering the tab recorded.
    f.Live()->reading = true;
    f.log.calls.clear();
    f.ClickTab(CMultiGasViewHost::kDatalogPage);
    EXPECT_EQ(f.view.ShownPageType(), CMultiGasViewHost::kDatalogPage);
    // The reading is stopped before the tab is left, whatever the download does.
    EXPECT_EQ(f.log.calls, Texts{"stop reading"});
    f.ClickTab(CMultiGasViewHost::kConfigPage);
    const bool idle = state == 0 || state == 4;
    EXPECT_EQ(f.host.Calls(), idle ? (Texts{"SuspendButtons", "ResumeButtons"}) : Texts{});
  }
}

TEST(Gx900View, RoutesSensorGasChoicesUnitsAndTheBrackets) {
  ViewFixture f;
  ReadModel m;
  f.Refresh(m.gas);
  auto* userGas = static_cast<FakeUserGasPage*>(f.view.UserGas());
  // Page 2's measurement gas (bit 24): the calibration word stays as stored.
  f.view.OnSensorGasChosen(2, true, 7, kPid);
  EXPECT_EQ(userGas->selection.sensorIndex, 2u);
  // -1 marks the choice this call does not touch. The flag true sends gas 7 to the measurement
  // side, and the call below with false sends gas 4 to the calibration side.
  EXPECT_EQ(userGas->selection.calibrationGas, -1);
  EXPECT_EQ(userGas->selection.measurementGas, 7);
  EXPECT_EQ(userGas->selection.sensorId, kPid);
  f.view.OnSensorGasChosen(1, false, 4, kPid);
  EXPECT_EQ(userGas->selection.calibrationGas, 4);
  EXPECT_EQ(userGas->selection.measurementGas, -1);
  f.view.OnSensorUnitChanged(1, 2);

  f.log.calls.clear();
  // Begin locks and End unlocks in the same order, live readings first and then user gas, and the
  // read button of the users page follows. The log was cleared above, so its four entries come
  // from these two calls.
  f.view.BeginDeviceAccess();
  EXPECT_FALSE(FindById<QPushButton>(f.view.Users(), CDlgGX900H::kReadId)->isEnabled());
  f.view.EndDeviceAccess();
  EXPECT_TRUE(FindById<QPushButton>(f.view.Users(), CDlgGX900H::kReadId)->isEnabled());
  EXPECT_EQ(f.log.calls, (Texts{"live busy", "user gas off", "live free", "user gas on"}));
}

TEST(Gx900View, LanguagesByVersionOrTheInstrumentsOwn) {
  using Ids = std::vector<std::uint8_t>;
  const struct {
    Ids reported;
    const char* version;
    Ids expected;
  } cases[] = {
      {{}, "0.0.10.0", {0, 1, 2, 8}},        {{3}, "0.0.10.0", {0, 1, 2, 8}},
      {{}, "0.0.8.0", {0, 1, 2}},            {{}, "0.1.0.0", {0, 1, 2, 3, 8, 10}},
      {{}, "10.0.0.0", {0, 1, 2, 3, 8}},     {{0, 10}, "0.0.1.0", {0, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(CDlgGX900::LanguagesFor(c.reported, c.version), c.expected);
  }
  // Through the refresh: one reported id gives the version's list.
  ViewFixture f;
  ReadModel m;
  m.gas.languages_ = {3};
  // Id 8 is in the version's list and not in the reported {3}, so finding it selected shows which
  // list filled the combo. GetLanguage gives the id, not its row 3.
  m.gas.language_ = 8;
  f.Refresh(m.gas);
  auto* combo = f.Id<QComboBox>(1101);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 4);
  std::uint8_t id = 0;
  EXPECT_TRUE(f.view.Config()->GetLanguage(id));
  EXPECT_EQ(id, 8);
}

TEST(Gx900View, FillsTheConfigurationPage) {
  ViewFixture f;
  ReadModel m;
  // The serial goes in with lower-case letters and the field is expected in upper case.
  m.gas.SetSerial("mgsim0000011");
  m.gas.sensitivityLevel_ = 3;
  m.gas.manDownAlarm_ = 1;
  m.gas.motionlessTime_ = 30;
  m.gas.backlightMode_ = 1;
  m.state.Password("1234");
  f.Refresh(m.gas);
  EXPECT_EQ(f.Id<QLineEdit>(1012)->text(), "MGSIM0000011");
  EXPECT_EQ(f.Id<QLineEdit>(1049)->text(), "1234");
  EXPECT_EQ(f.Id<QLineEdit>(1360)->text(), "30");
  EXPECT_TRUE(f.Id<QCheckBox>(1019)->isChecked());
  EXPECT_TRUE(f.Id<QRadioButton>(1155)->isChecked());
  // Sensitivity 3 checks none of the three.
  for (const int id : {1211, 1212, 1214}) EXPECT_FALSE(f.Id<QRadioButton>(id)->isChecked()) << id;
  // Without factory mode the product id stays closed and the model row shows.
  EXPECT_FALSE(f.Id<QLineEdit>(1226)->isEnabled());
  EXPECT_FALSE(f.Id<QLineEdit>(1038)->isHidden());
  RenderPage(&f.view, "gx900_view_after_refresh");
  EXPECT_GT(f.view.TabBar()->height(), 0);
}

TEST(Gx900View, CustomGasesRenumberedThenOwnIds) {
  ViewFixture f;
  ReadModel m;
  // Two gases with ids 5 and 7 give four records: the list holds them once numbered from 1 and
  // once under their own ids. The ids are sorted before the comparison, so the order of the list
  // is not checked.
  m.InstallCoPidWithGases(5, 7);
  f.Refresh(m.gas);
  EXPECT_TRUE(f.view.IsUserGasEnabled());
  std::vector<std::uint16_t> ids;
  for (const GasRecord& gas : f.view.Config()->UserGases()) ids.push_back(gas.gasId);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{1, 2, 5, 7}));

  // A count of 0: the flag clear and the page's list as it was.
  m.gas.customGasCount_ = 0;
  f.view.RefreshFromProduct();
  EXPECT_FALSE(f.view.IsUserGasEnabled());
  // The four records remain after a count of 0, so IsUserGasEnabled, not the size of the list,
  // tells whether user gas applies.
  EXPECT_EQ(f.view.Config()->UserGases().size(), 4u);
}

TEST(Gx900View, LelAsMethaneByVersionComponents) {
  // The sensor pages receive the flag; a fake sensor page records it.
  struct LelPage : SensorPage {
    using SensorPage::SensorPage;
    void SetLelAsMethane(bool on) override { lel = on ? 1 : 0; }
    int lel = -1;
  };
  const struct {
    const char* version;
    int expected;
  } cases[] = {{"0.0.7.0", 1}, {"0.0.10.0", 1}, {"0.0.6.9", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    ViewFixture f;
    // The factory is replaced before the second view is made, so that its sensor pages are LelPage
    // objects; the fixture's own view was built earlier, with the other factory.
    Pages().sensor = [](QWidget* p) -> SensorPage* { return new LelPage(p); };
    CDlgGX900 view(nullptr, {});
    view.SetHost(&f.host);
    ReadModel m;
    m.gas.SetVersion(c.version);
    view.AttachProduct(nullptr, &m.gas);
    view.RefreshFromProduct();
    auto* page = dynamic_cast<LelPage*>(view.Config()->SensorPageAt(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->lel, c.expected);
  }
}

}  // namespace

namespace {

bool Queued(const std::vector<CommandStep>& steps, std::uint32_t uid) {
  return std::any_of(steps.begin(), steps.end(), [&](const CommandStep& s) { return s.uid == uid; });
}

TEST(Gx900View, ApplyRefusesWithoutProductOrWithBadInput) {
  ViewFixture f;
  std::string text;
  EXPECT_FALSE(f.view.ApplyToProduct(text));
  EXPECT_EQ(text, (T(235) + " #10000003. " + T(674)).toStdString());
  ReadModel m;
  m.state.Password("1234");
  f.Refresh(m.gas);
  f.host.prompt.AllowMessages();
  f.Id<QLineEdit>(1049)->setText("12");
  EXPECT_FALSE(f.view.ApplyToProduct(text));
  EXPECT_EQ(text, T(172).toStdString());
}

TEST(Gx900View, ApplyGivesTheIntegrationInterfaceOnlyWhenAskedAndAnswered) {
  const struct {
    bool setting;
    bool answered;
    int expected;  // 7: left as it was
  } cases[] = {{true, true, 1}, {true, false, 7}, {false, true, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.setting) + std::to_string(c.answered));
    CDlgGX900::Settings settings;
    settings.rtdEnable = c.setting;
    ViewFixture f(settings);
    ReadModel m;
    m.state.Password("1234");
    m.gas.rtdEnableSupported_ = c.answered ? 1 : 0;
    m.gas.realtimeDataEnable_ = 1;
    f.Refresh(m.gas);
    // The page was filled with 1, and the model now gets 7, a value the page does not hold. After
    // the apply, 1 means the page's value was written and 7 that the field was left alone.
    m.gas.realtimeDataEnable_ = 7;
    std::string text;
    ASSERT_TRUE(f.view.ApplyToProduct(text)) << text;
    EXPECT_EQ(m.gas.GetRealtimeDataEnable(), c.expected);
  }
}

TEST(Gx900View, ApplyKeepsTheInstrumentsInertBitsWithoutTheBox) {
  // One value has both inert bits set and the other has neither, so an apply that clears them and
  // one that sets them would both fail. For 0x301 the mask leaves 0x300; bit 0x001 is outside the
  // comparison.
  for (const std::uint32_t feature : {0x301u, 0x000u}) {
    SCOPED_TRACE(feature);
    ViewFixture f;
    ReadModel m;
    m.state.Password("1234");
    m.gas.featureRead_ = 1;
    m.gas.feature_ = feature;
    m.gas.feature200_ = 0;  // the box is not offered
    f.Refresh(m.gas);
    std::string text;
    ASSERT_TRUE(f.view.ApplyToProduct(text)) << text;
    EXPECT_EQ(m.gas.GetFeature() & 0x300, feature & 0x300);
  }
}

TEST(Gx900View, FactoryApplyChecksThePasswordAndQueuesOnlyChanges) {
  // In factory mode the returned text tells the failures apart: empty gives 274, five digits 272,
  // a letter 338. 1234 equals the password read, so it is accepted and queues nothing; 4321
  // differs and queues its step.
  const struct {
    const char* password;
    int textId;  // 0: accepted
    bool queued;
  } cases[] = {{"", 274, false}, {"12345", 272, false}, {"12a4", 338, false}, {"1234", 0, false}, {"4321", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    CDlgGX900::Settings settings;
    settings.factoryMode = true;
    ViewFixture f(settings);
    ReadModel m;
    m.state.Password("1234");
    f.Refresh(m.gas);
    f.Id<QLineEdit>(1049)->setText(c.password);
    std::string text;
    EXPECT_EQ(f.view.ApplyToProduct(text), c.textId == 0);
    if (c.textId != 0) {
      EXPECT_EQ(text, T(c.textId).toStdString());
    }
    EXPECT_EQ(Queued(m.gas.GetIdentityWriteSteps(), 0x10003600), c.queued);
  }
}

}  // namespace
