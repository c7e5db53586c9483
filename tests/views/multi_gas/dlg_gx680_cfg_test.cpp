// The photo-ionisation detector's configuration page on its own: controls and captions by id,
// its row layouts, gas lists by lamp, the unit conversion, the field checks through real typing
// and the operations its host calls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include <cstring>
#include <map>

#include "controls/color_edit.h"
#include "protocol/gas_lib.h"
#include "protocol/value_codec.h"
#include "utils/kivrel/radio_module_table.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/form_widgets.h"
#include "views/multi_gas/dlg_gx680_cfg.h"
#include "views/multi_gas/pid_lamp_gas_list.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr std::uint32_t kGx680 = 0xA0001;
constexpr std::uint32_t kGx686 = 0xA0006;

// The name is widened char by char, which is right for ASCII only, and nothing checks its length,
// so it must be shorter than the record's name array. The zeroed record then supplies the
// terminator.
CustomGasRecord UserGas(std::uint16_t id, const char* name, float weight, float cf98, float cf106) {
  CustomGasRecord gas{};
  gas.gasId = id;
  for (std::size_t i = 0; name[i] != '\0'; ++i) gas.name[i] = static_cast<char16_t>(name[i]);
  gas.molecularWeight = weight;
  gas.cf98 = cf98;
  gas.cf106 = cf106;
  return gas;
}

struct Fixture {
  // Boxes are allowed up front so that a check that raises one leaves its text in the prompt,
  // where Messages() reads it.
  explicit Fixture(std::uint32_t instrument = kGx680) {
    page.SetViewHost(&host);
    host.prompt.AllowMessages();
    library.SetDefaultType();
    page.SetGasLibrary(&library);
    page.SetInstrumentId(instrument);
  }
  CColorEdit* Edit(int id) { return FindById<CColorEdit>(&page, id); }
  QString Text(int id) { return FindById<QLineEdit>(&page, id)->text(); }
  QString Caption(int id) { return FindById<QLabel>(&page, id)->text(); }
  QComboBox* Combo(int id) { return FindById<QComboBox>(&page, id); }
  // The mark is read from the field's background colour, the same sign the user sees.
  bool Marked(int id) { return Edit(id)->BkColor() == CColorEdit::kInvalidBackground; }
  // Replaces the field's text by typing it, as a user does.
  void Type(int id, const QString& text) {
    // Keys go in at the cursor, so the old text has to go first. Every key changes the text, so
    // the page's quiet checks also run over the half-typed values; the tests look at the mark left
    // after the last key.
    Edit(id)->clear();
    QTest::keyClicks(Edit(id), text);
  }
  // The user gases, then the lamp's library gases, in both combos.
  void FillGases(std::initializer_list<CustomGasRecord> users = {}) {
    // The order fixes the rows: user names are appended to empty combos before the lamp's list
    // follows, so a user gas sits at the top and row 0 is a user gas whenever one was given.
    page.ClearUserGases();
    for (const CustomGasRecord& gas : users) page.AddUserGas(gas);
    page.ClearGasCombos();
    page.AppendUserGasNames();
    page.FillGasCombos(page.GetInstrumentId());
  }
  // The product's unit, as the host hands it over after a read, and the sensor record.
  void ShowSensor(std::uint32_t unit, std::uint32_t range, std::uint32_t high = 0) {
    // The codec is shared by the whole process, so a unit set here outlives the fixture. It is set
    // before the record goes in, because the raw numbers are read in that unit: 50000 in unit 2
    // shows as 50.00.
    GetValueCodec().SetUnitType(unit);
    // Unit codes are not combo rows: code 2 is row 1 (ppm) and code 7 is row 5 (ppb). Any other
    // code falls to row 0, so a test that needs another unit must extend this mapping.
    const int row = unit == 2 ? 1 : unit == 7 ? 5 : 0;
    page.SetConcentrationUnitIndex(row);
    SensorParameterRecord record;
    record.values[SensorParameterRecord::kRange] = range;
    record.values[SensorParameterRecord::kHigh] = high;
    record.values[SensorParameterRecord::kUnit] = unit;
    page.SetSensorParameters(record);
  }
  QStringList Messages() { return host.prompt.messages; }

  // Declared first so that the application exists before the page, a widget, is built. Members are
  // destroyed in reverse, so the page also goes before the library and host it was given pointers
  // to.
  bool app = (TestApp(), true);
  RecordingViewHost host;
  GasLib library;
  CDlgGX680Cfg page;
};

// The grid row a sensor-group control sits in, -1 when it is in none.
int GridRow(CDlgGX680Cfg& page, int id) {
  auto* grid = qobject_cast<QGridLayout*>(FindById<QGroupBox>(&page, 1353)->layout());
  const int index = grid->indexOf(FindById<QWidget>(&page, id));
  if (index < 0) return -1;
  int row = 0;
  int column = 0;
  int rows = 0;
  int columns = 0;
  grid->getItemPosition(index, &row, &column, &rows, &columns);
  return row;
}

TEST(Gx680CfgPage, ControlsCarryTheirIdsAndCaptions) {
  Fixture f;
  struct Caption {
    int id;
    int textId;
  };
  for (const Caption c : {Caption{1373, 398}, Caption{1379, 403}, Caption{1384, 405}, Caption{1394, 412},
                          Caption{1398, 415}, Caption{1416, 460}, Caption{1281, 418}, Caption{1403, 421},
                          Caption{1414, 424}, Caption{1405, 426}, Caption{1217, 433}, Caption{1474, 358},
                          Caption{1475, 357}}) {
    EXPECT_EQ(f.Caption(c.id), UiText(c.textId)) << c.id;
  }
  // These controls are checked for presence alone; a missing id is named in the failure.
  for (const int id : {1043, 1038, 1012, 1015, 1197, 1213, 1019, 1210, 1017, 1285, 1152, 1154, 1160, 1161, 1162,
                       1063, 1032, 1068, 1145, 1101, 1230, 1509, 1511, 1510, 1119, 1203, 1209, 1143, 1211, 1212,
                       1214, 1360, 1361, 1062, 1219, 1221, 1216, 1093, 1358, 1097, 1359, 1074, 1040, 1041, 1163,
                       1047, 1048, 1024, 1085, 1045, 1218, 1346, 1345}) {
    EXPECT_TRUE(HasId(&f.page, id)) << id;
  }
  EXPECT_EQ(FindById<QGroupBox>(&f.page, 1353)->title(), UiText(425));
  EXPECT_EQ(EntriesOf(f.Combo(1119)), (QStringList{UiText(462), UiText(463), UiText(464), UiText(465)}));
  EXPECT_EQ(f.Combo(1219)->count(), 5);
  EXPECT_FALSE(f.Combo(1219)->isEnabled());
  EXPECT_FALSE(f.Edit(1360)->isEnabled());
  EXPECT_FALSE(FindById<QDateEdit>(&f.page, 1197)->isEnabled());
  // The page is not on screen here, so isVisible() would be false for every control. isHidden()
  // tells that this one was hidden explicitly.
  EXPECT_TRUE(FindById<QWidget>(&f.page, 1510)->isHidden());
  // The sensor mode swaps the group's title, from text 425 to text 298.
  f.page.SetSensorMode(1);
  EXPECT_EQ(FindById<QGroupBox>(&f.page, 1353)->title(), UiText(298));
  EXPECT_GE(f.page.minimumSizeHint().width(), TemplateSize(&f.page, 538, 289).width());
}

TEST(Gx680CfgPage, RowLayoutsShowAndOrderTheSpan2AndIntervalRows) {
  // The layout number combines both switches: no span2 row adds 1 and no interval rows adds 2, so
  // three-point off with intervals off is 3. Without the span2 row the interval rows move up by
  // one, from 8 and 9 to 7 and 8. The -2 entries are fillers that are not compared.
  struct Case {
    bool threePoint;
    bool intervals;
    int layout;
    bool span2Shown;
    int calibrationRow;
    int bumpRow;
  };
  for (const Case c : {Case{true, true, 0, true, 8, 9}, Case{false, true, 1, false, 7, 8},
                       Case{true, false, 2, true, -2, -2}, Case{false, false, 3, false, -2, -2}}) {
    Fixture f;
    // The intervals are taken away before the three-point switch is set, so the setter is also
    // shown to keep them away when it picks the layout.
    if (!c.intervals) f.page.ApplyIntervalLayout(c.threePoint ? 2 : 3);
    f.page.SetThreePointCalibration(c.threePoint);
    EXPECT_EQ(f.page.GetIntervalLayout(), c.layout);
    // isVisibleTo() asks whether the edit would show if the page did, which works without opening
    // a window.
    EXPECT_EQ(f.Edit(1085)->isVisibleTo(&f.page), c.span2Shown) << c.layout;
    EXPECT_EQ(FindById<QCheckBox>(&f.page, 1024)->isChecked(), c.threePoint);
    EXPECT_EQ(f.Edit(1045)->isVisibleTo(&f.page), c.intervals) << c.layout;
    EXPECT_EQ(f.Edit(1218)->isVisibleTo(&f.page), c.intervals) << c.layout;
    EXPECT_EQ(f.Edit(1218)->isEnabled(), c.intervals) << c.layout;
    if (c.intervals) {
      EXPECT_EQ(GridRow(f.page, 1045), c.calibrationRow) << c.layout;
      // The caption 1474 and the control 1345 must travel with their edits; a row moved in part
      // would leave them beside the wrong field.
      EXPECT_EQ(GridRow(f.page, 1474), c.calibrationRow) << c.layout;
      EXPECT_EQ(GridRow(f.page, 1218), c.bumpRow) << c.layout;
      EXPECT_EQ(GridRow(f.page, 1345), c.bumpRow) << c.layout;
    }
  }
  // The box's click toggles the layout; the intervals stay off once they are.
  Fixture f;
  // A fresh page has the box off and the intervals present, so the first click leads to layout 0.
  // From layout 2 the next click drops span2 as well and gives 3.
  FindById<QCheckBox>(&f.page, 1024)->click();
  EXPECT_EQ(f.page.GetIntervalLayout(), 0);
  f.page.ApplyIntervalLayout(2);
  FindById<QCheckBox>(&f.page, 1024)->click();
  EXPECT_EQ(f.page.GetIntervalLayout(), 3);
}

TEST(Gx680CfgPage, UnitRowsByInstrument) {
  struct Case {
    std::uint32_t instrument;
    int rows;
  };
  // The number of units depends on the instrument: six rows reach down to ppb, four stop at
  // μmol/mol or its like. A row index valid on one instrument may therefore not exist on another.
  for (const Case c : {Case{0xA0006, 6}, Case{0xA3009, 6}, Case{0xA0001, 4}, Case{0xA0005, 4}, Case{0xA000A, 4}}) {
    Fixture f(c.instrument);
    EXPECT_EQ(f.Combo(1216)->count(), c.rows) << std::hex << c.instrument;
  }
  Fixture f(kGx686);
  EXPECT_EQ(EntriesOf(f.Combo(1216)),
            (QStringList{"10^-6", "ppm", QString::fromUtf8("mg/m³"), QString::fromUtf8("μmol/mol"),
                         QString::fromUtf8("μg/m³"), "ppb"}));
  // This instrument offers a single language.
  Fixture single(0xA0005);
  EXPECT_EQ(single.Combo(1101)->count(), 1);
}

// A library gas whose 9.8 eV and 10.6 eV factors differ.
struct TwoLampGas {
  std::uint16_t id = 0;
  float cf98 = 0;
  float cf106 = 0;
};

// Searches the real library instead of naming a gas, so the test survives changes to the gas
// table. Returns the first gas listed for both lamps with unequal factors, or id 0, which the
// caller must check for.
TwoLampGas FindTwoLampGas(const GasLib& library) {
  PidLampGasList nineEight;
  PidLampGasList tenSix;
  nineEight.Fill(library, kGx686);
  tenSix.Fill(library, kGx680);
  for (std::size_t i = 0; i < nineEight.Count(); ++i) {
    const auto* entry = nineEight.At(i);
    const auto other = tenSix.Find(entry->id);
    // A gas that the other lamp's list lacks gives an empty result and is passed over.
    if (other && tenSix.At(*other)->factor != entry->factor) {
      return {entry->id, entry->factor, tenSix.At(*other)->factor};
    }
  }
  return {};
}

// Formats a factor with the two decimals that the page's factor captions use.
QString Two(float value) { return QString::number(static_cast<double>(value), 'f', 2); }

TEST(Gx680CfgPage, GasListsFollowTheLamp) {
  GasLib library;
  const TwoLampGas gas = FindTwoLampGas(library);
  ASSERT_NE(gas.id, 0) << "the library has no gas with two different lamp factors";
  struct Case {
    std::uint32_t instrument;
    float factor;
  };
  // Instrument 0xA2006 is expected to use the 9.8 eV factors as GX686 does, while GX680 uses the
  // 10.6 eV ones. The same gas must therefore show a different factor per case.
  for (const Case c : {Case{kGx686, gas.cf98}, Case{0xA2006, gas.cf98}, Case{kGx680, gas.cf106}}) {
    Fixture f(c.instrument);
    f.FillGases();
    PidLampGasList list;
    // With no user gases, combo rows and rows of this separately built list match one to one, so a
    // row found here can be chosen in the combo.
    list.Fill(f.library, c.instrument);
    EXPECT_EQ(f.Combo(1093)->count(), static_cast<int>(list.Count()));
    const int row = static_cast<int>(*list.Find(gas.id));
    EXPECT_EQ(f.Combo(1097)->itemText(row).toStdString(), list.At(static_cast<std::size_t>(row))->name);
    // Chosen as a user does: the combo, the factor, the id stored, written and given to the host.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> told;
    // Installed after the combos are filled, so what is recorded starts with the two choices
    // below.
    f.page.SetGasChangeReceiver([&](std::uint32_t id, std::uint32_t instrument) { told.emplace_back(id, instrument); });
    ChooseEntry(f.Combo(1093), row);
    ChooseEntry(f.Combo(1097), row);
    EXPECT_EQ(f.Caption(1358), Two(c.factor)) << std::hex << c.instrument;
    EXPECT_EQ(f.Caption(1359), Two(c.factor));
    // Both ids share one 32-bit word, 16 bits each; id 5 in both would give 0x00050005. As both
    // gases are the same here, this does not show which half belongs to which. The cast keeps the
    // shift in unsigned arithmetic.
    EXPECT_EQ(f.page.GetGasIds(), static_cast<std::uint32_t>(gas.id) << 16 | gas.id);
    EXPECT_EQ(f.page.GetCalibrationGasText(), QString::number(gas.id));
    EXPECT_EQ(f.page.GetMeasurementGasText(), QString::number(gas.id));
    EXPECT_EQ(f.page.GetMeasurementGasMolecularWeight(), f.library.GetMolecularWeightById(gas.id));
    // One receiver serves both combos: the calibration gas is reported by its bare id and the
    // measurement gas with the flag bit added, in the order they were chosen.
    EXPECT_EQ(told, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                        {gas.id, c.instrument}, {gas.id | CDlgGX680Cfg::kMeasurementGasFlag, c.instrument}}));
    // Selected again from the stored ids.
    f.Combo(1093)->setCurrentIndex(-1);
    f.page.SetCalibrationGasId(gas.id);
    f.page.SelectGasesFromIds(c.instrument);
    EXPECT_EQ(f.Combo(1093)->currentIndex(), row);
    EXPECT_EQ(f.Combo(1093)->count(), static_cast<int>(list.Count()));
  }
}

TEST(Gx680CfgPage, StoredGasIdsSelectUserAndLibraryGases) {
  Fixture f(kGx680);
  const CustomGasRecord first = UserGas(1, "Mine", 50.0f, 0.8f, 0.9f);
  const CustomGasRecord last = UserGas(15, "Fifteen", 60.0f, 1.1f, 1.2f);
  // Given in reverse on purpose: the rows below must follow the ids, not the order of adding.
  f.FillGases({last, first});
  EXPECT_EQ(f.Combo(1093)->itemText(0), "Mine");
  EXPECT_EQ(f.Combo(1093)->itemText(1), "Fifteen");
  f.page.SelectCalibrationGas(15, true);
  EXPECT_EQ(f.Combo(1093)->currentIndex(), 1);  // 15 is the last user slot, not a library gas
  // GX680 takes the record's 10.6 eV factor, 1.2, not the 1.1 held for 9.8 eV.
  EXPECT_EQ(f.Caption(1358), "1.20");
  // An id neither list knows selects nothing and shows no factor.
  f.page.SelectMeasurementGas(0x7FFE, true);
  EXPECT_EQ(f.Combo(1097)->currentIndex(), -1);
  EXPECT_EQ(f.Caption(1359), "0.00");
  // Id 7 lies in the user range but has no record, so it must select nothing rather than a
  // neighbouring user gas or a library gas.
  f.page.SetMeasurementGasId(7);
  f.page.SelectGasesFromIds(kGx680);
  EXPECT_EQ(f.Combo(1097)->currentIndex(), -1);
  // A user gas with a listed id replaces it: one record per id, in id order.
  f.page.AddUserGas(UserGas(15, "Renamed", 61.0f, 1.3f, 1.4f));
  f.page.AddUserGas(UserGas(4, "Four", 30.0f, 0.5f, 0.6f));
  EXPECT_EQ(f.page.GetUserGasCount(), 3U);
  // Ids 1, 4 and 15 are now held, at indexes 0, 1 and 2. Adding 4 moved 15 up, so an index must
  // not be kept across an AddUserGas call.
  EXPECT_EQ(f.page.FindUserGasIndex(4), 1U);
  EXPECT_EQ(f.page.FindUserGasIndex(15), 2U);
  EXPECT_FLOAT_EQ(f.page.GetUserGasCorrectionFactor(15), 1.4f);
  // An unknown user id reads as factor 0 rather than as an error.
  EXPECT_FLOAT_EQ(f.page.GetUserGasCorrectionFactor(9), 0.0f);
}

TEST(Gx680CfgPage, UnitChangeConvertsThroughTheRawValues) {
  Fixture f(kGx686);
  f.FillGases({UserGas(1, "Benzene", 78.11f, 0.53f, 0.5f)});
  // Row 0 is the user gas; its molecular weight of 78.11 is what makes the change to mg/m³
  // possible.
  ChooseEntry(f.Combo(1097), 0);
  // Raw values are thousandths of a ppm, so 1000000 shows as 1000.00 and 50000 as 50.00.
  f.ShowSensor(2, 1000000, 50000);
  EXPECT_EQ(f.Text(1074), "1000.00");
  EXPECT_EQ(f.Text(1040), "50.00");
  f.Type(1048, "100");
  f.Edit(1163)->clear();

  // Meanwhile a worker converts in units of its own.
  GetValueCodec().SetUnitType(1);
  ChooseEntry(f.Combo(1216), 2);  // mg/m³
  // The page must leave the shared codec's unit as it found it, or the worker's next conversion
  // would run in the page's unit.
  EXPECT_EQ(GetValueCodec().GetUnitType(), 1U);
  EXPECT_EQ(f.page.GetCurrentUnit(), 5U);
  // 50 ppm × 78.11 / 24.465 litres per mole, the molar volume at 25 °C and one atmosphere, is
  // about 159.636 mg/m³.
  EXPECT_NEAR(f.Text(1040).toDouble(), 159.636, 0.002);
  EXPECT_EQ(f.Text(1040).section('.', 1).size(), 5);
  // The unit captions beside the fields have to change together with the numbers.
  EXPECT_EQ(f.Caption(1053), QString::fromUtf8("mg/m³"));
  EXPECT_EQ(f.Caption(1102), QString::fromUtf8("mg/m³"));
  ChooseEntry(f.Combo(1216), 1);  // ppm
  // Coming back gives exactly 50.00; the trip through mg/m³ must not leave a rounding residue.
  EXPECT_EQ(f.Text(1040), "50.00");
  EXPECT_EQ(f.Text(1163), "0.00");  // a blank reads 0
  ChooseEntry(f.Combo(1216), 5);  // ppb
  // One ppm is 1000 ppb, so 100 becomes 100000 and the range 1000.00 becomes 1000000, both without
  // decimals.
  EXPECT_EQ(f.Text(1048), "100000");
  EXPECT_EQ(f.Text(1074), "1000000");
  // The current unit again changes nothing.
  f.Type(1040, "7");
  ChooseEntry(f.Combo(1216), 5);
  EXPECT_EQ(f.Text(1040), "7");
}

TEST(Gx680CfgPage, MassUnitNeedsAMeasurementGas) {
  Fixture f(kGx680);
  f.FillGases();
  f.ShowSensor(2, 1000000, 50000);
  // No measurement gas is chosen, so there is no molecular weight to convert with. The page has to
  // undo the choice in full: unit code 2, combo row 1 and the old numbers stay, and one box tells
  // why.
  ChooseEntry(f.Combo(1216), 2);
  EXPECT_EQ(f.page.GetCurrentUnit(), 2U);
  EXPECT_EQ(f.Combo(1216)->currentIndex(), 1);
  EXPECT_EQ(f.Text(1040), "50.00");
  EXPECT_EQ(f.Messages(), QStringList{UiText(CDlgGX680Cfg::kNoMolecularWeightText)});
}


// The closing characters come from the caller because some messages end in a bracket and others in
// a bracket and a full stop.
QString Bracketed(int textId, const QString& value, const char* close) {
  return UiText(textId) + " (" + value + close;
}

TEST(Gx680CfgChecks, QuietWhileTypingStrictOnRequest) {
  struct Case {
    const char* name;
    std::uint32_t instrument;
    std::uint32_t range;  // thousandths of a ppm; 0 leaves the range blank
    bool threePoint;
    // Typed in this order, with the checked field last, so that its check on typing already sees
    // the values it is compared with.
    std::vector<std::pair<int, const char*>> typed;
    int checked;
    bool quietMark;  // the mark typing leaves
    QString strict;  // the box of the strict check; empty when it passes
  };
  // Limits are tried from both sides. With range 100000, that is 100.00 ppm, a high alarm of 100
  // passes and 100.01 does not. Low 49.96 is too close to high 50, while 49.9 is far enough. A
  // span2 of 9.995 is 9995 raw, 5 below the floor of 10000 and within its tolerance of 10; 9.98 is
  // 20 below and refused.
  const std::vector<Case> cases = {
      {"high with no range", kGx680, 0, false, {{1041, "1"}, {1040, "5000"}}, 1040, false, {}},
      {"high at the range", kGx680, 100000, false, {{1041, "10"}, {1040, "100"}}, 1040, false, {}},
      {"high over the range", kGx680, 100000, false, {{1041, "10"}, {1040, "100.01"}}, 1040, true,
       Bracketed(253, "100.00", ")")},
      {"high at low + 0.04", kGx680, 100000, false, {{1041, "49.96"}, {1040, "50"}}, 1040, true, UiText(587)},
      {"high over low", kGx680, 100000, false, {{1041, "49.9"}, {1040, "50"}}, 1040, false, {}},
      {"high below 1", kGx680, 100000, false, {{1041, "0.1"}, {1040, "0.5"}}, 1040, true, UiText(252)},
      {"high not a number", kGx680, 100000, false, {{1041, "1"}, {1040, "1.2.3"}}, 1040, true, UiText(252)},
      {"low equal to high", kGx680, 100000, false, {{1040, "50"}, {1041, "50"}}, 1041, true, UiText(258)},
      {"low 0.04", kGx680, 100000, false, {{1040, "50"}, {1041, "0.04"}}, 1041, true, UiText(256)},
      {"STEL over the range", kGx680, 100000, false, {{1163, "101"}}, 1163, true, Bracketed(261, "100.00", ").")},
      {"TWA 0.04", kGx680, 100000, false, {{1047, "0.04"}}, 1047, true, UiText(263)},
      {"span under the floor", kGx680, 1000000, false, {{1048, "0.4"}}, 1048, true, Bracketed(268, "0.500", ").")},
      {"span over the range", kGx680, 1000000, false, {{1048, "1000.5"}}, 1048, true,
       Bracketed(267, "1000.000", ").")},
      {"span over the 3-point ceiling", kGx686, 1000000, true, {{1085, "20"}, {1048, "12"}}, 1048, true,
       Bracketed(267, "10.000", ").")},
      {"span equal to span2", kGx686, 1000000, true, {{1085, "5"}, {1048, "5"}}, 1048, true, UiText(316)},
      {"span2 under its floor", kGx686, 1000000, true, {{1048, "5"}, {1085, "9.98"}}, 1085, true,
       Bracketed(318, "10.000", ")")},
      {"span2 within 10 raw of its floor", kGx686, 1000000, true, {{1048, "5"}, {1085, "9.995"}}, 1085, false, {}},
      {"span2 over the range", kGx686, 100000, true, {{1048, "5"}, {1085, "101"}}, 1085, true,
       Bracketed(317, "100.00", ").")},
      {"span2 ceiling on a wide instrument", kGx680, 1000000, true, {{1048, "5"}, {1085, "99"}}, 1085, true,
       Bracketed(318, "100.000", ")")},
      {"bump 365", kGx680, 0, false, {{1218, "365"}}, 1218, false, {}},
      {"bump 366", kGx680, 0, false, {{1218, "366"}}, 1218, true, UiText(360)},
      {"bump 1000", kGx680, 0, false, {{1218, "1000"}}, 1218, true, UiText(249)},
      {"bump empty", kGx680, 0, false, {{1218, ""}}, 1218, false, {}},
      {"calibration 400", kGx680, 0, false, {{1045, "400"}}, 1045, true, UiText(361)},
      {"datalog 0", kGx680, 0, false, {{1062, "0"}}, 1062, true, UiText(315) + " [1, 3600]."},
  };
  for (const Case& c : cases) {
    Fixture f(c.instrument);
    // Skipping the record leaves the range edit blank, which is the state the cases with range 0
    // are about.
    if (c.range != 0) f.ShowSensor(2, c.range);
    // Set before typing, since the three-point state changes the limits for span and span2 that
    // the typing checks apply.
    f.page.SetThreePointCalibration(c.threePoint);
    for (const auto& [id, text] : c.typed) f.Type(id, QString::fromUtf8(text));
    EXPECT_EQ(f.Marked(c.checked), c.quietMark) << c.name;
    EXPECT_TRUE(f.Messages().isEmpty()) << c.name;
    // Picks the strict check by control id. at() throws for an id without an entry, so a case that
    // checks a new field needs its validator added here.
    const std::map<int, bool (CDlgGX680Cfg::*)(bool)> checks = {
        {1040, &CDlgGX680Cfg::ValidateHighAlarm},  {1041, &CDlgGX680Cfg::ValidateLowAlarm},
        {1163, &CDlgGX680Cfg::ValidateStelAlarm},  {1047, &CDlgGX680Cfg::ValidateTwaAlarm},
        {1048, &CDlgGX680Cfg::ValidateSpan},       {1085, &CDlgGX680Cfg::ValidateSpan2},
        {1218, &CDlgGX680Cfg::ValidateBumpInterval}, {1045, &CDlgGX680Cfg::ValidateCalibrationInterval},
        {1062, &CDlgGX680Cfg::ValidateDatalogInterval}};
    const bool passed = (f.page.*checks.at(c.checked))(false);
    // Without a range the alarm checks refuse a write without a box.
    const bool silentRefusal = c.range == 0 && c.checked == 1040;
    // The silent refusal has no text to expect, so an empty box text alone cannot stand for a
    // pass.
    EXPECT_EQ(passed, c.strict.isEmpty() && !silentRefusal) << c.name;
    EXPECT_EQ(f.Messages(), c.strict.isEmpty() ? QStringList{} : QStringList{c.strict}) << c.name;
  }
}

TEST(Gx680CfgChecks, TimesIdsAndTheWholeChain) {
  Fixture f;
  // The alarm enables the time fields; a disabled edit ignores typed keys, and the typing below
  // would have no effect.
  f.page.SetManDownAlarm(true);
  EXPECT_FALSE(f.page.ValidateMotionlessTime(false));
  EXPECT_EQ(f.Messages().back(), UiText(311) + " [30, 90].");
  f.Type(1360, "3.5");  // the point never gets in from the keyboard
  EXPECT_EQ(f.Text(1360), "35");
  EXPECT_TRUE(f.page.ValidateMotionlessTime(false));
  f.page.SetMotionlessTimeText("3.5");  // a template's text goes in as it stands
  EXPECT_TRUE(f.Marked(1360));
  EXPECT_FALSE(f.page.ValidateMotionlessTime(false));
  // Two different boxes: text 310 for something that is not a whole number, text 311 with the
  // bounds for a missing or out-of-range one.
  EXPECT_EQ(f.Messages().back(), UiText(310));
  // The upper bound 90 is itself allowed, and 29 is just below the lower bound of 30.
  for (const auto& [text, passes] : std::vector<std::pair<const char*, bool>>{{"90", true}, {"91", false}, {"29", false}}) {
    f.Type(1361, text);
    EXPECT_EQ(f.page.ValidateWarningTime(true), passes) << text;
  }

  // Earlier strict checks left their boxes in the list; the ID checks compare it as a whole.
  f.host.prompt.messages.clear();
  f.Type(1511, "abcd123");
  EXPECT_EQ(f.Text(1511), "ABCD123");
  EXPECT_FALSE(f.Marked(1511));
  EXPECT_TRUE(f.Messages().isEmpty());
  // Seven characters pass quietly while typing, as the ID may still be growing, and are refused
  // when the strict check runs.
  EXPECT_FALSE(f.page.ValidateSiteId(false));
  EXPECT_EQ(f.Messages(), QStringList{"The site ID length must be equal to 8."});
  f.Type(1509, "ab12");
  EXPECT_EQ(f.Text(1509), "AB12");
  // A setter upper-cases just as typing does, and a short ID set this way is not marked either.
  f.page.SetUserId("xy34");
  EXPECT_EQ(f.Text(1509), "XY34");
  EXPECT_FALSE(f.Marked(1509));

  // A bad motionless time stops the value chain; the user id still gets its own box.
  f.host.prompt.messages.clear();
  f.page.SetMotionlessTimeText("5");
  f.page.ShowUserAndSiteIds(true);
  // Exactly eight characters, so the site ID adds no box and the two expected ones come from the
  // time and the user ID.
  f.page.SetSiteId("ABCD1234");
  EXPECT_FALSE(f.page.ValidateAll());
  EXPECT_EQ(f.Messages(), (QStringList{UiText(311) + " [30, 90].", "The user ID length must be equal to 8."}));
}

TEST(Gx680CfgHost, SensorRecordFromTheEdits) {
  // A refused conversion returns no record and names the first field that failed. A successful one
  // returns a record whose mask gains the 0x200 bit when three-point calibration brings span2 in:
  // 0x11F becomes 0x31F.
  struct Case {
    const char* name;
    bool threePoint;
    std::vector<std::pair<int, const char*>> texts;
    QString message;  // empty when a record comes back
    std::uint16_t mask;
  };
  // Empty and blank differ: an empty STEL is refused, while a low alarm of spaces reads as 0. In
  // the empty STEL case the TWA is empty and the span is not a number either, yet the STEL text
  // alone comes back.
  const std::vector<Case> cases = {
      {"all set", false, {{1040, "50"}, {1041, "10"}, {1163, "20"}, {1047, "5"}, {1048, "100"}}, {}, 0x11F},
      {"empty STEL", false, {{1040, "50"}, {1041, "10"}, {1163, ""}, {1047, ""}, {1048, "x"}}, UiText(262), 0},
      {"bad low", false, {{1040, "50"}, {1041, "1.2.3"}}, UiText(256), 0},
      {"blanks read 0", false, {{1040, "50"}, {1041, "  "}, {1163, "20"}, {1047, "5"}, {1048, "100"}}, {}, 0x11F},
      {"span2 with 3-point", true, {{1040, "50"}, {1041, "10"}, {1163, "20"}, {1047, "5"}, {1048, "5"}, {1085, "20"}},
       {}, 0x31F},
      {"span2 blank with 3-point", true, {{1040, "50"}, {1041, "10"}, {1163, "20"}, {1047, "5"}, {1048, "5"}},
       UiText(302), 0},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.ShowSensor(2, 1000000);
    f.page.SetThreePointCalibration(c.threePoint);
    // ShowSensor has filled some of these edits; they are emptied so that a field a case leaves
    // out is really empty. setText() then goes past the input filter of the keyboard, which lets
    // text such as 1.2.3 in.
    for (const int id : {1040, 1041, 1163, 1047, 1048, 1085}) f.Edit(id)->clear();
    for (const auto& [id, text] : c.texts) f.Edit(id)->setText(QString::fromUtf8(text));
    QString message;
    const SensorParameterRecord* record = f.page.GetSensorParameters(message);
    EXPECT_EQ(message, c.message) << c.name;
    // Message and record must agree: a null record comes with a text and a valid one without. The
    // mask of a refused case is not looked at.
    ASSERT_EQ(record == nullptr, !c.message.isEmpty()) << c.name;
    if (record == nullptr) continue;
    EXPECT_EQ(record->mask, c.mask) << c.name;
    EXPECT_EQ(record->values[SensorParameterRecord::kUnit], 2U);
    EXPECT_EQ(record->values[SensorParameterRecord::kRange], 1000000U);
    EXPECT_EQ(record->values[SensorParameterRecord::kHigh], 50000U);
  }
  // Blanks read 0; with no unit row the instrument's own unit stays.
  Fixture f;
  // This is a four-row instrument, so the ppb row does not exist in its combo and the unit has to
  // come from the record given here.
  f.ShowSensor(7, 1000000);
  f.Combo(1216)->setCurrentIndex(-1);
  for (const int id : {1040, 1041, 1163, 1047, 1048}) f.Edit(id)->setText("  ");
  f.Edit(1040)->setText("500");
  QString message;
  const SensorParameterRecord* record = f.page.GetSensorParameters(message);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->values[SensorParameterRecord::kUnit], 7U);
  // A raw step is a thousandth of a ppm, which is one ppb, so 500 goes in unscaled.
  EXPECT_EQ(record->values[SensorParameterRecord::kHigh], 500U);
  EXPECT_EQ(record->values[SensorParameterRecord::kLow], 0U);
}

TEST(Gx680CfgHost, SettersGettersAndTemplateValues) {
  Fixture f;
  struct Alarm {
    int row;
    int value;
  };
  // The setter takes a combo row and the getter gives the instrument's value: row 0 is value 3 and
  // row 3 is value 0. The text getter returns the row, so for row 0 it gives 0, not 3. No row
  // reads as value 0.
  for (const Alarm a : {Alarm{0, 3}, Alarm{1, 1}, Alarm{2, 2}, Alarm{3, 0}, Alarm{-1, 0}}) {
    f.page.SetAlarmSettingIndex(a.row);
    EXPECT_EQ(f.page.GetAlarmSetting(), a.value) << a.row;
    EXPECT_EQ(f.page.GetAlarmSettingText(), QString::number(a.row));
  }
  f.page.SetAlarmLatched(true);
  // An unsupported mode raises a box and leaves the latch as it was.
  f.page.ApplyAlarmModeValue(2);
  EXPECT_EQ(f.Messages(), QStringList{UiText(308)});
  EXPECT_TRUE(f.page.IsAlarmLatched());
  f.page.ApplyManDownAlarmValue(1);
  EXPECT_TRUE(f.Edit(1360)->isEnabled());
  // A value other than the known ones counts as off and disables the time field again.
  f.page.ApplyManDownAlarmValue(5);
  EXPECT_FALSE(f.page.GetManDownAlarm());
  EXPECT_FALSE(f.Edit(1360)->isEnabled());
  f.page.ApplyPumpSpeedValue(1);
  EXPECT_EQ(f.page.GetPumpSpeedText(), "1");

  struct Channel {
    std::uint8_t type;
    int channel;
    int shown;
    const char* text;
  };
  // Channels outside the module's range, here 0 and 17 for type 1, read as 0 and are written as
  // 255. So does any channel of a type without a module, such as 0 or 255, and for those the
  // channel combo is hidden.
  for (const Channel c : {Channel{1, 0, 0, "255"}, Channel{1, 17, 0, "255"}, Channel{1, 5, 5, "5"},
                          Channel{2, 1, 1, "1"}, Channel{0, 3, 0, "255"}, Channel{255, 3, 0, "255"}}) {
    f.page.SetWireless(c.type, c.channel);
    // The braces turn the 8-bit type into an int, as a stream would print it as a character.
    EXPECT_EQ(f.page.GetWirelessChannel(), c.shown) << int{c.type} << " " << c.channel;
    EXPECT_EQ(f.page.GetWirelessChannelText(), c.text) << int{c.type} << " " << c.channel;
    EXPECT_EQ(f.Combo(1221)->isVisibleTo(&f.page), c.type >= 1 && c.type <= 6);
  }
  // The module chosen as a user does gets its default channel.
  ChooseEntry(f.Combo(1219), GetRadioModuleTable().IndexOf(4));
  EXPECT_EQ(f.page.GetWirelessModule(), 4);
  EXPECT_EQ(f.page.GetWirelessChannel(), 9);

  struct Seconds {
    const char* text;
    int value;
  };
  // Text that is not a whole number yields 255 instead of a rounded time: 4.5 does not become 4.
  for (const Seconds t : {Seconds{"45", 45}, Seconds{"4.5", 255}, Seconds{"a", 255}}) {
    f.page.SetMotionlessTimeText(t.text);
    EXPECT_EQ(f.page.GetMotionlessTime(), t.value) << t.text;
  }

  // The flag is the box's state; the pickers follow it.
  f.page.SetSyncTimeMode(2);
  EXPECT_FALSE(f.page.IsSyncTime());
  EXPECT_TRUE(FindById<QDateEdit>(&f.page, 1197)->isEnabled());
  FindById<QCheckBox>(&f.page, 1019)->click();
  EXPECT_TRUE(f.page.IsSyncTime());
  EXPECT_FALSE(FindById<QDateEdit>(&f.page, 1197)->isEnabled());
  // Sync is switched off and a gas and a text are put in first, so that each reset checked after
  // ClearControls() is a real change.
  f.page.SetSyncTime(0);
  f.page.AddUserGas(UserGas(1, "Mine", 50.0f, 0.8f, 0.9f));
  f.Edit(1040)->setText("5");
  f.page.ClearControls();
  EXPECT_TRUE(f.page.IsSyncTime());
  EXPECT_FALSE(FindById<QDateEdit>(&f.page, 1197)->isEnabled());
  EXPECT_EQ(f.Text(1040), "");
  EXPECT_EQ(f.page.GetUserGasCount(), 0U);

  // 0x1D has bits 0, 2, 3 and 4 set and bit 1 clear. The four texts are joined, so the position of
  // a 0 in a failure tells which option was lost.
  f.page.SetOptionFlags(0x1D);
  EXPECT_EQ(f.page.GetFastStartupText() + f.page.GetRollingGraphText() + f.page.GetComfortBeepText() +
                f.page.GetThreePointCalibrationText(),
            "1111");
  // The mask lists the languages on offer: 0b1011 has bits 0, 1 and 3. Language 3 is therefore the
  // third entry, index 2, while language 2 is not on offer and falls back to index 0.
  f.page.SetLanguages(3, 0b1011);
  EXPECT_EQ(f.Combo(1101)->count(), 3);
  EXPECT_EQ(f.page.GetLanguageIndex(), 2);
  f.page.SetLanguages(2, 0b1011);
  EXPECT_EQ(f.page.GetLanguageIndex(), 0);
  f.page.ShowTemperatureUnit(11, true, false);
  EXPECT_EQ(f.page.GetTemperatureUnit(), 11);
  EXPECT_TRUE(f.page.IsTemperatureUnitShown());
  EXPECT_FALSE(f.page.IsTemperatureUnitEnabled());
}

TEST(Gx680CfgPage, RendersLayoutsZeroAndThree) {
  for (const int layout : {0, 3}) {
    Fixture f(kGx686);
    f.FillGases({UserGas(1, "Benzene", 78.11f, 0.53f, 0.5f)});
    // Row 0 is the user gas and row 1 the first library gas, so the picture shows one of each
    // kind.
    ChooseEntry(f.Combo(1097), 0);
    ChooseEntry(f.Combo(1093), 1);
    f.page.SetIdentity("VOC-1", "GX686", "PID000000001", "1.02");
    f.page.SetLanguages(0, 0b111);
    f.page.SetAlarmSettingIndex(0);
    f.page.SetWireless(4, 5);
    f.page.ShowTemperatureUnit(10, true, true);
    f.ShowSensor(2, 1000000, 50000);
    f.page.SetThreePointCalibration(layout == 0);
    for (const auto& [id, text] : std::vector<std::pair<int, const char*>>{
             {1041, "10"}, {1163, "25"}, {1047, "10"}, {1048, "5"}, {1085, "20"}, {1062, "60"}}) {
      f.Edit(id)->setText(text);
    }
    // Comes after the three-point switch, which alone would have given layout 1 with the intervals
    // still there.
    if (layout == 3) f.page.ApplyIntervalLayout(3);
    f.page.SetCalibrationInterval(30);
    f.page.SetBumpInterval(1);
    const auto path = RenderPage(&f.page, "gx680_cfg_layout" + std::to_string(layout));
    EXPECT_TRUE(std::filesystem::exists(path));
    if (layout != 0) continue;
    // At 144 dpi the page grows with its font; the template stays a least size only.
    const int normal = f.page.sizeHint().width();
    // 144 dpi is 1.5 times the usual 96, so enlarging the font by 1.5 stands in for a scaled
    // screen.
    QFont larger = f.page.font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    f.page.setFont(larger);
    // Layouts are recomputed through posted events; without waiting, the size hint could still be
    // the one for the small font.
    WaitForQueuedCalls();
    RenderPage(&f.page, "gx680_cfg_layout0_144dpi");
    EXPECT_GT(f.page.sizeHint().width(), normal);
  }
}

}  // namespace
