// The photo-ionisation view: its tab list for each kind of instrument and gas mode, the tab
// handler's hold on the main window's buttons, the gas messages it routes, the fill from a model
// object after a Read and the copy into it before a Write, with fake data pages that record what
// they are asked.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTimeEdit>

#include <algorithm>
#include <cstring>

#include "model/pid/pid_gas.h"
#include "protocol/gas_lib.h"
#include "protocol/value_codec.h"
#include "support/model_read_state.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/multi_gas/dlg_gx680.h"
#include "views/multi_gas/dlg_gx680_cfg.h"
#include "views/multi_gas/multi_gas_view_fakes.h"
#include "views/multi_gas/pid_lamp_gas_list.h"
#include "views/multi_gas/pid_read_model.h"
#include "views/pages/bump_cal_page.h"
#include "views/pages/datalog_page.h"
#include "views/pages/events_page.h"
#include "views/pages/live_readings_page.h"
#include "views/pages/page_factory.h"
#include "views/pages/user_gas_page.h"
#include "vornedlg/ui_text.h"

namespace {

using multi_gas_view_fakes::CallLog;
using multi_gas_view_fakes::Texts;
using multi_gas_view_fakes::ViewFixtureBase;
using namespace pid_read_model;

// Follows the values of a photo-ionisation instrument from the model to the view and back. A test
// prepares a ReadPid, refreshes a ViewFixture from it, changes controls as a user would, and calls
// Apply to see what reaches the model. The fake data pages write what the view asks of them into
// one shared CallLog, while the recording host keeps the calls meant for the main window. Tests
// clear these logs after the refresh when only the later calls matter.
constexpr std::uint32_t kGx680 = 0xA0001;  // 10.6 eV lamp
constexpr std::uint32_t kGx686 = 0xA0006;  // 9.8 eV lamp
// Its tab list has no sampling tab, and neither do those of the variants formed by setting bits 12
// to 15 of this id.
constexpr std::uint32_t kGx685 = 0xA0005;

// Stands in for the user-gas page and records what the view sends it; it holds no gas rows of its
// own.
class FakeUserGasPage : public UserGasPage {
 public:
  FakeUserGasPage(QWidget* parent, CallLog& log) : UserGasPage(parent), log_(log) {}
  // Stores the message as it came instead of merging it into the earlier selection, so a test can
  // see which gas a message carries and that the other one is -1.
  void MergeSensorGasSelection(SensorGasSelection s) override {
    selection = s;
    log_.Log("merge");
  }
  void FillFromProduct() override { log_.Log("user gases filled"); }
  SensorGasSelection selection;

 private:
  CallLog& log_;
};

// A live page whose reading state is a plain flag: a test sets it, and the view's click on the
// start button clears it.
class FakeLivePage : public LiveReadingsPage {
 public:
  FakeLivePage(QWidget* parent, CallLog& log) : LiveReadingsPage(parent), log_(log) {}
  bool IsReading() const override { return reading; }
  // The real button toggles in name only here: this click can end a reading but not begin one, so
  // the log line always means a stop.
  void ClickStartButton() override {
    log_.Log("stop reading");
    reading = false;
  }
  // Reads the first record, so count must be at least 1. The gas id goes into the log to tell a
  // rebuild with the new gas from one with the old.
  void SetupColumns(const MultiGasSensorRecord* sensors, int count) override {
    log_.Log("columns " + std::to_string(count) + " gas " + std::to_string(sensors[0].measurementGasId));
  }
  bool reading = false;

 private:
  CallLog& log_;
};

// Logs only the layout number it is attached with; the model pointer is ignored.
class FakeEventsPage : public EventsPage {
 public:
  FakeEventsPage(QWidget* parent, CallLog& log) : EventsPage(parent), log_(log) {}
  void AttachGX680(PidGas*, int layout) override { log_.Log("events layout " + std::to_string(layout)); }

 private:
  CallLog& log_;
};

// Installs fake data pages for the view's lifetime.
struct FakePages {
  // The lambdas keep a reference to log, so the log has to outlive these pages. TestApp comes
  // first because Qt needs its application object before any widget is made, and the fixture
  // builds this member ahead of the view.
  explicit FakePages(CallLog& log) : kept(Pages()) {
    TestApp();
    PageFactory& pages = Pages();
    pages.userGas = [&log](QWidget* p) -> UserGasPage* { return new FakeUserGasPage(p, log); };
    pages.liveReadings = [&log](QWidget* p) -> LiveReadingsPage* { return new FakeLivePage(p, log); };
    pages.events = [&log](QWidget* p) -> EventsPage* { return new FakeEventsPage(p, log); };
    // The bump and datalog pages are the plain page classes and write nothing to the log.
    pages.bumpCal = [](QWidget* p) { return new BumpCalPage(p); };
    pages.datalog = [](QWidget* p) { return new DatalogPage(p); };
  }
  ~FakePages() { Pages() = kept; }
  PageFactory kept;
};

// Each factor belongs to one lamp, and 0 keeps the gas out of that lamp's lists. With cf98 0 and
// cf106 1.2 a gas is offered on a GX680 but not on a GX686.
CustomGasRecord UserGas(std::uint16_t id, char16_t letter, float cf98, float cf106) {
  CustomGasRecord gas{};
  gas.gasId = id;
  gas.name[0] = u'U';
  gas.name[1] = letter;
  gas.molecularWeight = 50.0f;
  gas.cf98 = cf98;
  gas.cf106 = cf106;
  return gas;
}

// The lamp's library list of an instrument, as the page orders it.
PidLampGasList LampList(std::uint32_t instrument) {
  GasLib library;
  PidLampGasList list;
  list.Fill(library, instrument);
  return list;
}

// A model object as a Read leaves it: a GX680 in ppm whose values the page's checks accept.
struct ReadPid {
  ReadPid() : state(gas) {
    gas.SetInstrumentId(kGx680);
    // Written in lower case on purpose of the fill: the page is expected to show them in capitals.
    gas.SetIdentityTexts("pid000000001", "v1.2.0.0");
    gas.SetProductModel("gx680");
    state.GasOption() = 0;
    SetAcceptedSettings(gas, state);
    const PidLampGasList list = LampList(kGx680);
    // Library row 0 becomes the measurement gas and row 1 the calibration gas, so the two combos
    // start on different rows.
    state.MeasurementGasId() = list.At(0)->id;
    state.CalibrationGasId() = list.At(1)->id;
    // The setters above may leave commands waiting in the model; a test starts without them.
    gas.ClearPendingCommands();
  }
  // Turns the model into a GX686 in the given gas mode: 0 is VOC, 1 benzene and 2 butadiene. Both
  // gases are chosen again from the 9.8 eV list, since ids taken from the GX680's list need not be
  // in it.
  void MakeVoc(std::uint8_t mode) {
    gas.SetInstrumentId(kGx686);
    state.GasOption() = mode;
    const PidLampGasList list = LampList(kGx686);
    state.MeasurementGasId() = list.At(0)->id;
    state.CalibrationGasId() = list.At(1)->id;
  }
  TestPid gas;
  PidGasReadState state;
};

// The member order matters: the pages write to log, and the view takes its pages from the
// installed factory, so log and pages come before it and are destroyed after it.
struct ViewFixture : ViewFixtureBase<ViewFixture> {
  explicit ViewFixture(CDlgGX680::Settings settings = {}) : pages(log), view(nullptr, settings) {
    view.SetHost(&host);
    // Lets message boxes come up without being announced; tests read them afterwards from
    // prompt.messages.
    host.prompt.AllowMessages();
  }
  QComboBox* Combo(int id) { return Id<QComboBox>(id); }
  QString TextOf(int id) { return Id<QLineEdit>(id)->text(); }
  void SetText(int id, const QString& text) { Id<QLineEdit>(id)->setText(text); }
  // The family's own live page, which logs its columns.
  FakeLivePage* Live() { return static_cast<FakeLivePage*>(view.LiveReadings()); }
  FakeUserGasPage* UserGasPageOf() { return static_cast<FakeUserGasPage*>(view.UserGas()); }
  bool Apply(std::string& status) { return view.ApplyToProduct(status); }

  CallLog log;
  FakePages pages;
  RecordingViewHost host;
  CDlgGX680 view;
};

QString T(int id) { return UiText(id); }

TEST(Gx680View, TabListsByInstrumentAndGasMode) {
  const QString config = T(288), userGas = T(289), datalog = T(290), events = T(291), sampling = T(292), live = T(251);
  // The user-gas tab needs custom gases and, on a GX686, also gas mode 0; a GX680 keeps it in mode
  // 1. The live tab comes last and only when live readings are available.
  struct Case {
    const char* name;
    std::uint32_t instrument;
    std::uint8_t gasOption;
    bool customGases;
    bool liveReadings;
    QStringList tabs;
  } cases[] = {
      {"GX686 VOC mode with user gases", kGx686, 0, true, false, {config, userGas, datalog, sampling, events}},
      {"GX686 benzene mode with user gases", kGx686, 1, true, false, {config, datalog, sampling, events}},
      {"GX686 butadiene mode", kGx686, 2, true, true, {config, datalog, sampling, events, live}},
      {"GX680 keeps its user gases in any mode", kGx680, 1, true, false, {config, userGas, datalog, sampling, events}},
      {"GX680 without user gases", kGx680, 0, false, true, {config, datalog, sampling, events, live}},
      {"GX685", kGx685, 0, false, false, {config, datalog, events}},
      {"GX685 variant", kGx685 | 0xF000, 0, true, true, {config, userGas, datalog, events, live}},
      {"GX685 other variant", kGx685 | 0x1000, 0, false, false, {config, datalog, events}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFixture f;
    ReadPid m;
    m.gas.SetInstrumentId(c.instrument);
    m.state.GasOption() = c.gasOption;
    // Factors for both lamps, so the gas is usable on each instrument and only the mode and the
    // instrument decide about the tab.
    if (c.customGases) m.state.CustomGases({UserGas(1, u'A', 1.5f, 1.5f)});
    m.state.LiveReadingAvailable() = c.liveReadings ? 1 : 0;
    f.Refresh(m.gas);
    EXPECT_EQ(f.Tabs(), c.tabs);
    // Text and page type cross over here: the tab labelled with text 291 opens the bump page, and
    // the sampling tab opens the events page.
    EXPECT_EQ(f.view.GetPageTypeAt(static_cast<int>(f.Tabs().indexOf(events))), CMultiGasViewHost::kBumpCalPage);
    if (f.Tabs().contains(sampling)) {
      EXPECT_EQ(f.view.GetPageTypeAt(static_cast<int>(f.Tabs().indexOf(sampling))), CMultiGasViewHost::kEventsPage);
    }
    EXPECT_EQ(f.view.ShownPageType(), CMultiGasViewHost::kConfigPage);
    EXPECT_EQ(f.view.TabBar()->currentIndex(), 0);
    // The user-gas flag follows the tab.
    EXPECT_EQ(f.view.IsUserGasEnabled(), f.Tabs().contains(userGas));
  }
}

TEST(Gx680View, NoTabYetShowsTheConfigurationAndTheEventPageTakesTheSamplingLayout) {
  ViewFixture f;
  // An empty tab bar reports a current index of -1, which has to map to the configuration page.
  EXPECT_EQ(f.view.GetPageTypeAt(f.view.TabBar()->currentIndex()), CMultiGasViewHost::kConfigPage);
  EXPECT_EQ(f.view.ShownPageType(), CMultiGasViewHost::kConfigPage);
  ReadPid m;
  f.view.AttachProduct(nullptr, &m.gas);
  EXPECT_EQ(f.log.calls, Texts{"events layout 1"});
}

// Entering the live tab suspends the main window's buttons and leaving it resumes them, but only
// in datalog states 0 and 4. In states 1 to 3 the host hears nothing, yet a running reading is
// stopped in every state.
TEST(Gx680View, LiveReadingsTabHoldsTheButtonsOnlyWhileNoDownloadRuns) {
  for (int state = 0; state <= 4; ++state) {
    SCOPED_TRACE(state);
    ViewFixture f;
    ReadPid m;
    m.state.LiveReadingAvailable() = 1;
    f.Refresh(m.gas);
    f.host.ClearCalls();
    f.view.SetDatalogOption(state);
    f.ClickTab(CMultiGasViewHost::kLiveReadingsPage);
    EXPECT_EQ(f.view.ShownPageType(), CMultiGasViewHost::kLiveReadingsPage);
    // Set directly, since opening the tab does not start a reading in the fake.
    f.Live()->reading = true;
    f.log.calls.clear();
    f.ClickTab(CMultiGasViewHost::kEventsPage);
    EXPECT_EQ(f.view.ShownPageType(), CMultiGasViewHost::kEventsPage);
    EXPECT_EQ(f.log.calls, Texts{"stop reading"});
    const bool idle = state == 0 || state == 4;
    EXPECT_EQ(f.host.Calls(), idle ? (Texts{"SuspendButtons", "ResumeButtons"}) : Texts{});
  }
  // Without live readings no tab change tells the main window anything.
  ViewFixture f;
  ReadPid m;
  f.Refresh(m.gas);
  f.host.ClearCalls();
  for (const int type : {CMultiGasViewHost::kDatalogPage, CMultiGasViewHost::kBumpCalPage, CMultiGasViewHost::kConfigPage}) {
    f.ClickTab(type);
  }
  EXPECT_TRUE(f.host.Calls().empty());
}

// The page's gas choice reaches the user-gas page as one word of sensor 0's selection.
TEST(Gx680View, UserChoosingAGasMergesItsWord) {
  ViewFixture f;
  ReadPid m;
  m.state.CustomGases({UserGas(1, u'A', 1.0f, 1.0f)});
  f.Refresh(m.gas);
  FakeUserGasPage* page = f.UserGasPageOf();
  // Throws away the selection that the refresh sent, so the checks see only the message caused by
  // the pick.
  page->selection = {};
  ChooseEntry(f.Combo(1097), 0);  // the user gas, as the user picks it
  // The chosen gas travels as its id, 1, and not as its row, 0. The -1 marks the gas this message
  // says nothing about.
  EXPECT_EQ(page->selection.measurementGas, 1);
  EXPECT_EQ(page->selection.calibrationGas, -1);
  ChooseEntry(f.Combo(1093), 0);
  EXPECT_EQ(page->selection.calibrationGas, 1);
  EXPECT_EQ(page->selection.measurementGas, -1);
}

TEST(Gx680View, SavedUserGasesRebuildTheListsForTheLamp) {
  ViewFixture f;
  ReadPid m;
  m.MakeVoc(0);
  f.Refresh(m.gas);
  // Counted while the instrument has no user gases, so this is the number of library rows alone.
  const int libraryRows = f.Combo(1093)->count();
  // The instrument now has two user gases; only the second has a 9.8 eV factor.
  m.state.CustomGases({UserGas(1, u'A', 0.0f, 1.2f), UserGas(2, u'B', 0.8f, 1.0f)});
  // The list is read again from the model. UA has a 9.8 eV factor of 0 and is dropped, so one user
  // gas remains and UB lands on row 0, above the library rows.
  f.view.OnUserGasListChanged();
  EXPECT_EQ(f.view.Config()->GetUserGasCount(), 1u);
  for (const int id : {1093, 1097}) {
    EXPECT_EQ(f.Combo(id)->count(), libraryRows + 1);
    EXPECT_EQ(f.Combo(id)->itemText(0), "UB");
  }
}

TEST(Gx680View, FillsBenzeneModeWithItsFixedGases) {
  ViewFixture f;
  ReadPid m;
  m.MakeVoc(1);
  // This gas has a 9.8 eV factor and would be listed in VOC mode; the fixed mode still shows a
  // single entry in each combo.
  m.state.CustomGases({UserGas(1, u'A', 0.8f, 1.0f)});
  f.Refresh(m.gas);
  EXPECT_EQ(f.view.Config()->findChild<QGroupBox*>("1353")->title(), "Sensor (Benzene Mode)");
  GasLib library;
  // The name is a view without a promised terminating zero, so its length is passed along when it
  // is turned into a QString.
  const std::string_view name = library.GetNameById(m.gas.GetMeasurementGasId());
  const QString measured = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  // Each combo is paired with the label of its own factor: 1093 is the calibration gas and 1097
  // the measurement gas.
  for (const auto& [combo, factor] : {std::pair{1093, 1358}, std::pair{1097, 1359}}) {
    EXPECT_EQ(f.Combo(combo)->count(), 1);
    EXPECT_EQ(f.Combo(combo)->currentIndex(), 0);
    EXPECT_FALSE(f.Combo(combo)->isEnabled());
    EXPECT_EQ(f.Id<QLabel>(factor)->text(), "1.00");
  }
  EXPECT_EQ(f.Combo(1097)->currentText(), measured);
  EXPECT_FALSE(f.view.IsUserGasEnabled());
  RenderPage(&f.view, "gx680_view_benzene");
}

TEST(Gx680View, FillsVocModeWithTheLampsUserGasesFirst) {
  ViewFixture f;
  ReadPid m;
  m.MakeVoc(0);
  m.state.CustomGases({UserGas(1, u'A', 0.0f, 1.2f), UserGas(2, u'B', 0.8f, 1.0f)});
  m.state.CalibrationGasId() = 2;
  f.Refresh(m.gas);
  const PidLampGasList lamp = LampList(kGx686);
  for (const int id : {1093, 1097}) {
    ASSERT_EQ(f.Combo(id)->count(), static_cast<int>(lamp.Count()) + 1);
    EXPECT_EQ(f.Combo(id)->itemText(0), "UB");
    EXPECT_TRUE(f.Combo(id)->isEnabled());
  }
  EXPECT_EQ(f.Combo(1093)->currentIndex(), 0);
  // UB's factor for this lamp, 0.80, and not its 10.6 eV factor of 1.00.
  EXPECT_EQ(f.Id<QLabel>(1358)->text(), "0.80");
  EXPECT_EQ(f.Combo(1097)->currentIndex(), 1) << "the first library gas, below the one user gas";
  EXPECT_TRUE(f.view.IsUserGasEnabled());
  // The refresh itself hands the gas choice on to the user-gas page, without any pick by the user.
  EXPECT_EQ(f.UserGasPageOf()->selection.calibrationGas, 2);
  RenderPage(&f.view, "gx680_view_voc");
}

TEST(Gx680View, LibraryGasSitsBelowEveryListedUserGas) {
  ViewFixture f;
  ReadPid m;
  m.state.CustomGases({UserGas(1, u'A', 0.0f, 1.2f), UserGas(2, u'B', 0.0f, 1.0f)});
  const PidLampGasList lamp = LampList(kGx680);
  ASSERT_GE(lamp.Count(), 2u);
  const std::size_t last = lamp.Count() - 1;
  m.state.CalibrationGasId() = lamp.At(last)->id;
  f.Refresh(m.gas);
  // Both user gases have a 10.6 eV factor, so they take rows 0 and 1 and library gas n sits at row
  // 2 + n. A cf98 of 0 does not matter on this lamp.
  EXPECT_EQ(f.Combo(1093)->currentIndex(), static_cast<int>(2 + last));
  EXPECT_EQ(f.Id<QLabel>(1358)->text(), QString::number(static_cast<double>(lamp.At(last)->factor), 'f', 2));
}

// Feature bit 0x10 and the interval width together pick one of four layouts: wide gives 0 or 1,
// narrow gives 2 or 3, the lower number being the one with 3-point calibration.
TEST(Gx680View, FillsIntervalsClockAndIdentity) {
  struct Case {
    const char* name;
    bool wide;
    std::uint32_t feature;
    int layout;
  } cases[] = {
      {"16-bit, 3-point", true, 0x10, 0},
      {"16-bit", true, 0, 1},
      {"8-bit, 3-point", false, 0x10, 2},
      {"8-bit", false, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFixture f;
    // Marker texts: an instrument with 8-bit intervals must leave both fields alone, so 77 and 11
    // survive the refresh there, while a wide one overwrites them with 180 and 30.
    f.SetText(1045, "77");
    f.SetText(1218, "11");
    const QDate shown = f.Id<QDateEdit>(1197)->date();
    ReadPid m;
    m.gas.SetWideIntervals(c.wide);
    m.gas.SetFeatureBits(c.feature);
    // The year is stored high byte first: 0x07E9 is 2025. Month 13 makes the date impossible, so
    // the picker has to keep the date it showed before the refresh.
    Product::Clock7 clock{0x07, 0xE9, 13, 2, 10, 11, 12};  // month 13
    m.gas.SetRtcValue(clock);
    f.Refresh(m.gas);
    EXPECT_EQ(f.view.Config()->GetIntervalLayout(), c.layout);
    EXPECT_EQ(f.TextOf(1045), c.wide ? "180" : "77");
    EXPECT_EQ(f.TextOf(1218), c.wide ? "30" : "11");
    EXPECT_EQ(f.Id<QDateEdit>(1197)->date(), shown);
    EXPECT_TRUE(f.Id<QCheckBox>(1019)->isChecked());
    EXPECT_EQ(f.TextOf(1012), "PID000000001");
    EXPECT_EQ(f.TextOf(1038), "GX680");
    EXPECT_EQ(f.TextOf(1015), "V1.2.0.0");
    EXPECT_EQ(f.view.Config()->GetPasswordText(), "1234");
  }
}

// ---- apply ----

TEST(Gx680View, ApplyRefusesWithoutProductOrWithABadPassword) {
  ViewFixture f;
  std::string status;
  // No product is attached yet, so the apply fails with a status text and without touching a
  // model.
  EXPECT_FALSE(f.Apply(status));
  EXPECT_EQ(status, (T(235) + " #10000002. " + T(674)).toStdString());
  EXPECT_EQ(f.host.Calls().front(), "ClearStatusText");

  ReadPid m;
  f.Refresh(m.gas);
  // Ten digits are one too many, as the nine accepted further down show. The second text has an
  // allowed length but contains a Greek letter.
  for (const char* password : {"0123456789", "12\u03A94"}) {
    SCOPED_TRACE(password);
    f.host.prompt.messages.clear();
    f.view.Config()->SetPasswordText(QString::fromUtf8(password));
    EXPECT_FALSE(f.Apply(status));
    EXPECT_EQ(status, T(172).toStdString());
    EXPECT_EQ(f.host.prompt.messages, QStringList{T(CDlgGX680Cfg::kPasswordText)});
    EXPECT_EQ(m.gas.GetPasswordText(), "1234") << "nothing reaches the product";
  }
  f.view.Config()->SetPasswordText("012345678");
  ASSERT_TRUE(f.Apply(status)) << status;
  EXPECT_EQ(m.gas.GetPasswordText(), "012345678");
}

TEST(Gx680View, ApplyWritesTheLanguageTheEntryStandsFor) {
  ViewFixture f;
  ReadPid m;
  // Bits 0 and 2 are set, so the combo offers languages 0 and 2 in two rows. Row 1 therefore has
  // to be written as 2; writing the row number would give 1.
  m.state.LanguageBitmap() = 0b0101;
  m.state.Language() = 0;
  f.Refresh(m.gas);
  ASSERT_EQ(f.Combo(1101)->count(), 2);
  f.Combo(1101)->setCurrentIndex(1);
  std::string status;
  ASSERT_TRUE(f.Apply(status)) << status;
  EXPECT_EQ(m.gas.GetLanguage(), 2);
}

TEST(Gx680View, ApplyClockFollowsSyncTime) {
  ViewFixture f;
  ReadPid m;
  f.Refresh(m.gas);
  const QDateTime fixed(QDate(2031, 5, 6), QTime(7, 8, 9));
  // A fixed clock makes the date check exact; the real time could change between the apply and the
  // comparison.
  f.view.Config()->Clock().SetNow([fixed] { return fixed; });
  std::string status;
  ASSERT_TRUE(f.Apply(status)) << status;
  EXPECT_TRUE(m.gas.GetUsePcTime());
  EXPECT_EQ(f.Id<QDateEdit>(1197)->date(), fixed.date());

  // Unticks the sync box, so the date and time typed below are used in place of the PC time.
  f.Id<QCheckBox>(1019)->click();
  f.Id<QDateEdit>(1197)->setDate(QDate(2030, 12, 31));
  f.Id<QTimeEdit>(1213)->setTime(QTime(23, 58, 57));
  ASSERT_TRUE(f.Apply(status)) << status;
  EXPECT_FALSE(m.gas.GetUsePcTime());
  // 0x07EE is 2030, high byte first, followed by month, day, hour, minute and second.
  const Product::Clock7 expected{0x07, 0xEE, 12, 31, 23, 58, 57};
  EXPECT_EQ(m.gas.GetRtcValue(), expected);
}

TEST(Gx680View, ApplyChangedMeasurementGasRebuildsTheLiveColumnsAndKeepsTheUnit) {
  ViewFixture f;
  ReadPid m;
  f.Refresh(m.gas);
  const PidLampGasList lamp = LampList(kGx680);
  ASSERT_GE(lamp.Count(), 2u);
  f.log.calls.clear();
  f.Combo(1097)->setCurrentIndex(1);  // the calibration gas's row
  std::string status;
  ASSERT_TRUE(f.Apply(status)) << status;
  EXPECT_EQ(m.gas.GetMeasurementGasId(), lamp.At(1)->id);
  EXPECT_EQ(m.gas.GetCalibrationGasId(), lamp.At(1)->id);
  EXPECT_EQ(m.gas.GetMeasurementUnit(), kPpm);
  // Exactly one rebuild, for one sensor, already carrying the new measurement gas.
  EXPECT_EQ(f.log.calls, Texts{"columns 1 gas " + std::to_string(lamp.At(1)->id)});

  // Nothing changed: the columns stay.
  f.log.calls.clear();
  ASSERT_TRUE(f.Apply(status)) << status;
  EXPECT_TRUE(f.log.calls.empty());
}

TEST(Gx680View, ApplyKeepsAStoredGasThatNeitherListHolds) {
  ViewFixture f;
  ReadPid m;
  m.state.CalibrationGasId() = 5;  // a user gas slot the instrument did not report
  f.Refresh(m.gas);
  // An id found in neither list leaves the combo without a selection and the factor at 0.00. The
  // apply must treat that as no choice and keep the stored 5.
  ASSERT_EQ(f.Combo(1093)->currentIndex(), -1);
  EXPECT_EQ(f.Id<QLabel>(1358)->text(), "0.00");
  std::string status;
  ASSERT_TRUE(f.Apply(status)) << status;
  EXPECT_EQ(m.gas.GetCalibrationGasId(), 5);
}

// In modes 1 and 2 the combos are fixed, so what they show must not be written back over the ids
// the instrument holds.
TEST(Gx680View, ApplyInFixedGasModesLeavesGasesAndUnit) {
  for (const std::uint8_t mode : {1, 2}) {
    SCOPED_TRACE(int{mode});
    ViewFixture f;
    ReadPid m;
    m.MakeVoc(mode);
    f.Refresh(m.gas);
    const std::uint16_t measurement = m.gas.GetMeasurementGasId();
    const std::uint16_t calibration = m.gas.GetCalibrationGasId();
    f.log.calls.clear();
    std::string status;
    ASSERT_TRUE(f.Apply(status)) << status;
    EXPECT_EQ(m.gas.GetMeasurementGasId(), measurement);
    EXPECT_EQ(m.gas.GetCalibrationGasId(), calibration);
    EXPECT_EQ(m.gas.GetMeasurementUnit(), kPpm);
    EXPECT_TRUE(f.log.calls.empty());
  }
}

TEST(Gx680View, ApplyChannelOnlyForModulesWithChannelsAndIntervalsOnlyWhenWide) {
  const struct {
    std::uint8_t module;
    bool channelWritten;
  } cases[] = {{0, false}, {5, false}, {7, false}, {4, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.module});
    ViewFixture f;
    ReadPid m;
    m.gas.SetWirelessModuleEntry(0, c.module);
    // Differs from the 3 chosen on the page, so the value after the apply tells whether the
    // channel was written (module 4) or left alone (0, 5 and 7).
    m.gas.SetCommunicationChannel(9);
    f.Refresh(m.gas);
    f.view.Config()->SelectWirelessChannel(3);
    std::string status;
    ASSERT_TRUE(f.Apply(status)) << status;
    EXPECT_EQ(m.gas.GetCommunicationChannel(), c.channelWritten ? 3 : 9);
  }
  // A channel the module's list does not hold shows no row and goes back as read.
  for (const std::uint8_t module : {4, 6}) {
    for (const std::uint8_t channel : {0, 17, 200}) {
      SCOPED_TRACE(std::to_string(module) + " " + std::to_string(channel));
      ViewFixture f;
      ReadPid m;
      m.gas.SetWirelessModuleEntry(0, module);
      m.gas.SetCommunicationChannel(channel);
      f.Refresh(m.gas);
      std::string status;
      ASSERT_TRUE(f.Apply(status)) << status;
      EXPECT_EQ(m.gas.GetCommunicationChannel(), channel);
    }
  }
  ViewFixture f;
  ReadPid m;
  m.gas.SetWideIntervals(false);
  m.gas.SetBumpInterval(0);
  m.gas.SetCalInterval(0);
  f.Refresh(m.gas);
  // Typed into fields that do not apply to an 8-bit instrument; the zeros in the model have to
  // survive the apply.
  f.SetText(1045, "100");
  f.SetText(1218, "20");
  std::string status;
  ASSERT_TRUE(f.Apply(status)) << status;
  EXPECT_EQ(m.gas.GetCalInterval(), 0);
  EXPECT_EQ(m.gas.GetBumpInterval(), 0);
}

TEST(Gx680View, ApplyWritesTheOptionsIntoTheFeatureWordKeepingItsOtherBits) {
  ViewFixture f;
  ReadPid m;
  // 0x08 stands for the comfort beep and 0x100 for an option this page does not own. The two
  // clicks set 0x01 and clear 0x08, so 0x108 becomes 0x101.
  m.gas.SetFeatureBits(0x100 | 0x08);
  f.Refresh(m.gas);
  f.Id<QCheckBox>(1063)->click();  // fast startup on
  f.Id<QCheckBox>(1068)->click();  // comfort beep off
  std::string status;
  ASSERT_TRUE(f.Apply(status)) << status;
  EXPECT_EQ(m.gas.GetFeature(), 0x100u | 0x01u);
}

}  // namespace
