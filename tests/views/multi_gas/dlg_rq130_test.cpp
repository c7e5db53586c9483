// The RQ130 view and its configuration page: the sensor tabs by installed slot, the controls a
// compact detector does not have, the template clock text and the strict checks; the tab list
// by instrument, the feature-bit request and the live-reading hold; the fill from a model
// object after a Read and the copy into it before a Write, with fake data and sensor pages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>

#include <algorithm>
#include <span>

#include "model/multi_gas/multi_gas.h"
#include "support/model_read_state.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "utils/kivrel/sensor_gas_table.h"
#include "views/multi_gas/dlg_rq130.h"
#include "views/multi_gas/dlg_rq130_cfg.h"
#include "views/multi_gas/multi_gas_view_fakes.h"
#include "views/pages/sensor_page.h"
#include "vornedlg/ui_text.h"

namespace {

using namespace multi_gas_view_fakes;

// Sensor ids used to build records. In the cases below, a PID sensor beside CO is what can bring
// the user-gas tab.
constexpr std::uint32_t kCo = 0xFFFE0001;
constexpr std::uint32_t kH2s = 0xFFFE0002;
constexpr std::uint32_t kO2 = 0xFFFE0003;
constexpr std::uint32_t kPid = 0xFFFE0006;
constexpr std::uint32_t kRq130 = 0x00130001;
// An instrument id for which the view hides the datalog interval group and leaves the model's
// interval as it is.
constexpr std::uint32_t kNoDatalogId = 0x00130100;

QString T(int id) { return UiText(id); }

// A sensor page that keeps the record it shows and gives it back, or fails when told to.
class RecordPage : public SensorPage {
 public:
  using SensorPage::SensorPage;
  // Keeps what the configuration page passes down, so a test can check that the layout reached
  // each sensor page.
  void SetLayoutModel(int model, std::uint16_t variant) override {
    layoutModel = model;
    layoutVariant = variant;
  }
  // Tests change `record` directly to stand for the user's edits; CollectSettings then hands the
  // changed record back.
  void SetSensor(const MultiGasSensorRecord& r) override { record = r; }
  // Null with `error` filled means refusal. Otherwise the pointer leads to the page's own record,
  // so it is good only while the page exists.
  const MultiGasSensorRecord* CollectSettings(std::string& error) override {
    if (failCollect) {
      error = "page refused";
      return nullptr;
    }
    return &record;
  }
  bool ValidateAll() override { return !fail; }
  std::uint32_t GetSensorType() const override { return record.sensorId; }
  MultiGasSensorRecord record{};
  int layoutModel = -1;
  std::uint16_t layoutVariant = 0;
  // The two flags are separate because an apply can be stopped either by the checks or later,
  // while the records are being collected.
  bool fail = false;         // its checks refuse
  bool failCollect = false;  // its collection refuses
};

// A user-gas page that also logs what binds it to the instrument.
class BindingUserGasPage : public FakeUserGasPage {
 public:
  // Keeps a reference to the log, which therefore has to outlive the page.
  BindingUserGasPage(QWidget* parent, CallLog& log) : FakeUserGasPage(parent, log), log_(log) {}
  void AttachMultiGasWithLink(Product*, MultiGas*) override { log_.Log("attach with link"); }
  void DetachProduct() override { log_.Log("detach"); }
  void ClearList() override { log_.Log("clear list"); }

 private:
  CallLog& log_;
};

// Fake data pages and the recording sensor page for the test's lifetime.
struct Rq130Pages : FakePages {
  // The base installs its fakes first, then two factories are replaced. This object must exist
  // before a view or configuration page is built, or that page would not get the recording pages.
  explicit Rq130Pages(CallLog& log) : FakePages(log) {
    Pages().sensor = [](QWidget* p) -> SensorPage* { return new RecordPage(p); };
    Pages().userGas = [&log](QWidget* p) -> UserGasPage* { return new BindingUserGasPage(p, log); };
  }
};

// A value-initialised record, standing for a slot with no sensor in it.
MultiGasSensorRecord Off() { return MultiGasSensorRecord{}; }

// A model object as a Read leaves it: an RQ130 with CO and O2 unless a test says else.
struct ReadModel : ReadMultiGas {
  // Adds the two read flags the base leaves to the test. Members can still be changed before
  // Refresh hands the model to the view.
  ReadModel() : ReadMultiGas(kRq130, "1.0.2.0") {
    gas.timeFormatRead_ = 1;
    gas.passwordAuthModeRead_ = 1;
  }
};

struct ViewFixture : ViewFixtureBase<ViewFixture> {
  // `settings` are taken when the view is constructed, so a test fills them in before it makes the
  // fixture.
  explicit ViewFixture(CDlgRQ130::Settings settings = {}) : pages(log), view(nullptr, settings) { view.SetHost(&host); }
  // `i` counts tabs and not installed slots: with slots 0 and 2 filled, Sensor(1) is the page for
  // slot 2. The cast gives null if that page is not a RecordPage.
  RecordPage* Sensor(int i) { return dynamic_cast<RecordPage*>(view.Config()->SensorPageAt(i)); }
  // Runs the copy into the model and keeps the refusal text in `status`, so an assertion can
  // compare it or print it.
  bool Apply() {
    std::string text;
    const bool applied = view.ApplyToProduct(text);
    status = text;
    return applied;
  }

  // The order is needed: the page factories hold a reference to `log`, and `view` builds its pages
  // through them. Destruction runs backwards, so the view goes before the host and the log it
  // uses.
  CallLog log;
  Rq130Pages pages;
  RecordingViewHost host;
  CDlgRQ130 view;
  std::string status;
};

QStringList SensorTabs(const CDlgRQ130Cfg& page) {
  QStringList texts;
  for (int i = 0; i < page.SensorTabs()->count(); ++i) texts << page.SensorTabs()->tabText(i);
  return texts;
}

// The caption expected on a sensor tab: the type name cut to six characters. The name is a
// string_view, so its length is passed on, and the cut comes after decoding so that it counts
// characters and not UTF-8 bytes.
QString TypeName(std::uint32_t id) {
  const std::string_view name = SensorGasTable::SensorTypeName(id);
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).left(6);
}

// ---- the configuration page ----

TEST(Rq130Cfg, SensorTabsFollowTheInstalledSlots) {
  CallLog log;
  Rq130Pages pages(log);
  const struct {
    const char* name;
    std::vector<MultiGasSensorRecord> records;
    // Empty slots give no tab and leave no gap: slots 0 and 2 become tabs 0 and 1. With four
    // sensors installed, only the first three are shown.
    std::vector<std::uint32_t> shown;  // the sensor of each tab, in order
  } cases[] = {
      {"slots 0 and 2", {Sensor(kCo), Off(), Sensor(kO2)}, {kCo, kO2}},
      {"none installed", {Off(), Off()}, {}},
      {"four installed: three pages", {Sensor(kCo), Sensor(kH2s), Sensor(kO2), Sensor(kPid)}, {kCo, kH2s, kO2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDlgRQ130Cfg page;
    // Set before the sensors, and expected on each sensor page afterwards together with the model
    // number 8, which the configuration page supplies itself.
    page.SetSensorLayoutVariant(0x0001);
    page.SetSensors(c.records.data(), nullptr, static_cast<std::uint16_t>(c.records.size()), false, 0);
    // Stops the case on a wrong count, because the loop below indexes tabs and pages by it.
    ASSERT_EQ(page.GetSensorCount(), static_cast<int>(c.shown.size()));
    QStringList captions;
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      captions << TypeName(c.shown[i]);
      auto* sensor = dynamic_cast<RecordPage*>(page.SensorPageAt(static_cast<int>(i)));
      ASSERT_NE(sensor, nullptr);
      EXPECT_EQ(sensor->record.sensorId, c.shown[i]);
      // Tab i shows sensor page i: no summary tab before them.
      EXPECT_EQ(page.SensorTabs()->widget(static_cast<int>(i)), sensor);
      EXPECT_EQ(sensor->layoutModel, 8);
      EXPECT_EQ(sensor->layoutVariant, 0x0001);
    }
    EXPECT_EQ(SensorTabs(page), captions);
  }
}

TEST(Rq130Cfg, RenamesTabsWithoutASummaryAndDropsCaptionsBeyondThem) {
  CallLog log;
  Rq130Pages pages(log);
  CDlgRQ130Cfg page;
  const MultiGasSensorRecord records[] = {Sensor(kCo), Sensor(kO2)};
  page.SetSensors(records, nullptr, 2, false, 0);
  // The sensor index is the tab index here, with no offset for a summary tab.
  page.OnDisplayNameChanged(0, "FIRST");
  EXPECT_EQ(page.SensorTabs()->tabText(0), "FIRST");
  // Three captions for two tabs: "C" has no tab and is dropped, without a new tab being added.
  page.SetSensorTabCaptions({"A", "B", "C"});
  EXPECT_EQ(SensorTabs(page), (QStringList{"A", "B"}));
}

TEST(Rq130Cfg, HasNoUsersManDownVibratorAutoFlipOrPolicy) {
  CallLog log;
  Rq130Pages pages(log);
  CDlgRQ130Cfg page;
  // Needed for the loop below: children of a window that is not shown report isVisible() false
  // anyway, so without this the check would prove nothing.
  page.show();
  for (const int id : {1091, 1192, 1143, 1211, 1360, 1361, 1223, 1224, 1297, 1231, 1227}) {
    EXPECT_FALSE(FindById<QWidget>(&page, id)->isVisible()) << id;
  }
  // The counterpart: these controls have to exist on the page.
  for (const int id : {1202, 1222, 1070, 1071, 1065, 1067, 1291, 1246, 1252, 1323}) {
    EXPECT_NE(FindById<QWidget>(&page, id), nullptr) << id;
  }
  // Bit 2 (a vibrator) is ignored both ways.
  page.SetAlarmOutputs(0x07);
  EXPECT_TRUE(FindById<QCheckBox>(&page, 1202)->isChecked());
  EXPECT_TRUE(FindById<QCheckBox>(&page, 1222)->isChecked());
  // 0x07 has bits 0, 1 and 2 set. The first two come back from the check boxes as 0x03; bit 2 has
  // no control and is lost.
  EXPECT_EQ(page.GetAlarmOutputs(), 0x03);
}

// The text counts only if its first 19 characters form a valid date and time; what follows them is
// ignored. One bad part rejects the whole: "2024-03-05 25:00:00" has a good date, yet the date
// picker stays at 2020-01-02.
TEST(Rq130Cfg, DeviceTimeTextSetsThePickersOnlyWhenWhole) {
  CallLog log;
  Rq130Pages pages(log);
  const QDateTime before(QDate(2020, 1, 2), QTime(3, 4, 5));
  const struct {
    const char* text;
    QDateTime expected;
  } cases[] = {
      {"2024-03-05 14:07:09", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))},
      {"2024-03-05 07:08:09 and more", QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))},
      {"2024-03-05 14:07", before},
      {"2024-02-30 10:00:00", before},
      {"2024-03-05 25:00:00", before},
      {"20x4-03-05 14:07:09", before},
      {"", before},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CDlgRQ130Cfg page;
    auto* date = FindById<QDateEdit>(&page, 1197);
    auto* time = FindById<QTimeEdit>(&page, 1213);
    // A known start value that differs from the texts in the table, so an untouched picker can be
    // told from one that was set.
    date->setDate(before.date());
    time->setTime(before.time());
    page.SetDeviceTimeText(c.text);
    EXPECT_EQ(QDateTime(date->date(), time->time()), c.expected);
  }
}

// A field that is hidden or not offered is left out of the check, since the user could not correct
// it. The same heartbeat of 11 refuses when offered and passes when not; an empty datalog interval
// behaves likewise.
TEST(Rq130Cfg, ValidateAllChecksOnlyWhatThePageOffers) {
  CallLog log;
  Rq130Pages pages(log);
  const struct {
    const char* name;
    const char* heartbeat;
    bool heartbeatOffered;
    const char* datalog;
    bool datalogShown;
    const char* password;
    bool valid;
  } cases[] = {
      {"all good", "5", true, "60", true, "1234", true},
      {"heartbeat 11", "11", true, "60", true, "1234", false},
      {"heartbeat 11 not offered", "11", false, "60", true, "1234", true},
      {"datalog empty", "5", true, "", true, "1234", false},
      {"datalog empty and hidden", "5", true, "", false, "1234", true},
      {"datalog 0 and hidden", "5", true, "0", false, "1234", true},
      {"password of five", "5", true, "60", true, "12345", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingViewHost host;
    // A refusal shows a message box, so the fake prompt is told beforehand to accept messages.
    host.prompt.AllowMessages();
    CDlgRQ130Cfg page;
    page.SetViewHost(&host);
    page.EnableConfidenceInterval(c.heartbeatOffered);
    page.SetConfidenceIntervalText(c.heartbeat);
    page.ShowDatalogGroup(c.datalogShown);
    FindById<QLineEdit>(&page, 1070)->setText(c.datalog);
    page.SetPasswordText(c.password);
    EXPECT_EQ(page.ValidateAll(), c.valid);
  }
  // The heartbeat's own range text.
  RecordingViewHost host;
  host.prompt.AllowMessages();
  CDlgRQ130Cfg page;
  page.SetViewHost(&host);
  // The datalog interval and password set next are valid, so the heartbeat alone can cause the
  // single message expected.
  page.SetConfidenceIntervalText("11");
  page.SetPasswordText("1234");
  FindById<QLineEdit>(&page, 1070)->setText("60");
  EXPECT_FALSE(page.ValidateAll());
  ASSERT_EQ(host.prompt.messages.size(), 1u);
  EXPECT_TRUE(host.prompt.messages[0].startsWith(T(682))) << host.prompt.messages[0].toStdString();
}

// ---- the host ----

TEST(Rq130View, TabListsByInstrument) {
  const QString config = T(288), userGas = T(289), datalog = T(290), live = T(251);
  const struct {
    const char* name;
    bool readEvents;
    std::uint32_t instrument;
    // A PID here is needed for the user-gas tab but is not enough: the instrument id has to fit
    // too. Id 0x00133002 passes as 0x00130002, with bits 12 to 15 left out, while 0x00130003 gets
    // no such tab even with its gases read.
    std::uint32_t second;  // the sensor beside CO
    bool gasesRead;
    std::uint8_t capability0;
    // The live tab is dropped only for an answered 1. An answered 0 and no answer both keep it.
    int rtd;  // -1: not answered
    QStringList tabs;
  } cases[] = {
      {"plain", false, kRq130, kO2, false, 1, -1, {config, datalog, live}},
      {"PID, user-gas id", false, kRq130, kPid, false, 1, -1, {config, userGas, datalog, live}},
      {"PID, 0x130002 with bits 12-15", false, 0x00133002, kPid, true, 1, -1, {config, userGas, datalog, live}},
      {"PID, another id", false, 0x00130003, kPid, true, 1, -1, {config, datalog, live}},
      {"events asked: none, live after datalog", true, kRq130, kO2, false, 0, -1, {config, datalog, live}},
      {"rtd 1", false, kRq130, kO2, false, 1, 1, {config, datalog}},
      {"rtd 0", false, kRq130, kO2, false, 1, 0, {config, datalog, live}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CDlgRQ130::Settings settings;
    settings.readEventFlag = c.readEvents;
    ViewFixture f(settings);
    ReadModel m;
    m.gas.SetInstrumentId(c.instrument);
    m.state.Sensors({Sensor(kCo), Sensor(c.second)});
    m.gas.customGasesRead_ = c.gasesRead ? 1 : 0;
    m.gas.capabilityFlag0_ = c.capability0;
    m.gas.rtdEnableSupported_ = c.rtd >= 0 ? 1 : 0;
    // For an unanswered case the value is raised from -1 to 0, because the cast would otherwise
    // store 255.
    m.gas.realtimeDataEnable_ = static_cast<std::uint8_t>(std::max(c.rtd, 0));
    f.Refresh(m.gas);
    EXPECT_EQ(f.Tabs(), c.tabs);
    // A second refresh has to rebuild the same list; tabs left over from the first would show up
    // as duplicates.
    f.view.RefreshFromProduct();
    EXPECT_EQ(f.Tabs(), c.tabs);
    EXPECT_EQ(f.view.ShownPageType(), CMultiGasViewHost::kConfigPage);
  }
  // Without a product: configuration and datalog.
  ViewFixture f;
  // With no product attached, neither the live tab nor the user-gas tab can be justified, and two
  // tabs remain.
  f.view.InsertTabs();
  EXPECT_EQ(f.Tabs(), (QStringList{config, datalog}));
}

// The tab does not ask whether custom gases were read; binding the user-gas page does.
TEST(Rq130View, UserGasPageBoundOnlyWhenCustomGasesWereRead) {
  for (const bool read : {true, false}) {
    SCOPED_TRACE(read);
    ViewFixture f;
    ReadModel m;
    m.state.Sensors({Sensor(kCo), Sensor(kPid)});
    m.gas.customGasesRead_ = read ? 1 : 0;
    f.Refresh(m.gas);
    // Holds for both values of `read`, which shows that the tab and the binding follow different
    // conditions.
    EXPECT_TRUE(f.Tabs().contains(T(289)));
    // Clearing comes before detaching, and the expected log has "clear list" and "detach" in that
    // order after the attach.
    f.view.ClearConfigPages();
    f.view.DetachProduct();
    const Texts bound = {"attach with link", "clear list", "detach"};
    Texts seen;
    // The fake pages write other calls to the same log, so only the three binding calls are picked
    // out before comparing.
    for (const std::string& call : f.log.calls) {
      if (std::find(bound.begin(), bound.end(), call) != bound.end()) seen.push_back(call);
    }
    EXPECT_EQ(seen, read ? bound : Texts{});
  }
}

TEST(Rq130View, SensorGasChoicesDoNotReachTheUserGasPage) {
  ViewFixture f;
  ReadModel m;
  m.state.Sensors({Sensor(kCo), Sensor(kPid)});
  m.gas.customGasesRead_ = 1;
  f.Refresh(m.gas);
  // Drops what the refresh logged, so that an empty log afterwards speaks for the gas choice
  // alone.
  f.log.calls.clear();
  f.view.Config()->OnSensorGasChosen(1, true, 7, kPid);
  EXPECT_TRUE(f.log.calls.empty());
}

TEST(Rq130View, FactoryModeShowsTheProductIdAndClosesTheSettings) {
  for (const bool factory : {false, true}) {
    SCOPED_TRACE(factory);
    CDlgRQ130::Settings settings;
    settings.factoryMode = factory;
    ViewFixture f(settings);
    ReadModel m;
    // Has bits 12 to 15 set. The field shows the full id in lower-case hex with leading zeros,
    // 0013a002, although the tab choice leaves those bits out.
    m.gas.SetInstrumentId(0x0013A002);
    f.Refresh(m.gas);
    EXPECT_EQ(f.Id<QLineEdit>(1226)->text(), "0013a002");
    // isHidden() is used because the view is not on screen in this test; it reports the widget's
    // own hidden state, where isVisible() would be false for every control.
    EXPECT_EQ(f.Id<QLineEdit>(1226)->isHidden(), !factory);
    EXPECT_EQ(f.Id<QLineEdit>(1226)->isEnabled(), factory);
    // Edits 1226 and 1038 swap places: one of them is hidden in each mode.
    EXPECT_EQ(f.Id<QLineEdit>(1038)->isHidden(), factory);
    // The settings are closed by disabling them, so in factory mode they can be read but not
    // changed.
    for (const int id : {1202, 1049, 1101, 1070, 1153, 1228}) EXPECT_EQ(f.Id(id)->isEnabled(), !factory) << id;
  }
}

TEST(Rq130View, FeatureBitRequestNeedsAProduct) {
  ViewFixture f;
  f.view.OnSetProductFlag(5);  // nothing attached: nothing happens
  ReadModel m;
  f.Refresh(m.gas);
  // Request 5 sets bit 0x10 in the attached model's feature word, and request 0 clears that same
  // bit.
  f.view.OnSetProductFlag(5);
  EXPECT_EQ(m.gas.GetFeature() & 0x10, 0x10u);
  f.view.OnSetProductFlag(0);
  EXPECT_EQ(m.gas.GetFeature() & 0x10, 0u);
}

TEST(Rq130View, LeavingTheLiveReadingsForTheUserGasesStopsTheReading) {
  ViewFixture f;
  ReadModel m;
  // The PID sensor is there to bring the user-gas tab, without which there would be no page to
  // switch to.
  m.state.Sensors({Sensor(kPid)});
  f.Refresh(m.gas);
  f.view.TabBar()->setCurrentIndex(f.view.FindTabIndex(CMultiGasViewHost::kLiveReadingsPage));
  // Marks the fake as reading without a device. The switch to the live page has to come first,
  // since it is leaving that page that stops the reading.
  static_cast<FakeLivePage*>(f.view.LiveReadings())->reading = true;
  // Cleared just before the switch, so the log must hold exactly one "stop reading" and nothing
  // else.
  f.log.calls.clear();
  f.view.TabBar()->setCurrentIndex(f.view.FindTabIndex(CMultiGasViewHost::kUserGasPage));
  EXPECT_EQ(f.view.ShownPageType(), CMultiGasViewHost::kUserGasPage);
  EXPECT_EQ(f.log.calls, Texts{"stop reading"});
}

// ---- fill and apply ----

TEST(Rq130View, LanguagesAreTheFixedThreeAndAnUnknownOneWritesEnglish) {
  ViewFixture f;
  ReadModel m;
  // Beyond the three entries 0 to 2. The list falls back to entry 0, and the apply then writes 0
  // over the 5.
  m.gas.language_ = 5;
  f.Refresh(m.gas);
  auto* combo = f.Id<QComboBox>(1101);
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentIndex(), 0);
  ASSERT_TRUE(f.Apply()) << f.status;
  EXPECT_EQ(m.gas.GetLanguage(), 0);
}

// The written value need not be the one read. Pump speed 2 selects button 1154 and goes back as 1,
// and 5 selects 1159 and goes back as 3. An unknown back light of 7 checks no button and is
// written as 0.
TEST(Rq130View, PumpAndBacklightRoundTrip) {
  const struct {
    std::uint8_t pump;
    int pumpRadio;
    std::uint8_t pumpWritten;
    std::uint8_t backlight;
    int backlightRadio;  // 0: none checked
    std::uint8_t backlightWritten;
  } cases[] = {
      {2, 1154, 1, 1, 1155, 1},
      {0, 1152, 0, 2, 1243, 2},
      {5, 1159, 3, 7, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.pump});
    ViewFixture f;
    ReadModel m;
    m.gas.pumpSpeed_ = c.pump;
    m.gas.backlightMode_ = c.backlight;
    f.Refresh(m.gas);
    EXPECT_TRUE(f.Id<QRadioButton>(c.pumpRadio)->isChecked());
    for (const int id : {1153, 1155, 1243}) EXPECT_EQ(f.Id<QRadioButton>(id)->isChecked(), id == c.backlightRadio) << id;
    ASSERT_TRUE(f.Apply()) << f.status;
    EXPECT_EQ(m.gas.GetPumpSpeed(), c.pumpWritten);
    EXPECT_EQ(m.gas.GetBacklightMode(), c.backlightWritten);
  }
}

TEST(Rq130View, ClockFollowsSyncTime) {
  ViewFixture f;
  ReadModel m;
  // Seven bytes: the year with its high byte first, then month, day, hour, minute and second.
  // 0x07E8 is 2024, so this is 2024-03-05 14:07:09.
  m.gas.SetRtcValue({0x07, 0xE8, 3, 5, 14, 7, 9});
  f.Refresh(m.gas);
  // A refresh turns the PC clock on even though the model holds a time of its own, and the pickers
  // stay disabled for as long as it is on.
  EXPECT_TRUE(f.Id<QCheckBox>(1019)->isChecked());
  EXPECT_FALSE(f.Id<QDateEdit>(1197)->isEnabled());
  ASSERT_TRUE(f.Apply()) << f.status;
  EXPECT_TRUE(m.gas.GetUsePcTime());

  // click() acts as a user would and switches to the typed time. The pickers' values then reach
  // the model as the seven bytes, with 2023 as 0x07 0xE7.
  f.Id<QCheckBox>(1019)->click();
  f.Id<QDateEdit>(1197)->setDate(QDate(2023, 12, 31));
  f.Id<QTimeEdit>(1213)->setTime(QTime(23, 59, 58));
  ASSERT_TRUE(f.Apply()) << f.status;
  EXPECT_FALSE(m.gas.GetUsePcTime());
  EXPECT_EQ(m.gas.GetRtcValue(), (Product::Clock7{0x07, 0xE7, 12, 31, 23, 59, 58}));
}

TEST(Rq130View, FeatureBitsTheInstrumentKeepsSurviveTheApply) {
  ViewFixture f;
  ReadModel m;
  m.gas.featureRead_ = 1;
  // Bits 4, 8 and 9 belong to the instrument, and bit 1 is the one check box 1065 shows. The start
  // value is 0x312.
  m.gas.feature_ = 0x310 | 0x02;
  f.Refresh(m.gas);
  EXPECT_FALSE(f.Id<QCheckBox>(1291)->isChecked());
  EXPECT_TRUE(f.Id<QCheckBox>(1065)->isChecked());
  EXPECT_TRUE(f.view.Config()->IsThreePointCalEnabled());
  f.Id<QCheckBox>(1291)->setChecked(true);
  f.Id<QCheckBox>(1065)->setChecked(false);
  f.Id<QCheckBox>(1067)->setChecked(true);
  ASSERT_TRUE(f.Apply()) << f.status;
  // Bit 1 is gone and bits 0 and 7 are added, giving 0x391. Bits 4, 8 and 9 must come through
  // unchanged; writing only what the check boxes say would lose them.
  EXPECT_EQ(m.gas.GetFeature(), 0x310u | 0x01u | 0x80u);
}

TEST(Rq130View, AnInstrumentWithoutDatalogIntervalKeepsItsOwn) {
  ViewFixture f;
  ReadModel m;
  m.gas.SetInstrumentId(kNoDatalogId);
  m.gas.datalogInterval_ = 0;  // never read
  f.Refresh(m.gas);
  EXPECT_TRUE(f.Id<QWidget>(1432)->isHidden());
  // The field is empty, yet the apply below succeeds: the group is hidden, so its check is skipped
  // and the model's 0 is left in place.
  EXPECT_TRUE(f.Id<QLineEdit>(1070)->text().isEmpty());
  ASSERT_TRUE(f.Apply()) << f.status;
  EXPECT_EQ(m.gas.GetDatalogInterval(), 0);
  // Another instrument shows and writes it.
  ReadModel other;
  // The same view takes a second instrument, so the group hidden for the first has to be shown
  // again.
  f.Refresh(other.gas);
  EXPECT_FALSE(f.Id<QWidget>(1432)->isHidden());
  f.Id<QLineEdit>(1070)->setText("90");
  ASSERT_TRUE(f.Apply()) << f.status;
  EXPECT_EQ(other.gas.GetDatalogInterval(), 90);
}

TEST(Rq130View, ApplyRefusals) {
  ViewFixture f;
  // Nothing is attached yet. The refusal is put together from two texts with a code between them,
  // and no message box has been allowed at this point.
  EXPECT_FALSE(f.Apply());
  EXPECT_EQ(f.status, (T(235) + " #10000003. " + T(674)).toStdString());
  ReadModel m;
  f.Refresh(m.gas);
  f.host.prompt.AllowMessages();
  // A letter in the password fails the page's check, and the apply returns the general refusal
  // text in `status`.
  f.Id<QLineEdit>(1049)->setText("12a");
  EXPECT_FALSE(f.Apply());
  EXPECT_EQ(f.status, T(172).toStdString());
}

// The general values are copied before the sensor records are collected, so a refusing sensor page
// leaves the model half updated: the contrast is already 77 while the sensor record keeps its old
// alarm.
TEST(Rq130View, SensorCollectionFailsAfterTheGeneralValues) {
  ViewFixture f;
  ReadModel m;
  f.Refresh(m.gas);
  f.Id<QSlider>(1225)->setValue(77);
  // An edit that must not arrive, since the page holding it is the one that refuses.
  f.Sensor(1)->record.highAlarm = 99;
  f.Sensor(1)->failCollect = true;
  EXPECT_FALSE(f.Apply());
  EXPECT_EQ(f.status, "page refused");
  EXPECT_EQ(m.gas.GetLcdContrast(), 77);
  EXPECT_NE(m.gas.GetSensorRecords()[1].highAlarm, 99);
}

// The page has room for three sensors, so the fourth has no page to come back from. The apply must
// write the first three and leave the fourth record in the model as it was.
TEST(Rq130View, AFourthSensorKeepsItsRecord) {
  ViewFixture f;
  ReadModel m;
  MultiGasSensorRecord fourth = Sensor(kPid);
  fourth.highAlarm = 123;
  m.state.Sensors({Sensor(kCo), Sensor(kH2s), Sensor(kO2), fourth});
  f.Refresh(m.gas);
  EXPECT_EQ(f.view.Config()->SensorTabs()->count(), 3);
  // An edit on a shown sensor proves that the apply did write records, so the untouched fourth is
  // not merely the result of nothing being copied.
  f.Sensor(0)->record.highAlarm = 50;
  ASSERT_TRUE(f.Apply()) << f.status;
  EXPECT_EQ(m.gas.GetSensorRecords()[0].highAlarm, 50);
  EXPECT_EQ(m.gas.GetSensorRecords()[3].highAlarm, 123);
  EXPECT_EQ(m.gas.GetSensorRecords()[3].sensorId, kPid);
}

TEST(Rq130View, UserGasesNumberedFromOneForTheSensorPages) {
  ViewFixture f;
  ReadModel m;
  m.InstallCoPidWithGases(5, 9);
  f.Refresh(m.gas);
  EXPECT_TRUE(f.view.IsUserGasEnabled());
  std::vector<std::uint16_t> ids;
  for (const GasRecord& gas : f.view.Config()->UserGases()) ids.push_back(gas.gasId);
  // The numbers follow the position in the list, 1 and 2, and not the 5 and 9 passed when the
  // gases were installed.
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{1, 2}));
  // Another id keeps no user gases.
  m.gas.SetInstrumentId(0x00130003);
  f.view.RefreshFromProduct();
  EXPECT_FALSE(f.view.IsUserGasEnabled());
}

TEST(Rq130View, RendersAfterRefreshWithOneAndThreeSensors) {
  const struct {
    const char* name;
    std::vector<MultiGasSensorRecord> sensors;
  } cases[] = {{"rq130_view_one_sensor", {Sensor(kCo)}}, {"rq130_view_three_sensors", {Sensor(kCo), Sensor(kH2s), Sensor(kO2)}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFixture f;
    ReadModel m;
    // The array has a fixed size and only its beginning is overwritten, so sensorCount_ has to be
    // set along with it to say how many records count.
    std::copy(c.sensors.begin(), c.sensors.end(), m.gas.sensors_.begin());
    m.gas.sensorCount_ = static_cast<std::uint16_t>(c.sensors.size());
    m.gas.confidenceLedRead_ = 1;
    f.Refresh(m.gas);
    RenderPage(&f.view, c.name, QSize(1500, 950));
    EXPECT_EQ(f.view.Config()->SensorTabs()->count(), static_cast<int>(c.sensors.size()));
  }
  // At 144 dpi the page grows with its font.
  ViewFixture f;
  ReadModel m;
  f.Refresh(m.gas);
  // Measured before the font changes, to have something to compare the larger page with.
  const int normal = f.view.Config()->sizeHint().width();
  QFont larger = f.view.font();
  // 1.5 is 144 divided by the usual 96 dpi; enlarging the font stands in for a display with that
  // scaling.
  larger.setPointSizeF(larger.pointSizeF() * 1.5);
  f.view.setFont(larger);
  RenderPage(&f.view, "rq130_view_144dpi", QSize(2100, 1300));
  EXPECT_GT(f.view.Config()->sizeHint().width(), normal);
}

}  // namespace
