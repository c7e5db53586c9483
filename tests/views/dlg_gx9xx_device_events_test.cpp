// The multi-gas event list page: column layouts by page kind and family, the calibration type
// of records without one, rows of each record kind with their display format, the rebuild in
// another unit, general events of event files newest first, sorting that keeps every row bound
// to its record, and the context menu by kind, focus and flag.
#include <gtest/gtest.h>

#include <algorithm>

#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QTest>

#include "controls/edit_grid_list_ctrl.h"
#include "datalog/datalog_parser.h"
#include "datalog/record_builder.h"
#include "protocol/instrument_id.h"
#include "protocol/value_codec.h"
#include "support/glog_capture.h"
#include "support/model_read_state.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/kvcommon.h"
#include "views/pages/dlg_gx9xx_device_events.h"
#include "vornedlg/ui_text.h"

namespace {

using Page = CDlgGX9xxDeviceEvents;

// Bare 16-bit sensor ids, the form the record builders below write into a payload. Sensor() ORs
// InstrumentId::kBareSensorBase onto them, because a module of the model holds the full id.
constexpr std::uint16_t kCo = 0x01;
constexpr std::uint16_t kO2 = 0x03;
constexpr std::uint16_t kCo2 = 0x1F;
constexpr std::uint16_t kLel = 0x26;

// A calibration (kind 8) of the sensor with the raw calibration value and the reading after it.
std::vector<std::uint8_t> Calibration(std::uint16_t sensor, std::uint32_t value, bool passed, EventTime at = {2025, 3, 5, 8, 0, 0},
                                      std::uint32_t reading = 52000) {
  // The payload starts zeroed, so whatever is not written below reads as 0. The first byte belongs
  // to the time here; TypedCalibration() uses that same byte for a type.
  std::vector<std::uint8_t> p(30, 0);
  PutTime(&p[0], at.year, at.month, at.day, at.hour, at.minute, at.second);
  p[7] = 1;
  WriteU16Be(&p[8], sensor);
  p[10] = passed ? 1 : 0;
  // Two raw numbers travel in one record and must not be swapped. The reading at byte 15 becomes
  // the reading cell, for example 52000 as "52 (ppm)". The calibration value at byte 23 decides
  // the calibration type of a record that carries none.
  WriteU32Be(&p[15], reading);
  WriteU32Be(&p[23], value);
  WriteU16Be(&p[27], 1);
  return Frame(8, p);
}

// A kind-17 calibration whose type the instrument wrote.
std::vector<std::uint8_t> TypedCalibration(std::uint16_t sensor, std::uint8_t type) {
  std::vector<std::uint8_t> p(30, 0);
  // The top bit tells that a type follows in the low bits, so type 2 is stored as 0x82.
  p[0] = static_cast<std::uint8_t>(0x80 | type);
  // The year takes one byte here, so the date fits into bytes 1 to 6, between the type byte and
  // p[7], and the later offsets stay those of Calibration().
  const std::uint8_t date[6] = {25, 3, 5, 8, 0, 0};
  std::copy(std::begin(date), std::end(date), p.begin() + 1);
  p[7] = 1;
  WriteU16Be(&p[8], sensor);
  p[10] = 1;
  WriteU16Be(&p[27], 1);
  return Frame(17, p);
}

// Builds an enabled module for the attached model. The unit and decimals given here are the ones
// the page's rows are expected to show once a model is attached.
MultiGasSensorRecord Sensor(std::uint16_t id, std::uint16_t unit, std::uint16_t decimals, std::int32_t span = 0) {
  MultiGasSensorRecord record;
  record.sensorId = InstrumentId::kBareSensorBase | id;
  record.unit = unit;
  record.decimals = decimals;
  record.span = span;
  record.enabled = 1;
  return record;
}

// One parser serves a whole test and holds only the record decoded last. The helpers return that
// record by value, so a record taken earlier is not changed by the next Decode().
class GX9xxEventsTest : public testing::Test {
 protected:
  GX9xxEventsTest() {
    // Must run before a test body builds its Page, because Qt needs the application object before
    // any widget.
    TestApp();
    // The parser is given a pointer into tables, which stays valid because tables is declared
    // before parser and so is destroyed after it.
    parser.SetGasLibrary(&tables.DefaultGasLibrary());
  }

  void Decode(const std::vector<std::uint8_t>& record) {
    // ASSERT_ macros need a function returning void, so Decode() only checks the parse and the
    // callers fetch the record from the parser afterwards.
    ASSERT_EQ(parser.ParseRecord(record.data(), record.size(), 255), 0);
  }
  DatalogCalibrationRecord CalibrationRecord(const std::vector<std::uint8_t>& bytes) {
    Decode(bytes);
    return parser.GetCalibrationRecord();
  }
  DatalogBumpRecord BumpRecord(EventTime at, bool passed, std::uint16_t sensor = kCo) {
    Decode(GasTestEvent(11, at, passed, 50000, sensor));
    return parser.GetBumpRecord();
  }
  DatalogAlarmRecord AlarmRecord(EventTime start, std::uint64_t user = 42, std::uint16_t sensor = kCo) {
    // The defaults give the cells the tests expect: 90 seconds show as "0:01:30", code 0x71 as
    // "High" and user 42 as "0000000042".
    Decode(AlarmEvent(10, 0x71, start, 90, 52000, user, sensor));
    // The format has to be set after the decode and before the record is fetched. Unit 2 with one
    // decimal makes the peak of 52000 read "52.0 (ppm)", which a test can tell from the "52 (ppm)"
    // of a model with no decimals.
    parser.SetSensorFormat(2, 1, 1);
    return parser.GetAlarmRecord();
  }
  static QStringList Row(const Page& page, int row) {
    QStringList cells;
    // Walks the columns the list really has, so comparing the result with an expected list checks
    // the number of columns too.
    for (int c = 0; c < page.List()->GetColumnCount(); ++c) cells << page.List()->GetItemText(row, c);
    return cells;
  }
  static QStringList Headings(const Page& page) {
    QStringList headings;
    for (int c = 0; c < page.List()->GetColumnCount(); ++c) headings << page.List()->GetColumnHeading(c);
    return headings;
  }
  static QStringList Column(const Page& page, int column) {
    QStringList cells;
    for (int r = 0; r < page.List()->GetItemCount(); ++r) cells << page.List()->GetItemText(r, column);
    return cells;
  }
  // Every row's number text names the record its item data points at (rows were numbered in
  // record order).
  static void ExpectRowsBound(const Page& page) {
    for (int r = 0; r < page.List()->GetItemCount(); ++r) {
      // The number text counts from 1 and the item data from 0: a row reading "3" must point at
      // record 2.
      EXPECT_EQ(page.List()->GetItemText(r, 0).toLongLong(), page.List()->GetItemData(r) + 1) << "row " << r;
    }
  }

  // Declared before the parser, whose initializer takes it.
  DefaultDatalogTables tables;
  DatalogParser parser{tables};
};

TEST_F(GX9xxEventsTest, ColumnsByPageKindAndFamily) {
  Page page;
  page.resize(900, 300);
  // The page is shown so that the list is laid out and its viewport has a real width for the check
  // at the end.
  page.show();
  struct Case {
    int kind;
    int family;
    QStringList headings;
  };
  const QString no = UiText(277);
  // Kind 0 depends on the family: 11 has text 353 in the second column where 14 and 8 have text
  // 284, and 8 adds the serial number at the end. Kind 3 has neither of those two columns.
  const Case cases[] = {
      {0, 11, {no, UiText(353), UiText(425), UiText(278), UiText(282), UiText(188), UiText(283)}},
      {0, 14, {no, UiText(284), UiText(425), UiText(278), UiText(282), UiText(188), UiText(283)}},
      {0, 8, {no, UiText(284), UiText(425), UiText(278), UiText(282), UiText(188), UiText(283), UiText(383)}},
      {1, 11, {no, UiText(685), UiText(279), UiText(281)}},
      {2, 11, {no, UiText(685), UiText(278), UiText(279), UiText(280), UiText(281)}},
      {3, 22, {no, UiText(425), UiText(278), UiText(282), UiText(188), UiText(283)}},
  };
  for (const Case& c : cases) {
    // The same page goes through all the layouts, so each setup must replace the columns before
    // it; one left over would show as an extra heading.
    page.SetupColumns(c.kind, c.family);
    EXPECT_EQ(Headings(page), c.headings) << "kind " << c.kind << " family " << c.family;
  }
  // The table above compares text ids with text ids. These two literal texts make sure that the
  // ids themselves mean the expected headings.
  EXPECT_EQ(UiText(353), "User");
  EXPECT_EQ(UiText(383), "Serial No");

  // Widths as fractions of the client width, rounded half up.
  EXPECT_EQ(Page::ColumnWidths(0, 8, 1000), (std::vector<int>{150, 100, 50, 90, 150, 155, 155, 150}));
  // Shares need not fill the list: for a width of 1000, kind 3 adds up to 690 and kind 2 to 950.
  EXPECT_EQ(Page::ColumnWidths(3, 22, 1000), (std::vector<int>{40, 100, 90, 150, 155, 155}));
  EXPECT_EQ(Page::ColumnWidths(2, 11, 1000), (std::vector<int>{100, 100, 100, 100, 150, 400}));
  // The widths are rounded one by one, so odd and tiny totals are tried too. At 733 the extra is
  // 36.65, rounded to 37, for a sum of 770; at 1 it rounds to 0, for a sum of 1.
  for (int w : {1000, 733, 1}) {
    const std::vector<int> bump = Page::ColumnWidths(1, 11, w);
    int sum = 0;
    for (int x : bump) sum += x;
    EXPECT_EQ(sum, w + static_cast<int>(w * 0.05 + 0.5)) << "kind 1 spans 1.05 W at " << w;
  }
  // The list applies them to its own client width.
  page.SetupColumns(2, 11);
  // Read after the setup, since the width in use is that of the viewport at that time. Column 4
  // has the same 15 % share as the 150 of 1000 above.
  const int w = page.List()->viewport()->width();
  EXPECT_EQ(page.List()->GetColumnWidth(4), static_cast<int>(w * 0.15 + 0.5));
}

TEST_F(GX9xxEventsTest, CalibrationTypeOfRecordsWithoutOne) {
  // The limits are easier to read in ppm and percent, but the record holds raw values, so the
  // codec turns them into the number Calibration() writes.
  const auto ppm = [](float v) { return static_cast<std::uint32_t>(ValueCodec::EncodePpm(v)); };
  const auto percent = [](float v) { return static_cast<std::uint32_t>(ValueCodec::EncodePercent(v)); };
  MultiGas zeroTesting;  // no O2 module: its zero test accepts low values
  enum class On { kNothing, kMultiGas };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> record;
    On on;
    int text;
  };
  // The cases sit on both sides of each limit. CO2 at 350 and at 450 ppm gets text 687 and 351 ppm
  // gets 856, so both ends lie outside the band. For CO, raw 10 still gets 856 and raw 11 gets
  // 687. O2 at raw 5 depends on the model: 285 with one attached, 687 without.
  const Case cases[] = {
      {"CO2 351 ppm", Calibration(kCo2, ppm(351), true), On::kNothing, 856},
      {"CO2 350 ppm", Calibration(kCo2, ppm(350), true), On::kNothing, 687},
      {"CO2 450 ppm", Calibration(kCo2, ppm(450), true), On::kNothing, 687},
      {"O2 20.75 %", Calibration(kO2, percent(20.75f), true), On::kNothing, 856},
      {"O2 20.6 %", Calibration(kO2, percent(20.6f), true), On::kNothing, 687},
      {"O2 at raw 5 on a multi-gas instrument", Calibration(kO2, 5, true), On::kMultiGas, 285},
      {"O2 at raw 5 without an instrument", Calibration(kO2, 5, true), On::kNothing, 687},
      {"O2 0.05 % on a multi-gas instrument whose test refuses it", Calibration(kO2, percent(0.05f), true), On::kMultiGas, 687},
      {"CO raw 10", Calibration(kCo, 10, true), On::kNothing, 856},
      {"CO raw 11", Calibration(kCo, 11, true), On::kMultiGas, 687},
      {"CO zero gas from the instrument", TypedCalibration(kCo, 2), On::kNothing, 855},
      {"O2 zero gas from the instrument", TypedCalibration(kO2, 2), On::kNothing, 285},
  };
  for (const Case& c : cases) {
    // A new page per case keeps the case's record at index 0 and its row at 0.
    Page page;
    // The model has to be attached before the record is added, because the type is settled on
    // adding: IsUntyped() is already false before the rebuild.
    if (c.on == On::kMultiGas) page.AttachMultiGas(&zeroTesting);
    page.SetupColumns(2, 11);
    DatalogCalibrationRecord record = CalibrationRecord(c.record);
    page.AddCalibrationEvent(record);
    EXPECT_EQ(Row(page, 0)[2], UiText(c.text)) << c.what;
    // The type is kept with the record, so a rebuild shows the same.
    EXPECT_FALSE(page.GetCalibrationRecords()[0].IsUntyped()) << c.what;
    page.FillBumpCalEvents(2);
    EXPECT_EQ(Row(page, 0)[2], UiText(c.text)) << c.what << " rebuilt";
  }
}

TEST_F(GX9xxEventsTest, RowsOfEachKindAndTheirRebuild) {
  MultiGas gas;
  // The position in this list matters, since the page's unit list goes by position too: CO is 0,
  // O2 is 1 and LEL is 2.
  MultiGasReadState(gas).Sensors({Sensor(kCo, 2, 0), Sensor(kO2, 3, 1), Sensor(kLel, 4, 0)});
  {
    SCOPED_TRACE("calibrations: N/A when added and failed, the reading after a rebuild");
    Page page;
    page.AttachMultiGas(&gas);
    page.SetupColumns(2, 11);
    page.SetSensorUnits({2, 3, 4});
    // Both records carry a reading, but the first one failed. Its reading cell is N/A when added,
    // and its 52000 appears only when the rows are built anew from the kept records.
    page.AddCalibrationEvent(CalibrationRecord(Calibration(kCo, 500, false, {2025, 3, 5, 8, 0, 0}, 52000)));
    page.AddCalibrationEvent(CalibrationRecord(Calibration(kCo, 500, true, {2025, 3, 6, 9, 30, 0}, 51000)));
    ASSERT_EQ(page.List()->GetItemCount(), 2);
    EXPECT_EQ(Row(page, 0), (QStringList{"1", "CO", UiText(687), "Failed", UiText(365), "03/05/2025 08:00:00"}));
    EXPECT_EQ(Row(page, 1), (QStringList{"2", "CO", UiText(687), "Passed", "51 (ppm)", "03/06/2025 09:30:00"}));
    page.FillBumpCalEvents(2);
    EXPECT_EQ(Row(page, 0)[4], "52 (ppm)") << "the rebuild shows the reading, passed or not";

    // A unit for a position outside the list changes nothing; inside, the rebuild uses it.
    page.SetSensorUnit(5, 3);
    EXPECT_EQ(page.GetSensorUnits(), (std::vector<std::uint8_t>{2, 3, 4}));
    // Position 0 is the CO module. The kept raw reading stays 52000; in unit 7 it shows as "52000
    // (ppb)" instead of "52 (ppm)".
    page.SetSensorUnit(0, 7);
    EXPECT_EQ(page.GetSensorUnits(), (std::vector<std::uint8_t>{7, 3, 4}));
    page.FillBumpCalEvents(2);
    EXPECT_EQ(Row(page, 0)[4], "52000 (ppb)");

    // A module position beyond the unit list: the model's unit, and the log line says why.
    page.SetSensorUnits({2});
    page.AddCalibrationEvent(CalibrationRecord(Calibration(kLel, 500, true, {2025, 3, 7, 0, 0, 0}, 25000000)));
    // The capture starts after the record is added, so the log line it finds comes from the
    // rebuild.
    GlogCapture log;
    page.FillBumpCalEvents(2);
    EXPECT_TRUE(log.Contains("get measurement unit, index 2 is out of vector size 1"));
    // 25 000 000 raw shows as 50, which makes 500 000 raw one percent of the LEL.
    EXPECT_EQ(Row(page, 2)[4], "50 (%LEL)") << "%LEL through the LEL scale";
    EXPECT_EQ(page.List()->GetItemCount(), 3);
  }
  {
    SCOPED_TRACE("bumps in the instrument's format");
    Page page;
    page.AttachMultiGas(&gas);
    page.SetupColumns(1, 11);
    page.AddBumpEvent(BumpRecord({2025, 1, 2, 3, 4, 5}, true, kO2));
    page.AddBumpEvent(BumpRecord({2025, 1, 2, 3, 4, 6}, false));
    EXPECT_EQ(Row(page, 0), (QStringList{"1", "O2", "Passed", "01/02/2025 03:04:05"}));
    EXPECT_EQ(Row(page, 1), (QStringList{"2", "CO", "Failed", "01/02/2025 03:04:06"}));
    // The record the page keeps has the unit and decimals of the O2 module on the attached model,
    // 3 and 1.
    EXPECT_EQ(page.GetBumpRecords()[0].GetUnitId(), 3);
    EXPECT_EQ(page.GetBumpRecords()[0].GetDecimals(), 1);
  }
  {
    SCOPED_TRACE("alarms in the page's layout; a unit change rebuilds them");
    Page page;
    page.AttachMultiGas(&gas);
    page.SetupColumns(0, 11);
    // The serial is passed along, but the columns of family 11 have no place for it, so the
    // expected row does not contain it.
    page.AddAlarmEvent(AlarmRecord({2025, 3, 5, 8, 15, 0}), "SN1");
    EXPECT_EQ(Row(page, 0), (QStringList{"1", "0000000042", "CO", "High", "52.0 (ppm)", "03/05/2025 08:15:00", "0:01:30"}));
    page.FillBumpCalEvents(0);
    EXPECT_EQ(Row(page, 0)[4], "52 (ppm)") << "the instrument's decimals";
    // Changing the columns keeps the alarm records. The fill for kind 0 then writes them in the
    // layout of kind 3, which has no user column, so the remaining cells move one place to the
    // left.
    page.SetupColumns(3, 22);
    page.FillBumpCalEvents(0);
    EXPECT_EQ(Row(page, 0), (QStringList{"1", "CO", "High", "52 (ppm)", "03/05/2025 08:15:00", "0:01:30"}));
  }
}

TEST_F(GX9xxEventsTest, GeneralEventsNewestFirst) {
  Page page;
  page.SetupColumns(0, 8);
  // The user ids 1, 3, 4 and 5 serve as labels: column 1 shows them, which makes the order of the
  // rows readable.
  page.AddGeneralEvent(AlarmRecord({2024, 12, 31, 22, 0, 0}, 1), "SERIAL-NUMBER-TOO-LONG");
  page.AddGeneralEvent(AlarmRecord({2025, 1, 1, 0, 0, 0}, 3), "B");
  page.AddGeneralEvent(AlarmRecord({2025, 1, 1, 0, 0, 0}, 4), "C");
  page.AddGeneralEvent(AlarmRecord({2023, 6, 1, 0, 0, 0}, 5, kO2), "D");
  EXPECT_EQ(page.GetGeneralEvents()[0].serial, "SERIAL-NUMBE") << "at most 12 characters";
  EXPECT_EQ(page.List()->GetItemCount(), 0) << "no row until the fill";
  page.FillGeneralEvents();
  // Users 3 and 4 have the same start time and keep the order in which they were added. User 1
  // comes after them although its text starts with month 12, so the order is by date and not by
  // the shown text.
  EXPECT_EQ(Column(page, 1), (QStringList{"0000000003", "0000000004", "0000000001", "0000000005"}));
  EXPECT_EQ(Column(page, 7), (QStringList{"B", "C", "SERIAL-NUMBE", "D"}));
  // AlarmRecord() gave this record unit 2, yet the row shows percent because the sensor is O2. One
  // percent is 10 000 000 raw, so 52000 is 0.0052 and reads "0.0".
  EXPECT_EQ(Row(page, 3)[4], "0.0 (%)") << "units by the sensor id alone";
  ExpectRowsBound(page);
}

// The page keeps event-file alarms in a compact form; until the fill gives them the sensors'
// formats, its export must be the one of the records it was given, byte for byte.
TEST_F(GX9xxEventsTest, GeneralEventsExportAsTheRecordsGiven) {
  // Like AlarmRecord(), but with a format chosen per event, so the export can be checked for
  // several units, decimals and gas ids.
  const auto decoded = [&](const std::vector<std::uint8_t>& bytes, std::uint8_t unit, std::uint16_t decimals,
                           std::uint16_t gasId) {
    Decode(bytes);
    parser.SetSensorFormat(unit, decimals, gasId);
    return parser.GetAlarmRecord();
  };
  const EventTime at{2024, 3, 5, 10, 59, 30};
  // The values strain a compact form: three record kinds, a duration of 30 hours, a user id beyond
  // 32 bits, a user given as raw bytes, the largest 32-bit peak, and a serial with a comma and
  // quotes that the CSV has to escape.
  const std::vector<DatalogGeneralEvent> given = {
      {decoded(AlarmEvent(1, 0x71, at, 95, 52000, 0, kCo), 2, 1, 0), "A"},
      {decoded(AlarmEvent(9, 0x73, at, 3600 * 30, 195000000, 9876543210, kO2), 3, 2, 0), "SERIAL-NUMBE"},
      {decoded(WithUserBytes(AlarmEvent(10, 0x7F, at, 5, 12000000, 0, kLel), {0x9A, 0xBC, 0xDE, 0x01, 0x23}), 4, 1, 0),
       "EF,\"2\""},
      {decoded(AlarmEvent(10, 0x77, {2025, 1, 1, 0, 0, 0}, 59, 0xFFFFFFFF, 7, kCo),
               static_cast<std::uint8_t>(datalog_unit::kMgPerM3), 3, 1),
       "A"},
  };
  Page page;
  page.SetupColumns(0, 8);
  page.AddGeneralEvent(given[0].record, "A");
  // The page has to cut this serial to the 12 characters that the expected list already holds.
  page.AddGeneralEvent(given[1].record, "SERIAL-NUMBER-TOO-LONG");
  page.AddGeneralEvent(given[2].record, "EF,\"2\"");
  page.AddGeneralEvent(given[3].record, "A");
  const auto csv = [](const EventPageCsvSource& source) {
    std::string out;
    // The sink appends each piece, so the text compared does not depend on how the writer splits
    // its output.
    EXPECT_TRUE(WriteEventPageCsv(
        source, [](int id) { return GetCommonUtils().LoadUiText(static_cast<unsigned>(id)); },
        [&out](std::string_view bytes) {
          out.append(bytes);
          return true;
        }));
    return out;
  };
  // Built by hand from the given records without passing through the page, so a field lost in the
  // page's compact form makes the two texts differ.
  EventPageCsvSource expected;
  expected.pageKind = 0;
  expected.general = given;
  const std::string written = csv(page.ExportSource());
  EXPECT_EQ(written, csv(expected));
  // Two equal exports could both lack the id, so the user id that does not fit 32 bits is looked
  // for directly.
  EXPECT_NE(written.find(",9876543210,"), std::string::npos) << written;
}

TEST_F(GX9xxEventsTest, SortingKeepsRowsBoundToTheirRecords) {
  Page page;
  page.resize(800, 300);
  page.show();
  page.SetupColumns(1, 11);
  // Records in time order except across the year end.
  const EventTime times[] = {{2025, 1, 1, 0, 0, 5}, {2024, 12, 31, 23, 59, 59}, {2025, 2, 1, 0, 0, 0}};
  // Twelve records give numbers of one and two digits, and each of the three times and both
  // results occur several times, so the sorts below also meet equal cells.
  for (int i = 0; i < 12; ++i) page.AddBumpEvent(BumpRecord(times[i % 3], i % 2 == 0));
  QHeaderView* header = page.List()->horizontalHeader();
  const auto click = [&](int column) {
    // A header receives its mouse events on its viewport. The click lands 5 pixels inside the
    // section, wherever that section currently starts.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(column) + 5, 5));
  };
  click(0);
  // Sorting by text would give 1, 10, 11, 12, 2 instead.
  EXPECT_EQ(Column(page, 0), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
  click(0);
  EXPECT_EQ(Column(page, 0), (QStringList{"12", "11", "10", "9", "8", "7", "6", "5", "4", "3", "2", "1"}));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  ExpectRowsBound(page);

  click(3);  // time: the year end orders by date, not by the month-first text
  const QStringList byTime = Column(page, 3);
  EXPECT_EQ(byTime.front(), "12/31/2024 23:59:59");
  EXPECT_EQ(byTime.back(), "02/01/2025 00:00:00");
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder) << "a new column sorts ascending";
  ExpectRowsBound(page);
  // The result column holds only "Passed" and "Failed", so the order among equal rows is left open
  // and only the binding is checked.
  click(2);
  ExpectRowsBound(page);

  // The focused row after a sort still names the record it shows.
  page.List()->SetFocusCell(4, 0);
  // After a sort the row number is no longer the record number, so the record is found through the
  // item data. Field 4 of a bump record is the text of column 2.
  const std::size_t record = static_cast<std::size_t>(page.List()->GetItemData(page.List()->GetFocusRow()));
  EXPECT_EQ(QString::fromStdString(page.GetBumpRecords()[record].GetFieldText(4)), page.List()->GetItemText(4, 2));

  // "NO." by number beyond four digits.
  Page many;
  many.SetupColumns(1, 11);
  const DatalogBumpRecord bump = BumpRecord({2025, 1, 1, 0, 0, 0}, true);
  for (int i = 0; i < 10000; ++i) many.AddBumpEvent(bump);
  // The records are identical, so only the number can order them. As text, "9999" would come
  // before "10000" here.
  many.SortColumn(0, false);
  EXPECT_EQ(many.List()->GetItemText(0, 0), "10000");
  EXPECT_EQ(many.List()->GetItemText(1, 0), "9999");
  many.SortColumn(0, true);
  EXPECT_EQ(many.List()->GetItemText(9998, 0), "9999");
  EXPECT_EQ(many.List()->GetItemText(9999, 0), "10000");
}

TEST_F(GX9xxEventsTest, ContextMenuByKindFocusAndFlag) {
  struct Case {
    const char* what;
    int kind;
    bool rows;
    bool focus;
    bool certificates;
    bool opens;
    bool certificate;
  };
  // Two rules are combined here. The menu opens as soon as the list has rows, with or without a
  // focused one; the certificate command also needs a focused row, kind 1 or 2, and the flag
  // switched on.
  const Case cases[] = {
      {"empty list", 2, false, false, true, false, false},
      {"rows without focus", 2, true, false, true, true, false},
      {"focused calibration", 2, true, true, true, true, true},
      {"focused calibration, certificates off", 2, true, true, false, true, false},
      {"focused bump", 1, true, true, true, true, true},
      {"focused alarm with user", 0, true, true, true, true, false},
      {"focused alarm", 3, true, true, true, true, false},
  };
  for (const Case& c : cases) {
    Page page;
    page.resize(600, 300);
    page.show();
    page.SetupColumns(c.kind, 11);
    page.SetCertificateEnabled(c.certificates);
    if (c.rows) {
      if (c.kind == 2) page.AddCalibrationEvent(CalibrationRecord(Calibration(kCo, 500, true)));
      if (c.kind == 1) page.AddBumpEvent(BumpRecord({2025, 1, 1, 0, 0, 0}, true));
      if (c.kind == 0 || c.kind == 3) page.AddAlarmEvent(AlarmRecord({2025, 1, 1, 0, 0, 0}), "");
    }
    if (c.focus) page.List()->SetFocusCell(0, 0);
    // The result is null when no menu opens, so it is compared with the expected outcome before
    // any action is looked up in it.
    QMenu* menu = page.OpenContextMenu(QPoint(10, 10));
    EXPECT_EQ(menu != nullptr, c.opens) << c.what;
    if (menu == nullptr) continue;
    EXPECT_NE(widget_test_detail::FindMenuAction(menu, Page::kExportCommand), nullptr) << c.what;
    EXPECT_EQ(widget_test_detail::FindMenuAction(menu, Page::kCertificateCommand) != nullptr, c.certificate) << c.what;
    EXPECT_EQ(widget_test_detail::FindMenuAction(menu, 32778), nullptr) << c.what;
    menu->close();
  }
}

TEST_F(GX9xxEventsTest, ClearingEmptiesTheLists) {
  Page page;
  page.SetupColumns(2, 11);
  page.AddCalibrationEvent(CalibrationRecord(Calibration(kCo, 500, true)));
  page.AddBumpEvent(BumpRecord({2025, 1, 1, 0, 0, 0}, true));
  page.AddGeneralEvent(AlarmRecord({2025, 1, 1, 0, 0, 0}), "S");
  // ClearRecords(0) drops the general events and empties the visible list, but the calibration
  // record stays on the page. ClearAll() is what removes the other kinds.
  page.ClearRecords(0);
  EXPECT_TRUE(page.GetGeneralEvents().empty());
  EXPECT_EQ(page.GetCalibrationRecords().size(), 1u);
  EXPECT_EQ(page.List()->GetItemCount(), 0);
  page.ClearAll();
  EXPECT_TRUE(page.GetCalibrationRecords().empty());
  EXPECT_TRUE(page.GetBumpRecords().empty());
}

// Shares of a narrow list would cut dates and user ids; every cell stays whole, also after a resize.
TEST_F(GX9xxEventsTest, CellsStayWholeInANarrowList) {
  MultiGas gas;
  MultiGasReadState(gas).Sensors({Sensor(kCo, 2, 0), Sensor(kO2, 3, 1)});
  Page page;
  page.AttachMultiGas(&gas);
  page.resize(760, 260);
  page.show();
  page.SetupColumns(0, 11);
  for (int i = 0; i < 3; ++i) page.AddAlarmEvent(AlarmRecord({2025, 3, 5 + i, 8, 15, 0}, 42 + i, kCo), "");
  // The list's own font is used, since a text measured in another font would say nothing about
  // whether it fits its cell.
  const QFontMetrics metrics(page.List()->font());
  const auto expectWhole = [&](const char* when) {
    for (int c = 0; c < page.List()->GetColumnCount(); ++c) {
      for (int r = 0; r < page.List()->GetItemCount(); ++r) {
        const QString text = page.List()->GetItemText(r, c);
        EXPECT_GT(page.List()->GetColumnWidth(c), metrics.horizontalAdvance(text)) << when << " " << text.toStdString();
      }
    }
  };
  expectWhole("filled");
  page.resize(500, 260);
  // The widths are read only once the work queued by the resize has run.
  WaitForQueuedCalls();
  expectWhole("narrowed");
  // Setting the columns up again forgets the old rows' widths: the shares rule once more.
  page.SetupColumns(0, 11);
  const int w = page.List()->viewport()->width();
  // Column 5 is the date with its share of 15.5 %. The heading's size hint is the lower bound,
  // because a narrow list can make the share smaller than the heading.
  EXPECT_EQ(page.List()->GetColumnWidth(5), std::max(static_cast<int>(w * 0.155 + 0.5),
                                                     page.List()->horizontalHeader()->sectionSizeHint(5)));
}

// Beyond the rows measured cell by cell, the widest values of a long list still widen their
// columns: a long duration, peaks far above and below the rest, another sensor and event, a long
// serial, all among rows the list shows late. A sort by text orders the rows' texts.
TEST_F(GX9xxEventsTest, WidestCellsOfALongListStayWhole) {
  Page page;
  page.resize(300, 260);
  page.show();
  page.SetupColumns(0, 8);
  // No format is set here, unlike in AlarmRecord(), because the fill chooses the unit by the
  // sensor id.
  const auto alarm = [&](std::uint8_t code, EventTime start, int seconds, std::uint32_t peak, std::uint16_t sensor) {
    Decode(AlarmEvent(10, code, start, seconds, peak, 42, sensor));
    return parser.GetAlarmRecord();
  };
  constexpr int kEvents = 600;
  for (int i = 0; i < kEvents; ++i) {
    // One event per hour, so event 599 falls on January 25 and no two times are equal. Newest
    // first puts event i on row 599 - i, and the special events 100 to 103 land on rows 499 down
    // to 496.
    const EventTime at{2025, 1, 1 + i / 24, i % 24, 0, 0};
    // Each special event widens another column: the duration, the peak from either side, and then
    // the event, the sensor and the serial together. The peak of 3 000 000 000 does not fit a
    // signed 32-bit number, and twelve W's fill the longest serial the page keeps.
    switch (i) {
      case 100: page.AddGeneralEvent(alarm(0x71, at, 400000, 52000, kCo), "A"); break;
      case 101: page.AddGeneralEvent(alarm(0x71, at, 90, 2000000000, kCo), "A"); break;
      case 102: page.AddGeneralEvent(alarm(0x71, at, 90, 3000000000, kCo), "A"); break;
      case 103: page.AddGeneralEvent(alarm(0x7F, at, 90, 52000, kLel), "WWWWWWWWWWWW"); break;
      default: page.AddGeneralEvent(alarm(0x71, at, 90, 52000, kCo), "A"); break;
    }
  }
  page.FillGeneralEvents();
  ASSERT_EQ(page.List()->GetItemCount(), kEvents);
  // 400000 seconds are 111 hours, 6 minutes and 40 seconds. The check fails first if the order
  // changes and the wide rows move to the top, where the test would no longer prove anything.
  ASSERT_EQ(Row(page, kEvents - 1 - 100)[6], "111:06:40") << "the wide rows lie beyond the first 256";
  const QFontMetrics metrics(page.List()->font());
  for (int c = 0; c < page.List()->GetColumnCount(); ++c) {
    // Measures the cells of all 600 rows, not just the visible ones, and keeps the widest text for
    // the failure message.
    int widest = 0;
    QString text;
    for (const QString& cell : Column(page, c)) {
      if (metrics.horizontalAdvance(cell) > widest) {
        widest = metrics.horizontalAdvance(cell);
        text = cell;
      }
    }
    EXPECT_GT(page.List()->GetColumnWidth(c), widest) << "column " << c << " " << text.toStdString();
  }

  page.SortColumn(2, true);
  const QStringList sensors = Column(page, 2);
  EXPECT_TRUE(std::is_sorted(sensors.begin(), sensors.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  }));
  // With a single sensor name the sorted check would pass whatever the sort did.
  EXPECT_NE(sensors.front(), sensors.back());
  ExpectRowsBound(page);
}

TEST_F(GX9xxEventsTest, RendersEachKind) {
  MultiGas gas;
  MultiGasReadState(gas).Sensors({Sensor(kCo, 2, 0), Sensor(kO2, 3, 1)});
  for (int kind : {0, 1, 2}) {
    Page page;
    page.AttachMultiGas(&gas);
    page.SetupColumns(kind, 11);
    // Sensors alternate and the third bump or calibration fails, so one picture shows both sensors
    // and both results.
    for (int i = 0; i < 4; ++i) {
      const EventTime at{2025, 3, 5 + i, 8, 15, 0};
      if (kind == 0) page.AddAlarmEvent(AlarmRecord(at, 42 + i, i % 2 ? kO2 : kCo), "");
      if (kind == 1) page.AddBumpEvent(BumpRecord(at, i != 2, i % 2 ? kO2 : kCo));
      if (kind == 2) page.AddCalibrationEvent(CalibrationRecord(Calibration(i % 2 ? kO2 : kCo, 500, i != 2, at)));
    }
    // The kind is part of the name, so the pictures do not overwrite each other.
    RenderPage(&page, "gx9xx_events_kind" + std::to_string(kind), QSize(760, 260));
  }
}

}  // namespace
