// The certificate's report reader: the fixture reports of every kind give their certificate
// content; the edge cases of the readers as tables; over-long input is cut, never overrun.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "communication/udisk_report_files.h"
#include "report/certificate_report_reader.h"
#include "report_fixtures.h"
#include "support/temp_dir.h"

namespace {

using Row = std::vector<ContentCell>;

ContentCell T(std::string text) { return ContentCell{0, std::move(text)}; }
ContentCell I(int id, std::string suffix = {}) { return ContentCell{id, std::move(suffix)}; }
const ContentCell kEmpty{};

std::vector<int> CaptionIds(const ContentList& list) {
  std::vector<int> ids;
  for (const ContentColumn& column : list.columns) ids.push_back(column.textId);
  return ids;
}

class CertificateReportReaderTest : public ::testing::Test {
 protected:
  // The fixture text is a temporary that is gone when the caller looks at the content, so the
  // content must own its strings. It belongs to the reader, and the tests finish with one result
  // before they parse the next report.
  const CertificateContent& Read(const std::string& fixture, int kind) {
    return reader.ParseReport(ReadStationReportFixture(fixture), kind);
  }
  const CertificateContent& ReadText(const std::string& text, int kind) { return reader.ParseReport(text, kind); }

  // The settings must be declared before the reader, because members are built in this order and
  // the reader takes them in its constructor.
  FakeCertificateSettings settings;
  CertificateReportReader reader{settings, "en_US.UTF-8"};
};

TEST_F(CertificateReportReaderTest, Kind0BumpReport) {
  const CertificateContent& c = Read("kind0_bump.txt", 0);
  ASSERT_TRUE(c.date);
  EXPECT_EQ(*c.date, (station_report::ReportDate{2024, 3, 5}));
  // A bump report takes title 602 and people heading 650, a calibration report 601 and 604. The
  // result heading differs in the same way, 616 against 615.
  EXPECT_EQ(c.titleId, 602);
  EXPECT_EQ(c.peopleHeadingId, 650);
  EXPECT_EQ(c.resultHeadingId, 616);
  EXPECT_EQ(c.result, T("PASS"));
  EXPECT_EQ(c.brandId, 672);
  EXPECT_EQ(c.model, "GX600");
  EXPECT_EQ(c.serialNumber, "SG1234567");  // the detector's, not the station's
  EXPECT_TRUE(c.HasBuzzerResult);
  EXPECT_EQ(c.buzzer, "PASS");
  EXPECT_EQ(c.buzzerRowShown, true);
  // The report's results come out in capitals, whichever way the report writes them.
  EXPECT_EQ(c.led, T("FAIL"));
  EXPECT_FALSE(c.ledRowMovesUp);
  EXPECT_TRUE(c.IsBumpReport);
  EXPECT_FALSE(c.HasCalibrationResult);

  ASSERT_TRUE(c.sensorList);
  EXPECT_EQ(CaptionIds(*c.sensorList), (std::vector<int>{617, 618, 619}));
  // The sensor finds its gas by name: CO2 stands first in the gas pairs, but the CO sensor must
  // take the CO pair with 100ppm.
  EXPECT_EQ(c.sensorList->rows, (std::vector<Row>{{T("CO"), T("CO"), T("100ppm")}}));
  EXPECT_EQ(c.GasPairs, (std::vector<ReportGasEntry>{{"CO2", "2.5%VOL"}, {"CO", "100ppm"}, {"H2S", "25ppm"}}));
  EXPECT_EQ(c.GasMixFlags, std::vector<bool>{true});

  ASSERT_TRUE(c.gasList);
  // The second cell of the first row follows the bottle's flag in GasMixFlags: 644 for true, 645
  // for false. The rows below hold expiry, lot and manufacturer.
  EXPECT_EQ(c.gasList->rows, (std::vector<Row>{{I(422), I(644)},
                                               {I(329), T("12/31/2025")},
                                               {I(622), T("LOT-123")},
                                               {I(623), T("Maker 0")}}));
  ASSERT_TRUE(c.monitorKitList);
  EXPECT_EQ(c.monitorKitList->rows, (std::vector<Row>{{I(624), I(633)}}));
  ASSERT_TRUE(c.missingPartsList);
  // The first row is the list's label; the missing parts follow below it.
  EXPECT_EQ(c.missingPartsList->rows, (std::vector<Row>{{I(626)}, {T("Clip")}}));
  EXPECT_FALSE(c.inletGasLists[0]);
}

TEST_F(CertificateReportReaderTest, Kind0CalibrationReportWithoutBuzzerMovesTheLedRowUp) {
  // The reader already exists at this point, so the change has to reach it through the settings
  // object it was given. It shows in the kit row, which reads 634 here and 633 in the bump test.
  settings.kitComplete = 1;
  const CertificateContent& c = Read("kind0_calibration.txt", 0);
  EXPECT_EQ(c.titleId, 601);
  EXPECT_EQ(c.peopleHeadingId, 604);
  EXPECT_EQ(c.resultHeadingId, 615);
  EXPECT_TRUE(c.HasCalibrationResult);
  EXPECT_FALSE(c.IsBumpReport);
  EXPECT_FALSE(c.HasBuzzerResult);
  EXPECT_EQ(c.buzzerRowShown, false);
  EXPECT_EQ(c.led, T("PASS"));
  EXPECT_EQ(c.ledRowShown, true);
  // With no buzzer row shown, the LED row takes its place.
  EXPECT_TRUE(c.ledRowMovesUp);
  ASSERT_TRUE(c.sensorList);
  // A calibration has a fourth column with the sensor's reading, 25.1 here against the 25ppm of
  // the gas. A bump report of this kind has three columns.
  EXPECT_EQ(CaptionIds(*c.sensorList), (std::vector<int>{617, 618, 619, 620}));
  EXPECT_EQ(c.sensorList->rows, (std::vector<Row>{{T("H2S"), T("H2S"), T("25ppm"), T("25.1")}}));
  EXPECT_EQ(c.gasList->rows, (std::vector<Row>{{I(422), I(645)},
                                               {I(329), T("06/01/2024")},
                                               {I(622), T("LOT-77")},  // the capitalised lot key
                                               {I(623), T("Maker 0")}}));
  EXPECT_EQ(c.monitorKitList->rows, (std::vector<Row>{{I(624), I(634)}}));
}

TEST_F(CertificateReportReaderTest, Kind1BumpReportWithFourSectionsAndTwoBottles) {
  const CertificateContent& c = Read("kind1_bump.txt", 1);
  EXPECT_EQ(c.titleId, 602);
  EXPECT_EQ(c.result, T("PASS"));
  EXPECT_EQ(c.model, "GX900");
  EXPECT_EQ(c.serialNumber, "MG0000001");
  EXPECT_EQ(c.led, T("PASS"));
  EXPECT_FALSE(c.ledRowMovesUp);
  ASSERT_TRUE(c.sensorList);
  // Kind 1 adds the result and the sensor's serial number to the three common columns, and the
  // last column takes whatever width is left.
  EXPECT_EQ(CaptionIds(*c.sensorList), (std::vector<int>{617, 618, 619, 651, 621}));
  EXPECT_EQ(c.sensorList->columns.back().fraction, ContentColumn::kRestOfWidth);
  // Type and gas are separate things: the O2 sensor is tested with N2 and the LEL sensor with CH4,
  // so the second cell comes from the span gas and the third from that gas's pair. One empty row
  // follows the sensors.
  EXPECT_EQ(c.sensorList->rows, (std::vector<Row>{
                                    {T("CO"), T("CO"), T("100"), T("PASS"), T("S1-CO-0001")},
                                    {T("H2S"), T("H2S"), T("25"), T("PASS"), T("S2-H2S-0002")},  // dashes dropped
                                    {T("O2"), T("N2"), T("99.9"), T("FAIL"), T("S3-O2-0003")},
                                    {T("LEL"), T("CH4"), T("50"), T("PASS"), T("S4-LEL-0004")},
                                    {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty},
                                }));
  ASSERT_EQ(c.ReportSensors.size(), 4u);
  EXPECT_EQ(c.ReportSensors[3].sensorNumber, 4);
  // The reading is kept in the sensor record although the bump table has no column for it.
  EXPECT_EQ(c.ReportSensors[2].reading, "0.0");
  // There is one flag for each bottle, while the gas entries of both bottles share one list of
  // five.
  EXPECT_EQ(c.GasMixFlags, (std::vector<bool>{true, false}));
  EXPECT_EQ(c.ReportGasEntries.size(), 5u);
  ASSERT_TRUE(c.inletGasLists[0] && c.inletGasLists[1]);
  // Each bottle has its own list. The suffix of the lot label numbers the bottle, and the first
  // row follows that bottle's own flag: 644 for the first, 645 for the second.
  EXPECT_EQ(c.inletGasLists[0]->rows, (std::vector<Row>{{I(422), I(644)},
                                                        {I(329), T("06/30/2025")},
                                                        {I(622, " 1"), T("LOT-A1")},
                                                        {I(623), T("Maker 0")}}));
  EXPECT_EQ(c.inletGasLists[1]->rows, (std::vector<Row>{{I(422), I(645)},
                                                        {I(329), T("01/15/2026")},
                                                        {I(622, " 2"), T("LOT-B2")},
                                                        {I(623), T("Maker 1")}}));
  // The single gas list and the monitor kit list belong to kind 0 and stay unset here.
  EXPECT_FALSE(c.gasList);
  EXPECT_FALSE(c.monitorKitList);
}

TEST_F(CertificateReportReaderTest, Kind2CalibrationReportWithOneBottle) {
  const CertificateContent& c = Read("kind2_calibration.txt", 2);
  EXPECT_EQ(c.titleId, 601);
  EXPECT_FALSE(c.HasCalibrationResult);  // kind 0 only
  EXPECT_FALSE(c.IsBumpReport);
  // This report has no LED result. Kind 2 still shows the row, with text 717 in place of a result,
  // and moves it up because there is no buzzer row.
  EXPECT_EQ(c.led, I(717));
  EXPECT_EQ(c.ledRowShown, true);
  EXPECT_TRUE(c.ledRowMovesUp);
  ASSERT_TRUE(c.sensorList);
  EXPECT_EQ(CaptionIds(*c.sensorList), (std::vector<int>{617, 618, 619, 620}));
  // The CO sensor takes the CO pair although a CO2 pair is listed first.
  EXPECT_EQ(c.sensorList->rows, (std::vector<Row>{{T("CO2"), T("CO2"), T("2.5"), T("2.48")},
                                                  {T("CO"), T("CO"), T("100"), T("101")},
                                                  {kEmpty, kEmpty, kEmpty, kEmpty}}));
  EXPECT_EQ(c.ReportSensors[0].result, "N/A");  // closed by a calibration result
  // One bottle: the second list shows its labels without values.
  EXPECT_EQ(c.inletGasLists[0]->rows, (std::vector<Row>{{I(422), I(644)},
                                                        {I(329), T("02/28/2025")},
                                                        {I(622, " 1"), T("LOT-C3")},
                                                        {I(623), T("Maker 0")}}));
  EXPECT_EQ(c.inletGasLists[1]->rows,
            (std::vector<Row>{{I(422), I(645)}, {I(329), kEmpty}, {I(622, " 2"), kEmpty}, {I(623), kEmpty}}));
}

TEST_F(CertificateReportReaderTest, Kind6CsvReport) {
  const CertificateContent& c = Read("kind6_bump.csv", 6);
  ASSERT_TRUE(c.date);
  EXPECT_EQ(*c.date, (station_report::ReportDate{2024, 3, 7}));
  EXPECT_EQ(c.titleId, 602);
  EXPECT_EQ(c.result, T("PASS"));
  EXPECT_EQ(c.model, "GX920");
  // Disk reports wrap such values as ="..."; both the opening and the closing part have to go.
  EXPECT_EQ(c.serialNumber, "DF0000003");  // without the closing quote
  EXPECT_EQ(c.buzzerRowShown, false);
  EXPECT_EQ(c.led, T("PASS"));
  EXPECT_TRUE(c.ledRowMovesUp);
  EXPECT_EQ(CaptionIds(*c.sensorList), (std::vector<int>{617, 618, 619, 651}));
  EXPECT_EQ(c.sensorList->rows, (std::vector<Row>{{T("CO"), T("CO"), T("100"), T("PASS")},
                                                  {T("O2"), T("N2"), T("99.9"), T("FAIL")},
                                                  {kEmpty, kEmpty, kEmpty, kEmpty}}));
  // The kind 6 table shows neither serial number nor reading, but the sensor records keep them.
  EXPECT_EQ(c.ReportSensors[0].serialNumber, "S6-CO");
  EXPECT_EQ(c.ReportSensors[0].reading, "99");
  EXPECT_EQ(c.GasMixFlags, (std::vector<bool>{true, true}));
  EXPECT_EQ(c.inletGasLists[0]->rows, (std::vector<Row>{{I(422), I(644)},
                                                        {I(329), T("09/30/2025")},
                                                        {I(622, " 1"), T("L6-A")},
                                                        {I(623), T("Maker 0")}}));
  // Both bottles of a disk report take the first manufacturer.
  EXPECT_EQ(c.inletGasLists[1]->rows, (std::vector<Row>{{I(422), I(644)},
                                                        {I(329), T("10/31/2026")},
                                                        {I(622, " 2"), T("L6-B")},
                                                        {I(623), T("Maker 0")}}));
}

TEST_F(CertificateReportReaderTest, Family16LogAfterItsConversionKeepsTheBlanks) {
  // This log is comma-separated but is not read as kind 6: it is first turned into the colon form
  // and then read as kind 2.
  const std::string text = station_report::CsvReportToText(ReadStationReportFixture("family16_log.csv"));
  const CertificateContent& c = ReadText(text, 2);
  EXPECT_EQ(*c.date, (station_report::ReportDate{2024, 6, 10}));
  EXPECT_EQ(c.titleId, 602);
  EXPECT_EQ(c.model, "GX900");
  // The blanks around the serial number come through the conversion and the reader untouched, so a
  // comparison with a number stored elsewhere has to allow for them.
  EXPECT_EQ(c.serialNumber, "  MG0000016 ");
  EXPECT_EQ(c.buzzer, "PASS");
  EXPECT_EQ(c.sensorList->rows,
            (std::vector<Row>{{T("CO"), T("CO"), T("100"), T("PASS")}, {kEmpty, kEmpty, kEmpty, kEmpty}}));
  EXPECT_EQ(c.ReportSensors[0].serialNumber, "  S16-CO ");
  EXPECT_EQ(c.inletGasLists[0]->rows[1], (Row{I(329), T("07/31/2025")}));
  EXPECT_EQ(c.inletGasLists[0]->rows[2], (Row{I(622, " 1"), T("LOT-16")}));
}

TEST_F(CertificateReportReaderTest, ChineseLocaleWritesYearFirst) {
  CertificateReportReader chinese(settings, "zh_CN.UTF-8");
  // The same fixture under the English locale gives the expiry with the month first, so the
  // difference comes from the locale alone.
  const CertificateContent& c = chinese.ParseReport(ReadStationReportFixture("kind0_bump.txt"), 0);
  EXPECT_EQ(c.gasList->rows[1][1], T("2025/12/31"));
}

// Where the readers stop: what was read before stays, the rest stays as laid out.
TEST_F(CertificateReportReaderTest, MissingItemsStopTheReading) {
  // The head supplies the test time and the result, so each case below stops at the item it names
  // and not earlier.
  const std::string head = "Time:2024-01-02 03:04:05\r\nBump Result:Pass\r\n";
  {
    SCOPED_TRACE("no test time: nothing changes");
    // Without a time not even the brand or the title is set, although the result, model and serial
    // number are all present.
    const CertificateContent& c = ReadText("Bump Result:Pass\r\nDetector info\r\nModel:X\r\nSN:Y\r\n", 0);
    EXPECT_FALSE(c.date);
    EXPECT_EQ(c.titleId, 0);
    EXPECT_EQ(c.brandId, 0);
    EXPECT_FALSE(c.model);
    EXPECT_FALSE(c.sensorList);
  }
  {
    SCOPED_TRACE("no detector heading stops as a missing model does");
    // Title and brand are set before the detector heading is looked for, so they remain. Model and
    // serial number are not accepted without the heading, and all later steps are left out.
    const CertificateContent& c = ReadText(head + "Model:X\r\nSN:Y\r\nBuzzer:Pass\r\n", 0);
    EXPECT_EQ(c.titleId, 602);
    EXPECT_EQ(c.brandId, 672);
    EXPECT_FALSE(c.model);
    EXPECT_FALSE(c.buzzerRowShown);
    EXPECT_FALSE(c.IsBumpReport);
    EXPECT_FALSE(c.sensorList);
  }
  {
    SCOPED_TRACE("neither model nor serial behind the heading");
    // The model and the serial number in front of the heading are not the detector's. The search
    // starts behind the heading and must not fall back on them.
    const CertificateContent& c = ReadText("SN:STATION\r\nModel:M\r\n" + head + "Detector info\r\nBuzzer:Pass\r\n", 0);
    EXPECT_FALSE(c.model);
    EXPECT_FALSE(c.serialNumber);
    EXPECT_FALSE(c.buzzerRowShown);
    EXPECT_FALSE(c.sensorList);
  }
  {
    SCOPED_TRACE("kind 0 without a sensor type: one empty row");
    // A missing sensor type does not end the reading: the gas, kit and missing parts lists are
    // still built. The gas list itself ends at the expiry row, since without an expiry the lot and
    // manufacturer rows are not added.
    const CertificateContent& c = ReadText(head + "Detector info\r\nModel:X\r\nSN:Y\r\n", 0);
    EXPECT_EQ(c.sensorList->rows, (std::vector<Row>{{kEmpty, kEmpty, kEmpty}}));
    EXPECT_EQ(c.gasList->rows, (std::vector<Row>{{I(422), I(645)}, {I(329), kEmpty}}));  // no expiry
    EXPECT_TRUE(c.monitorKitList);
    EXPECT_TRUE(c.missingPartsList);
  }
  {
    SCOPED_TRACE("kind 1 without a lot: the first list stops, the second stays as laid out");
    // Here the lot row exists as an empty pair of cells, but it is never filled, and the list of
    // the second bottle is not even created.
    const CertificateContent& c = ReadText(head + "Detector info\r\nModel:X\r\nSN:Y\r\n", 1);
    EXPECT_EQ(c.inletGasLists[0]->rows, (std::vector<Row>{{I(422), I(645)}, {I(329), kEmpty}, {kEmpty, kEmpty}}));
    EXPECT_FALSE(c.inletGasLists[1]);
  }
}

// A station's single-sensor reports as the datalog page hands them over: each certificate takes
// the title of its report's kind and the detector, result and sensor the report holds, also
// when the report leaves out the model, writes its result key in lower case or names the
// sensor's gas in a "Gas:" item.
TEST_F(CertificateReportReaderTest, Kind0ReportsOfStationsFillWhatTheyHold) {
  struct Case {
    const char* fixture;
    int titleId;
    const char* result;
    std::optional<std::string> model;
    const char* serial;
    Row sensorRow;
  };
  // The sensor rows have three cells for a bump report and four for a calibration. Where the gas
  // cells are empty, the sensor type must still appear; a missing model must stay unset and not
  // turn into an empty text.
  const Case cases[] = {
      {"folder/STN7_A.txt", 602, "PASS", std::nullopt, "GX600A000777", {T("CO"), kEmpty, kEmpty}},
      {"folder/STN7_B.TXT", 601, "PASS", std::nullopt, "GX600A000778", {T("H2S"), kEmpty, kEmpty, kEmpty}},
      {"records/01_bump.txt", 602, "PASS", "GX600", "GX600A000123", {T("CO"), kEmpty, kEmpty}},
      {"records/03_bump_lower.txt", 602, "FAIL", "GX900", "GX900B000300", {T("CH4"), kEmpty, kEmpty}},
      {"kind0_bump.txt", 602, "PASS", "GX600", "SG1234567", {T("CO"), T("CO"), T("100ppm")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const CertificateContent& content = ReadText(ReadStationReportFixture(c.fixture), 0);
    EXPECT_EQ(content.titleId, c.titleId);
    // The people heading and the bump flag are derived from the expected title, so a report that
    // gets one of them from the wrong kind fails here.
    EXPECT_EQ(content.peopleHeadingId, c.titleId == 602 ? 650 : 604);
    EXPECT_EQ(content.result, T(c.result));
    EXPECT_EQ(content.IsBumpReport, c.titleId == 602);
    EXPECT_EQ(content.model, c.model);
    EXPECT_EQ(content.serialNumber, c.serial);
    ASSERT_TRUE(content.sensorList);
    EXPECT_EQ(content.sensorList->rows, (std::vector<Row>{c.sensorRow}));
  }
}

TEST_F(CertificateReportReaderTest, Kind0CalibrationPathWithALowerCaseBumpLine) {
  // No "Bump Result:", but a line "Bump result:": titled as a calibration, read as a bump.
  const CertificateContent& c = ReadText(
      "Time:2024-01-02\r\nCalibration Result:Pass\r\nDetector info\r\nModel:X\r\nSN:Y\r\n"
      "Sensor type:CO\r\nGas info:CO 50\r\nSensor reading:49\r\nBump result:Pass\r\n",
      0);
  // The "Calibration Result:" item decides the title, and the lower-case bump line does not
  // overrule it. That line does set the bump flag, and the flag decides the table.
  EXPECT_EQ(c.titleId, 601);
  EXPECT_TRUE(c.HasCalibrationResult);
  EXPECT_TRUE(c.IsBumpReport);
  // The flag for a bump report leaves three columns, so the reading of 49 has no place in the row.
  EXPECT_EQ(CaptionIds(*c.sensorList), (std::vector<int>{617, 618, 619}));
  EXPECT_EQ(c.sensorList->rows, (std::vector<Row>{{T("CO"), T("CO"), T("50")}}));
}

TEST_F(CertificateReportReaderTest, Kind0WithoutAnyResultShowsNotAvailable) {
  const CertificateContent& c =
      ReadText("Time:2024-01-02\r\nDetector info\r\nModel:X\r\nSN:Y\r\nSensor type:CO\r\n", 0);
  EXPECT_EQ(c.titleId, 0);
  EXPECT_FALSE(c.result);
  // Without a result the table is laid out like a calibration, with four cells, and the missing
  // reading shows as text 365.
  EXPECT_EQ(c.sensorList->rows, (std::vector<Row>{{T("CO"), kEmpty, kEmpty, I(365)}}));
}

TEST_F(CertificateReportReaderTest, BuzzerAndLedRows) {
  struct Case {
    const char* name;
    int kind;
    const char* items;
    bool buzzerShown;
    std::optional<bool> ledShown;
    ContentCell led;
    bool moves;
  };
  // The LED row moves up exactly when it is shown and the buzzer row is not. Kinds 0 and 1 show
  // the LED row in each of their cases here, if need be with text 717; kind 6 shows it when the
  // report has an LED result.
  const Case cases[] = {
      {"kind 0 both", 0, "Buzzer:Pass\r\nLed:Pass\r\n", true, true, T("PASS"), false},
      {"kind 0 LED only moves up", 0, "Led:fail\r\n", false, true, T("FAIL"), true},
      {"kind 1 none: NO TEST moves up", 1, "", false, true, I(717), true},
      {"kind 6 buzzer only: LED row hidden", 6, "Buzzer,Pass\r\n", true, false, kEmpty, false},
      {"kind 6 none: both hidden, nothing moves", 6, "", false, false, kEmpty, false},
      {"kind 6 LED only moves up", 6, "Led,Pass\r\n", false, true, T("PASS"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Kind 6 needs the same opening in its comma form, or the reader would stop before it reaches
    // the buzzer and LED items.
    const std::string text = c.kind == 6 ? std::string("Time,=\"2024-01-02\"\r\nDetector info\r\nModel,X\r\nSN,=\"Y\"\r\n") + c.items
                                         : std::string("Time:2024-01-02\r\nDetector info\r\nModel:X\r\nSN:Y\r\n") + c.items;
    const CertificateContent& content = ReadText(text, c.kind);
    EXPECT_EQ(content.buzzerRowShown, c.buzzerShown);
    EXPECT_EQ(content.ledRowShown, c.ledShown);
    EXPECT_EQ(content.led, c.led);
    EXPECT_EQ(content.ledRowMovesUp, c.moves);
  }
}

TEST_F(CertificateReportReaderTest, SectionsOpenOnlyOnWholeHeaderLines) {
  const std::string head = "Time:2024-01-02\r\nBump result:Pass\r\nDetector info\r\nModel:X\r\nSN:Y\r\n";
  struct Case {
    const char* name;
    const char* body;
    std::vector<std::string> types;
  };
  // A section opens on a line made up of "Sensor ", one digit, # and the line end, and becomes a
  // record when its result line comes. Without that result line nothing is recorded, so an
  // unfinished section disappears when the next header comes.
  const Case cases[] = {
      {"two-digit number", "Sensor 10#\r\nSensor type:CO\r\nBump result:Pass\r\n", {}},
      {"blank before #", "Sensor 1 #\r\nSensor type:CO\r\nBump result:Pass\r\n", {}},
      {"header before a result discards the unfinished section",
       "Sensor 1#\r\nSensor type:CO\r\nSensor 2#\r\nSensor type:H2S\r\nBump result:Pass\r\n",
       {"H2S"}},
      {"result line without a section", "Bump result:Pass\r\nSensor type:CO\r\n", {}},
      {"closing result as the last line without CR LF", "Sensor 3#\r\nSensor type:O2\r\nBump result:Pass", {"O2"}},
      {"a header as the last line without CR opens nothing", "Sensor 3#", {}},
      {"blank behind the key: empty type", "Sensor 1#\r\nSensor type: CO\r\nBump result:Pass\r\n", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CertificateContent& content = ReadText(head + c.body, 2);
    std::vector<std::string> types;
    for (const ReportSensorRecord& sensor : content.ReportSensors) types.push_back(sensor.sensorType);
    EXPECT_EQ(types, c.types);
    // The table has one row for each recorded sensor and the empty closing row, so it still has
    // one row when no section was accepted.
    EXPECT_EQ(content.sensorList->rows.size(), c.types.size() + 1);
  }
}

TEST_F(CertificateReportReaderTest, SensorBlockFields) {
  // Type and span gas end at the first blank: "H2S ppm" and "H2S 25" both become H2S. The record
  // lists number, type, span gas, reading, result and serial number.
  const ReportSensorRecord text = CertificateReportReader::ParseSensorBlock(
      "Sensor 2#\r\nSN:A1\r\nSensor type:H2S ppm\r\nSpan gas:H2S 25\r\nSensor reading:24.5\r\nBump result:Fail", 4);
  EXPECT_EQ(text, (ReportSensorRecord{2, "H2S", "H2S", "24.5", "Fail", "A1"}));
  // The header's SN is not the sensor's: the search starts at the second line.
  const ReportSensorRecord csv = CertificateReportReader::ParseSensorBlock(
      "Sensor 1#\r\nSN,=\"B2\"\r\nSensor type,CO\r\nSensor reading,=\"7\"\r\nCalibration result,Pass", 6);
  // A calibration result closes a section but is not taken as its result, which stays N/A. The
  // missing span gas stays empty.
  EXPECT_EQ(csv, (ReportSensorRecord{1, "CO", "", "7", "N/A", "B2"}));
  // Items out of order: a missing item leaves the position where it was.
  const ReportSensorRecord order = CertificateReportReader::ParseSensorBlock(
      "Sensor 1#\r\nSensor type:CO\r\nSN:LATE\r\nBump result:Pass", 4);
  EXPECT_EQ(order.serialNumber, "LATE");
  EXPECT_EQ(order.sensorType, "");  // searched behind the serial's value
  EXPECT_EQ(order.result, "Pass");
  EXPECT_EQ(CertificateReportReader::ParseSensorBlock("", 4), (ReportSensorRecord{0, "", "", "", "N/A", ""}));
}

TEST_F(CertificateReportReaderTest, GasPairsAndTheirLookup) {
  struct PairCase {
    const char* value;
    int count;
    std::vector<ReportGasEntry> entries;
  };
  // A name without a concentration counts as a pair with an empty second half, while trailing
  // blanks add nothing.
  const PairCase cases[] = {
      {"CO 50 H2S 25", 2, {{"CO", "50"}, {"H2S", "25"}}},
      {"CO 50   ", 1, {{"CO", "50"}}},
      {"CO 50 H2S", 2, {{"CO", "50"}, {"H2S", ""}}},
      {"CO", 1, {{"CO", ""}}},
      {"", 0, {}},
      {"   ", 0, {}},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.value);
    // The pairs collect in the reader, as the bottles of one report need it, so each case has to
    // start from cleared lists.
    reader.ClearReportLists();
    EXPECT_EQ(reader.ParseGasInfoPairs(c.value), c.count);
    EXPECT_EQ(reader.Content().ReportGasEntries, c.entries);
  }
  // Blanks at odd places count the kind 0 pairs.
  EXPECT_EQ(CertificateReportReader::CountGasPairs("CO 50 H2S 25"), 2);
  // The blanks are counted: the first and the third each complete a pair, the second does not. "CO
  // 50 " has two blanks and gives 1, and a lone "CO" has none and gives 0, where ParseGasInfoPairs
  // gives 1.
  EXPECT_EQ(CertificateReportReader::CountGasPairs("CO 50 "), 1);
  EXPECT_EQ(CertificateReportReader::CountGasPairs("CO"), 0);

  reader.ClearReportLists();
  // CO2 comes first on purpose: a search by beginning alone would answer CO with the CO2 pair.
  reader.ParseGasInfoPairs("CO2 5000 CO 100 H2S 25");
  struct FindCase {
    const char* key;
    ReportGasEntry want;
  };
  // The key counts up to its first blank, so "CO ppm" searches for CO. A name that is not found
  // gives an entry with two empty texts.
  const FindCase finds[] = {
      {"CO", {"CO", "100"}},  // behind CO2: the exact name wins
      {"CO ppm", {"CO", "100"}},
      {"H2", {"H2S", "25"}},  // no exact name: the first that begins with it
      {"", {"CO2", "5000"}},  // an empty key takes the first pair
      {"NH3", {"", ""}},
  };
  for (const FindCase& f : finds) {
    SCOPED_TRACE(f.key);
    EXPECT_EQ(reader.FindGasEntry(f.key), f.want);
  }
}

TEST_F(CertificateReportReaderTest, EmptyTypeAndSpanGasTakeTheFirstPair) {
  const CertificateContent& c = ReadText(
      "Time:2024-01-02\r\nDetector info\r\nModel:X\r\nSN:Y\r\nSensor 1#\r\nSensor type: CO\r\nSpan gas: CO\r\n"
      "Calibration result:Pass\r\nGas info:CO2 5000 CO 100\r\n",
      2);
  // The blank behind the colon leaves both type and span gas empty. The empty gas name then
  // matches the first pair, so CO2 with 5000 appears although the report names CO; the type cell
  // stays empty.
  EXPECT_EQ(c.sensorList->rows[0], (Row{kEmpty, T("CO2"), T("5000"), kEmpty}));
}

// Input past every buffer of the reader is cut at its width, and never read past its end.
TEST_F(CertificateReportReaderTest, OverLongInputIsCut) {
  const std::string longWord(400, 'W');
  const std::string word(60, 'w');  // fits a line, not a field
  // The line of 600 # characters must neither open a section nor spill into the next line, so
  // exactly one sensor is expected below.
  const std::string text = "Time:2024-01-02\r\nBump result:Pass\r\nDetector info\r\nModel:" + longWord + "\r\nSN:Y\r\n" +
                           std::string(600, '#') + "\r\nSensor 1#\r\nSN:" + word + "\r\nSensor type:" + word +
                           "\r\nSpan gas:" + word + "\r\nSensor reading:" + word + "\r\nBump result:" + word +
                           "\r\nGas info:" + longWord + " " + longWord + "\r\n";
  const CertificateContent& c = ReadText(text, 1);
  ASSERT_EQ(c.ReportSensors.size(), 1u);
  const ReportSensorRecord& s = c.ReportSensors[0];
  // Each field has its own width: the same 60-character word leaves 17 characters as serial
  // number, 9 as type and 15 in the other fields. The cut result still closes the section.
  EXPECT_EQ(s.serialNumber.size(), 17u);
  EXPECT_EQ(s.sensorType.size(), 9u);
  EXPECT_EQ(s.spanGas.size(), 15u);
  EXPECT_EQ(s.reading.size(), 15u);
  EXPECT_EQ(s.result.size(), 15u);
  ASSERT_EQ(c.ReportGasEntries.size(), 1u);
  // The cut does not shift the words: the rest of the first long word is dropped and not taken for
  // the concentration.
  EXPECT_EQ(c.ReportGasEntries[0].gasName.size(), 31u);
  EXPECT_EQ(c.ReportGasEntries[0].concentration.size(), 15u);

  // A section past 511 characters keeps its first 511: the result line falls off.
  std::string section = "Time:1\r\nDetector info\r\nModel:X\r\nSN:Y\r\nSensor 1#\r\n";
  // Ten lines of 107 characters make 1070, well past the 511 that are kept, so the span gas behind
  // them is lost. The section is still closed by its result line, which shows that the end is
  // found in the report and not in the kept text.
  for (int i = 0; i < 10; ++i) section += "Note:" + std::string(100, 'n') + "\r\n";
  section += "Span gas:LATE\r\nCalibration result:Pass\r\n";
  const CertificateContent& cut = ReadText(section, 2);
  ASSERT_EQ(cut.ReportSensors.size(), 1u);
  EXPECT_EQ(cut.ReportSensors[0].spanGas, "");

  // Kind 0 gas words are cut at 63.
  const CertificateContent& kind0 = ReadText("Time:1\r\nBump Result:Pass\r\nDetector info\r\nModel:X\r\nSN:Y\r\n"
                                             "Sensor type:CO\r\nGas info:" + longWord + " " + longWord + "\r\n",
                                             0);
  // Kind 0 has its own, wider limit for gas words: 63 for both halves, against 31 and 15 in the
  // other kinds.
  ASSERT_EQ(kind0.GasPairs.size(), 1u);
  EXPECT_EQ(kind0.GasPairs[0].gasName.size(), 63u);
  EXPECT_EQ(kind0.GasPairs[0].concentration.size(), 63u);
}

TEST_F(CertificateReportReaderTest, OneMebibyteReportIsCutByTheReportReaderAndRead) {
  std::string body = ReadStationReportFixture("kind1_bump.txt");
  while (body.size() < (1u << 20)) body += "Sensor 1#\r\nSN:" + std::string(200, 'x') + "\r\nBump result:Pass\r\n";
  TempDir dir;
  const std::filesystem::path path = dir.path() / "big.txt";
  {
    // The inner block closes the file, and so flushes it, before it is read back. Binary mode
    // keeps each CR LF as written on every platform.
    std::ofstream file(path, std::ios::binary);
    file << body;
  }
  std::string text;
  ASSERT_TRUE(ReadReportFile(path, text));
  // The file is longer than the limit, so reading succeeds with exactly the limit's length instead
  // of failing.
  EXPECT_EQ(text.size(), kReportFileLimit);
  const CertificateContent& c = reader.ParseReport(text, 1);
  // An added section is 234 characters long, so the kept text holds far more than a hundred of
  // them. The cut can fall inside a section, which does no harm: a section without its result line
  // is not recorded.
  EXPECT_GT(c.ReportSensors.size(), 100u);
  EXPECT_EQ(c.ReportSensors.back().serialNumber, std::string(17, 'x'));
  // The same text whole, in memory, also reads without a fault.
  for (const int kind : {0, 1, 2, 6}) {
    // The results are dropped; the check is that each kind gets through the uncut text at all.
    SCOPED_TRACE(kind);
    (void)reader.ParseReport(body, kind);
  }
}

}  // namespace
