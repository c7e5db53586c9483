// The single-gas configuration view on a model filled as a Read fills it: what a refresh shows,
// how each field is checked, what an apply queues, the users and the clock.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <map>

#include "controls/color_edit.h"
#include "datalog/record_builder.h"
#include "protocol/convert_helper.h"
#include "protocol/value_codec.h"
#include "views/pages/page_factory.h"
#include "views/pages/single_gas_events_page.h"
#include "model/single_gas/single_gas.h"
#include "support/memory_user_table.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/settings_store.h"
#include "views/dlg_gx600.h"
#include "views/gx600_sensor_units.h"
#include "views/user_dialog.h"
#include "views/test_single_gas.h"
#include "vornedlg/ui_text.h"

namespace {

// Finds a control by its number. Most numbered fields are line edits, so that is the default type;
// other controls name theirs.
template <class T = QLineEdit>
T* Field(QWidget* view, int id) {
  return FindById<T>(view, id);
}

// The grid row a control sits in (alarm rows are packed by the mask).
int GridRow(QWidget* control) {
  // The control's parent must have a grid layout. If the grid does not hold the control itself,
  // the row stays -1.
  auto* grid = qobject_cast<QGridLayout*>(control->parentWidget()->layout());
  int row = -1, column = 0, rowSpan = 0, columnSpan = 0;
  grid->getItemPosition(grid->indexOf(control), &row, &column, &rowSpan, &columnSpan);
  return row;
}

// One view with its recording host, an in-memory user table and a fixed clock. Tests type into the
// controls by number and then look at the view, the model or the prompts the host collected.
struct ViewFixture {
  ViewFixture() {
    view.SetHost(&host);
    // Each request makes a new table object over the same rows, so what the view inserts stays
    // visible to the test and to later requests.
    host.userTables = [this] { return std::make_unique<MemoryUserTable>(users); };
    // The date 4 March 2026, 05:06:07, is what an apply with synchronised time must write.
    view.SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
  }
  // Attaching only gives the view its model; the refresh fills the controls. Calling it again with
  // another model is how the tests switch instruments.
  void Show(TestGas& model) {
    view.AttachProduct(nullptr, &model);
    view.RefreshFromProduct();
  }
  QString Text(int id) { return Field(&view, id)->text(); }
  void SetText(int id, const QString& text) { Field(&view, id)->setText(text); }
  // This pale yellow is the background a field gets when its check fails or warns.
  bool Marked(int id) { return FindById<CColorEdit>(&view, id)->BkColor() == QColor(255, 250, 205); }

  bool app = (TestApp(), true);  // the application before the view
  RecordingViewHost host;
  UserRows users;
  // Declared last, so it is destroyed first, while the host and the user rows it works with still
  // exist.
  CDlgGX600 view;
};

TEST(Gx600View, RefreshPacksTheAlarmRowsByTheMask) {
  struct Case {
    const char* name;
    std::uint32_t id;
    // Bit 0 is high, 1 low, 2 STEL, 3 TWA and 4 span. 0x0013 therefore shows high, low and span,
    // and 0x001F shows all five.
    std::uint16_t mask;
    // The edits are 1040 high, 1041 low, 1046 STEL, 1047 TWA and 1048 span.
    std::vector<int> shownInOrder;  // edits, top to bottom
    std::vector<int> hiddenEmpty;
    bool calibrationEnabled;
  };
  const Case cases[] = {
      {"high, low, span", kCoDetector, 0x0013, {1040, 1041, 1048}, {1046, 1047}, true},
      {"span only", kCoDetector, 0x0010, {1048}, {1040, 1041, 1046, 1047}, true},
      {"station with STEL and TWA", kStationDetector, 0x001F, {1040, 1041, 1048}, {1046}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFixture f;
    // Typed before the refresh so that a field which is emptied can be told from one which is left
    // alone: the first two cases must clear it, the station must keep it.
    f.SetText(1047, "7");
    TestGas gas(c.id);
    // The list pairs a parameter number with its raw value: 0 to 4 in the order of the mask bits,
    // 7 for the decimals and 8 for the unit. The last argument is the range; 500000 reads 500 ppm.
    gas.Parameters(c.mask, {{0, 50000}, {1, 20000}, {2, 100000}, {3, 35000}, {4, 100000}, {8, 2}}, 500000);
    f.Show(gas);
    int firstRow = -1;
    for (std::size_t i = 0; i < c.shownInOrder.size(); ++i) {
      auto* edit = Field(&f.view, c.shownInOrder[i]);
      EXPECT_FALSE(edit->isHidden()) << c.shownInOrder[i];
      if (i == 0) firstRow = GridRow(edit);
      // Shown rows follow each other without a gap, whatever rows between them the mask hides.
      EXPECT_EQ(GridRow(edit), firstRow + static_cast<int>(i)) << c.shownInOrder[i];
    }
    // The first alarm row sits directly under the range, field 1074.
    EXPECT_EQ(GridRow(Field(&f.view, c.shownInOrder[0])), GridRow(Field(&f.view, 1074)) + 1);
    for (const int id : c.hiddenEmpty) {
      EXPECT_TRUE(Field(&f.view, id)->isHidden()) << id;
      EXPECT_TRUE(Field(&f.view, id)->text().isEmpty()) << id;
    }
    if (c.id == kStationDetector) {
      EXPECT_TRUE(Field(&f.view, 1047)->isHidden());
      EXPECT_EQ(f.Text(1047), "7");  // a station's TWA keeps what it showed
    }
    EXPECT_EQ(Field(&f.view, 1045)->isEnabled(), c.calibrationEnabled);
  }
}

TEST(Gx600View, RefreshShowsTheInstrument) {
  ViewFixture f;
  TestGas gas;
  // 90000 seconds are 25 hours, shown as 1 day and 1 hour. Below, 3599 seconds are one short of an
  // hour and show 0 hours, so the value is cut and not rounded.
  gas.Life(90000);
  // The first value sets bit 2, which checks 1021. The second sets bit 1, which checks 1051 and
  // leaves 1050, bit 0, unchecked.
  gas.Hardware(0x04, 0x02);
  // The year comes first as two bytes, high byte first: 0x07EA is 2026. Month, day, hour, minute
  // and second follow.
  gas.Clock({0x07, 0xEA, 2, 3, 4, 5, 6});
  f.Show(gas);
  EXPECT_EQ(f.Text(1012), "SN0000000042");
  EXPECT_EQ(f.Text(1015), "V1.2.3");
  EXPECT_EQ(f.Text(1044), "CO");
  EXPECT_EQ(f.Text(1074), "500");
  EXPECT_EQ(f.Text(1040), "50");
  EXPECT_EQ(f.Text(1166), "ppm");
  EXPECT_EQ(f.Text(1218), "30");
  EXPECT_EQ(f.Text(1045), "180");
  EXPECT_EQ(f.Text(1049), "1234");
  EXPECT_EQ(f.Text(1260), "1 days 1 hours");
  EXPECT_TRUE(Field(&f.view, 1260)->isHidden());
  EXPECT_EQ(FindById<QDateEdit>(&f.view, 1197)->date(), QDate(2026, 2, 3));
  EXPECT_EQ(FindById<QTimeEdit>(&f.view, 1213)->time(), QTime(4, 5, 6));
  // The date can be edited only while synchronising with the computer's time is switched off, and
  // the refresh leaves it on.
  EXPECT_FALSE(FindById<QDateEdit>(&f.view, 1197)->isEnabled());
  EXPECT_TRUE(FindById<QCheckBox>(&f.view, 1021)->isChecked());
  EXPECT_FALSE(FindById<QCheckBox>(&f.view, 1050)->isChecked());
  EXPECT_TRUE(FindById<QCheckBox>(&f.view, 1051)->isChecked());
  auto* units = FindById<QComboBox>(&f.view, 1089);
  EXPECT_EQ(units->count(), 4);
  EXPECT_EQ(units->currentText(), "ppm");
  gas.Life(3599);
  f.Show(gas);
  EXPECT_EQ(f.Text(1260), "0 hours");
  // A password is masked until the user reveals it.
  EXPECT_EQ(Field(&f.view, 1049)->echoMode(), QLineEdit::Password);
  // The button that reveals a password is named after its field's number.
  auto* reveal = f.view.findChild<QToolButton*>("1049-reveal");
  ASSERT_NE(reveal, nullptr);
  reveal->click();
  EXPECT_EQ(Field(&f.view, 1049)->echoMode(), QLineEdit::Normal);
}

TEST(Gx600View, Family17HidesSilenceAndHardwareAndFamily1ShowsThemAgain) {
  ViewFixture f;
  TestGas family17(kFamily17Detector);
  // The first showing hides controls and the second uses the same view, so the refresh for family
  // 1 must bring them back and not just leave them as built.
  family17.SocketSensor(0x0001);
  f.Show(family17);
  EXPECT_TRUE(FindById<QGroupBox>(&f.view, 1382)->isHidden());
  EXPECT_TRUE(FindById<QCheckBox>(&f.view, 1022)->isHidden());
  EXPECT_EQ(f.Text(1044), "CO");
  TestGas family1;
  f.Show(family1);
  EXPECT_FALSE(FindById<QGroupBox>(&f.view, 1382)->isHidden());
  EXPECT_FALSE(FindById<QCheckBox>(&f.view, 1022)->isHidden());
  EXPECT_TRUE(FindById<QCheckBox>(&f.view, 1021)->isEnabled());
}

TEST(Gx600View, SensorTableAndUnitSets) {
  struct Case {
    const char* description;
    int unitSet;
    const char* gas;
    std::vector<std::string> units;
  };
  const Case cases[] = {
      {"O2, SPE", 3, "O2", {"%"}},
      {"OXY, Lead", 3, "O2", {"%"}},
      {"H2S", 5, "H2S", {"10^-6", "ppm", "mg/m³", "μmol/mol"}},
      {"H2S 1000ppm", 5, "H2S", {"10^-6", "ppm", "mg/m³", "μmol/mol"}},
      {"PID", 4, "PID", {"10^-6", "ppm", "mg/m³", "μmol/mol", "ppb", "μg/m³"}},
      {"LEL", 2, "LEL", {"%LEL"}},
      {"THT", 1, "C4H8S", {"10^-6", "ppm", "mg/m³", "μmol/mol"}},
      {"Unknown sensor", 0, "", {"10^-6", "ppm", "%", "%LEL", "mg/m³", "μmol/mol"}},
      {"", 0, "", {"10^-6", "ppm", "%", "%LEL", "mg/m³", "μmol/mol"}},
  };
  ViewFixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(CDlgGX600::FindUnitSetOfSensor(c.description), c.unitSet);
    EXPECT_EQ(CDlgGX600::GetGasNameOfSensor(c.description), c.gas);
    // Storing the set does not touch the combo. It is emptied and filled by hand so that the list
    // comes from this set alone.
    f.view.StoreUnitSet(c.unitSet);
    auto* combo = FindById<QComboBox>(&f.view, 1089);
    combo->clear();
    f.view.FillUnitCombo();
    std::vector<std::string> shown;
    for (int i = 0; i < combo->count(); ++i) shown.push_back(combo->itemText(i).toStdString());
    EXPECT_EQ(shown, c.units);
    EXPECT_EQ(CDlgGX600::UnitSetSize(c.unitSet), c.units.size());
    // The index just past the last unit gives an empty name, so every set is checked for both its
    // end and its last entry.
    EXPECT_EQ(f.view.UnitNameAt(static_cast<std::uint8_t>(c.units.size())), QString());
    EXPECT_EQ(f.view.FindUnitIndex(QString::fromStdString(c.units.back())), c.units.size() - 1);
  }
  const auto* row = gx600_units::FindSensorRow("O2, SPE");
  ASSERT_NE(row, nullptr);
  // 19 is 0x13, the low byte of the oxygen id 0x00010013 used further down.
  EXPECT_EQ(row->sensorId, 19);
  f.view.StoreUnitSet(1);
  // Set 1 lists 10^-6, ppm, mg/m³ and μmol/mol. Unit id 5, mg/m³, is entry 2; id 3, %, is not in
  // the set and gives 255; entry 3 has the unit id 6.
  EXPECT_EQ(f.view.FindUnitIndexById(5), 2);
  EXPECT_EQ(f.view.FindUnitIndexById(3), 255);
  EXPECT_EQ(f.view.UnitTypeAt(3), 6);
}

TEST(Gx600View, ClockRecordsAndTexts) {
  ViewFixture f;
  auto* date = FindById<QDateEdit>(&f.view, 1197);
  auto* time = FindById<QTimeEdit>(&f.view, 1213);
  f.view.SetDeviceTime({0x07, 0xE7, 5, 6, 7, 8, 9});
  // Each bad record and text below is compared with this value. They must be refused whole, so
  // that no valid part of them reaches the fields.
  const QDateTime before(date->date(), time->time());
  EXPECT_EQ(before, QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9)));
  struct Case {
    std::array<std::uint8_t, 7> record;
  };
  for (const auto& record : {std::array<std::uint8_t, 7>{0x07, 0xE7, 13, 1, 0, 0, 0},   // month 13
                             std::array<std::uint8_t, 7>{0x07, 0xE7, 2, 30, 0, 0, 0},   // 30 February
                             std::array<std::uint8_t, 7>{0x07, 0xDE, 1, 1, 0, 0, 0},    // 2014
                             std::array<std::uint8_t, 7>{0x07, 0xE7, 1, 1, 0, 0, 60}}) {  // second 60
    f.view.SetDeviceTime(record);
    EXPECT_EQ(QDateTime(date->date(), time->time()), before);
  }
  // Too short, empty, month 13, and the right shape without digits.
  for (const char* text : {"2023-05-0", "", "2023-13-06 07:08:09", "abcd-ef-gh ij:kl:mn"}) {
    f.view.ParseDateTimeText(text);
    EXPECT_EQ(QDateTime(date->date(), time->time()), before) << text;
  }
  // 2024 is a leap year, so this day exists, unlike 30 February above.
  f.view.ParseDateTimeText("2024-02-29 23:59:58");
  EXPECT_EQ(f.view.GetDeviceTimeText(), "2024-02-29 23:59:58");
  EXPECT_EQ(f.view.GetSyncTimeText(), "1");
  f.view.SetSyncTime(0);
  EXPECT_EQ(f.view.GetSyncTimeText(), "0");
  EXPECT_TRUE(date->isEnabled());
  // click() switches the box on again after SetSyncTime(0) switched it off, which locks the date
  // fields.
  FindById<QCheckBox>(&f.view, 1019)->click();
  EXPECT_FALSE(date->isEnabled());
}

TEST(Gx600View, EventTabIsRestoredAndStored) {
  // The values 5 and -1 name no tab and open the first, yet the stored value must stay as it was:
  // opening a view is not a choice by the user.
  for (const auto& [stored, opened] : std::vector<std::pair<int, int>>{{5, 0}, {-1, 0}, {1, 1}, {0, 0}}) {
    ViewFixture f;
    GetSettingsStore().SetGx600EventTabId(stored);
    TestGas gas;
    f.Show(gas);
    EXPECT_EQ(FindById<QTabWidget>(&f.view, 1138)->currentIndex(), opened) << stored;
    EXPECT_EQ(GetSettingsStore().GetGx600EventTabId(), stored);
  }
  ViewFixture f;
  FindById<QTabWidget>(&f.view, 1138)->setCurrentIndex(1);
  EXPECT_EQ(GetSettingsStore().GetGx600EventTabId(), 1);
  // Leaves the first tab in the shared settings for the tests that follow.
  FindById<QTabWidget>(&f.view, 1138)->setCurrentIndex(0);
}

// ---- field checks ----

struct CheckCase {
  const char* name;
  std::function<void(TestGas&)> model;  // changes before the refresh
  std::map<int, QString> fields;        // texts typed after the refresh
  // The argument is the quiet flag of the next field. A quiet check may mark a field but shows no
  // box and does not move the focus.
  bool (CDlgGX600::*check)(bool);
  bool quiet;
  bool result;
  QString box;  // empty: none
  Prompt::Icon icon;
  bool marked;
  int focus;  // the field with the focus, 0: none asked for
};

TEST(Gx600View, FieldChecks) {
  // One decimal and two decimals differ only in parameter 7. The mask 0x011F has the five alarm
  // bits and bit 8, the unit.
  const auto decimals1 = [](TestGas& g) {
    g.Parameters(0x011F, {{0, 50000}, {1, 20000}, {2, 100000}, {3, 35000}, {4, 100000}, {7, 1}, {8, 2}}, 500000);
  };
  // In % one unit is 10000000 raw counts, so these are alarms at 19.5 and 18.0, a span of 18.0 and
  // a range of 30.
  const auto oxygen = [](TestGas& g) {
    g.SetInstrumentId(0x00010013);
    g.Parameters(0x011F, {{0, 195000000}, {1, 180000000}, {4, 180000000}, {7, 1}, {8, 3}}, 300000000);
  };
  const auto h2s = [](TestGas& g) { g.SetInstrumentId(0x00010002); };
  const auto none = [](TestGas&) {};
  const QString e = "Sensor high alarm setting is";
  using V = CDlgGX600;
  const auto E = Prompt::Icon::kError;
  const auto W = Prompt::Icon::kWarning;
  const auto N = Prompt::Icon::kNone;
  const CheckCase cases[] = {
      {"password 3 digits", none, {{1049, "123"}}, &V::ValidatePassword, false, false, UiText(273), E, true, 1049},
      {"password 5 digits", none, {{1049, "12345"}}, &V::ValidatePassword, false, false, UiText(272), E, true, 1049},
      {"password letter", none, {{1049, "12a4"}}, &V::ValidatePassword, false, false, UiText(273), E, true, 1049},
      {"password blank quiet", none, {{1049, ""}}, &V::ValidatePassword, true, true, "", N, false, 0},
      {"password blank strict", none, {{1049, ""}}, &V::ValidatePassword, false, false, UiText(274), E, false, 1049},
      {"bump blank strict", none, {{1218, ""}}, &V::ValidateBumpInterval, false, true, "", N, false, 0},
      {"bump 366 strict", none, {{1218, "366"}}, &V::ValidateBumpInterval, false, false, UiText(275) + " [0, 365].", N, true, 1218},
      {"bump 366 quiet", none, {{1218, "366"}}, &V::ValidateBumpInterval, true, false, "", N, true, 0},
      {"bump 36.5 strict", none, {{1218, "36.5"}}, &V::ValidateBumpInterval, false, false, UiText(249), W, true, 1218},
      {"calibration 36.5 quiet", none, {{1045, "36.5"}}, &V::ValidateCalibrationInterval, true, false, "", N, true, 0},
      {"calibration 365", none, {{1045, "365"}}, &V::ValidateCalibrationInterval, false, true, "", N, false, 0},
      {"high 50.25, one decimal", decimals1, {{1040, "50.25"}}, &V::ValidateHighAlarm, false, false, "", N, true, 1040},
      {"high 50.2, one decimal", decimals1, {{1040, "50.2"}}, &V::ValidateHighAlarm, false, true, "", N, false, 0},
      {"high blank", none, {{1040, ""}}, &V::ValidateHighAlarm, false, false, UiText(255), E, false, 1040},
      {"high 5x", none, {{1040, "5x"}}, &V::ValidateHighAlarm, false, false, UiText(252), E, true, 1040},
      {"high above range", none, {{1040, "501"}}, &V::ValidateHighAlarm, false, false, UiText(253) + " (500.00).", E, true, 1040},
      {"high 50 low 50", none, {{1040, "50"}, {1041, "50"}}, &V::ValidateHighAlarm, false, false, UiText(254), E, true, 1040},
      {"low 50 high 50", none, {{1040, "50"}, {1041, "50"}}, &V::ValidateLowAlarm, false, false, UiText(258), E, true, 1041},
      {"high 50 low blank", none, {{1040, "50"}, {1041, ""}}, &V::ValidateHighAlarm, false, true, "", N, false, 0},
      {"low blank strict", none, {{1040, "50"}, {1041, ""}}, &V::ValidateLowAlarm, false, false, UiText(259), E, false, 1041},
      {"low with high blank", none, {{1040, ""}, {1041, "10"}}, &V::ValidateLowAlarm, false, false, "", N, false, 0},
      {"STEL above range near the value read", [](TestGas& g) {
         // The STEL read, 500040, is already above the range of 500000. The typed 500.05 is
         // 500050, 10 counts away, so it passes without a box although the field is still marked.
         g.Parameters(0x011F, {{0, 50000}, {1, 20000}, {2, 500040}, {3, 35000}, {4, 100000}, {7, 2}, {8, 2}}, 500000);
       }, {{1046, "500.05"}}, &V::ValidateStel, false, true, "", N, true, 0},
      {"STEL above range far from the value read", [](TestGas& g) {
         // The typed 500.10 is 500100, 60 counts from the value read, which is too far to pass as
         // that value.
         g.Parameters(0x011F, {{0, 50000}, {1, 20000}, {2, 500040}, {3, 35000}, {4, 100000}, {7, 2}, {8, 2}}, 500000);
       }, {{1046, "500.10"}}, &V::ValidateStel, false, false, UiText(261) + " (500.00).", E, true, 1046},
      {"STEL far above range", none, {{1046, "600"}}, &V::ValidateStel, false, false, UiText(261) + " (500.00).", E, true, 1046},
      {"TWA above range quiet", none, {{1047, "600"}}, &V::ValidateTwa, true, false, "", N, true, 0},
      {"CO span 25", none, {{1048, "25"}}, &V::ValidateSpan, false, true, "", N, false, 0},
      {"CO span 20", none, {{1048, "20"}}, &V::ValidateSpan, false, false, UiText(268) + " (25.00).", E, true, 1048},
      {"CO span 600", none, {{1048, "600"}}, &V::ValidateSpan, false, false, UiText(267) + " (500.00).", E, true, 1048},
      {"CO span 9 counts below", [](TestGas& g) {
         // Three decimals let the text carry single counts. 24.992 is 24992, 8 counts under the
         // 25.00 limit of 25000, and passes.
         g.Parameters(0x011F, {{0, 50000}, {1, 20000}, {4, 100000}, {7, 3}, {8, 2}}, 500000);
       }, {{1048, "24.992"}}, &V::ValidateSpan, false, true, "", N, false, 0},
      {"CO span 15 counts below", [](TestGas& g) {
         // 24.985 is 24985, 15 counts under the limit, and is refused.
         g.Parameters(0x011F, {{0, 50000}, {1, 20000}, {4, 100000}, {7, 3}, {8, 2}}, 500000);
       }, {{1048, "24.985"}}, &V::ValidateSpan, false, false, UiText(268) + " (25.00).", E, true, 1048},
      {"O2 span 20.9", oxygen, {{1048, "20.9"}}, &V::ValidateSpan, false, false, UiText(269) + " (19.0).", E, true, 1048},
      {"O2 span 18", oxygen, {{1048, "18"}}, &V::ValidateSpan, false, true, "", N, false, 0},
      {"H2S span 0", h2s, {{1048, "0"}}, &V::ValidateSpan, false, true, "", N, false, 0},
      {"H2S span at range", h2s, {{1048, "500"}}, &V::ValidateSpan, false, true, "", N, false, 0},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFixture f;
    // A widget takes the keyboard focus only while it is shown, and the focus is part of what is
    // checked.
    f.view.show();
    f.host.prompt.AllowMessages(Prompt::Answer::kOk);
    TestGas gas;
    c.model(gas);
    f.Show(gas);
    // The user combo gets the focus before each check. If it still has it afterwards, the check
    // did not ask for the focus.
    QWidget* outside = FindById<QComboBox>(&f.view, 1091);
    for (const auto& [id, text] : c.fields) f.SetText(id, text);
    // Refreshing and typing may already have shown boxes; only those of the check itself are to be
    // counted.
    f.host.prompt.prompts.clear();
    // Ties each check to the field it marks. A new check used in the cases needs an entry here,
    // because the search result below is used without testing whether anything was found.
    const std::pair<bool (CDlgGX600::*)(bool), int> fieldOf[] = {
        {&V::ValidatePassword, 1049}, {&V::ValidateBumpInterval, 1218}, {&V::ValidateCalibrationInterval, 1045},
        {&V::ValidateHighAlarm, 1040}, {&V::ValidateLowAlarm, 1041},     {&V::ValidateStel, 1046},
        {&V::ValidateTwa, 1047},       {&V::ValidateSpan, 1048}};
    const int field = std::find_if(std::begin(fieldOf), std::end(fieldOf), [&](const auto& p) {
                        return p.first == c.check;
                      })->second;
    // Removes a mark left by typing or the refresh, so that a mark found later was set by the
    // check.
    FindById<CColorEdit>(&f.view, field)->ClearInvalidMark();
    outside->setFocus();
    QApplication::processEvents();
    EXPECT_EQ((f.view.*c.check)(c.quiet), c.result);
    if (c.box.isEmpty()) {
      EXPECT_TRUE(f.host.prompt.prompts.empty()) << f.host.prompt.prompts.front().text.toStdString();
    } else {
      ASSERT_EQ(f.host.prompt.prompts.size(), 1u);
      EXPECT_EQ(f.host.prompt.prompts[0].text, c.box);
      EXPECT_EQ(f.host.prompt.prompts[0].icon, c.icon);
    }
    EXPECT_EQ(f.Marked(field), c.marked);
    // The focus is looked at only after pending events have run, so a request that was posted
    // counts too.
    QApplication::processEvents();
    if (c.focus != 0) {
      EXPECT_EQ(QApplication::focusWidget(), Field(&f.view, c.focus));
    } else {
      EXPECT_EQ(QApplication::focusWidget(), outside);
    }
  }
}

TEST(Gx600View, ValidateAllStopsAfterTheFirstFailedAlarmCheck) {
  ViewFixture f;
  TestGas gas;
  f.Show(gas);
  // The password fails and so does the high alarm, 900 over a range of 500. A failed password does
  // not end the checks but a failed alarm does, so the letter in the low alarm brings no third
  // box.
  f.SetText(1049, "12");
  f.SetText(1040, "900");
  f.SetText(1041, "x");
  f.host.prompt.AllowMessages(Prompt::Answer::kOk);
  f.host.prompt.prompts.clear();
  EXPECT_FALSE(f.view.ValidateAll(0x1F));
  ASSERT_EQ(f.host.prompt.prompts.size(), 2u);
  EXPECT_EQ(f.host.prompt.prompts[0].text, UiText(273));
  EXPECT_EQ(f.host.prompt.prompts[1].text, UiText(253) + " (500.00).");

  // A station never checks STEL and TWA.
  ViewFixture s;
  TestGas station(kStationDetector);
  s.Show(station);
  s.SetText(1046, "x");
  s.SetText(1047, "x");
  s.host.prompt.prompts.clear();
  EXPECT_TRUE(s.view.ValidateAll(0x1F));
  EXPECT_TRUE(s.host.prompt.prompts.empty());
}

// ---- apply ----

TEST(Gx600View, ApplyForcesAfterATemplateLoadOnly) {
  ViewFixture f;
  TestGas gas;
  f.Show(gas);
  FindById<QCheckBox>(&f.view, 1019)->setChecked(false);
  // After a template load every group is queued, changed or not, since the instrument may hold
  // other values than the template. The first apply uses up the flag.
  f.view.SetTemplateLoaded(true);
  std::string text;
  ASSERT_TRUE(f.view.ApplyToProduct(text));
  for (const std::uint32_t uid : {kSetUser, kSetRtc, kSetSensorParameters, kSetAlarmDevice, kSetPassword, kSetFeature,
                                  kSetSilence, kSetIntervals}) {
    EXPECT_TRUE(gas.Pending(uid)) << std::hex << uid;
  }
  EXPECT_FALSE(f.view.IsTemplateLoaded());
  // Nothing was edited between the two applies, so the second must leave these groups unqueued,
  // including those the first one had queued.
  ASSERT_TRUE(f.view.ApplyToProduct(text));
  for (const std::uint32_t uid : {kSetSensorParameters, kSetAlarmDevice, kSetPassword, kSetFeature, kSetSilence,
                                  kSetIntervals}) {
    EXPECT_FALSE(gas.Pending(uid)) << std::hex << uid;
  }
  EXPECT_EQ(gas.GetSetParameterMask(), 0x011F);
}

TEST(Gx600View, ApplyWritesTheFields) {
  struct Case {
    const char* name;
    std::uint32_t id;
    // 0x0109 has the TWA bit but not the STEL bit, and the typed TWA of 30 is then not taken.
    // 0x0FFF shows that bits outside 0x011F are dropped from the mask that is written.
    std::uint16_t mask;
    std::map<int, QString> fields;
    bool vibrator;
    bool sync;
    // Raw counts, so 45 ppm is expected as 45000. Fields left alone keep the values set below.
    std::uint32_t high, stel, twa;  // expected raw values in the model
    std::uint8_t alarmDevice;
    std::uint32_t feature;
    std::uint16_t setMask;
  };
  const Case cases[] = {
      {"edited high and STEL", kCoDetector, 0x011F, {{1040, "45"}, {1046, "90"}}, true, true, 45000, 90000, 35000, 7, 0x3, 0x011F},
      {"TWA needs the STEL bit", kCoDetector, 0x0109, {{1040, "45"}, {1047, "30"}}, false, false, 45000, 100000, 35000, 3, 0x3, 0x0109},
      {"high bits beyond the set", kCoDetector, 0x0FFF, {{1040, "40"}}, true, true, 40000, 100000, 35000, 7, 0x3, 0x011F},
      {"station keeps STEL and TWA", kStationDetector, 0x011F, {{1046, "1"}, {1047, "1"}}, true, true, 50000, 100000, 35000, 7, 0x3, 0x011F},
      {"family 17 keeps the hidden hardware", kFamily17Detector, 0x011F, {}, false, true, 50000, 100000, 35000, 0x05, 0x2, 0x011F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFixture f;
    TestGas gas(c.id);
    if (c.id == kFamily17Detector) gas.SocketSensor(0x0001);
    gas.Parameters(c.mask, {{0, 50000}, {1, 20000}, {2, 100000}, {3, 35000}, {4, 100000}, {8, 2}}, 500000);
    // 0x05 and 0x02 are what family 17 must still have after the apply: its hardware boxes are
    // hidden, so the states set below must not reach the model.
    gas.Hardware(0x05, 0x02);
    f.Show(gas);
    // Clearing and showing again proves that a refresh alone restores all an apply reads from the
    // controls.
    f.view.ClearControls();
    f.Show(gas);
    for (const auto& [id, text] : c.fields) f.SetText(id, text);
    FindById<QCheckBox>(&f.view, 1021)->setChecked(c.vibrator);
    FindById<QCheckBox>(&f.view, 1050)->setChecked(true);
    FindById<QCheckBox>(&f.view, 1051)->setChecked(true);
    FindById<QCheckBox>(&f.view, 1019)->setChecked(c.sync);
    // The date fields take a typed time only when the instrument does not follow the computer's
    // clock.
    if (!c.sync) {
      FindById<QDateEdit>(&f.view, 1197)->setDate(QDate(2025, 1, 20));
      FindById<QTimeEdit>(&f.view, 1213)->setTime(QTime(10, 0, 0));
    }
    std::string text;
    ASSERT_TRUE(f.view.ApplyToProduct(text)) << text;
    EXPECT_EQ(gas.GetHighAlarm(), c.high);
    EXPECT_EQ(gas.GetStelAlarm(), c.stel);
    EXPECT_EQ(gas.GetTwaAlarm(), c.twa);
    EXPECT_EQ(gas.GetAlarmDevice(), c.alarmDevice);
    EXPECT_EQ(gas.GetFeature(), c.feature);
    EXPECT_EQ(gas.GetSetParameterMask(), c.setMask);
    // With sync the time comes from the fixture's clock, otherwise from the fields; 0x07E9 is
    // 2025.
    const SingleGas::Clock7 expected = c.sync ? SingleGas::Clock7{0x07, 0xEA, 3, 4, 5, 6, 7}
                                              : SingleGas::Clock7{0x07, 0xE9, 1, 20, 10, 0, 0};
    EXPECT_TRUE(gas.Pending(kSetRtc));
    // The date field is set to the time that was queued, so the user sees what will be written.
    EXPECT_EQ(FindById<QDateEdit>(&f.view, 1197)->date(), QDate((expected[0] << 8) | expected[1], expected[2], expected[3]));
    EXPECT_EQ(gas.GetUsePcTime(), c.sync);
  }
}

TEST(Gx600View, ApplyRefusals) {
  {
    // Nothing is attached, so the apply has no model to write to and replaces the caller's text
    // with an error.
    ViewFixture f;
    std::string text = "unchanged";
    EXPECT_FALSE(f.view.ApplyToProduct(text));
    EXPECT_EQ(text, "Error code #10000001. Please contact Brevanta support.");
  }
  {
    // An invalid field: the boxes, "Please check input!", and no alarm value queued.
    ViewFixture f;
    TestGas gas;
    f.Show(gas);
    f.host.prompt.AllowMessages(Prompt::Answer::kOk);
    // The bump interval is wrong but the high alarm is a valid change. The valid one must not be
    // queued either: the whole apply is refused before the model changes.
    f.SetText(1218, "36.5");
    f.SetText(1040, "45");
    f.host.prompt.prompts.clear();
    std::string text;
    EXPECT_FALSE(f.view.ApplyToProduct(text));
    EXPECT_EQ(text, UiText(172).toStdString());
    EXPECT_EQ(gas.GetBumpInterval(), 30);
    EXPECT_FALSE(gas.Pending(kSetSensorParameters));
    EXPECT_FALSE(gas.Pending(kSetIntervals));
    ASSERT_FALSE(f.host.prompt.prompts.empty());
    EXPECT_EQ(f.host.prompt.prompts[0].text, UiText(249));
  }
  {
    // The instrument's unit is not in its sensor's list: it is written back as it is, unforced.
    ViewFixture f;
    TestGas gas;
    // Unit 4 is %LEL, which CO's list does not offer, so no entry of the combo is selected. One
    // %LEL is 500000 raw counts, so the range reads 1 and the typed 0.5 is inside it.
    gas.Parameters(0x011F, {{0, 50000}, {1, 20000}, {2, 100000}, {3, 35000}, {4, 100000}, {7, 1}, {8, 4}}, 500000);
    f.Show(gas);
    EXPECT_EQ(FindById<QComboBox>(&f.view, 1089)->currentIndex(), -1);
    f.SetText(1040, "0.5");
    f.host.prompt.AllowMessages(Prompt::Answer::kOk);
    std::string text;
    ASSERT_TRUE(f.view.ApplyToProduct(text)) << text;
    EXPECT_EQ(gas.GetMeasurementUnit(), 4u);
    EXPECT_EQ(gas.GetHighAlarm(), 250000u);  // 0.5 %LEL
  }
}

// The instrument shows fewer decimals than its values need: high 500 ppb and low 200 ppb read
// as "0" in ppm with no decimals. A field the user leaves alone keeps the value read; only a
// changed text is encoded.
TEST(Gx600View, ApplyKeepsReadValuesItsDecimalsCannotShow) {
  struct Case {
    const char* name;
    // A list and not a map, because a case may type into the same field twice and the order
    // counts.
    std::vector<std::pair<int, QString>> typed;  // texts the user types, in order
    bool templateLoaded;
    std::uint32_t high, low;       // raw values in the model after the apply
    bool queued;                   // sensor parameters queued for writing
  };
  const Case cases[] = {
      {"nothing edited", {}, false, 500, 200, false},
      {"nothing edited after a template load", {}, true, 500, 200, true},
      {"high edited", {{1040, "1"}}, false, 1000, 200, true},
      {"high typed back as shown", {{1040, "7"}, {1040, " 0 "}}, false, 500, 200, false},
      {"low edited, high kept", {{1041, "0"}, {1041, "00"}}, false, 500, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFixture f;
    TestGas gas;
    // With no decimals in ppm, raw 500 is 0.5 and raw 200 is 0.2, and both read "0". Encoding
    // those texts again would turn both alarms into 0.
    gas.Parameters(0x0013, {{0, 500}, {1, 200}, {4, 100000}, {7, 0}, {8, 2}}, 500000);
    f.Show(gas);
    ASSERT_EQ(f.Text(1040), "0");
    ASSERT_EQ(f.Text(1041), "0");
    // A text typed back as it was shown counts as unchanged even with blanks around it, while "00"
    // is a different text and is encoded as 0.
    for (const auto& [id, text] : c.typed) f.SetText(id, text);
    f.view.SetTemplateLoaded(c.templateLoaded);
    std::string text;
    ASSERT_TRUE(f.view.ApplyToProduct(text)) << text;
    // Both alarms read "0", yet no box may say that high is not above low, as it does for two
    // typed values of 50.
    EXPECT_TRUE(f.host.prompt.prompts.empty());
    EXPECT_EQ(gas.GetHighAlarm(), c.high);
    EXPECT_EQ(gas.GetLowAlarm(), c.low);
    EXPECT_EQ(gas.Pending(kSetSensorParameters), c.queued);
  }
}

// ---- users ----

class FakeUserDialog : public UserDialog {
 public:
  FakeUserDialog(const UserRecord& record, Parent parent, std::vector<std::string>& log)
      : record_(record), parent_(std::move(parent)), log_(log) {}
  void SetCurrentUser(const std::string& name, const std::string& id) override {
    log_.push_back("current " + name + " " + id);
  }
  void Run() override {
    log_.push_back(std::string("run with ") + record_.userId.data());
    parent_.requestCurrentUser(*this);
    parent_.usersChanged(false);
    log_.push_back("closed");
  }

 private:
  UserRecord record_;
  Parent parent_;
  // Only a reference, so the list must outlive the dialog. The test declares it before the view
  // that opens the dialog.
  std::vector<std::string>& log_;
};

TEST(Gx600View, UsersOfTheInstrument) {
  std::vector<std::string> log;
  // The factory is shared by the whole program, so the test empties it again before the list it
  // captures goes away.
  UserDialogs() = [&log](const UserRecord& record, QWidget*, UserDialog::Parent parent) {
    return std::make_unique<FakeUserDialog>(record, std::move(parent), log);
  };
  ViewFixture f;
  TestGas gas;
  f.Show(gas);
  // The second refresh must find the user stored by the first and not insert it again. The id is
  // made of the serial's digits.
  f.Show(gas);
  ASSERT_EQ(f.users.inserts, 1);
  EXPECT_STREQ(f.users.rows[0].userName.data(), "USER0001");
  EXPECT_STREQ(f.users.rows[0].userId.data(), "0000000042");
  auto* combo = FindById<QComboBox>(&f.view, 1091);
  EXPECT_EQ(combo->currentText(), "USER0001");

  // The dialog gets the instrument's user; its notice refills the combo afterwards.
  auto* button = FindById<QPushButton>(&f.view, 1192);
  ASSERT_TRUE(button->isEnabled());
  // Added behind the view's back. The combo learns of it only through the dialog's notice.
  f.users.rows.push_back(Row("ZED", "0000000099", "SN0000000042", 1));
  button->click();
  EXPECT_EQ(log, (std::vector<std::string>{"run with 0000000042", "current USER0001 0000000042", "closed"}));
  // Still one entry, as the refill is queued and runs only after the dialog's call has returned.
  EXPECT_EQ(combo->count(), 1);
  WaitForQueuedCalls();
  EXPECT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->currentText(), "USER0001");

  // Choosing another user makes it the one the write gives the instrument.
  combo->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so it is
  // emitted by hand here and in the unit tests below.
  emit combo->activated(1);
  EXPECT_STREQ(f.view.CurrentUser().userName.data(), "ZED");
  std::string text;
  ASSERT_TRUE(f.view.ApplyToProduct(text));
  EXPECT_STREQ(gas.GetEditedUserId(), "0000000099");

  UserDialogs() = {};

  // Family 17: the instrument's own name, stored once under its product model.
  ViewFixture g;
  TestGas family17(kFamily17Detector);
  family17.SocketSensor(0x0001);
  family17.User("ANNA", 7);
  g.Show(family17);
  g.Show(family17);
  EXPECT_EQ(g.users.inserts, 1);
  // This row is found by its model number 17, and the two refreshes above still gave a single
  // insert.
  EXPECT_EQ(g.users.rows.back().productModel, 17);
  auto* users = FindById<QComboBox>(&g.view, 1091);
  ASSERT_EQ(users->count(), 1);
  EXPECT_EQ(users->currentText(), "ANNA");
  EXPECT_STREQ(g.view.InstrumentUser().userName.data(), "ANNA");

  // Without a dialog behind it the button is disabled.
  EXPECT_FALSE(FindById<QPushButton>(&g.view, 1192)->isEnabled());
}

TEST(Gx600View, Images) {
  ViewFixture f;
  TestGas gas;
  f.Show(gas);
  f.view.resize(f.view.minimumSize());
  auto* tabs = FindById<QTabWidget>(&f.view, 1138);
  tabs->setCurrentIndex(0);
  RenderPage(&f.view, "gx600_view_alarm_tab");
  tabs->setCurrentIndex(1);
  RenderPage(&f.view, "gx600_view_bump_tab");
  TestGas span(kCoDetector);
  span.Parameters(0x0013, {{0, 50000}, {1, 20000}, {4, 100000}, {8, 2}}, 500000);
  f.Show(span);
  RenderPage(&f.view, "gx600_view_packed_rows");
  EXPECT_GT(f.view.minimumWidth(), 600);
  // The longest unit names beside the fields.
  f.Show(gas);
  auto* combo = FindById<QComboBox>(&f.view, 1089);
  // Entry 3 comes last, so the unit box is checked with the longer name first and entry 2 is
  // chosen again afterwards for its own picture.
  for (const int index : {2, 3}) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  EXPECT_EQ(f.Text(1166), QString::fromUtf8("μmol/mol"));
  RenderPage(&f.view, "gx600_view_umol_per_mol");
  combo->setCurrentIndex(2);
  emit combo->activated(2);
  EXPECT_EQ(f.Text(1166), QString::fromUtf8("mg/m³"));
  RenderPage(&f.view, "gx600_view_mg_per_m3");
}


// At the view's least size, the one the main window never goes below, every concentration field
// shows a value of the instrument's range whole beside its unit box.
TEST(Gx600View, ConcentrationsAreWholeAtTheLeastSize) {
  ViewFixture f;
  TestGas gas;
  f.Show(gas);
  f.view.show();
  // The larger of the two minimum sizes in each direction, since either of them may be the limit.
  f.view.resize(f.view.minimumSizeHint().expandedTo(f.view.minimumSize()));
  WaitForQueuedCalls();
  RenderPage(&f.view, "gx600_view_least_size", f.view.size());
  for (const QString& value : {QStringLiteral("1000.0"), QStringLiteral("99999.9")}) {
    for (const int id : {1074, 1040, 1041, 1046, 1047, 1048}) {
      if (!Field(&f.view, id)->isVisible()) continue;  // a row the instrument's mask leaves out
      f.SetText(id, value);
      EXPECT_TRUE(ShowsWholeText(Field(&f.view, id))) << id << " " << value.toStdString() << " in "
                                                       << Field(&f.view, id)->width() << " px";
    }
  }
}

// ---- unit change ----

class RecordingEventsPage : public SingleGasEventsPage {
 public:
  using SingleGasEventsPage::SingleGasEventsPage;
  // The list is emptied as a real page would be. Rows left from the old unit would therefore show
  // that the view did not clear the page first.
  void ClearEvents() override { rows.clear(); }
  void AddBumpRow(DatalogBumpRecord record) override { rows.push_back("bump " + std::to_string(record.GetUnitId())); }
  void AddCalibrationRow(DatalogCalibrationRecord record) override {
    rows.push_back("calibration " + std::to_string(record.GetUnitId()));
  }
  void LoadEvents(std::uint8_t unitId, std::uint16_t decimals, std::uint16_t) override {
    rows.push_back("load " + std::to_string(unitId) + " " + std::to_string(decimals));
  }
  std::vector<std::string> rows;
};

TEST(Gx600View, UnitChangeKeepsThePhysicalValues) {
  struct Step {
    // An index into the unit list of the sensor, not a unit id: for PID entry 1 is ppm and entry 4
    // is ppb.
    int index;                          // the entry the user picks in 1089
    int comboAfter;                     // the entry shown afterwards
    std::map<int, QString> texts;       // fields that must read so
  };
  struct Case {
    const char* name;
    std::uint32_t id;
    std::uint32_t unit;
    std::uint16_t decimals;
    std::uint32_t high, low, span;
    std::vector<Step> steps;
  };
  // CO's molecular weight as the program's gas library holds it.
  const QString coRange = QString::fromStdString(GetConvertHelper().FormatFloat(
      500.0f * GasLib().GetValueByName("CO") / ValueCodec::kMolarVolume, 2));
  // Worked values: 50 ppm is 0.005 %, and 0.1 %LEL with 500000 raw counts to one %LEL. A unit that
  // needs a molecular weight is refused for a sensor without a gas, and the combo returns to ppm,
  // entry 1.
  const Case cases[] = {
      {"oxygen offers % only", 0x00010013, 3, 1, 195000000, 180000000, 180000000, {{0, 0, {{1040, "19.5"}}}}},
      {"CO ppm to mg/m³ and back", kCoDetector, 2, 0, 50000, 25000, 50000,
       {{2, 2, {{1074, coRange}, {1166, "mg/m³"}, {1158, "mg/m³"}}}, {1, 1, {{1074, "500"}, {1040, "50"}, {1166, "ppm"}}}}},
      {"PID ppb to ppm and back", 0x00010006, 7, 0, 500, 200, 500, {{1, 1, {{1040, "0.5"}}}, {4, 4, {{1040, "500"}}}}},
      {"PID ppm to ppb", 0x00010006, 2, 0, 50000, 20000, 50000, {{4, 4, {{1040, "50000"}, {1166, "ppb"}}}}},
      {"no gas: ppm to %LEL", 0x00010019, 2, 0, 50000, 0, 50000, {{3, 3, {{1040, "0.1"}}}}},
      {"no gas: ppm to %", 0x00010019, 2, 0, 50000, 0, 50000, {{2, 2, {{1040, "0.005"}}}}},
      {"no gas: mg/m³ refused", 0x00010019, 2, 0, 50000, 0, 50000, {{4, 1, {{1040, "50"}, {1166, "ppm"}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFixture f;
    TestGas gas(c.id);
    // 30 % for oxygen and 500 ppm for the rest, both as raw counts.
    const std::uint32_t range = c.unit == 3 ? 300000000 : 500000;
    gas.Parameters(0x0113, {{0, c.high}, {1, c.low}, {4, c.span}, {7, c.decimals}, {8, c.unit}}, range);
    f.Show(gas);
    auto* combo = FindById<QComboBox>(&f.view, 1089);
    // The steps build on each other: the way back starts from the texts the first change left, so
    // a loss in rounding would show in it.
    for (const Step& step : c.steps) {
      combo->setCurrentIndex(step.index);
      emit combo->activated(step.index);
      EXPECT_EQ(combo->currentIndex(), step.comboAfter) << step.index;
      for (const auto& [id, text] : step.texts) EXPECT_EQ(f.Text(id), text) << id << " after " << step.index;
      // Every field still stands for its raw value, and a write would take it.
      ValueCodec codec;
      // The codec takes the view's current unit, so encoding a field's text must give the raw
      // value it started from.
      f.view.PrepareValueCodec(codec);
      const std::map<int, std::uint32_t> raws = {{1074, range}, {1040, c.high}, {1041, c.low}, {1048, c.span}};
      for (const auto& [id, raw] : raws) {
        const double back = codec.Encode(GetConvertHelper().ToFloat(f.Text(id).toStdString()));
        // One percent is allowed for the digits a text cannot show. For a raw value of 0 the
        // tolerance is 0 too, so that one must come back exactly.
        EXPECT_NEAR(back, raw, 0.01 * raw) << id << " reads " << f.Text(id).toStdString();
      }
      f.host.prompt.prompts.clear();
      // The limits have to follow the unit as well: values that were valid before the change must
      // not bring up a box after it.
      EXPECT_TRUE(f.view.ValidateAll(gas.GetSensorParameterMask()));
      EXPECT_TRUE(f.host.prompt.prompts.empty());
    }
  }
}

TEST(Gx600View, UnitChangeShowsTheEventPagesInTheNewUnit) {
  std::vector<RecordingEventsPage*> pages;
  // The view asks this factory for its event pages while it is built. It is emptied right after,
  // so later views get the default again.
  Pages().gx600Events = [&pages](QWidget* parent) -> SingleGasEventsPage* {
    pages.push_back(new RecordingEventsPage(parent));
    return pages.back();
  };
  ViewFixture f;
  Pages().gx600Events = {};
  ASSERT_EQ(pages.size(), 2u);
  TestGas gas;
  gas.Events({GasTestEvent(11, {2025, 3, 5, 8, 0, 0}, true, 50000), GasTestEvent(12, {2025, 3, 6, 9, 0, 0}, true, 100000)});
  f.Show(gas);
  EXPECT_EQ(pages[1]->rows, (std::vector<std::string>{"bump 2", "calibration 2"}));
  auto* combo = FindById<QComboBox>(&f.view, 1089);
  combo->setCurrentIndex(2);
  emit combo->activated(2);
  // Entry 2 of CO's list is mg/m³, unit id 5, loaded with two decimals. The page of the first tab
  // reloads itself, while the second is cleared and given its records again.
  EXPECT_EQ(pages[0]->rows.back(), "load 5 2");
  EXPECT_EQ(pages[1]->rows, (std::vector<std::string>{"bump 5", "calibration 5"}));
}

TEST(Gx600View, TotalAlarmTime) {
  // Kind 1 carries no user number and the other kinds carry 42, so the total must not depend on
  // the user.
  const auto alarm = [](int seconds, int kind) {
    return AlarmEvent(static_cast<std::uint8_t>(kind), 0x71, {2025, 3, 5, 8, 0, 0}, seconds, 50000, kind == 1 ? 0 : 42);
  };
  struct Case {
    std::vector<std::vector<std::uint8_t>> records;
    const char* text;
  };
  const Case cases[] = {
      {{alarm(3700, 1), alarm(100, 9)}, "1:03:20"},
      {{}, "0:00:00"},
      {{alarm(97205, 10)}, "27:00:05"},
      {{alarm(60, 1), GasTestEvent(11, {2025, 3, 5, 8, 0, 0}, true, 50000)}, "0:01:00"},
  };
  for (const Case& c : cases) {
    ViewFixture f;
    TestGas gas;
    gas.Events(c.records);
    f.Show(gas);
    // 3700 + 100 seconds are 3800, shown as 1:03:20. 97205 seconds show 27 hours, as the hours do
    // not turn into days, and the gas test in the last case adds nothing.
    EXPECT_EQ(f.view.GetTotalAlarmTimeText(), c.text);
  }
}

// "Export datalog" from the tab strip's menu: the save prompt, the file, the boxes.
TEST(Gx600View, DatalogExportFromTheTabStrip) {
  ViewFixture f;
  TempDir dir;
  TestGas gas;
  gas.Events({AlarmEvent(1, 0x71, {2025, 3, 5, 8, 15, 0}, 120, 52000)});
  f.Show(gas);
  // A fixed time for the export, separate from the clock an apply uses.
  f.view.SetExportClock([] { return MakeLocalTime(2025, 1, 20, 10, 0, 0); });
  // Read as binary so that the line ends are compared as they were written.
  const auto read = [](const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  auto* tabBar = FindById<QTabWidget>(&f.view, 1138)->tabBar();
  // Queues the file name and the box that must follow, then opens the menu of the tab strip and
  // picks the export command. Both answers must be waiting before the command runs.
  const auto exportTo = [&](const std::filesystem::path& file, const QString& box) {
    f.host.prompt.ExpectSaveFile(QString::fromStdString(file.string()));
    f.host.prompt.ExpectMessage(Prompt::Answer::kOk, box);
    emit tabBar->customContextMenuRequested(QPoint(5, 5));
    return TriggerMenuCommand(32771);
  };

  const auto file = dir.path() / "datalog.csv";
  ASSERT_TRUE(exportTo(file, UiText(190)));
  // The line starts with a comma because the record has no user. 120 seconds become 0:02:00 and
  // the raw 52000 becomes 52.
  EXPECT_TRUE(read(file).ends_with("User ID,Event Date,Time,Duration,Reading,Alarm\r\n,3/5/2025,08:15:00,0:02:00,52,High\r\n"))
      << read(file);
  EXPECT_NE(read(file).find("Total Alarming Time,0:02:00\r\n"), std::string::npos);

  // A target that cannot be replaced (a folder holding a file): 189 with the path, and what
  // was there stays.
  const auto taken = dir.path() / "taken.csv";
  // A folder that is not empty cannot be replaced by a file, which makes the last step of the
  // export fail.
  std::filesystem::create_directory(taken);
  std::ofstream(taken / "kept.txt") << "old";
  ASSERT_TRUE(exportTo(taken, UiText(189) + " '" + QString::fromStdString(taken.string()) + "'"));
  EXPECT_EQ(read(taken / "kept.txt"), "old");

  // No record: an empty file, and the export still reports success.
  gas.Events({});
  f.Show(gas);
  // Old content is put into the file first, so an empty result means that the export did replace
  // it.
  std::ofstream(file) << "before";
  ASSERT_TRUE(exportTo(file, UiText(190)));
  EXPECT_EQ(read(file), "");

  // Cancelled: nothing; without a model: no prompt at all.
  f.host.prompt.ExpectSaveFile("");
  emit tabBar->customContextMenuRequested(QPoint(5, 5));
  ASSERT_TRUE(TriggerMenuCommand(32771));
  // With the model detached no prompt is queued for the second command. Done() confirms that the
  // earlier ones were all used.
  f.view.DetachProduct();
  emit tabBar->customContextMenuRequested(QPoint(5, 5));
  ASSERT_TRUE(TriggerMenuCommand(32771));
  EXPECT_TRUE(f.host.prompt.Done());
}

}  // namespace
