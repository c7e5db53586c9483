// The sensor parameter page: the rows each sensor kind shows with their order and enabled
// fields, Span2 rows following the ones above without a gap, values shown with '.' under the
// test locale, the host calls with their payloads, the collected record in raw units with the
// failures of blank and oversized fields, intervals from the host and the page's look.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <set>
#include <string>
#include <vector>

#include "controls/color_edit.h"
#include "protocol/gas_lib.h"
#include "support/sensor_page_record.h"
#include "support/fake_prompt.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "model/multi_gas/template_sensor_record.h"
#include "views/dlg_sensor.h"
#include "vornedlg/ui_text.h"

namespace {

using R = SensorRow;

// Full 32-bit sensor ids as the page and its host calls use them: 0xFFFE in the upper half and the
// sensor's own number in the lower, such as 0x3B for kCh43B.
constexpr std::uint32_t kO2 = 0xFFFE0003;
constexpr std::uint32_t kCo = 0xFFFE0001;
constexpr std::uint32_t kCh43B = 0xFFFE003B;
constexpr std::uint32_t kPid = 0xFFFE0006;
constexpr std::uint32_t kLel26 = 0xFFFE0026;

// The arguments are sensor id, raw High limit, raw range, unit code, decimals and parameter mask.
// In the mask, 0x0C stands for STEL and TWA, 0x10 for Span and 0x200 for Span2, so 0x1C has the
// first three fields.
constexpr auto Record = SensorPageRecord;

// Writes each host call down as one line of text. A test can then compare the arguments and the
// order of the calls with a single list of strings.
class RecordingHost : public SensorPageHost {
 public:
  void OnSensorGasChosen(int page, bool measurement, std::uint16_t gas, std::uint32_t sensor) override {
    // A chosen calibration gas 3 on page 2 with the PID sensor gives "gas 2 cal 3 4294836230"; the
    // sensor id is printed in full and in decimal.
    calls.push_back("gas " + std::to_string(page) + (measurement ? " meas " : " cal ") + std::to_string(gas) + " " +
                    std::to_string(sensor));
  }
  void OnSensorUnitChanged(int page, int unit) override {
    calls.push_back("unit " + std::to_string(page) + " " + std::to_string(unit));
  }
  void OnThreePointCalChanged(int page, bool on) override {
    calls.push_back("3-point " + std::to_string(page) + " " + std::to_string(on));
  }
  void OnThreePointCalRequested(int page) override { calls.push_back("3-point asked " + std::to_string(page)); }
  // Tests clear this right before the step they check, since loading a sensor may leave calls of
  // its own.
  std::vector<std::string> calls;
};

// The page gets pointers to the host, the library and the prompt. It is declared last, so it is
// destroyed first and they outlive it.
class SensorPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library.SetDefaultType();
    page.SetHost(&host);
    page.SetGasLibrary(&library);
    // This index comes back as the first number of each host call the tests compare.
    page.SetPageIndex(2);
    // Message boxes go to the fake prompt, which records their texts, so no real box waits for a
    // click.
    page.SetPrompt(&prompt);
    page.resize(page.minimumSize());
    // isVisible() is true only for widgets in a shown window, so without this the checks of the
    // rows on screen would find none.
    page.show();
  }
  // The family and product are set before the sensor, because they take part in choosing the table
  // of rows. Waiting for the queued calls afterwards lets geometry and host calls settle before a
  // test reads them.
  void Load(const MultiGasSensorRecord& record, int family = 11, std::uint32_t productId = 0) {
    page.SetLayoutModel(family, 0xFFFF);
    page.SetProductId(productId);
    page.SetSensor(record);
    WaitForQueuedCalls();
  }
  QString Text(int id) { return FindById<QLineEdit>(&page, id)->text(); }
  // Replaces the whole text at once. QLineEdit sends textChanged for this but not textEdited, and
  // the page's quiet checks still run.
  void Type(int id, const QString& text) { FindById<QLineEdit>(&page, id)->setText(text); }

  // Shown rows by the controls' places on screen, top to bottom; checks they sit in one column
  // without gaps between rows.
  std::vector<R> RowsOnScreen() {
    std::vector<std::pair<int, R>> tops;
    for (const SensorLayoutControl& control : SensorLayoutControls()) {
      // Looks at the real widgets, not at what the page says it shows, so the result can be held
      // against ShownRows().
      QWidget* w = FindById(&page, static_cast<int>(control.id));
      if (w != nullptr && w->isVisible()) tops.emplace_back(w->geometry().top(), control.row);
    }
    std::sort(tops.begin(), tops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<R> rows;
    for (const auto& [top, row] : tops) {
      // The controls of one row follow each other after the sort and fold into one entry. Controls
      // of two rows that interleave do not: High, Low, High stays three entries and fails the
      // comparison.
      if (rows.empty() || rows.back() != row) rows.push_back(row);
    }
    return rows;
  }

  QApplication& app = TestApp();  // before any widget
  FakePrompt prompt;
  GasLib library;
  RecordingHost host;
  CDlgSensor page;
};

TEST_F(SensorPageTest, EachSensorShowsItsRowsInOrder) {
  struct Case {
    const char* name;
    MultiGasSensorRecord record;
    int family;
    std::uint32_t productId;
    int variant;
    std::vector<R> rows;
  };
  const std::vector<R> o2Rows = {R::kSn, R::kVersion, R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan,
                                 R::kCalInt, R::kBumpInt, R::kLastCal, R::kLastBump};
  // The sensor alone does not decide the variant. CH4 0x3B gets 6 in %LEL and 7 in %VOL, where the
  // 3-point row appears, and O2 keeps variant 1 on families 11 and 8 but shows fewer rows on 8.
  const Case cases[] = {
      {"O2 family 11", Record(kO2, 235000000, 300000000, 3, 1, 0x10), 11, 0, 1, o2Rows},
      {"CO family 11", Record(kCo, 35000, 500000, 2, 0, 0x1C), 11, 0, 0,
       {R::kSn, R::kVersion, R::kRange, R::kUnit, R::kHigh, R::kLow, R::kStel, R::kTwa, R::kSpan, R::kCalInt,
        R::kBumpInt, R::kLastCal, R::kLastBump}},
      {"CH4 0x3B in %LEL", Record(kCh43B, 2000000, 1000000000, 4, 1, 0x10), 11, 0, 6,
       {R::kSn, R::kVersion, R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kCalInt, R::kBumpInt, R::kLastCal,
        R::kLastBump}},
      {"CH4 0x3B in %VOL, Span2 off", Record(kCh43B, 2500000, 1000000000, 9, 2, 0x10), 11, 0, 7,
       {R::kSn, R::kVersion, R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kThreePoint, R::kCalInt,
        R::kBumpInt, R::kLastCal, R::kLastBump}},
      {"PID, Span2 off", Record(kPid, 50000, 1000000, 2, 1, 0x1C), 11, 0, 4,
       {R::kSn, R::kVersion, R::kRange, R::kUnit, R::kHigh, R::kLow, R::kStel, R::kTwa, R::kSpan, R::kThreePoint,
        R::kCalInt, R::kBumpInt, R::kCalGas, R::kCalCf, R::kMeasGas, R::kMeasCf, R::kLastCal, R::kLastBump}},
      // A methane LEL sensor offers no gas choice: its gas rows go with their labels.
      {"LEL family 14", Record(kLel26, 5000000, 50000000, 4, 0, 0x10), 14, 0x00140001, 5,
       {R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kCalInt, R::kBumpInt, R::kLastCal, R::kLastBump}},
      {"LEL family 11", Record(kLel26, 200, 500, 4, 1, 0x10), 11, 0, 5,
       {R::kSn, R::kVersion, R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kCalInt, R::kBumpInt,
        R::kLastCal, R::kLastBump}},
      {"O2 family 8", Record(kO2, 235000000, 300000000, 3, 1, 0x10), 8, 0, 1,
       {R::kRange, R::kUnit, R::kHigh, R::kLow, R::kSpan, R::kLastCal}},
  };
  // One page takes the sensors in turn, so each load must also take away the rows that the one
  // before had shown.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.record, c.family, c.productId);
    EXPECT_EQ(page.GetLayoutVariant(), c.variant);
    // The first check covers the page's own account of its rows, the second where the widgets
    // really are.
    EXPECT_EQ(page.ShownRows(), c.rows);
    EXPECT_EQ(RowsOnScreen(), c.rows);
    // Tables enable the limits; the range never.
    EXPECT_TRUE(FindById(&page, 1040)->isEnabled());
    EXPECT_FALSE(FindById(&page, 1074)->isEnabled());
  }
}

// Every sensor kind on every model family: the rows on screen, top to bottom, are the rows of
// the table the variant and family choose (the Span2 table below them for 3-point sensors).
TEST_F(SensorPageTest, EveryTableLaysItsRowsOut) {
  page.SetSensorVersion("0.0.8.0");
  const MultiGasSensorRecord sensors[] = {
      Record(kCo, 35000, 500000, 2, 0, 0x1C),           Record(kO2, 235000000, 300000000, 3, 1, 0x10),
      Record(0xFFFE001F, 5000, 50000000, 2, 0, 0x10),  Record(kPid, 50000, 1000000, 2, 1, 0x1C),
      Record(kLel26, 5000000, 50000000, 4, 0, 0x10),   Record(0xFFFE003A, 5000000, 1000000000, 9, 2, 0x10),
      Record(kCh43B, 2500000, 1000000000, 9, 2, 0x10), Record(kCh43B, 2000000, 1000000000, 4, 1, 0x10),
  };
  // Family 14 occurs twice because its table also depends on the product id.
  const std::pair<int, std::uint32_t> families[] = {{8, 0}, {11, 0}, {14, 0x00140001}, {14, 0x00140002}, {22, 0}};
  std::set<std::pair<int, int>> pairs;
  for (const auto& [family, productId] : families) {
    for (const MultiGasSensorRecord& sensor : sensors) {
      SCOPED_TRACE(testing::Message() << "family " << family << " sensor " << std::hex << sensor.sensorId);
      Load(sensor, family, productId);
      const int variant = page.GetLayoutVariant();
      // A set, so the two products of family 14 add only one pair per variant.
      pairs.insert({variant, family});
      std::vector<R> expected;
      const auto table = SensorLayoutRows(variant, static_cast<std::uint32_t>(family), productId);
      // Two kinds of page take their lower rows from the Span2 table: variant 4, and variant 7
      // when the sensor is CH4 0x3B.
      const bool span2Table = variant == 4 || (sensor.sensorId == kCh43B && variant == 7);
      for (const SensorRowShown& row : table) {
        // For those pages only the rows above kSpan2 come from the main table; the rest is
        // supplied by the Span2 table. The comparison relies on the order of the SensorRow values.
        if (!span2Table || row.row < R::kSpan2) expected.push_back(row.row);
      }
      if (span2Table) {
        for (const SensorRowShown& row : SensorSpan2Rows(sensor.sensorId == kCh43B, false)) expected.push_back(row.row);
      }
      // Of these sensors only the PID offers a gas choice; the others' gas rows go whole.
      if (sensor.sensorId != kPid) {
        // This too relies on the enum order: the gas and factor rows lie together from kCalGas to
        // kMeasCf.
        std::erase_if(expected, [](R row) { return row >= R::kCalGas && row <= R::kMeasCf; });
      }
      EXPECT_EQ(page.ShownRows(), expected);
      EXPECT_EQ(RowsOnScreen(), expected);
      const auto high = std::find_if(table.begin(), table.end(), [](const SensorRowShown& r) { return r.row == R::kHigh; });
      // Has to stop the test here, since the enabled flag is read through this iterator below.
      ASSERT_NE(high, table.end());
      EXPECT_EQ(FindById(&page, 1040)->isEnabled(), high->enabled);
    }
  }
  // Makes sure that the loops really reach many different tables. If the variants collapsed into a
  // few, the comparisons above could pass and prove little.
  EXPECT_GE(pairs.size(), 20u);
}

TEST_F(SensorPageTest, Span2RowsFollowWithoutAGap) {
  // Both records carry the Span2 bit 0x200. The same sensors without it appear earlier as "Span2
  // off".
  for (const auto& record : {Record(kCh43B, 2500000, 1000000000, 9, 2, 0x10 | 0x200), Record(kPid, 50000, 1000000, 2, 1, 0x210)}) {
    SCOPED_TRACE(record.sensorId);
    // Supported but not enabled is the starting point: the box can be seen and clicked, and Span2
    // is still hidden.
    page.SetThreePointCalSupported(true);
    page.SetThreePointCalEnabled(false);
    Load(record);
    auto* box = FindById<QCheckBox>(&page, 1024);
    ASSERT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(FindById(&page, 1085)->isVisible());
    // The place of the interval while Span2 is hidden, kept to show that switching on moves it
    // down and switching off brings it back exactly.
    const int calIntervalOff = FindById(&page, 1258)->geometry().top();
    // The rows are moved and the host is told by the time the queued calls have run, so nothing is
    // read before the wait.
    box->click();
    WaitForQueuedCalls();
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.back(), "3-point 2 1");
    ASSERT_TRUE(FindById(&page, 1085)->isVisible());
    // Span2 takes the place right below the box, and the interval moves down one row.
    const QRect boxRect = box->geometry();
    const QRect span2 = FindById(&page, 1085)->geometry();
    EXPECT_GT(span2.top(), boxRect.top());
    // Twice the height of the field leaves room for normal spacing but not for an empty row
    // between the box and Span2.
    EXPECT_LT(span2.top() - boxRect.bottom(), 2 * span2.height()) << "a gap above Span2";
    EXPECT_GT(FindById(&page, 1258)->geometry().top(), calIntervalOff);
    box->click();
    WaitForQueuedCalls();
    EXPECT_FALSE(FindById(&page, 1085)->isVisible());
    EXPECT_EQ(FindById(&page, 1258)->geometry().top(), calIntervalOff);
  }
}

TEST_F(SensorPageTest, ValuesKeepAPointUnderTheTestLocale) {
  struct Case {
    const char* name;
    MultiGasSensorRecord record;
    QString range, high, unitName;
  };
  // For CO one ppm is 1000 raw, so 12345 is 12.345 and is cut to "12.3". CH4 at 2 000 000 raw is
  // 4.0 %LEL, with 500 000 raw to the percent; 2 500 000 raw is 0.25 %VOL, with 10 000 000 raw to
  // the percent. The %VOL texts have two decimals although the record says one.
  const Case cases[] = {
      {"ppm, 1 decimal", Record(kCo, 12345, 500000, 2, 1, 0x10), "500.0", "12.3", "ppm"},
      {"O2", Record(kO2, 209000000, 300000000, 3, 1, 0x10), "30.0", "20.9", "%"},
      {"CH4 in %LEL", Record(kCh43B, 2000000, 1000000000, 4, 1, 0x10), "100.0", "4.0", "%LEL"},
      {"CH4 in %VOL", Record(kCh43B, 2500000, 1000000000, 9, 1, 0x10), "100.00", "0.25", "%VOL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.record);
    EXPECT_EQ(Text(1074), c.range);
    EXPECT_EQ(Text(1040), c.high);
    EXPECT_EQ(FindById<QLabel>(&page, 1053)->text(), c.unitName);
    // STEL and TWA are not in the record's mask: empty and disabled.
    if (c.record.sensorId != kO2) {
      EXPECT_EQ(Text(1046), "");
      EXPECT_FALSE(FindById(&page, 1046)->isEnabled());
    }
  }
}

TEST_F(SensorPageTest, CollectedValuesReturnInRawUnits) {
  // LEL 0x26 in %LEL with a range of 50 000 000.
  Load(Record(kLel26, 5000000, 50000000, 4, 0, 0x10));
  // 10 % of the range of 50 000 000 gives the 5 000 000 expected below.
  Type(1040, "10");
  Type(1048, "49.9999");
  std::string error;
  // A null result means failure, with the reason in error. Otherwise the pointer leads to the
  // collected record, which the caller reads but does not free.
  const MultiGasSensorRecord* record = page.CollectSettings(error);
  ASSERT_NE(record, nullptr) << error;
  EXPECT_EQ(record->highAlarm, 5000000);
  // The exact product would be 24 999 950. The expected number is 50 lower, so this line holds the
  // precision of the conversion in place.
  EXPECT_EQ(record->span, 24999900);
  EXPECT_EQ(record->unit, 4);
  // The loaded mask was only 0x10; collecting adds the bit 0x100.
  EXPECT_NE(record->parameterMask & 0x100, 0);

  struct Failure {
    const char* name;
    int edit;
    QString text;
    std::string error;
  };
  // Blank and unreadable texts have separate messages. "1e3" is refused although it could be read
  // as 1000, and a number too large for its field counts as invalid: 99999999999 exceeds 32 bits
  // and 70000 exceeds the 65535 of 16 bits.
  const Failure failures[] = {
      {"empty bump interval", 1218, "", "The bump test interval setting is left blank."},
      {"blank High", 1040, "", "Sensor high alarm setting is left blank."},
      {"High not a number", 1040, "1e3", "Sensor high alarm setting is invalid."},
      {"Low beyond 32 bits", 1041, "99999999999", "Sensor low alarm setting is invalid."},
      {"interval beyond 16 bits", 1045, "70000", "The calibration interval setting is invalid."},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    // Loading again removes the bad text of the case before, so each failure has one cause.
    Load(Record(kLel26, 5000000, 50000000, 4, 0, 0x10));
    Type(f.edit, f.text);
    error.clear();
    EXPECT_EQ(page.CollectSettings(error), nullptr);
    EXPECT_EQ(error, f.error);
  }

  // A Span2 of 999 999 %VOL is 10^13 raw: it fails instead of wrapping.
  page.SetThreePointCalSupported(true);
  page.SetThreePointCalEnabled(true);
  Load(Record(kCh43B, 2500000, 1000000000, 9, 2, 0x10 | 0x200));
  // The overflow below is meant to come from Span2, so the test first makes sure that 3-point
  // calibration is on.
  ASSERT_TRUE(FindById<QCheckBox>(&page, 1024)->isChecked());
  Type(1085, "999999");
  error.clear();
  EXPECT_EQ(page.CollectSettings(error), nullptr);
  EXPECT_EQ(error, "Sensor SPAN setting is invalid.");
}

// A limit goes back as the number the page showed: %LEL scales by the sensor's range both ways,
// an unedited field keeps its raw value, and a limit written wrong before is repaired by typing
// the right number.
TEST_F(SensorPageTest, LimitsGoBackAsTheyWereShown) {
  // The range is only 500 raw here, which makes the scaling easy to follow: 200 is 40.0 % and 35
  // is 7.0 %.
  MultiGasSensorRecord lel = Record(kLel26, 200, 500, 4, 1, 0x10);
  lel.lowAlarm = 35;
  lel.span = 100;
  Load(lel);
  EXPECT_EQ(Text(1040), "40.0");
  EXPECT_EQ(Text(1041), "7.0");
  std::string error;
  const MultiGasSensorRecord* record = page.CollectSettings(error);
  ASSERT_NE(record, nullptr) << error;
  EXPECT_EQ(record->highAlarm, 200);
  EXPECT_EQ(record->lowAlarm, 35);
  EXPECT_EQ(record->span, 100);
  // A methane sensor offers no gas choice: it keeps its gases.
  EXPECT_EQ(record->calibrationGasId, lel.calibrationGasId);
  EXPECT_EQ(record->measurementGasId, lel.measurementGasId);

  Load(lel);
  Type(1040, "41.0");
  record = page.CollectSettings(error);
  ASSERT_NE(record, nullptr) << error;
  // 41 % of 500 is 205, while Low was not touched and keeps its 35.
  EXPECT_EQ(record->highAlarm, 205);
  EXPECT_EQ(record->lowAlarm, 35);

  MultiGasSensorRecord corrupted = lel;
  corrupted.highAlarm = 20000000;
  corrupted.lowAlarm = 3500000;
  Load(corrupted);
  // 20 000 000 measured against a range of 500 is 4 000 000 %. The page shows the number as it
  // stands and does not clip it to the range.
  EXPECT_EQ(Text(1040), "4000000.0");
  Type(1041, "7.0");
  Type(1040, "40.0");
  // Checked only when both limits are typed, because High and Low are compared with each other.
  EXPECT_TRUE(page.ValidateAll());
  record = page.CollectSettings(error);
  ASSERT_NE(record, nullptr) << error;
  EXPECT_EQ(record->highAlarm, 200);
  EXPECT_EQ(record->lowAlarm, 35);

  // A ppm value finer than its decimals is shown cut; unedited, it goes back whole.
  MultiGasSensorRecord co = Record(kCo, 12345, 500000, 2, 1, 0x1C);
  Load(co);
  EXPECT_EQ(Text(1040), "12.3");
  record = page.CollectSettings(error);
  ASSERT_NE(record, nullptr) << error;
  // Reading the shown "12.3" back would give 12300.
  EXPECT_EQ(record->highAlarm, 12345);
  EXPECT_EQ(record->stelAlarm, co.stelAlarm);
}

TEST_F(SensorPageTest, AnUnknownSensorKeepsItsUnit) {
  // No unit list exists for this sensor id, so the combo box is empty and disabled. The unit
  // collected must then come from the record and not from the selection, or unit 2 would be lost.
  Load(Record(0xFFFE0FFE, 1000, 100000, 2, 0, 0));
  auto* units = FindById<QComboBox>(&page, 1089);
  EXPECT_EQ(units->count(), 0);
  EXPECT_FALSE(units->isEnabled());
  std::string error;
  const MultiGasSensorRecord* record = page.CollectSettings(error);
  ASSERT_NE(record, nullptr) << error;
  EXPECT_EQ(record->unit, 2);
  EXPECT_EQ(page.GetDisplayUnitText(), "");
}

TEST_F(SensorPageTest, DisplayUnitTextIsTheSelectedCode) {
  Load(Record(kCh43B, 2000000, 1000000000, 4, 1, 0x10));
  // The text is the unit's code, not the "%LEL" that the label shows.
  EXPECT_EQ(page.GetDisplayUnitText(), "4");
}

TEST_F(SensorPageTest, HostCallsCarryTheirPayloads) {
  // CH4 0x3B: %LEL to %VOL asks for the 3-point flag at once and reports the unit after the event.
  Load(Record(kCh43B, 2000000, 1000000000, 4, 1, 0x10));
  auto* units = FindById<QComboBox>(&page, 1089);
  ASSERT_GE(units->count(), 2);
  host.calls.clear();
  units->setCurrentIndex(1);
  // setCurrentIndex() does not send activated, which Qt keeps for choices made by the user, so the
  // test sends the signal itself.
  emit units->activated(1);
  // Checked before the queued calls run: at this point only the question about the flag may have
  // arrived, and the unit follows after the wait.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"3-point asked 2"}));
  WaitForQueuedCalls();
  EXPECT_EQ(host.calls.back(), "unit 2 9");
  EXPECT_EQ(Text(1074), "100.00");
  EXPECT_EQ(page.GetLayoutVariant(), 7);

  // PID: a user gas chosen shows its 10.6 eV factor and names page, gas and sensor.
  page.ClearUserGases();
  // The braces zero the whole record, so the seven characters copied into the name below are
  // followed by a terminator.
  GasRecord user{};
  user.gasId = 3;
  std::copy_n(u"Solvent", 7, user.name);
  user.cf106 = 1.25f;
  user.molecularWeight = 50;
  page.AddUserGas(user);
  Load(Record(kPid, 50000, 1000000, 2, 1, 0x1C));
  auto* cal = FindById<QComboBox>(&page, 1247);
  ASSERT_GT(cal->count(), 1);
  host.calls.clear();
  // Index 0 is the user gas, which stands ahead of the library's gases. The host is told the gas
  // id 3 and not this index.
  cal->setCurrentIndex(0);
  emit cal->activated(0);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"gas 2 cal 3 " + std::to_string(kPid)}));
  EXPECT_EQ(FindById<QLabel>(&page, 1358)->text(), "1.25");
  auto* meas = FindById<QComboBox>(&page, 1250);
  host.calls.clear();
  meas->setCurrentIndex(0);
  emit meas->activated(0);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"gas 2 meas 3 " + std::to_string(kPid)}));
  // The getter gives the gas id as four hexadecimal digits with a prefix, not the gas name.
  EXPECT_EQ(page.GetCalGasText(), "0x0003");
}

TEST_F(SensorPageTest, O2AlarmModesKeepBothPairs) {
  // In this test the STEL and TWA fields of the O2 record carry the second pair of limits: 60 000
  // 000 raw is 6.0 % and 10 000 000 raw is 1.0 %.
  MultiGasSensorRecord o2 = Record(kO2, 235000000, 300000000, 3, 1, 0x1C);
  o2.lowAlarm = 195000000;
  o2.stelAlarm = 60000000;
  o2.twaAlarm = 10000000;
  page.SetO2AlarmMode(true, 0);
  Load(o2);
  EXPECT_EQ(Text(1040), "23.5");
  EXPECT_EQ(Text(1041), "19.5");
  // Both pairs share the edits 1040 and 1041. The switch must store the pair on screen before it
  // shows the other, or the 23.5 and 19.5 would be gone.
  page.SwitchO2AlarmMode(true);
  EXPECT_EQ(page.GetO2AlarmMode(), 1);
  EXPECT_EQ(Text(1040), "6.0");
  EXPECT_EQ(Text(1041), "1.0");
  // Typing in inert mode changes the inert limit only; the getters give the four limits.
  Type(1040, "7.5");
  // High still answers 23.5 although edit 1040 now reads 7.5, so the getters must not simply read
  // the edits while an alarm mode is on.
  EXPECT_EQ(page.GetHighText(), "23.5");
  EXPECT_EQ(page.GetStelText(), "7.5");
  std::string error;
  const MultiGasSensorRecord* record = page.CollectSettings(error);
  ASSERT_NE(record, nullptr) << error;
  // Only the STEL value changed, to 75 000 000. The other limits come back raw as they were
  // loaded.
  EXPECT_EQ(record->highAlarm, 235000000);
  EXPECT_EQ(record->stelAlarm, 75000000);
  EXPECT_EQ(record->twaAlarm, 10000000);

  // A template without inert limits ends the alarm modes; the normal pair shows.
  TemplateSensorRecord item;
  // Only the normal limits and the intervals are filled in, which is how the page recognises a
  // template without an inert pair.
  item.sensorId = kO2;
  item.unit = 3;
  std::copy_n("22.0", 4, item.high.begin());
  std::copy_n("18.0", 4, item.low.begin());
  item.bumpInterval = 7;
  item.calibrationInterval = 60;
  page.ApplySensorUpdate(item, false);
  // The value 255 means that no alarm mode is active; 0 and 1 are the normal and the inert pair.
  EXPECT_EQ(page.GetO2AlarmMode(), 255);
  EXPECT_EQ(Text(1040), "22.0");
  EXPECT_EQ(page.GetHighText(), "22.0");
  EXPECT_EQ(page.GetLowText(), "18.0");
  EXPECT_EQ(Text(1218), "7");
  EXPECT_EQ(Text(1045), "60");
}

TEST_F(SensorPageTest, AnLelGasChosenShowsItsLelFactor) {
  GasRecord user{};
  user.gasId = 2;
  std::copy_n(u"Blend", 5, user.name);
  user.lelFactor = 1.75f;
  user.molecularWeight = 30;
  page.AddUserGas(user);
  MultiGasSensorRecord lel = Record(0xFFFE0019, 5000000, 50000000, 4, 0, 0x10);
  // Both gases are the user gas, so the factor shown right after loading must already be its 1.75.
  lel.calibrationGasId = lel.measurementGasId = 2;
  Load(lel);
  EXPECT_EQ(FindById<QLabel>(&page, 1358)->text(), "1.75");
  auto* cal = FindById<QComboBox>(&page, 1247);
  ASSERT_GT(cal->count(), 1);
  EXPECT_TRUE(cal->isEnabled());  // the LEL sensor 0x19 offers its gases
  host.calls.clear();
  // The user gas takes index 0, so index 1 is the library's first LEL gas, whose factor the last
  // line expects.
  cal->setCurrentIndex(1);
  emit cal->activated(1);
  ASSERT_EQ(host.calls.size(), 1u);
  // A starts-with test: the gas id that follows comes from the library and is not fixed here.
  EXPECT_EQ(host.calls[0].rfind("gas 2 cal ", 0), 0u);
  EXPECT_EQ(FindById<QLabel>(&page, 1358)->text(), QString::asprintf("%0.2f", library.GetLelById(library.GetLelGasId(0))));
}

TEST_F(SensorPageTest, ThreePointStateOfACh4SensorWaitsForPercentVolume) {
  page.SetThreePointCalSupported(true);
  Load(Record(kCh43B, 2000000, 1000000000, 4, 1, 0x10));
  page.SetThreePointCal(true);  // in %LEL only the box follows
  EXPECT_TRUE(FindById<QCheckBox>(&page, 1024)->isChecked());
  // The state is remembered in the hidden box. Showing it has to wait until the unit is %VOL,
  // where the rows for 3-point calibration exist.
  EXPECT_FALSE(FindById(&page, 1024)->isVisible());
  EXPECT_FALSE(FindById(&page, 1085)->isVisible());
  auto* units = FindById<QComboBox>(&page, 1089);
  units->setCurrentIndex(1);
  emit units->activated(1);
  WaitForQueuedCalls();
  EXPECT_TRUE(FindById(&page, 1024)->isVisible());
  EXPECT_TRUE(FindById(&page, 1024)->isEnabled());
  // Span2 comes up without a click on the box, because the state set earlier now takes effect.
  EXPECT_TRUE(FindById(&page, 1085)->isVisible());
  EXPECT_EQ(page.GetDisplayUnit(), 9u);
}

// Enter and Escape in a field never reach a dialog the page sits in.
TEST(SensorPageKeys, EnterAndEscapeStayOnThePage) {
  TestApp();
  QDialog dialog;
  // Created with the dialog as its parent, which deletes it. The dialog lives on the stack until
  // the end of the test.
  auto* page = new CDlgSensor(&dialog);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(page);
  page->SetSensor(Record(kCo, 35000, 500000, 2, 0, 0x10));
  dialog.show();
  auto* high = FindById<QLineEdit>(page, 1040);
  ASSERT_TRUE(high->isVisible());
  high->setFocus();
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    QTest::keyClick(high, key);
    WaitForQueuedCalls();
    // This is the check that catches Escape: a rejected dialog also has the result 0, but it is
    // hidden. The result check catches an accepted one.
    EXPECT_TRUE(dialog.isVisible()) << key;
    EXPECT_EQ(dialog.result(), 0) << key;
  }
}

TEST_F(SensorPageTest, IntervalsFromTheHostLockBothEdits) {
  Load(Record(kCo, 35000, 500000, 2, 0, 0x10));
  // Index 0 is the bump interval and index 1 the calibration interval. Off writes "0" into the
  // bump edit and disables it.
  page.SetIntervalLocked(0, false);  // the bump interval is off
  EXPECT_EQ(Text(1218), "0");
  EXPECT_FALSE(FindById(&page, 1218)->isEnabled());
  // The arguments are the bump interval, the calibration interval and the lock. The 45 is not
  // taken over because bump is off, and the lock disables the calibration edit as well.
  page.SetIntervals(45, 90, true);
  EXPECT_EQ(Text(1218), "0");  // an interval that is off keeps its text
  EXPECT_EQ(Text(1045), "90");
  EXPECT_FALSE(FindById(&page, 1218)->isEnabled());
  EXPECT_FALSE(FindById(&page, 1045)->isEnabled());
  page.SetIntervals(0, 0, false);
  // Removing the lock does not switch an interval on again: bump stays disabled by its own state,
  // and only calibration can be edited.
  EXPECT_FALSE(FindById(&page, 1218)->isEnabled());
  EXPECT_TRUE(FindById(&page, 1045)->isEnabled());
}

TEST_F(SensorPageTest, DatesShowAPickerOrNotApplicable) {
  MultiGasSensorRecord record = Record(kO2, 235000000, 300000000, 3, 1, 0x10);
  Load(record);
  EXPECT_TRUE(FindById(&page, 1187)->isVisible());
  EXPECT_FALSE(FindById(&page, 1110)->isVisible());
  EXPECT_EQ(FindById<QDateEdit>(&page, 1187)->date(), QDate(2026, 3, 1));
  // The date is packed in hexadecimal as year, month and day: 0x07EA is 2026, then 06 and 02, for
  // June 2, 2026.
  EXPECT_EQ(page.GetLastBumpDateText(), "0x07EA0602");
  // A year of 0 stands for a missing date, so the picker gives way to the field that reads "N/A".
  record.bumpYear = 0;
  Load(record);
  EXPECT_FALSE(FindById(&page, 1201)->isVisible());
  EXPECT_TRUE(FindById(&page, 1111)->isVisible());
  EXPECT_EQ(Text(1111), "N/A");
  // Family 8 shows nothing for a missing bump date (its table has no such row either).
  Load(record, 8);
  EXPECT_FALSE(FindById(&page, 1201)->isVisible());
  EXPECT_FALSE(FindById(&page, 1111)->isVisible());
}

TEST_F(SensorPageTest, PagesLookWhole) {
  page.SetSensorVersion("1.0.3");
  Load(Record(kO2, 209000000, 300000000, 3, 1, 0x10));
  RenderPage(&page, "sensor_o2");
  Load(Record(kCh43B, 2000000, 1000000000, 4, 1, 0x10));
  RenderPage(&page, "sensor_ch4_lel");
  // Set before the loads that need it. The two pictures above are taken without 3-point
  // calibration, the two below with it.
  page.SetThreePointCalSupported(true);
  page.SetThreePointCalEnabled(true);
  Load(Record(kCh43B, 2500000, 1000000000, 9, 2, 0x210));
  RenderPage(&page, "sensor_ch4_vol");
  MultiGasSensorRecord pid = Record(kPid, 50000, 1000000, 2, 1, 0x21C);
  // The ids come from the library, and two different gases are used, so that the picture shows a
  // name and a factor in both gas rows.
  pid.calibrationGasId = library.GetPidGasId(0);
  pid.measurementGasId = library.GetPidGasId(1);
  Load(pid);
  EXPECT_FALSE(FindById<QComboBox>(&page, 1247)->currentText().isEmpty());
  EXPECT_FALSE(FindById<QLabel>(&page, 1359)->text().isEmpty());
  RenderPage(&page, "sensor_pid");
}

// Reporting checks of one field after the texts are typed: the result, the one message box and
// the failing field's mark.
TEST_F(SensorPageTest, FieldChecksKeepTheirBounds) {
  using Check = bool (CDlgSensor::*)(bool);
  const auto co = Record(kCo, 12345, 500000, 2, 1, 0x10);          // range "500.0"
  const auto coStel = Record(kCo, 50000, 100000, 2, 0, 0x1C);      // range "100"
  const auto lel = Record(kLel26, 5000000, 50000000, 4, 0, 0x10);  // %LEL, range "100"
  const auto o2 = Record(kO2, 209000000, 300000000, 3, 1, 0x10);   // range "30.0"
  const auto pid = Record(kPid, 50000, 1000000, 2, 1, 0x21C);      // range "1000.0"
  struct Case {
    const char* name;
    MultiGasSensorRecord record;
    int family;
    std::vector<std::pair<int, QString>> typed;
    Check check;
    int field;
    QString message;  // empty: the field passes
  };
  const QString high = UiText(252), low = UiText(256), span = UiText(266);
  // High may equal Low or the range. Low must be above 0 and under High, or under the range when
  // High is blank; in %LEL its limit is 60 whatever High says. On family 8 an O2 Span must lie
  // between 19 and 22, and other Spans under the range, which family 11 allows them to reach. Span
  // may equal Span2, but Span2 must exceed Span. Intervals end at 365; 366 and 1000 have different
  // messages.
  const Case cases[] = {
      {"High at the range", co, 11, {{1041, "6.2"}, {1040, "500.0"}}, &CDlgSensor::ValidateHigh, 1040, ""},
      {"High at Low", co, 11, {{1041, "6.2"}, {1040, "6.2"}}, &CDlgSensor::ValidateHigh, 1040, ""},
      {"High above the range", co, 11, {{1040, "500.1"}}, &CDlgSensor::ValidateHigh, 1040, high},
      {"High below Low", co, 11, {{1041, "6.2"}, {1040, "6.1"}}, &CDlgSensor::ValidateHigh, 1040, high},
      {"High not a number", co, 11, {{1040, "1,5"}}, &CDlgSensor::ValidateHigh, 1040, high},
      {"Low at High", co, 11, {{1040, "12.3"}, {1041, "12.3"}}, &CDlgSensor::ValidateLow, 1041, low},
      {"Low 0", co, 11, {{1040, "12.3"}, {1041, "0"}}, &CDlgSensor::ValidateLow, 1041, low},
      {"Low without High: the range", co, 11, {{1040, ""}, {1041, "499.9"}}, &CDlgSensor::ValidateLow, 1041, ""},
      {"%LEL Low 59.9 over High", lel, 11, {{1040, "10"}, {1041, "59.9"}}, &CDlgSensor::ValidateLow, 1041, ""},
      {"%LEL Low 60 under High", lel, 11, {{1040, "100"}, {1041, "60"}}, &CDlgSensor::ValidateLow, 1041, low},
      {"STEL above the range", coStel, 11, {{1046, "101"}}, &CDlgSensor::ValidateStel, 1046,
       "Sensor STEL alarm setting is larger than its range (100)."},
      {"STEL at the range", coStel, 11, {{1046, "100"}}, &CDlgSensor::ValidateStel, 1046, ""},
      {"TWA above the range", coStel, 11, {{1047, "100.5"}}, &CDlgSensor::ValidateTwa, 1047,
       "Sensor TWA alarm setting is larger than its range (100)."},
      {"TWA not a number", coStel, 11, {{1047, "1.2.3"}}, &CDlgSensor::ValidateTwa, 1047, UiText(263)},
      {"O2 Span 19 on family 8", o2, 8, {{1048, "19"}}, &CDlgSensor::ValidateSpan, 1048, span},
      {"O2 Span 22 on family 8", o2, 8, {{1048, "22"}}, &CDlgSensor::ValidateSpan, 1048, span},
      {"O2 Span 20.9 on family 8", o2, 8, {{1048, "20.9"}}, &CDlgSensor::ValidateSpan, 1048, ""},
      {"Span at the range on family 8", co, 8, {{1048, "500.0"}}, &CDlgSensor::ValidateSpan, 1048, span},
      {"Span at the range on family 11", co, 11, {{1048, "500.0"}}, &CDlgSensor::ValidateSpan, 1048, ""},
      {"%LEL Span below 3", lel, 11, {{1048, "2.9"}}, &CDlgSensor::ValidateSpan, 1048, span},
      {"3-point Span above Span2", pid, 11, {{1085, "100"}, {1048, "150"}}, &CDlgSensor::ValidateSpan, 1048, span},
      {"3-point Span at Span2", pid, 11, {{1085, "100"}, {1048, "100"}}, &CDlgSensor::ValidateSpan, 1048, ""},
      {"Span2 at Span", pid, 11, {{1048, "100"}, {1085, "100"}}, &CDlgSensor::ValidateSpan2, 1085, span},
      {"Span2 at the range", pid, 11, {{1048, "100"}, {1085, "1000.0"}}, &CDlgSensor::ValidateSpan2, 1085, ""},
      {"bump 365", co, 11, {{1218, "365"}}, &CDlgSensor::ValidateBumpInterval, 1218, ""},
      {"bump 366", co, 11, {{1218, "366"}}, &CDlgSensor::ValidateBumpInterval, 1218, UiText(360)},
      {"bump 1000", co, 11, {{1218, "1000"}}, &CDlgSensor::ValidateBumpInterval, 1218, UiText(249)},
      {"bump empty", co, 11, {{1218, ""}}, &CDlgSensor::ValidateBumpInterval, 1218, ""},
      {"calibration 366", co, 11, {{1045, "366"}}, &CDlgSensor::ValidateCalInterval, 1045, UiText(361)},
      {"calibration 3.5", co, 11, {{1045, "3.5"}}, &CDlgSensor::ValidateCalInterval, 1045, UiText(250)},
      {"calibration 0", co, 11, {{1045, " 0 "}}, &CDlgSensor::ValidateCalInterval, 1045, ""},
  };
  // Needed by the PID cases, which compare Span with Span2. The other records lack the bit 0x200.
  page.SetThreePointCalSupported(true);
  page.SetThreePointCalEnabled(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.record, c.family);
    // Typed in the order given, with the quiet check running on each change. The field under test
    // comes last, so its mark is set against the final value of the other one.
    for (const auto& [id, text] : c.typed) Type(id, text);
    // Emptied after typing, so that the count below covers only the one reporting check.
    prompt.messages.clear();
    if (!c.message.isEmpty()) prompt.ExpectMessage(Prompt::Answer::kOk, c.message);
    // The argument false asks for a check that reports; true would check quietly, without a box.
    EXPECT_EQ((page.*c.check)(false), c.message.isEmpty());
    EXPECT_EQ(prompt.messages.size(), c.message.isEmpty() ? 0 : 1);
    auto* edit = FindById<CColorEdit>(&page, c.field);
    EXPECT_EQ(edit->BkColor(), c.message.isEmpty() ? CColorEdit::kNormalBackground : CColorEdit::kInvalidBackground);
    if (!c.message.isEmpty()) {
      // A failed check also moves the focus to the field, so the user can correct it at once.
      EXPECT_EQ(page.focusWidget(), edit);
    }
  }
  // Fails if an expected message never came.
  EXPECT_TRUE(prompt.Done());
}

TEST_F(SensorPageTest, ChecksWaitWhileChangeNotifyIsOff) {
  Load(Record(kCo, 12345, 500000, 2, 1, 0x10));
  auto* high = FindById<CColorEdit>(&page, 1040);
  auto* low = FindById<CColorEdit>(&page, 1041);
  Type(1040, "999");  // checked quietly as it changes
  EXPECT_EQ(high->BkColor(), CColorEdit::kInvalidBackground);
  EXPECT_TRUE(prompt.messages.isEmpty());
  // From here on the checks must neither run nor mark. High holds a good value with the old mark
  // and Low a bad one without a mark, so a check that did run would change a colour.
  page.SetChangeNotify(0);
  Type(1040, "20");
  Type(1041, "0");
  // While notification is off the result is false even for the valid 20, so false here does not
  // mean a bad field.
  EXPECT_FALSE(page.ValidateHigh(true));
  EXPECT_FALSE(page.ValidateLow(false));
  EXPECT_FALSE(page.ValidateSpan(false));
  EXPECT_FALSE(page.ValidateAll());
  EXPECT_TRUE(prompt.messages.isEmpty());
  EXPECT_EQ(high->BkColor(), CColorEdit::kInvalidBackground);
  EXPECT_EQ(low->BkColor(), CColorEdit::kNormalBackground);
  page.SetChangeNotify(1);
  // Written as "20.0" because setting the same text "20" again would send no change, and the quiet
  // check would not run.
  Type(1040, "20.0");
  EXPECT_EQ(high->BkColor(), CColorEdit::kNormalBackground);
}

TEST_F(SensorPageTest, AReportedSpanOffFamily8KeepsItsLook) {
  Load(Record(kCo, 12345, 500000, 2, 1, 0x10));
  auto* spanEdit = FindById<CColorEdit>(&page, 1048);
  // Notification is off only while typing. Otherwise the quiet check would mark the field, and the
  // colour test below could not show what the reporting check does alone.
  page.SetChangeNotify(0);
  Type(1048, "600");
  page.SetChangeNotify(1);
  prompt.ExpectMessage(Prompt::Answer::kOk, UiText(266));
  // 600 is above the range of 500.0. The reporting check shows its message and sets the focus but
  // leaves the background alone.
  EXPECT_FALSE(page.ValidateSpan(false));
  EXPECT_EQ(page.focusWidget(), spanEdit);
  EXPECT_EQ(spanEdit->BkColor(), CColorEdit::kNormalBackground);
  // The quiet check marks it.
  EXPECT_FALSE(page.ValidateSpan(true));
  EXPECT_EQ(spanEdit->BkColor(), CColorEdit::kInvalidBackground);
  EXPECT_TRUE(prompt.Done());
}

TEST_F(SensorPageTest, ValidateAllReportsEachBadFieldInOrder) {
  Load(Record(kCo, 50000, 100000, 2, 0, 0x0C));  // STEL and TWA, no Span
  Type(1040, "200");
  Type(1046, "101");
  Type(1048, "abc");  // not in the mask: not checked
  Type(1218, "366");
  Type(1045, "7x");
  // Any message is accepted here, because the full list is compared afterwards.
  prompt.AllowMessages();
  EXPECT_FALSE(page.ValidateAll());
  // One box per bad field, so the first failure does not end the run. The order is High, STEL,
  // bump interval, calibration interval, and the STEL text gets the range of 100 appended.
  EXPECT_EQ(prompt.messages, (QStringList{UiText(252), UiText(261) + " (100).", UiText(360), UiText(250)}));
  // A disabled interval is not checked; all good passes without a box.
  page.SetIntervalLocked(1, false);
  Type(1040, "50");
  Type(1046, "100");
  Type(1218, "365");
  prompt.messages.clear();
  EXPECT_TRUE(page.ValidateAll());
  EXPECT_TRUE(prompt.messages.empty());
}

// The mark on screen: light yellow while High is above the range, white again once it is not.
TEST_F(SensorPageTest, TheMarkShowsOnThePage) {
  Load(Record(kCo, 12345, 500000, 2, 1, 0x10));
  auto* high = FindById<CColorEdit>(&page, 1040);
  // Renders the page, loads the picture again and reads one pixel of the High field. The point
  // lies 6 pixels from the right edge at half height, inside the border and away from the text on
  // the left.
  const auto colourInside = [&](const std::string& name) {
    const QImage image(QString::fromStdString(RenderPage(&page, name).string()));
    const QPoint inside = high->mapTo(&page, QPoint(high->width() - 6, high->height() / 2));
    // Widget positions are logical, so they are scaled to the pixels of the picture.
    return image.pixelColor(inside * image.devicePixelRatio());
  };
  // Typing alone is enough to mark the field: 600 exceeds the range of 500.0 and the quiet check
  // runs on the change.
  Type(1040, "600");
  EXPECT_EQ(colourInside("sensor_marked_high"), QColor(255, 250, 205));
  Type(1040, "12.3");
  EXPECT_EQ(colourInside("sensor_cleared_high"), QColor(255, 255, 255));
}

}  // namespace
