// The pumped multi-gas configuration page: its getters and setters, the sensor tabs over a
// sensor-page fake, the field checks through real typing, what the summary and sensor pages
// tell it, and the device users with the user table and user dialog fakes.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <cstring>
#include <map>

#include "controls/color_edit.h"
#include "support/memory_user_table.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/sensor_gas_table.h"
#include "views/dlg_sensor.h"
#include "views/multi_gas/dlg_gx900_cfg.h"
#include "views/multi_gas/dlg_gx900_sensor_summary.h"
#include "views/pages/page_factory.h"
#include "views/user_dialog.h"
#include "vornedlg/ui_text.h"

namespace {

using Texts = std::vector<std::string>;

// Tests the GX900 configuration page on its own, through its setters, real key presses and clicks.
// PageFixture puts fake sensor pages behind the tabs, a recording host behind the message boxes
// and a table in memory behind the device users. Fill hands the same records to the summary and
// then to the sensor tabs, and the fakes log each call they get from the page. Expected boxes are
// announced before the action that raises them, and Done tells whether they all came. Two tests
// leave the fakes out: one runs without any sensor page and one with the real pages.
constexpr std::uint32_t kCo = 0xFFFE0001;
constexpr std::uint32_t kO2 = 0xFFFE0003;
constexpr std::uint32_t kPid = 0xFFFE0006;
constexpr std::uint32_t kCh43B = 0xFFFE003B;
constexpr std::uint32_t kH2s = 0xFFFE0002;

// Records what the configuration page asks of each sensor page.
class FakeSensorPage : public SensorPage {
 public:
  using SensorPage::SensorPage;
  void SetPageIndex(int index) override { Log("index " + std::to_string(index)); }
  // Keeps a copy and logs only the low 16 bits of the id, so the CO sensor reads "sensor 1".
  void SetSensor(const MultiGasSensorRecord& record) override {
    record_ = record;
    Log("sensor " + std::to_string(record.sensorId & 0xFFFF));
  }
  std::uint32_t GetSensorType() const override { return record_.sensorId; }
  void SetThreePointCal(bool on) override { Log(std::string("3-point ") + (on ? "on" : "off")); }
  void SetIntervalLocked(int kind, bool enabled) override {
    Log("lock " + std::to_string(kind) + (enabled ? " on" : " off"));
  }
  void SetIntervals(int bump, int cal, bool apply) override {
    Log("intervals " + std::to_string(bump) + " " + std::to_string(cal) + (apply ? " all" : ""));
  }
  // Looks at the low byte only: 0x06 (kPid) and 0x3B (kCh43B) have a gas to choose, the other ids
  // used here do not.
  bool HasGasSelection() const override { return (record_.sensorId & 0xFF) == 0x06 || (record_.sensorId & 0xFF) == 0x3B; }
  // The comma logs the call first and then returns the preset result.
  bool ValidateAll() override { return Log("validate"), valid; }
  // Appends in the order of arrival; tests rely on this when they look at the first or the last
  // call.
  void Log(const std::string& what) { calls.push_back(what); }

  MultiGasSensorRecord record_;
  Texts calls;
  bool valid = true;
};

// An installed sensor with the same module and sensor id and the rest of the record at its
// defaults. A default record without these values stands for an empty position.
MultiGasSensorRecord Sensor(std::uint32_t id) {
  MultiGasSensorRecord record;
  record.enabled = 1;
  record.moduleId = record.sensorId = id;
  return record;
}

QString TypeName(std::uint32_t id) { return QString::fromStdString(std::string(SensorGasTable::SensorTypeName(id))); }

// Pages are the fake unless a test wants the real one.
struct PageFixture {
  explicit PageFixture(bool factoryMode = false) : page(nullptr, factoryMode) {
    page.SetViewHost(&host);
    // Every request gets a new table object over the same users, so rows and the insert count last
    // from one access to the next.
    host.userTables = [this] { return std::make_unique<MemoryUserTable>(users); };
  }
  // Declared before page, so the fake factory is in place when the page is built and is taken away
  // only after the page is gone.
  struct Fakes {
    Fakes() {
      TestApp();
      kept = Pages().sensor;
      Pages().sensor = [](QWidget* parent) -> SensorPage* { return new FakeSensorPage(parent); };
    }
    ~Fakes() { Pages().sensor = kept; }
    std::function<SensorPage*(QWidget*)> kept;
  } fakes;
  // The cast holds only while the fixture's factory makes the pages. The index counts sensor pages
  // from 0, so in normal mode page 0 belongs to tab 1.
  FakeSensorPage* Fake(int i) { return static_cast<FakeSensorPage*>(page.SensorPageAt(i)); }
  template <class T = QWidget>
  T* Id(int id) {
    return FindById<T>(&page, id);
  }
  QStringList TabTexts() {
    QStringList texts;
    for (int i = 0; i < page.SensorTabs()->count(); ++i) texts << page.SensorTabs()->tabText(i);
    return texts;
  }
  void Fill(const std::vector<MultiGasSensorRecord>& records, const MultiGasDisplayName* names = nullptr) {
    page.FillSensorSummary(records.data(), names, static_cast<std::uint16_t>(records.size()));
    page.SetSensors(records.data(), names, static_cast<std::uint16_t>(records.size()), false, 0);
  }
  // Sends key events instead of setting the text, so whatever filters or reacts to typing takes
  // part. Deleting the selection first means that an empty text leaves an empty field.
  void Type(int id, const QString& text) {
    auto* edit = Id<QLineEdit>(id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }

  UserRows users;
  RecordingViewHost host;
  CDlgGX900Cfg page;
};

TEST(Gx900ConfigPage, ControlsTextsAndLocale) {
  PageFixture f;
  // The sign is U+00BA, the ordinal indicator, and not the degree sign U+00B0; a comparison with
  // the latter would fail.
  EXPECT_EQ(f.Id<QComboBox>(1230)->itemText(0), QString::fromUtf8("\u00BAC"));
  EXPECT_EQ(f.Id<QComboBox>(1230)->itemText(1), QString::fromUtf8("\u00BAF"));
  EXPECT_EQ(f.Id<QCheckBox>(1019)->text(), UiText(441));
  EXPECT_EQ(f.Id<QCheckBox>(1229)->toolTip(), UiText(597));
  EXPECT_EQ(f.Id<QLineEdit>(1049)->echoMode(), QLineEdit::Password);
  auto* reveal = f.page.findChild<QToolButton*>("1049-reveal");
  ASSERT_NE(reveal, nullptr);
  reveal->click();
  EXPECT_EQ(f.Id<QLineEdit>(1049)->echoMode(), QLineEdit::Normal);
  // Numbers keep the C form under the German test locale.
  f.page.SetDatalogInterval(3600);
  // German grouping would have made this 3.600.
  EXPECT_EQ(f.page.GetDatalogIntervalText(), "3600");
  f.page.SetLcdContrast(55);
  EXPECT_EQ(f.page.GetLcdContrastText(), "55");
  f.page.Clock().SetNow([] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); });
  f.page.Clock().SetDeviceTimeToNow();
  EXPECT_EQ(f.page.GetDeviceTimeText(), "2026-01-02 03:04:05");
}

TEST(Gx900ConfigPage, GettersAndSetters) {
  PageFixture f;
  struct PumpCase {
    int set;  // -1: none checked
    std::uint8_t want;
  };
  // The cases build on each other: 2 and 200 are not speeds the page reports, and they read back
  // as the speed set just before them, 1 and 3.
  for (const PumpCase c : {PumpCase{0, 0}, PumpCase{1, 1}, PumpCase{2, 1}, PumpCase{3, 3}, PumpCase{200, 3}}) {
    f.page.SetPumpSpeed(static_cast<std::uint8_t>(c.set));
    EXPECT_EQ(f.page.GetPumpSpeed(), c.want) << c.set;
  }
  // A pump-less instrument shows "Pump none" checked; its speed reads 0.
  for (const std::uint32_t id : {0x40001u, 0x4F005u, 0x40081u, 0x40084u}) {
    EXPECT_FALSE(f.page.SetPumpControlsForInstrument(id)) << std::hex << id;
    EXPECT_TRUE(f.Id<QRadioButton>(1241)->isChecked());
    EXPECT_TRUE(f.Id<QRadioButton>(1152)->isHidden());
    EXPECT_EQ(f.page.GetPumpSpeed(), 0);
  }
  // An instrument with a pump takes the check off "Pump none" again, and the speed still reads 0
  // because no speed has been set since.
  EXPECT_TRUE(f.page.SetPumpControlsForInstrument(0x40002));
  EXPECT_FALSE(f.Id<QRadioButton>(1241)->isChecked());
  EXPECT_EQ(f.page.GetPumpSpeed(), 0);

  // Inert O2 hidden: neither policy bit, whatever the box says.
  f.page.SetFastStartup(1);
  f.page.SetPumpTestOnStartup(1);
  f.page.ShowInertO2Mode(true, true);
  // Fast startup and the pump test give 0x81, the two inert O2 options 0x300. Hiding the box takes
  // the 0x300 away, and 3-point calibration then adds 0x10, which makes 0x91.
  EXPECT_EQ(f.page.GetPolicyFlags(), 0x81u | 0x300u);
  f.page.ShowInertO2ModeBox(false);
  EXPECT_EQ(f.page.GetPolicyFlags(), 0x81u);
  f.page.SetThreePointCalEnabled(true);
  EXPECT_EQ(f.page.GetPolicyFlags(), 0x91u);

  struct WirelessCase {
    const char* name;
    std::uint8_t type, channel;
    bool rowShown;
    int entries;
    int selected;
    bool valid;
    const char* channelText;
  };
  // Types 3 and 4 offer 16 channels, so channel n is at row n - 1. Type 5 offers channel 1 and
  // adds a second row for a held channel such as 11, but not for 17. A missing selection is
  // invalid for type 4 and accepted for type 5, and the types without a channel row count as
  // valid.
  const WirelessCase wireless[] = {
      {"type 5: one channel", 5, 1, true, 1, 0, true, "1"},
      // A channel the list does not offer is shown as the instrument holds it, and kept.
      {"type 5 holding channel 11", 5, 11, true, 2, 1, true, "11"},
      {"type 5 holding channel 17", 5, 17, true, 1, -1, true, "0"},
      {"type 4 channel 16", 4, 16, true, 16, 15, true, "16"},
      {"type 3 channel 11", 3, 11, true, 16, 10, true, "11"},
      {"type 4 channel 0", 4, 0, true, 16, -1, false, "0"},
      {"type 4 channel 17", 4, 17, true, 16, -1, false, "0"},
      {"type 0", 0, 1, false, 0, -1, true, "0"},
      {"type 7", 7, 1, false, 0, -1, true, "0"},
      {"none", 255, 1, false, 0, -1, true, "0"},
  };
  for (const WirelessCase& c : wireless) {
    SCOPED_TRACE(c.name);
    f.page.SetWireless(c.type, c.channel);
    auto* channel = f.Id<QComboBox>(1323);
    EXPECT_EQ(!channel->isHidden(), c.rowShown);
    EXPECT_EQ(!f.Id<QLabel>(1283)->isHidden(), c.rowShown);
    EXPECT_EQ(channel->count(), c.entries);
    EXPECT_EQ(channel->currentIndex(), c.selected);
    EXPECT_EQ(f.page.IsWirelessChannelValid(), c.valid);
    EXPECT_EQ(f.page.GetWirelessChannelText(), c.channelText);
    if (c.type == 5) {
      EXPECT_EQ(channel->itemText(0), "CH1");
      if (c.selected >= 0) {
        EXPECT_EQ(channel->currentText(), QString("CH%1").arg(c.channel));
        std::uint8_t value = 0;
        ASSERT_TRUE(f.page.GetChosenWirelessChannel(value));
        EXPECT_EQ(value, c.channel);
      }
    }
  }

  // Combos without a selection report none: the apply keeps what was read.
  std::uint8_t value = 77;
  // Language 9 is not among the three offered, so nothing is selected and the getter returns
  // false.
  f.page.SetLanguages(9, {0, 1, 2});
  EXPECT_FALSE(f.page.GetLanguage(value));
  f.page.SelectLanguage(2);
  ASSERT_TRUE(f.page.GetLanguage(value));
  EXPECT_EQ(value, 2);
  f.page.SetTemperatureUnit(12);
  EXPECT_FALSE(f.page.GetTemperatureUnit(value));
  f.page.SetTemperatureUnit(11);
  ASSERT_TRUE(f.page.GetTemperatureUnit(value));
  EXPECT_EQ(value, 11);
  f.page.SetWireless(4, 0);
  EXPECT_FALSE(f.page.GetWirelessChannel(value));

  f.page.SetAlarmOutputs(0x05);
  EXPECT_EQ(f.page.GetAlarmOutputs(), 0x05);
  f.page.SetAlarmLatched(3);
  EXPECT_TRUE(f.page.IsAlarmLatched());
  // 255 is what the getter reports when the value given matches no choice; the same number comes
  // back below for an interval text that is not a whole number.
  f.page.SetManDownSensitivity(7);
  EXPECT_EQ(f.page.GetManDownSensitivity(), 255);
  f.page.SetDatalogIntervalText("1.5");
  EXPECT_EQ(f.page.GetDatalogInterval(), 255);
}

TEST(Gx900ConfigPage, RefusedTemplateValuesLeaveTheControls) {
  PageFixture f;
  // Puts the controls into known states first, so a refused value that still changed one of them
  // would be noticed.
  f.page.SetAlarmLatched(1);
  f.page.SetAlarmOutputs(0x07);
  f.page.SetLcdAutoFlip(1);
  f.page.SetManDownEnabled(1);
  struct Case {
    const char* name;
    std::function<void(CMultiGasCfgPage&)> apply;
    int text;
  };
  const Case cases[] = {
      {"alarm mode", [](CMultiGasCfgPage& p) { p.ApplyAlarmModeValue(2); }, 308},
      {"auto flip", [](CMultiGasCfgPage& p) { p.ApplyLcdAutoFlipValue(5); }, 348},
      {"buzzer", [](CMultiGasCfgPage& p) { p.ApplyBuzzerValue(-1); }, 349},
      {"led", [](CMultiGasCfgPage& p) { p.ApplyLedValue(2); }, 350},
      {"vibrator", [](CMultiGasCfgPage& p) { p.ApplyVibratorValue(9); }, 351},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The box has to be announced before the call that raises it. Every refusal has its own text,
    // and all of them carry the warning icon.
    f.host.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(c.text));
    c.apply(f.page);
    EXPECT_TRUE(f.host.prompt.Done());
    EXPECT_EQ(f.host.prompt.prompts.back().icon, Prompt::Icon::kWarning);
  }
  EXPECT_TRUE(f.page.IsAlarmLatched());
  EXPECT_EQ(f.page.GetAlarmOutputs(), 0x07);
  EXPECT_TRUE(f.page.GetLcdAutoFlip());
  // Man-down: refused and switched off.
  f.host.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(309));
  // Unlike the cases above, a bad value here does change the page: man-down goes off, and the
  // motionless time field is disabled with it.
  f.page.ApplyManDownValue(4);
  EXPECT_FALSE(f.page.GetManDownEnabled());
  EXPECT_FALSE(f.Id<CColorEdit>(1360)->isEnabled());
  // Values without a text change nothing.
  f.page.SetBacklight(1);
  f.page.ApplyBacklightValue(3);
  EXPECT_EQ(f.page.GetBacklightText(), "1");
}

TEST(Gx900ConfigPage, SensorTabsOverTheSensorPages) {
  PageFixture f;
  f.Fill({});
  EXPECT_EQ(f.TabTexts(), QStringList{UiText(347)});
  EXPECT_EQ(f.page.GetSensorCount(), 0);

  MultiGasSensorRecord empty;
  std::array<MultiGasDisplayName, 3> names{};
  // The channel is the position in the record list, counted from 0 with empty positions included.
  // Channel 2 is the PID record, although it becomes the second sensor tab.
  names[0].channel = 2;
  std::strcpy(names[0].name.data(), "VOC1");
  names[1].channel = 3;  // empty name: the type name
  f.Fill({Sensor(kCo), empty, Sensor(kPid), Sensor(kO2)}, names.data());
  EXPECT_EQ(f.TabTexts(), (QStringList{UiText(347), TypeName(kCo), "VOC1", TypeName(kO2)}));
  EXPECT_EQ(f.page.GetSensorCount(), 3);
  // Page indexes count installed sensors only: the PID is record 2 but page 1, because the empty
  // record gets no page.
  EXPECT_EQ(f.Fake(1)->calls.front(), "index 1");
  EXPECT_EQ(f.Fake(1)->record_.sensorId, kPid);
  EXPECT_EQ(f.page.SensorTabs()->currentIndex(), 0);

  // Seven installed records: the seventh touches no page.
  const std::vector<MultiGasSensorRecord> seven(7, Sensor(kH2s));
  f.Fill(seven);
  EXPECT_EQ(f.page.GetSensorCount(), 6);
  // Six sensor tabs and the summary tab.
  EXPECT_EQ(f.page.SensorTabs()->count(), 7);
}

// A program without a sensor page: no sensor tabs, and the records go back as read.
TEST(Gx900ConfigPage, WithoutSensorPagesTheRecordsGoBackAsRead) {
  TestApp();
  const auto kept = Pages().sensor;
  // With no factory function the page cannot make sensor pages. The inner block ends the page's
  // life before the kept function is put back.
  Pages().sensor = nullptr;
  {
    RecordingViewHost host;
    CDlgGX900Cfg page;
    page.SetViewHost(&host);
    MultiGasSensorRecord pid = Sensor(kPid);
    // A marker value no page ever sees; finding it again proves that the record was passed through
    // and not rebuilt.
    pid.highAlarm = 1234;
    const std::vector<MultiGasSensorRecord> records = {Sensor(kCo), MultiGasSensorRecord{}, pid};
    page.FillSensorSummary(records.data(), nullptr, 3);
    page.SetSensors(records.data(), nullptr, 3, false, 0);
    EXPECT_EQ(page.SensorTabs()->count(), 1);
    EXPECT_EQ(page.GetSensorCount(), 0);
    std::string error;
    // The result is packed: the empty position in the middle is left out, so the PID moves from
    // index 2 to index 1.
    const MultiGasSensorRecord* collected = page.CollectSensorRecords(error);
    ASSERT_NE(collected, nullptr);
    EXPECT_EQ(collected[0].sensorId, kCo);
    EXPECT_EQ(collected[1].sensorId, kPid);
    EXPECT_EQ(collected[1].highAlarm, 1234);
  }
  Pages().sensor = kept;
}

// Each validator runs twice on the typed text. The quiet run reports only through its result; the
// strict one also shows a box and moves the focus. An empty field passes the quiet run, but
// strictly it is an error for the datalog interval and the password, while the heartbeat may stay
// empty.
TEST(Gx900ConfigPage, FieldChecksQuietAndStrict) {
  struct Case {
    const char* name;
    int field;
    QString typed;
    bool quietPasses;
    int strictText;  // 0: strict passes
    bool marked;
  };
  const QString range315 = " [1, 3600].";
  const Case cases[] = {
      {"datalog 3600", 1070, "3600", true, 0, false},
      {"datalog 3601", 1070, "3601", false, 315, true},
      {"datalog 0", 1070, "0", false, 315, true},
      {"datalog 1.5 refused", 1070, "1.5", false, 314, true},
      {"datalog 1.2.3", 1070, "1.2.3", false, 314, true},
      {"datalog letter", 1070, "1a", false, 314, true},
      {"datalog empty", 1070, "", true, 315, true},
      {"motionless 29", 1360, "29", false, 311, true},
      {"motionless 30", 1360, "30", true, 0, false},
      {"motionless 90", 1360, "90", true, 0, false},
      {"warning 91", 1361, "91", false, 313, true},
      {"heartbeat empty", 1071, "", true, 0, false},
      {"heartbeat 11", 1071, "11", false, 682, true},
      {"password five digits", 1049, "12345", false, 272, true},
      {"password letter", 1049, "12a4", false, 273, true},
      {"password three digits", 1049, "123", false, 273, true},
      {"password 0000", 1049, "0000", true, 0, false},
      {"password empty", 1049, "", true, 274, false},
  };
  const std::map<int, std::function<bool(CMultiGasCfgPage&, bool)>> validators = {
      {1070, [](CMultiGasCfgPage& p, bool q) { return p.ValidateDatalogInterval(q); }},
      {1360, [](CMultiGasCfgPage& p, bool q) { return p.ValidateMotionlessTime(q); }},
      {1361, [](CMultiGasCfgPage& p, bool q) { return p.ValidateWarningTime(q); }},
      {1071, [](CMultiGasCfgPage& p, bool q) { return p.ValidateConfidenceInterval(q); }},
      {1049, [](CMultiGasCfgPage& p, bool q) { return p.ValidatePassword(q); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageFixture f;
    // The motionless and warning times belong to the man-down alarm, and the motionless field is
    // disabled while that is off, so the alarm goes on before typing.
    f.page.SetManDownEnabled(1);
    f.Type(c.field, c.typed);
    auto* edit = f.Id<CColorEdit>(c.field);
    EXPECT_TRUE(f.host.prompt.prompts.empty());
    // Run before any box is announced, so a message from the quiet check cannot pass as the one
    // expected from the strict check.
    EXPECT_EQ(validators.at(c.field)(f.page, true), c.quietPasses);
    if (c.strictText != 0) {
      QString text = UiText(c.strictText);
      // The texts for out-of-range numbers are followed by the allowed range; those for malformed
      // input stand alone.
      if (c.strictText == 315) text += range315;
      if (c.strictText == 311 || c.strictText == 313) text += " [30, 90].";
      if (c.strictText == 682) text += " [0, 10].";
      f.host.prompt.ExpectMessage(Prompt::Answer::kOk, text);
    }
    EXPECT_EQ(validators.at(c.field)(f.page, false), c.strictText == 0);
    EXPECT_TRUE(f.host.prompt.Done());
    // Read after the strict run. An empty password is refused without being marked, so the colour
    // does not simply follow the result.
    EXPECT_EQ(edit->BkColor() == CColorEdit::kInvalidBackground, c.marked);
    if (c.strictText != 0) {
      EXPECT_EQ(f.host.prompt.prompts.back().icon, c.field == 1049 ? Prompt::Icon::kError : Prompt::Icon::kWarning);
      // The focus has to end on the refused field, so the user can correct it at once.
      EXPECT_EQ(f.page.focusWidget(), edit);
    }
  }
}

TEST(Gx900ConfigPage, ValidateAllShowsEveryFailurePasswordFirst) {
  PageFixture f;
  f.Fill({Sensor(kCo)});
  // Only this text and the interval of 0 are wrong; the other three fields hold accepted values,
  // so exactly two boxes are due.
  f.page.SetPasswordText("12");
  f.page.SetDatalogIntervalText("0");
  f.page.SetMotionlessTimeText("30");
  f.page.SetWarningTimeText("30");
  f.page.SetConfidenceIntervalText("1");
  f.host.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(273));
  f.host.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(315) + " [1, 3600].");
  EXPECT_FALSE(f.page.ValidateAll());
  EXPECT_TRUE(f.host.prompt.Done());
  // The sensor page was asked too, so the earlier failures did not cut the validation short.
  EXPECT_EQ(f.Fake(0)->calls.back(), "validate");
}

TEST(Gx900ConfigPage, MessagesFromTheSummaryAndSensorPages) {
  PageFixture f;
  f.Fill({Sensor(kPid), Sensor(kCh43B), Sensor(kCo), Sensor(kPid)});
  auto* mustBump = f.Id<QCheckBox>(1229);
  auto* bumpLock = f.Id<QCheckBox>(1204);
  auto* mustCal = f.Id<QCheckBox>(1236);
  // The fill's intervals were 0: both pairs start disabled.
  EXPECT_FALSE(mustBump->isEnabled());
  EXPECT_FALSE(mustCal->isEnabled());
  // The argument works as a code for one change at a time and not as a mask of both pairs: 0x02
  // enables Must Cal, 0xFE disables the bump pair and 0xFD Must Cal. 0x03 enables the bump pair
  // and leaves Must Cal off, although bit 0x02 is set in it.
  f.page.OnIntervalFlags(0x02);
  EXPECT_TRUE(mustCal->isEnabled());
  f.page.OnIntervalFlags(0xFE);
  EXPECT_FALSE(mustBump->isEnabled());
  EXPECT_FALSE(bumpLock->isEnabled());
  EXPECT_TRUE(mustCal->isEnabled());
  f.page.OnIntervalFlags(0xFD);
  EXPECT_FALSE(mustCal->isEnabled());
  f.page.OnIntervalFlags(0x03);
  EXPECT_TRUE(mustBump->isEnabled());
  EXPECT_TRUE(bumpLock->isEnabled());
  EXPECT_FALSE(mustCal->isEnabled());

  // Must Bump disables and clears Bump Due Lock.
  bumpLock->setChecked(true);
  mustBump->click();
  EXPECT_FALSE(bumpLock->isEnabled());
  EXPECT_FALSE(bumpLock->isChecked());
  mustBump->click();
  EXPECT_TRUE(bumpLock->isEnabled());

  // A summary name renames its sensor's tab.
  f.page.OnDisplayNameChanged(0, "ABC");
  // Row 0 of the summary belongs to tab 1, because the summary itself is tab 0.
  EXPECT_EQ(f.page.SensorTabs()->tabText(1), "ABC");
  // Row check boxes and intervals reach the sensor pages; a row without a page touches none.
  f.page.OnSensorCheckClicked(2, 1, true);
  EXPECT_EQ(f.Fake(2)->calls.back(), "lock 1 on");
  // Only four sensors are filled, so row 5 has no page and the call must do nothing.
  f.page.OnSensorCheckClicked(5, 0, true);
  f.page.OnIntervalsChanged(30, 180, true);
  EXPECT_EQ(f.Fake(3)->calls.back(), "intervals 30 180 all");

  // 3-point on one PID page switches the other PID and CH4 pages once.
  for (int i = 0; i < 4; ++i) f.Fake(i)->calls.clear();
  // Page 0 raised the change and is not told about it, and the CO page has no gas selection, so
  // only pages 1 and 3 are switched.
  f.page.OnThreePointCalChanged(0, true);
  EXPECT_TRUE(f.Fake(0)->calls.empty());
  EXPECT_EQ(f.Fake(1)->calls, Texts{"3-point on"});
  EXPECT_TRUE(f.Fake(2)->calls.empty());
  EXPECT_EQ(f.Fake(3)->calls, Texts{"3-point on"});
  EXPECT_TRUE(f.page.IsThreePointCalEnabled());
  f.Fake(1)->calls.clear();
  // The option is already on, so the page passes nothing further. This keeps pages that report the
  // same state from setting each other off again.
  f.page.OnThreePointCalChanged(3, true);
  EXPECT_TRUE(f.Fake(1)->calls.empty());
}

TEST(Gx900ConfigPage, FactoryModeKeepsTwoLeadingTabs) {
  PageFixture f(true);
  f.Fill({Sensor(kCo), Sensor(kPid)});
  ASSERT_EQ(f.page.SensorTabs()->count(), 4);
  EXPECT_EQ(f.page.SensorTabs()->tabText(1), UiText(347));
  f.page.OnDisplayNameChanged(0, "XY");
  // With two leading tabs, sensor row 0 is tab 2 and no longer tab 1.
  EXPECT_EQ(f.page.SensorTabs()->tabText(2), "XY");
  f.Fill({Sensor(kCo)});
  // Filling again replaces the sensor tabs: two leading ones and one sensor remain, and the
  // earlier two sensors are gone.
  EXPECT_EQ(f.page.SensorTabs()->count(), 3);
  EXPECT_FALSE(f.Id<QLabel>(1348)->isHidden());
}

// Plays a whole dialog session inside Run: it logs the row it was opened with, asks the page for
// the current user, and reports a change of the users.
class FakeUserDialog : public UserDialog {
 public:
  FakeUserDialog(const UserRecord& record, Parent parent, Texts& log) : record_(record), parent_(std::move(parent)), log_(log) {}
  void SetCurrentUser(const std::string& name, const std::string& id) override { log_.push_back("current " + name + "/" + id); }
  void Run() override {
    log_.push_back(std::string("run ") + record_.userName.data() + " kind " + std::to_string(record_.deviceKind));
    // The page answers through SetCurrentUser on this same object, so the "current" line follows
    // the "run" line in the log.
    parent_.requestCurrentUser(*this);
    parent_.usersChanged(false);
  }

 private:
  UserRecord record_;
  Parent parent_;
  Texts& log_;
};

TEST(Gx900ConfigPage, DeviceUsersWithAndWithoutIds) {
  Texts log;
  // Replaces the global dialog factory with one that refers to the local log, so it has to be
  // reset before the test ends.
  UserDialogs() = [&log](const UserRecord& record, QWidget*, UserDialog::Parent parent) {
    return std::make_unique<FakeUserDialog>(record, std::move(parent), log);
  };
  struct Case {
    bool withIds;
    std::int16_t kind;
    const char* current;
  };
  // Users with ids are expected as kind 6 and those without as kind 7; without ids the part after
  // the slash stays empty.
  for (const Case c : {Case{true, 6, "current ANNA/42"}, Case{false, 7, "current ANNA/"}}) {
    SCOPED_TRACE(c.withIds);
    log.clear();
    PageFixture f;
    f.page.SetIdentity("GX900", "M", "SN1", "1.0");
    f.page.SetUsersWithIds(c.withIds);
    f.page.SetUsersWithoutIds(!c.withIds);
    UserRecord instrument = Row("ANNA", c.withIds ? "42" : "", "SN1", 11);
    f.users.rows.push_back(Row("BERT", c.withIds ? "7" : "", "SN1", 11));
    // The same user is reported twice. The second time the row is already stored, so one insert is
    // counted and the list holds BERT and ANNA only.
    for (int i = 0; i < 2; ++i) {
      if (c.withIds) {
        f.page.SetInstrumentUserWithId(instrument);
      } else {
        f.page.SetInstrumentUserWithoutId(instrument);
      }
    }
    EXPECT_EQ(f.users.inserts, 1);
    auto* combo = f.Id<QComboBox>(1091);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), "ANNA");
    EXPECT_EQ(f.page.CurrentDeviceUser().deviceKind, c.kind);

    // A selection takes the whole stored row.
    combo->setCurrentIndex(1);
    // Sent by hand, because Qt emits activated only for a choice made by the user and not for
    // setCurrentIndex.
    emit combo->activated(1);
    EXPECT_STREQ(f.page.CurrentDeviceUser().userName.data(), "BERT");
    EXPECT_STREQ(f.page.CurrentDeviceUser().userId.data(), c.withIds ? "7" : "");
    EXPECT_EQ(f.page.CurrentDeviceUser().deviceKind, c.kind);

    // The dialog runs, asks for the instrument's user and is forgotten whatever it returns.
    f.Id<QPushButton>(1192)->click();
    // The dialog opens on the selected user, BERT, but its request is answered with the
    // instrument's own user, ANNA.
    EXPECT_EQ(log, (Texts{"run BERT kind " + std::to_string(c.kind), c.current}));
    EXPECT_FALSE(f.page.IsUserDialogOpen());
    // Lets work that was queued behind the dialog's report run first, so the count is taken from
    // the settled list.
    WaitForQueuedCalls();
    EXPECT_EQ(combo->count(), 2);
  }
  // Must come before the next page is built: with no dialog factory its user button is expected to
  // be disabled.
  UserDialogs() = {};
  PageFixture none;
  EXPECT_FALSE(none.Id<QPushButton>(1192)->isEnabled());
}

TEST(Gx900ConfigPage, DeviceUserTextsFitTheirFields) {
  PageFixture f;
  f.page.SetUsersWithIds(true);
  f.page.SetDeviceUserIdText("123456789012345");
  // The 15 characters are cut to 10. The name field holds 63, while the name read through
  // GetDeviceUserName is cut to 31.
  EXPECT_EQ(f.page.GetDeviceUserId(), "1234567890");
  f.page.SetDeviceUserNameText(QString(80, 'N'));
  EXPECT_EQ(f.page.GetDeviceUserNameText(), QString(63, 'N'));
  // A combo that is not editable ignores setEditText, so the long name could not be entered
  // without this.
  f.Id<QComboBox>(1091)->setEditable(true);
  f.Id<QComboBox>(1091)->setEditText(QString(40, 'U'));
  EXPECT_EQ(f.page.GetDeviceUserName(true), std::string(31, 'U'));
}

TEST(Gx900ConfigPage, SyncTimeBoxDrivesThePickers) {
  PageFixture f;
  auto* sync = f.Id<QCheckBox>(1019);
  EXPECT_TRUE(sync->isChecked());
  EXPECT_FALSE(f.Id(1197)->isEnabled());
  sync->click();
  EXPECT_TRUE(f.Id(1197)->isEnabled());
  // A mode of 2 counts as on just like 1 would in a yes-or-no setting, and it disables the pickers
  // again.
  f.page.SetSyncTime(2);
  EXPECT_TRUE(sync->isChecked());
  EXPECT_FALSE(f.Id(1213)->isEnabled());
  f.page.SetSyncTimeMode(0);
  EXPECT_FALSE(sync->isChecked());
  EXPECT_TRUE(f.Id(1213)->isEnabled());
}

TEST(Gx900ConfigPage, LooksWithSixSensorsAndTheUserRowShownOrHidden) {
  TestApp();
  // Declared before the page, which keeps a pointer to it, so the host is destroyed last.
  RecordingViewHost host;
  CDlgGX900Cfg page;  // real sensor pages
  page.SetViewHost(&host);
  page.SetIdentity("GX900", "GX900-4", "MGSIM0000011", "V1.2.3");
  page.SetLanguages(0, {0, 1});
  page.SetTemperatureUnit(10);
  page.SetWireless(4, 3);
  page.SetDatalogInterval(60);
  page.SetPasswordText("1234");
  std::vector<MultiGasSensorRecord> six = {Sensor(kCo), Sensor(kH2s), Sensor(kO2), Sensor(kPid), Sensor(kCh43B), Sensor(kCo)};
  page.FillSensorSummary(six.data(), nullptr, 6);
  page.SetSensors(six.data(), nullptr, 6, false, 0);
  EXPECT_EQ(page.SensorTabs()->count(), 7);
  // The template writer reads the real pages' edits and predicates through the page.
  FindById<QLineEdit>(page.SensorPageAt(3), 1218)->setText("45");
  EXPECT_EQ(page.GetSensorBumpIntervalText(3), "45");
  // Six sensors have indexes 0 to 5; an index beyond them gives an empty text.
  EXPECT_EQ(page.GetSensorBumpIntervalText(6), "");
  EXPECT_TRUE(page.IsSensorO2(2));
  EXPECT_FALSE(page.IsSensorO2(0));
  EXPECT_TRUE(page.SensorHasGasSelection(3));
  EXPECT_TRUE(page.HasGasSelectionSensor());
  RenderPage(&page, "gx900_config_user_row");
  page.ShowUserRow(false);
  EXPECT_TRUE(FindById(&page, 1091)->isHidden());
  // Tab 4 is sensor index 3, the PID page edited above.
  page.SensorTabs()->setCurrentIndex(4);
  RenderPage(&page, "gx900_config_no_user_row");
}

}  // namespace
