// The diffusion multi-gas view and its configuration page: the page's checks and sub-tabs over a
// sensor-page fake, the device user rules, the tab list of the host, feature bit 0x10, and the
// fill from a model object after a Read and the copy into it before a Write for both families.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cstring>
#include <set>

#include "controls/color_edit.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "support/memory_user_table.h"
#include "support/model_read_state.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/multi_gas/dlg_gx900_sensor_summary.h"
#include "views/multi_gas/dlg_gx920.h"
#include "views/multi_gas/dlg_gx920_cfg.h"
#include "views/multi_gas/multi_gas_view_fakes.h"
#include "views/pages/bump_cal_page.h"
#include "views/pages/datalog_page.h"
#include "views/pages/page_factory.h"
#include "views/pages/user_gas_page.h"
#include "views/user_dialog.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr std::uint32_t kCo = 0xFFFE0001;
constexpr std::uint32_t kO2 = 0xFFFE0003;
constexpr std::uint32_t kPid = 0xFFFE0006;
constexpr std::uint32_t kH2s = 0xFFFE0002;
// In this family the low half 4 brings the Summary tab and 3 does not; the same 4 under the high
// half 0x0017 brings none.
constexpr std::uint32_t kWithSummary = 0x00120004;
constexpr std::uint32_t kWithoutSummary = 0x00120003;
constexpr std::uint32_t kFamily22 = 0x00170000;

constexpr std::uint32_t kSetCurrentUser = 0x10012C00;
constexpr std::uint32_t kSetInterval = 0x10FFF305;
constexpr std::uint32_t kSetUnit = 0x10004A00;
constexpr std::uint32_t kSetTimeFormat = 0x10015E00;
constexpr std::uint32_t kSetLanguage = 0x10011000;
constexpr std::uint32_t kSetAlarmMode = 0x10011400;
constexpr std::uint32_t kSetFeature = 0x10003C00;
constexpr std::uint32_t kSetRtc = 0x10001000;

// Keeps the record it is given and hands the same one back, so an apply sees the sensors as they
// were read. ValidateAll counts its calls and passes, so a failed check of the whole page comes
// from the page's own fields.
class FakeSensorPage : public SensorPage {
 public:
  using SensorPage::SensorPage;
  void SetSensor(const MultiGasSensorRecord& record) override { record_ = record; }
  std::uint32_t GetSensorType() const override { return record_.sensorId; }
  void SetIntervals(int bump, int cal, bool apply) override {
    intervals = std::to_string(bump) + " " + std::to_string(cal) + (apply ? " all" : "");
  }
  bool ValidateAll() override {
    ++validated;
    return true;
  }
  // The pointer leads to the page's own member: it is valid while the page lives, and the next
  // SetSensor changes what it shows.
  const MultiGasSensorRecord* CollectSettings(std::string&) override { return &record_; }
  MultiGasSensorRecord record_;
  std::string intervals;
  int validated = 0;
};

// Sensor pages are the fake; the data pages are the program's blank ones.
struct FakeSensorPages {
  // kept copies the factories in the initializer list, before the body replaces them, and the
  // destructor puts them back for the tests that follow. TestApp() runs before any page is made
  // here, since Qt needs its application object before the first widget.
  FakeSensorPages() : kept(Pages()) {
    TestApp();
    Pages().sensor = [](QWidget* parent) -> SensorPage* { return new FakeSensorPage(parent); };
    Pages().userGas = [](QWidget* parent) { return new UserGasPage(parent); };
    Pages().datalog = [](QWidget* parent) { return new DatalogPage(parent); };
    Pages().bumpCal = [](QWidget* parent) { return new BumpCalPage(parent); };
  }
  ~FakeSensorPages() { Pages() = kept; }
  PageFactory kept;
};

MultiGasSensorRecord Sensor(std::uint32_t id) {
  MultiGasSensorRecord record;
  record.enabled = 1;
  record.moduleId = record.sensorId = id;
  return record;
}

struct TestDiffusion : MulDiffuGas {
  void SetVersion(const char* text) { std::strcpy(MutableVersionNumber(), text); }
  void SetSerial(const char* text) { std::strcpy(MutableProductSn(), text); }
};

// A model object as a Read leaves it: a family-14 detector with a Summary, CO and O2, values the
// page's checks accept.
struct ReadModel {
  // state is built over gas, so gas must be declared before it. The intervals lie inside the
  // page's limits, 60 in [1, 3600] and 5 in [0, 10]. The single language is why the apply test
  // expects no language command.
  explicit ReadModel(std::uint32_t id = kWithSummary) : state(gas) {
    gas.SetInstrumentId(id);
    gas.SetVersion("0.0.10.0");
    gas.SetSerial("GXD000000001");
    state.Sensors({Sensor(kCo), Sensor(kO2)});
    state.Password("1234");
    state.DatalogInterval() = 60;
    state.ConfidenceLedInterval() = 5;
    state.ConfidenceLedRead() = 1;
    state.AlarmModel() = 1;
    // The bits add up to 0x15. Bit 0x02 is clear, so box 1065 starts unchecked, and checking it
    // makes the value 0x17.
    state.Feature() = 0x10 | 0x04 | 0x01;
    state.FeatureRead() = 1;
    state.Languages({0}, 0);
    gas.Product::SetRtcValue({0x07, 0xEA, 3, 4, 10, 20, 30});
  }
  // The set drops order and repeats: the tests ask whether a command is queued, not when or how
  // often.
  std::set<std::uint32_t> Pending() const {
    std::set<std::uint32_t> uids;
    for (const CommandStep& step : state.Pending()) uids.insert(step.uid);
    return uids;
  }
  TestDiffusion gas;
  MulDiffuGasReadState state;
};

// pages is the first member, so the fake factories are in place before view is built, and they are
// put back after view is gone. users and host also outlive the view, which reaches both through
// its host pointer.
struct ViewFixture : multi_gas_view_fakes::ViewFixtureBase<ViewFixture> {
  explicit ViewFixture(CDlgGX920::Settings settings = {}) : view(nullptr, "CDlgGX920", settings) {
    view.SetHost(&host);
    host.userTables = [this] { return std::make_unique<MemoryUserTable>(users); };
  }
  bool Apply(MulDiffuGas& gas) {
    std::string text;
    Refresh(gas);
    return view.ApplyToProduct(text);
  }
  CDlgGX920Cfg& Cfg() { return *view.Config(); }
  // The cast holds because the factory above makes the sensor pages as FakeSensorPage; i must be
  // the index of an existing page.
  FakeSensorPage* Fake(int i) { return static_cast<FakeSensorPage*>(Cfg().SensorPageAt(i)); }

  FakeSensorPages pages;
  UserRows users;
  RecordingViewHost host;
  CDlgGX920 view;
};

QString T(int id) { return UiText(id); }

// The quiet check lets an empty password or interval pass, while the strict one refuses both with
// a message. Marking differs as well: after the strict check an empty interval is marked invalid
// and an empty password is not. The limits 0 and 3600 belong to their ranges and pass both checks.
TEST(Gx920ConfigPage, FieldChecksQuietAndStrict) {
  struct Case {
    const char* name;
    int field;
    const char* typed;
    bool quietPasses;
    QString strictText;  // empty: the strict check passes
    bool marked;
  } cases[] = {
      {"password 12", 1049, "12", false, T(273), true},
      {"password empty", 1049, "", true, T(274), false},
      {"heartbeat 0", 1071, "0", true, {}, false},
      {"heartbeat 1.0", 1071, "1.0", false, T(681), true},
      {"heartbeat letter", 1071, "1a", false, T(681), true},
      {"heartbeat 11", 1071, "11", false, T(682) + " [0, 10].", true},
      {"datalog empty", 1070, "", true, T(315) + " [1, 3600].", true},
      {"datalog 3600", 1070, "3600", true, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFixture f;
    f.Cfg().SetViewHost(&f.host);
    auto* edit = f.Id<CColorEdit>(c.field);
    edit->setText(c.typed);
    // Setting the text must raise no message by itself. The quiet check below also runs before any
    // message is announced, so a box from it would be unexpected.
    EXPECT_TRUE(f.host.prompt.prompts.empty());
    const auto check = [&](bool quiet) {
      if (c.field == 1049) return f.Cfg().ValidatePassword(quiet);
      if (c.field == 1071) return f.Cfg().ValidateConfidenceInterval(quiet);
      return f.Cfg().ValidateDatalogInterval(quiet);
    };
    EXPECT_EQ(check(true), c.quietPasses);
    if (!c.strictText.isEmpty()) f.host.prompt.ExpectMessage(Prompt::Answer::kOk, c.strictText);
    EXPECT_EQ(check(false), c.strictText.isEmpty());
    EXPECT_TRUE(f.host.prompt.Done());
    EXPECT_EQ(edit->BkColor() == CColorEdit::kInvalidBackground, c.marked);
  }
}

// ValidateAll goes on after a failure. The empty password and, where it is checked, the empty
// interval are reported one after the other, and the sensor pages are still validated. Three
// sensors are set up in each case, yet family 22 expects two validated pages and family 14 three.
TEST(Gx920ConfigPage, ValidateAllChecksEveryFieldAndTheFamilysSensorPages) {
  struct Case {
    const char* name;
    std::uint32_t id;
    bool intraMode;
    int validatedPages;
    bool datalogChecked;  // a hidden interval is not written and not checked
  } cases[] = {{"family 14 intra mode", kWithoutSummary, true, 3, true},
               {"family 14", kWithoutSummary, false, 3, false},
               {"family 22", kFamily22, false, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDlgGX920::Settings settings;
    settings.gx920IntraMode = c.intraMode;
    ViewFixture f(settings);
    ReadModel m(c.id);
    m.state.Sensors({Sensor(kCo), Sensor(kO2), Sensor(kH2s)});
    m.state.Password("");
    f.Refresh(m.gas);
    // The field is emptied after the refresh, because the refresh fills it with the model's 60.
    f.Cfg().SetDatalogIntervalText("");
    f.host.prompt.ExpectMessage(Prompt::Answer::kOk, T(274));
    if (c.datalogChecked) f.host.prompt.ExpectMessage(Prompt::Answer::kOk, T(315) + " [1, 3600].");
    EXPECT_FALSE(f.Cfg().ValidateAll());
    EXPECT_TRUE(f.host.prompt.Done());
    int validated = 0;
    for (int i = 0; i < 3; ++i) validated += f.Fake(i)->validated;
    EXPECT_EQ(validated, c.validatedPages);
  }
}

// With a Summary in tab 0, sensor i sits in tab i + 1: row 0 renames tab 1, and index 2 is sensor
// page 1. Without a Summary there is no such offset, and a display name change must leave the tab
// texts alone.
TEST(Gx920ConfigPage, SubTabsWithAndWithoutSummary) {
  ViewFixture f;
  ReadModel summary(kWithSummary);
  f.Refresh(summary.gas);
  QTabWidget* tabs = f.Cfg().SensorTabs();
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), T(347));
  EXPECT_EQ(tabs->currentWidget(), f.Cfg().Summary());
  tabs->setCurrentIndex(2);
  EXPECT_EQ(tabs->currentWidget(), f.Cfg().SensorPageAt(1));
  // A summary row's new display name renames its own sensor's tab.
  f.Cfg().OnDisplayNameChanged(0, "MINE");
  EXPECT_EQ(tabs->tabText(1), "MINE");
  // 0x816: every page in use gets both intervals and apply-to-all.
  f.Cfg().OnIntervalsChanged(180, 90, true);
  EXPECT_EQ(f.Fake(0)->intervals, "180 90 all");
  EXPECT_EQ(f.Fake(1)->intervals, "180 90 all");
  // A row beyond the pages in use is ignored.
  f.Cfg().OnSensorCheckClicked(3, 0, true);

  ReadModel plain(kWithoutSummary);
  // The same view now gets an instrument without a Summary while tab 2 is selected. The count
  // drops to two and the selection has to land on the first sensor page.
  f.Refresh(plain.gas);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->currentWidget(), f.Cfg().SensorPageAt(0));
  f.Cfg().OnDisplayNameChanged(0, "NONE");
  EXPECT_NE(tabs->tabText(0), "NONE");
  EXPECT_NE(tabs->tabText(1), "NONE");
  // A family-22 id whose low part is a summary id has no Summary tab either.
  ReadModel family22(kFamily22 | 0x0004);
  f.Refresh(family22.gas);
  EXPECT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->currentWidget(), f.Cfg().SensorPageAt(0));
}

TEST(Gx920ConfigPage, DeviceUsersOfModel14WithEightCharacterNames) {
  ViewFixture f;
  int dialogs = 0;
  const UserDialogFactory kept = UserDialogs();
  // The factory counts the requests and returns null, so no dialog opens and the page has to cope
  // with getting none.
  UserDialogs() = [&](const UserRecord&, QWidget*, UserDialog::Parent) -> std::unique_ptr<UserDialog> {
    ++dialogs;
    return nullptr;
  };
  ReadModel family22(kFamily22);
  f.Refresh(family22.gas);
  EXPECT_TRUE(f.Id(1091)->isHidden());
  f.Id<QPushButton>(1192)->click();  // hidden and inert
  EXPECT_EQ(dialogs, 0);

  ReadModel m;
  m.state.CurrentUser("ANNA", "12345");
  f.Refresh(m.gas);
  EXPECT_FALSE(f.Id(1091)->isHidden());
  // The refresh itself puts the instrument's current user into the table, here as one row for
  // device kind 8 and model 14; the family 22 refresh before it added none. The assert keeps
  // rows[0] from being read in an empty table.
  ASSERT_EQ(f.users.rows.size(), 1u);
  EXPECT_EQ(f.users.rows[0].deviceKind, 8);
  EXPECT_EQ(f.users.rows[0].productModel, 14);
  EXPECT_STREQ(f.users.rows[0].userId.data(), "12345");
  f.Id<QPushButton>(1192)->click();
  EXPECT_EQ(dialogs, 1);
  auto* combo = f.Id<QComboBox>(1091);
  combo->setEditable(true);
  combo->setEditText("ABCDEFGHIJ");
  EXPECT_EQ(f.Cfg().GetDeviceUserName(), "ABCDEFGH");
  // The installed lambda refers to the local counter, so the former factory has to be back before
  // the test returns.
  UserDialogs() = kept;
}

// Family 14 has the datalog tab in intra mode and not without it, while family 22 has it without
// that setting. Before a product is attached, InsertTabs gives the configuration tab alone.
TEST(Gx920View, TabsByInstrumentAndSetting) {
  const QString config = T(288), userGas = T(289), datalog = T(290), events = T(291);
  struct Case {
    const char* name;
    std::uint32_t id;
    bool intraMode;
    bool pidWithGases;
    QStringList tabs;
  } cases[] = {
      {"family 14", kWithSummary, false, false, {config, events}},
      {"family 14 intra mode", kWithSummary, true, false, {config, datalog, events}},
      {"family 22", kFamily22, false, false, {config, datalog, events}},
      {"user gases", kWithoutSummary, false, true, {config, userGas, events}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDlgGX920::Settings settings;
    settings.gx920IntraMode = c.intraMode;
    ViewFixture f(settings);
    f.view.InsertTabs();
    EXPECT_EQ(f.Tabs(), QStringList{config});
    ReadModel m(c.id);
    if (c.pidWithGases) {
      m.state.Sensors({Sensor(kCo), Sensor(kPid)});
      m.state.CustomGases({CustomGasRecord{}});
    }
    f.Refresh(m.gas);
    EXPECT_EQ(f.Tabs(), c.tabs);
    EXPECT_EQ(f.view.IsUserGasEnabled(), c.pidWithGases);
    // The datalog page shows on demand even without its tab; then the configuration again.
    f.view.RefreshDatalogPage();
    EXPECT_EQ(f.view.ShownPageType(), CMultiGasViewHost::kDatalogPage);
    f.view.ShowPage(CMultiGasViewHost::kConfigPage);
    EXPECT_EQ(f.view.ShownPageType(), CMultiGasViewHost::kConfigPage);
    EXPECT_EQ(f.view.TabBar()->currentIndex(), 0);
  }
}

TEST(Gx920View, ProductFlagSetsAndClearsFeatureBit10) {
  ViewFixture f;
  f.Cfg().OnForwardProductFlag(1);  // no product: nothing
  ReadModel m;
  m.state.Feature() = 0x01;
  f.Refresh(m.gas);
  // The flag's own value is not copied into the word: 2 turns 0x01 into 0x11, and 0 brings back
  // 0x01. Bit 0x01 stays as it was in both directions.
  f.Cfg().OnForwardProductFlag(2);
  EXPECT_EQ(m.gas.GetFeature(), 0x11u);
  f.Cfg().OnForwardProductFlag(0);
  EXPECT_EQ(m.gas.GetFeature(), 0x01u);
}

TEST(Gx920View, FillShowsTheInstrumentsValues) {
  ViewFixture f;
  ReadModel m;
  // Id 2 is the second entry of {0, 2, 5}, so the combo is expected at row 1, not at row 2.
  m.state.Languages({0, 2, 5}, 2);
  m.state.TemperatureUnit() = 11;
  m.state.Backlight() = 2;
  f.Refresh(m.gas);
  EXPECT_EQ(f.Id<QLineEdit>(1012)->text(), "GXD000000001");
  EXPECT_EQ(f.Id<QLineEdit>(1015)->text(), "0.0.10.0");
  EXPECT_EQ(f.Id<QLineEdit>(1049)->text(), "1234");
  EXPECT_EQ(f.Id<QLineEdit>(1071)->text(), "5");
  EXPECT_EQ(f.Id<QLineEdit>(1070)->text(), "60");
  EXPECT_TRUE(f.Id<QRadioButton>(1243)->isChecked());
  EXPECT_TRUE(f.Id<QRadioButton>(1245)->isChecked());  // latch
  EXPECT_TRUE(f.Id<QCheckBox>(1050)->isChecked());
  EXPECT_FALSE(f.Id<QCheckBox>(1065)->isChecked());
  EXPECT_TRUE(f.Cfg().IsLanguageRowShown());
  EXPECT_EQ(f.Id<QComboBox>(1101)->currentIndex(), 1);
  // Controls this family has not: never shown.
  for (const int id : {1402, 1384, 1224, 1143, 1227, 1067, 1231, 1225}) {
    EXPECT_TRUE(f.Id(id)->isHidden()) << id;
  }
  // Without the intra mode neither the datalog group nor the unit and time format rows show.
  EXPECT_TRUE(f.Id(1432)->isHidden());
  EXPECT_TRUE(f.Id(1230)->isHidden());
  RenderPage(&f.view, "gx920_view_family14_summary", QSize(1200, 900));

  // The same view is filled again, so controls that were visible for family 14, such as box 1050,
  // have to be hidden now. The datalog group 1432 goes the other way, from hidden to shown.
  ReadModel family22(kFamily22);
  f.Refresh(family22.gas);
  EXPECT_FALSE(f.Cfg().IsLanguageRowShown());
  EXPECT_TRUE(f.Id(1244)->isHidden());
  EXPECT_TRUE(f.Id(1050)->isHidden());
  EXPECT_TRUE(f.Id(1228)->isHidden());
  EXPECT_FALSE(f.Id(1432)->isHidden());
  EXPECT_TRUE(f.Id(1246)->isHidden());
  RenderPage(&f.view, "gx920_view_family22", QSize(1200, 900));
}

// The same page input is used in the three cases, with the interval going from 60 to 120 and the
// unit from 10 to 11. The family and the setting decide what is queued: family 14 without intra
// mode drops the interval, the unit and the time format, although the page holds new values for
// them.
TEST(Gx920View, ApplyWritesWhatTheFamilyAndSettingAllow) {
  struct Case {
    const char* name;
    std::uint32_t id;
    bool intraMode;
    std::set<std::uint32_t> queued;
    std::set<std::uint32_t> notQueued;
  } cases[] = {
      {"family 22", kFamily22, false, {kSetInterval}, {kSetCurrentUser, kSetUnit, kSetTimeFormat, kSetAlarmMode}},
      {"family 14", kWithSummary, false, {}, {kSetInterval, kSetUnit, kSetTimeFormat}},
      {"family 14 intra mode", kWithSummary, true, {kSetInterval, kSetUnit, kSetTimeFormat}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDlgGX920::Settings settings;
    settings.gx920IntraMode = c.intraMode;
    ViewFixture f(settings);
    ReadModel m(c.id);
    m.state.TemperatureUnit() = 10;
    m.state.CurrentUser("ANNA", "12345");
    f.Refresh(m.gas);
    f.Id<QLineEdit>(1070)->setText("120");
    f.Cfg().SetTemperatureUnit(11);
    f.Cfg().SetTimeFormat12Hours(1);
    f.Id<QRadioButton>(1244)->setChecked(true);  // auto reset, where shown
    f.Id<QCheckBox>(1019)->click();              // the pickers as read
    std::string text;
    ASSERT_TRUE(f.view.ApplyToProduct(text)) << text;
    const std::set<std::uint32_t> pending = m.Pending();
    for (const std::uint32_t uid : c.queued) EXPECT_TRUE(pending.count(uid)) << std::hex << uid;
    for (const std::uint32_t uid : c.notQueued) EXPECT_FALSE(pending.count(uid)) << std::hex << uid;
    // One language: no language command; the clock as read is not set again.
    EXPECT_FALSE(pending.count(kSetLanguage));
    EXPECT_FALSE(pending.count(kSetRtc));
    // Family 22 hides the radio checked above, so its choice is not taken and the alarm model
    // keeps the 1 set by ReadModel.
    if (c.id == kFamily22) {
      EXPECT_EQ(m.gas.GetAlarmModel(), 1);
    }
  }
}

// The model starts with 0x15. Checking box 1065 adds 0x02, giving 0x17 and one queued command;
// left unchecked, the word stays equal and nothing is queued. Family 22 hides the box, so even a
// checked one leaves 0x15.
TEST(Gx920View, ApplyKeepsTheFeatureBitsThePageDoesNotShow) {
  struct Case {
    const char* name;
    std::uint32_t id;
    bool zeroCal;
    std::uint32_t feature;
  } cases[] = {
      {"family 14, zero cal on", kWithSummary, true, 0x10 | 0x04 | 0x01 | 0x02},
      {"family 14 unchanged", kWithSummary, false, 0x10 | 0x04 | 0x01},
      {"family 22 hides the boxes", kFamily22, true, 0x10 | 0x04 | 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFixture f;
    ReadModel m(c.id);
    f.Refresh(m.gas);
    f.Id<QCheckBox>(1065)->setChecked(c.zeroCal);
    std::string text;
    ASSERT_TRUE(f.view.ApplyToProduct(text));
    EXPECT_EQ(m.gas.GetFeature(), c.feature);
    EXPECT_EQ(m.Pending().count(kSetFeature), c.feature != (0x10u | 0x04 | 0x01) ? 1u : 0u);
  }
}

TEST(Gx920View, ApplyRefusesWithoutProductOrWithBadInput) {
  ViewFixture f;
  std::string text;
  EXPECT_FALSE(f.view.ApplyToProduct(text));
  EXPECT_EQ(text, (T(235) + " #10000003. " + T(674)).toStdString());
  ReadModel m;
  f.Refresh(m.gas);
  f.Id<QLineEdit>(1049)->setText("12");
  f.host.prompt.ExpectMessage(Prompt::Answer::kOk, T(273));
  EXPECT_FALSE(f.view.ApplyToProduct(text));
  EXPECT_EQ(text, T(172).toStdString());
  // The check runs before anything is copied, so a refused apply leaves no command queued. The
  // message box gives the exact reason, text 273, while the caller receives the general text 172.
  EXPECT_TRUE(m.state.Pending().empty());
}

}  // namespace
