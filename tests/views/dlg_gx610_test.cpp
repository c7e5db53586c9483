// The GX610 configuration view on a model filled as a Read fills it: its unit lists, every
// field check with its box, what an apply queues, the unit change that keeps each threshold,
// the alarm page and the datalog export's form.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>

#include <filesystem>
#include <fstream>

#include "controls/color_edit.h"
#include "datalog/record_builder.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/dlg_gx610.h"
#include "views/pages/page_factory.h"
#include "views/pages/single_gas_events_page.h"
#include "views/test_single_gas.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr std::uint32_t kGx610 = 0x00140001;
constexpr std::uint16_t kCoSensor = 0x01, kH2sSensor = 0x02, kO2Sensor = 0x03, kPidSensor = 0x06;
// A code the view matches to no gas, so it falls back to unit set 0, the full list of six units.
constexpr std::uint16_t kUnknownSensor = 0x7F;

// A GX610 with one sensor; ppm, no decimals, range 500 ppm unless told.
struct Gx610Gas : TestGas {
  explicit Gx610Gas(std::uint16_t sensor = kCoSensor) : TestGas(kGx610) { SocketSensor(sensor); }
};

// Members are built in declaration order and the constructor body runs last, so the application
// exists before the view, and the view has its host and clock before a test touches it.
struct Fixture {
  Fixture() {
    view.SetHost(&host);
    // A fixed PC time makes the text of a synchronised apply predictable: 2026-03-04 05:06:07.
    view.SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
  }
  // Attaching comes first, since the refresh reads the attached model. The view keeps that model
  // for later calls to ApplyToProduct, which take no model of their own.
  void Show(TestGas& model) {
    view.AttachProduct(nullptr, &model);
    view.RefreshFromProduct();
  }
  QString Text(int id) { return FindById<QLineEdit>(&view, id)->text(); }
  void SetText(int id, const QString& text) { FindById<QLineEdit>(&view, id)->setText(text); }
  bool Marked(int id) { return FindById<CColorEdit>(&view, id)->BkColor() == QColor(255, 250, 205); }
  void ChooseUnit(int index) {
    auto* combo = FindById<QComboBox>(&view, 1089);
    // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the signal is
    // sent by hand after the index is set.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  QStringList Units() {
    QStringList names;
    auto* combo = FindById<QComboBox>(&view, 1089);
    for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
    return names;
  }

  // The comma expression runs TestApp() for its effect and stores true. It must stay above the
  // view, because a QWidget cannot be built before the application object.
  bool app = (TestApp(), true);
  RecordingViewHost host;
  CDlgGX610 view;
};

TEST(Gx610View, RefreshUnitListsAndFields) {
  struct Case {
    const char* name;
    std::uint16_t sensor;
    std::uint32_t unit;
    QStringList units;
    int selected;
  };
  const Case cases[] = {
      {"H2S is a toxic sensor", kH2sSensor, 2, {"10^-6", "ppm", "mg/m³", "μmol/mol"}, 1},
      {"oxygen", kO2Sensor, 3, {"%"}, 0},
      {"an unmatched sensor: set 0, its unit selected", kUnknownSensor, 4,
       {"10^-6", "ppm", "%", "%LEL", "mg/m³", "μmol/mol"}, 3},
      {"an unmatched sensor in ppb: nothing selected", kUnknownSensor, 7,
       {"10^-6", "ppm", "%", "%LEL", "mg/m³", "μmol/mol"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    Gx610Gas gas(c.sensor);
    // The mask has one bit for each parameter present: 0x0113 is bits 0, 1, 4 and 8, the same
    // numbers as the keys beside it. Key 0 is the high alarm, 1 the low alarm and 8 the unit.
    // Values are in thousandths, so 50000 is 50 and the range 500000 is 500.
    gas.Parameters(0x0113, {{0, 50000}, {1, 20000}, {4, 100000}, {8, c.unit}}, 500000);
    f.Show(gas);
    QStringList expected;
    for (const QString& name : c.units) expected << QString::fromUtf8(name.toUtf8());
    EXPECT_EQ(f.Units(), expected);
    EXPECT_EQ(FindById<QComboBox>(&f.view, 1089)->currentIndex(), c.selected);
  }
  // H2S belongs to set 1, whose size of 4 agrees with the list the first case expects.
  EXPECT_EQ(CDlgGX610::FindUnitSetOfSensor("H2S"), 1);
  EXPECT_EQ(CDlgGX610::UnitSetSize(1), 4);
  EXPECT_EQ(CDlgGX610::UnitSetSize(5), 6);

  // Identity, clock, the mask: no STEL leaves 1046 empty and disabled.
  Fixture f;
  Gx610Gas gas;
  // 0x0119 leaves out bits 1 and 2, the low alarm and STEL. Both fields come up empty, but only
  // the STEL field is disabled; the low field stays open for typing.
  gas.Parameters(0x0119, {{0, 50000}, {3, 35000}, {4, 100000}, {8, 2}}, 500000);
  // The first two bytes are the year, high byte first: 0x07E9 is 2025. Month, day, hour, minute
  // and second follow.
  gas.Clock({0x07, 0xE9, 1, 20, 10, 0, 0});
  f.Show(gas);
  EXPECT_EQ(f.Text(1012), "SN0000000042");
  EXPECT_EQ(f.Text(1015), "V1.2.3");
  EXPECT_EQ(f.Text(1044), "CO");
  EXPECT_EQ(f.Text(1074), "500");
  EXPECT_EQ(f.Text(1040), "50");
  EXPECT_EQ(f.Text(1041), "");
  EXPECT_TRUE(FindById<QLineEdit>(&f.view, 1041)->isEnabled());
  EXPECT_EQ(f.Text(1046), "");
  EXPECT_FALSE(FindById<QLineEdit>(&f.view, 1046)->isEnabled());
  EXPECT_EQ(f.Text(1047), "35");
  EXPECT_EQ(f.Text(1166), "ppm");
  EXPECT_EQ(FindById<QDateEdit>(&f.view, 1197)->date(), QDate(2025, 1, 20));
  // The pickers are locked because a refresh leaves the sync box, 1019, checked.
  EXPECT_FALSE(FindById<QDateEdit>(&f.view, 1197)->isEnabled());
  EXPECT_TRUE(FindById<QCheckBox>(&f.view, 1019)->isChecked());
}

TEST(Gx610View, FieldChecks) {
  struct Case {
    const char* name;
    std::uint16_t sensor;
    std::uint32_t unit;
    std::uint32_t range;
    std::map<int, QString> fields;
    bool result;
    std::vector<QString> boxes;  // in order
    std::vector<int> marked;
  };
  const QString mark = " (%1).";
  // The span must reach 5 % of the range, so at 500 ppm the limit is 25 and 20 is refused. STEL
  // and TWA may stand above the range if they are close to the value read: 100.049 is 100049
  // against 100000, 49 counts away, and passes without a box though the field is still marked. The
  // TWA case also lowers the other fields to 30 or less, so that TWA alone is above its range of
  // 30.
  const Case cases[] = {
      {"span 25 reaches 5 % of 500", kCoSensor, 2, 500000, {{1048, "25"}}, true, {}, {}},
      {"span 20 is below it", kCoSensor, 2, 500000, {{1048, "20"}}, false, {UiText(268) + mark.arg("25.00")}, {1048}},
      {"span 600 above the range", kCoSensor, 2, 500000, {{1048, "600"}}, false, {UiText(267) + mark.arg("500.00")}, {1048}},
      {"H2S needs 5 % too", kH2sSensor, 2, 500000, {{1048, "20"}}, false, {UiText(268) + mark.arg("25.00")}, {1048}},
      {"oxygen span 20.9", kO2Sensor, 3, 250000000, {{1048, "20.9"}, {1040, "19.5"}, {1041, "18"}}, false,
       {UiText(269) + mark.arg("19.0")}, {1048}},
      {"oxygen span 18", kO2Sensor, 3, 250000000, {{1048, "18"}, {1040, "19.5"}, {1041, "18"}}, true, {}, {}},
      {"high and low 50: both boxes", kCoSensor, 2, 500000, {{1040, "50"}, {1041, "50"}}, false,
       {UiText(254), UiText(258)}, {1040, 1041}},
      {"high blank: its box, the low check false without one", kCoSensor, 2, 500000, {{1040, ""}, {1041, "10"}},
       false, {UiText(255)}, {}},
      {"STEL above the range within 49 counts of the value read", kCoSensor, 2, 100000, {{1046, "100.049"}}, true,
       {}, {1046}},
      {"TWA likewise", kCoSensor, 2, 30000, {{1047, "35.049"}, {1040, "30"}, {1041, "20"}, {1046, "30"}, {1048, "25"}},
       true, {}, {1047}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    Gx610Gas gas(c.sensor);
    gas.Parameters(0x011F, {{0, 50000}, {1, 20000}, {2, 100000}, {3, 35000}, {4, 100000}, {7, 3}, {8, c.unit}},
                   c.range);
    f.Show(gas);
    // True for the TWA case only, where the span read, 100, lies above the range of 30 and would
    // fail its own check.
    if (c.range < 100000) f.SetText(1048, "25");
    for (const auto& [id, text] : c.fields) f.SetText(id, text);
    f.host.prompt.AllowMessages(Prompt::Answer::kOk);
    // Drops whatever was recorded before, so the list compared below holds only the boxes
    // ValidateAll raises.
    f.host.prompt.prompts.clear();
    EXPECT_EQ(f.view.ValidateAll(gas.GetSensorParameterMask()), c.result);
    std::vector<QString> boxes;
    for (const auto& prompt : f.host.prompt.prompts) boxes.push_back(prompt.text);
    EXPECT_EQ(boxes, c.boxes);
    // Only the listed fields are checked, so an empty list says nothing about marks.
    for (const int id : c.marked) EXPECT_TRUE(f.Marked(id)) << id;
  }
}

TEST(Gx610View, ApplyQueuesTheFields) {
  {
    // High and low 50: the clock only, and "Please check input!".
    Fixture f;
    Gx610Gas gas;
    f.Show(gas);
    f.SetText(1040, "50");
    f.SetText(1041, "50");
    f.host.prompt.AllowMessages(Prompt::Answer::kOk);
    std::string text;
    EXPECT_FALSE(f.view.ApplyToProduct(text));
    EXPECT_EQ(text, UiText(172).toStdString());
    // The clock is queued even though the apply returns false, so a failed field check holds back
    // the sensor parameters but not the time.
    EXPECT_TRUE(gas.Pending(kSetRtc));
    EXPECT_FALSE(gas.Pending(kSetSensorParameters));
  }
  {
    // No Show here: without an attached model the apply returns false with an error text.
    Fixture f;
    std::string text;
    EXPECT_FALSE(f.view.ApplyToProduct(text));
    EXPECT_EQ(text, "Error code #10000001. Please contact Brevanta support.");
  }
  struct Case {
    const char* name;
    std::uint16_t mask;
    std::map<int, QString> fields;
    bool templateLoaded;
    std::uint32_t high, stel, twa;
    bool queued;
  };
  // The numbers are what the model holds after the apply. An edit of 45 becomes 45000. With mask
  // 0x0119 the STEL bit is missing, so the typed TWA of 30 is ignored, 35000 stays and nothing is
  // queued. The template case queues unchanged values, which the last case shows an ordinary apply
  // does not do.
  const Case cases[] = {
      {"edited high", 0x011F, {{1040, "45"}}, false, 45000, 100000, 35000, true},
      {"TWA without the STEL bit is not written", 0x0119, {{1047, "30"}}, false, 50000, 100000, 35000, false},
      {"after a template load every field", 0x011F, {}, true, 50000, 100000, 35000, true},
      {"nothing changed", 0x011F, {}, false, 50000, 100000, 35000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    Gx610Gas gas;
    gas.Parameters(c.mask, {{0, 50000}, {1, 20000}, {2, 100000}, {3, 35000}, {4, 100000}, {8, 2}}, 500000);
    f.Show(gas);
    for (const auto& [id, text] : c.fields) f.SetText(id, text);
    f.view.SetTemplateLoaded(c.templateLoaded);
    std::string text;
    ASSERT_TRUE(f.view.ApplyToProduct(text)) << text;
    EXPECT_EQ(gas.GetHighAlarm(), c.high);
    EXPECT_EQ(gas.GetStelAlarm(), c.stel);
    EXPECT_EQ(gas.GetTwaAlarm(), c.twa);
    EXPECT_EQ(gas.Pending(kSetSensorParameters), c.queued);
    // The apply itself drops the flag, so a template load forces one write and no more.
    EXPECT_FALSE(f.view.IsTemplateLoaded());
    // The next apply is unforced.
    ASSERT_TRUE(f.view.ApplyToProduct(text));
    EXPECT_FALSE(gas.Pending(kSetSensorParameters));
  }
  // Sync checked sends the PC's time; unchecked the pickers', which follow the box.
  Fixture f;
  Gx610Gas gas;
  f.Show(gas);
  auto* sync = FindById<QCheckBox>(&f.view, 1019);
  // The box starts checked after the refresh, so this first click turns sync off and unlocks the
  // pickers.
  sync->click();
  EXPECT_TRUE(FindById<QDateEdit>(&f.view, 1197)->isEnabled());
  FindById<QDateEdit>(&f.view, 1197)->setDate(QDate(2025, 1, 20));
  FindById<QTimeEdit>(&f.view, 1213)->setTime(QTime(10, 0, 0));
  std::string text;
  ASSERT_TRUE(f.view.ApplyToProduct(text));
  EXPECT_FALSE(gas.GetUsePcTime());
  EXPECT_EQ(f.view.GetDeviceTimeText(), "2025-01-20 10:00:00");
  sync->click();
  EXPECT_FALSE(FindById<QTimeEdit>(&f.view, 1213)->isEnabled());
  ASSERT_TRUE(f.view.ApplyToProduct(text));
  EXPECT_TRUE(gas.GetUsePcTime());
  EXPECT_EQ(f.view.GetDeviceTimeText(), "2026-03-04 05:06:07");
}

// Stands in for the real alarm page and logs calls as text, so a test can see when the view
// reloads the page and with which unit and decimals.
class RecordingAlarms : public SingleGasEventsPage {
 public:
  using SingleGasEventsPage::SingleGasEventsPage;
  // Clearing empties the log too, so a clear followed by a load leaves just the load entry.
  void ClearEvents() override { rows.clear(); }
  void AddAlarmRow(DatalogAlarmRecord, bool) override { rows.push_back("alarm"); }
  void LoadEvents(std::uint8_t unitId, std::uint16_t decimals, std::uint16_t) override {
    rows.push_back("load " + std::to_string(unitId) + " " + std::to_string(decimals));
  }
  std::vector<std::string> rows;
};

TEST(Gx610View, UnitChangeKeepsTheThresholds) {
  struct Step {
    int index;
    int comboAfter;
    std::map<int, QString> texts;
  };
  struct Case {
    const char* name;
    std::uint16_t sensor;
    std::uint32_t unit;
    std::uint32_t range, high, low;
    std::vector<Step> steps;
  };
  // Thresholds are stored in thousandths of a ppm whatever unit is shown. 50000 is 50 ppm, which
  // reads 0.00500 in % at 10000 ppm to the percent, and 500 is 0.5 ppm, which reads 500 in ppb. In
  // the last case index 2 is refused, so the combo returns to 4 and the texts stay in ppb.
  const Case cases[] = {
      {"no gas: ppm to % and back", kUnknownSensor, 2, 500000, 50000, 0,
       {{2, 2, {{1074, "0.05000"}, {1040, "0.00500"}, {1166, "%"}}}, {1, 1, {{1074, "500.0000"}, {1040, "50.0000"}}}}},
      {"no gas: ppm to %LEL", kUnknownSensor, 2, 500000, 50000, 0, {{3, 3, {{1040, "0.10"}}}}},
      {"PID ppb to ppm and back", kPidSensor, 7, 10000000, 500, 200, {{1, 1, {{1040, "0.500"}}}, {4, 4, {{1040, "500"}}}}},
      {"PID ppb to mg/m³ without a weight: refused", kPidSensor, 7, 10000000, 500, 200,
       {{2, 4, {{1040, "500"}, {1166, "ppb"}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingAlarms* page = nullptr;
    // The hook must be set before the Fixture, since the view builds its alarm page through it and
    // the test needs the pointer. It is emptied straight after, because Pages() is shared and the
    // lambda refers to a local variable.
    Pages().gx610Alarms = [&page](QWidget* parent) -> SingleGasEventsPage* { return page = new RecordingAlarms(parent); };
    Fixture f;
    Pages().gx610Alarms = {};
    Gx610Gas gas(c.sensor);
    gas.Parameters(0x0113, {{0, c.high}, {1, c.low}, {4, c.high}, {8, c.unit}}, c.range);
    f.Show(gas);
    for (const Step& step : c.steps) {
      // Forgets the loads of the refresh and of earlier steps, leaving those of this unit change.
      page->rows.clear();
      f.ChooseUnit(step.index);
      EXPECT_EQ(FindById<QComboBox>(&f.view, 1089)->currentIndex(), step.comboAfter);
      for (const auto& [id, text] : step.texts) EXPECT_EQ(f.Text(id), text) << id << " after " << step.index;
      // A refused change puts the combo back on another index, and then no reload is expected.
      const bool changed = step.index == step.comboAfter;
      // The alarm page follows the new unit in the instrument's decimals.
      EXPECT_EQ(page->rows, changed ? std::vector<std::string>{"load " + std::to_string(f.view.UnitTypeAt(
                                                                                 static_cast<std::uint8_t>(step.index))) +
                                                               " 0"}
                                    : std::vector<std::string>{});
      std::string text;
      f.host.prompt.AllowMessages(Prompt::Answer::kOk);
      // The apply reads the converted texts back: 0.00500 % must give exactly 50000 again, or
      // changing the unit would alter an alarm limit.
      ASSERT_TRUE(f.view.ApplyToProduct(text)) << text;
      EXPECT_TRUE(f.host.prompt.prompts.empty());
      EXPECT_EQ(gas.GetHighAlarm(), c.high);  // the threshold, whatever the unit
      EXPECT_EQ(gas.GetLowAlarm(), c.low);
    }
  }
}

TEST(Gx610View, RefreshShowsKindOneAlarmsAndExportsTheFiveColumnForm) {
  Fixture f;
  TempDir dir;
  Gx610Gas gas;
  gas.Parameters(0x0113, {{0, 50000}, {1, 20000}, {4, 100000}, {7, 1}, {8, 2}}, 500000);
  // The first argument is the record kind, followed by alarm code, start, seconds and reading in
  // thousandths. The list shows only kind 1, while the total time and the export also take kind 9:
  // 120 + 210 = 330 seconds is 0:05:30. The 60 seconds of kind 10 count in neither.
  gas.Events({AlarmEvent(1, 0x71, {2025, 3, 5, 8, 15, 0}, 120, 52000), AlarmEvent(9, 0x73, {2025, 3, 6, 10, 0, 5}, 210, 30500, 42),
              AlarmEvent(10, 0x73, {2025, 3, 7, 10, 0, 5}, 60, 30500, 42)});
  f.Show(gas);
  auto* list = f.view.AlarmPage()->findChild<QAbstractItemView*>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->model()->rowCount(), 1);
  EXPECT_EQ(f.view.GetTotalAlarmTimeText(), "0:05:30");
  f.view.SetExportClock([] { return MakeLocalTime(2025, 1, 20, 10, 0, 0); });
  const auto file = dir.path() / "gx610.csv";
  // Both answers are lined up before the menu command runs, as the export asks for the file and
  // then reports; Done() below confirms that both were used.
  f.host.prompt.ExpectSaveFile(QString::fromStdString(file.string()));
  f.host.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(190));
  emit FindById<QTabWidget>(&f.view, 1138)->tabBar()->customContextMenuRequested(QPoint(5, 5));
  ASSERT_TRUE(TriggerMenuCommand(32771));
  EXPECT_TRUE(f.host.prompt.Done());
  // Binary mode keeps the \r\n line ends, which text mode on Windows would turn into \n.
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Only the end of the file is compared, from the column heads on; printing the bytes on failure
  // shows the part above as well.
  EXPECT_TRUE(bytes.ends_with("Event Date,Time,Duration,Reading,Alarm\r\n"
                              "3/5/2025,08:15:00,0:02:00,52.0,High\r\n"
                              "3/6/2025,10:00:05,0:03:30,30.5,Low\r\n"))
      << bytes;
}

TEST(Gx610View, Images) {
  Fixture f;
  Gx610Gas gas;
  gas.Events({AlarmEvent(1, 0x71, {2025, 3, 5, 8, 15, 0}, 120, 52000)});
  f.Show(gas);
  // The smallest allowed size is where a crowded layout would show first.
  f.view.resize(f.view.minimumSize());
  RenderPage(&f.view, "gx610_view");
  f.ChooseUnit(3);
  RenderPage(&f.view, "gx610_view_umol_per_mol");
  Gx610Gas noStel;
  noStel.Parameters(0x0113, {{0, 50000}, {1, 20000}, {4, 100000}, {8, 2}}, 500000);
  // A second model on the same view: the STEL and TWA bits are missing from 0x0113, so this
  // refresh has to undo what the first model showed there.
  f.Show(noStel);
  RenderPage(&f.view, "gx610_view_no_stel");
  EXPECT_GT(f.view.minimumWidth(), 600);
}

}  // namespace
