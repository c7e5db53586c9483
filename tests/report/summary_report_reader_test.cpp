// The summary's report readers: what each report form gives in a summary line, the date and
// time layouts of names and labels, and the comparators and time shift the lists use.
#include <gtest/gtest.h>

#include <string>

#include "report/summary_report_reader.h"

namespace {

using Layout = SummaryReportReader::NameLayout;

// Copies the text into an owned string, so a compared value doesn't depend on the row it was read
// from, such as the temporary row at the end of the calibration test below.
std::string S(std::string_view text) { return std::string(text); }

// SN: and Firmware ver: each occur twice. The pair before "Detector info" belongs to the dock and
// the pair after it to the detector, so the order of these lines is part of the test data.
const std::string kSingleBump =
    "Station bump test report\r\nSN:STN01\r\nFirmware ver:1.02\r\nTest location:Bay 1\r\n"
    "Time:2019-05-17 08:30:00\r\nBump Result:Pass\r\nDetector info\r\nModel:GX600\r\nSN:SG1\r\n"
    "Firmware ver:2.10\r\nBuzzer:Pass\r\nLed:fail\r\nSensor type:CO ppm\r\nGas bottle lot:LOT-1\r\n";

// The record name and the Time: line hold the same moment, so this test doesn't show which of them
// fills Date and Time. The name tests below pass an empty text to pin down the name alone.
TEST(SummaryTextReport, SingleSensorBumpReportFillsEveryColumn) {
  const SummaryReportReader reader(0, "en_US");
  const SummaryRow row = reader.BuildRowFromTextReport("1_GX600_20190517_083000", kSingleBump, Layout::kStationRecord);
  EXPECT_EQ(S(RowText(row.Date)), "05/17/2019");
  EXPECT_EQ(S(RowText(row.Time)), "08:30:00");
  EXPECT_EQ(S(RowText(row.Operation)), "Bump Test");
  EXPECT_EQ(S(RowText(row.DockSN)), "STN01");
  EXPECT_EQ(S(RowText(row.DetectorSN)), "SG1");
  EXPECT_EQ(S(RowText(row.DockFW)), "1.02");
  EXPECT_EQ(S(RowText(row.DetectorFW)), "2.10");
  EXPECT_EQ(S(RowText(row.Location)), "Bay 1");
  EXPECT_EQ(S(RowText(row.GasLot)), "LOT-1");
  // The column takes only the gas from "CO ppm"; the unit after the space is dropped.
  EXPECT_EQ(S(RowText(row.SensorNames)), "CO");
  EXPECT_EQ(S(RowText(row.Result)), "Passed");
  // With no "Sensor 1#" section in the text, the report's overall result also serves as the one
  // sensor's result.
  EXPECT_EQ(S(RowText(row.SensorResults)), "Passed");
  EXPECT_EQ(S(RowText(row.Buzzer)), "Passed");
  // The case of the report's first letter survives: "Led:fail" becomes "failed", while
  // "Buzzer:Pass" becomes "Passed".
  EXPECT_EQ(S(RowText(row.Led)), "failed");
}

TEST(SummaryTextReport, ResultFilterDecidesWhichResultAReportWithBothShows) {
  // The bump line comes first, yet filters 0 and 1 show the calibration, so the filter decides and
  // not the position in the text. The opposite results, Fail and Pass, make a mix-up visible.
  const std::string both = "Bump Result:Fail\r\nCalibration Result:Pass\r\nBuzzer:Pass\r\nLed:Pass\r\n";
  struct Case {
    int filter;
    // The buzzer value also serves for the LED, as both lines say Pass. A row shown as a
    // calibration has "---" in both columns even though the text holds their keys.
    const char *operation, *result, *buzzer;
  } cases[] = {
      {0, "Calibration", "Passed", "---"},
      {1, "Calibration", "Passed", "---"},
      {4, "Bump Test", "Failed", "Passed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    const SummaryRow row = SummaryReportReader(c.filter, "en").BuildRowFromTextReport("", both, Layout::kStationRecord);
    EXPECT_EQ(S(RowText(row.Operation)), c.operation);
    EXPECT_EQ(S(RowText(row.Result)), c.result);
    EXPECT_EQ(S(RowText(row.Buzzer)), c.buzzer);
    EXPECT_EQ(S(RowText(row.Led)), c.buzzer);
  }
}

// A bump test whose text lacks the keys says "Not Tested", which differs from the "---" of a
// calibration, where the two columns don't apply.
TEST(SummaryTextReport, BuzzerAndLedWithoutTheirKeysAreNotTested) {
  // The text ends right after the value, with no line break, so the end of the text must close a
  // value too.
  const SummaryRow row = SummaryReportReader(0, "en").BuildRowFromTextReport("", "Bump Result:Pass", Layout::kStationRecord);
  EXPECT_EQ(S(RowText(row.Result)), "Passed");
  EXPECT_EQ(S(RowText(row.SensorResults)), "Passed");
  EXPECT_EQ(S(RowText(row.Buzzer)), "Not Tested");
  EXPECT_EQ(S(RowText(row.Led)), "Not Tested");
  const SummaryRow beeper =
      SummaryReportReader(0, "en").BuildRowFromTextReport("", "Bump Result:Pass\r\nBeeper:Fail\r\n", Layout::kStationRecord);
  // "Beeper:" fills the Buzzer column when the text has no "Buzzer:" key.
  EXPECT_EQ(S(RowText(beeper.Buzzer)), "Failed");
}

TEST(SummaryTextReport, LocationKeepsItsFirst29CharactersAndLongValuesStayInsideTheirFields) {
  const std::string location(40, 'L');
  // Each value is far longer than its column: 40 characters for the location, 300 for the serial
  // number and 3000 for the gas lot. The last one also runs to the end of the text without a line
  // break.
  const std::string text = "Test location:" + location + "\r\nSN:" + std::string(300, 'S') + "\r\nGas bottle lot:" +
                           std::string(3000, 'G');
  const SummaryRow row = SummaryReportReader(0, "en").BuildRowFromTextReport("", text, Layout::kStationRecord);
  EXPECT_EQ(S(RowText(row.Location)), location.substr(0, 29));
  // Overlong values are cut and not rejected: 15 of the 300 serial characters and 64 of the 3000
  // lot characters remain.
  EXPECT_EQ(RowText(row.DockSN).size(), 15u);
  EXPECT_EQ(RowText(row.GasLot).size(), 64u);
}

// Names and labels: both layouts of the same moment, the Chinese order, and names without the
// separators that lead to the date and the time.
TEST(SummaryNameTime, LabelsAndRecordNamesGiveTheSameDateInTheLocalesOrder) {
  // Date and time fall back separately, to 01/01/2019 and 01:01:01. "1_GX600_20190517" keeps its
  // date and only the time falls back, while "GX600" loses both. A one-digit day at the end of a
  // label, as in "2019/05/1", is still read and padded to 05/01/2019.
  struct Case {
    const char* name;
    Layout layout;
    const char* locale;
    const char *date, *time;
  } cases[] = {
      {"SG1 2019/05/17 08:30:00", Layout::kReportLabel, "en_US.UTF-8", "05/17/2019", "08:30:00"},
      {"1_GX600_20190517_083000", Layout::kStationRecord, "en_US.UTF-8", "05/17/2019", "08:30:00"},
      {"SG1 2019/05/17 08:30:00", Layout::kReportLabel, "zh_CN.UTF-8", "2019/05/17", "08:30:00"},
      {"1_GX600_20190517_083000", Layout::kStationRecord, "zh_CN.UTF-8", "2019/05/17", "08:30:00"},
      {"GX600", Layout::kStationRecord, "en_US", "01/01/2019", "01:01:01"},
      {"1_GX600_20190517", Layout::kStationRecord, "en_US", "05/17/2019", "01:01:01"},
      {"SG1", Layout::kReportLabel, "en_US", "01/01/2019", "01:01:01"},
      {"SG1 2019/05/1", Layout::kReportLabel, "en_US", "05/01/2019", "01:01:01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text is empty, so the name is the only source the date and time can come from.
    const SummaryRow row = SummaryReportReader(0, c.locale).BuildRowFromTextReport(c.name, "", c.layout);
    EXPECT_EQ(S(RowText(row.Date)), c.date);
    EXPECT_EQ(S(RowText(row.Time)), c.time);
  }
}

// The digits are split by position and not checked against a calendar: 20191399 gives year 2019,
// month 13, day 99, and 256199 gives 25:61:99. A bad name must not cost the user the result in the
// text.
TEST(SummaryNameTime, ImpossibleDatesStillMakeARowWithTheNumbersRead) {
  const SummaryRow row =
      SummaryReportReader(0, "en").BuildRowFromTextReport("1_A_20191399_256199", "Bump Result:Pass", Layout::kStationRecord);
  EXPECT_EQ(S(RowText(row.Date)), "13/99/2019");
  EXPECT_EQ(S(RowText(row.Time)), "25:61:99");
  EXPECT_EQ(S(RowText(row.Result)), "Passed");
}

// The details matter here: spaces around ST12 and LOT-A test trimming, Beeper and Buzzer disagree
// so the family's choice shows, and "Pass now" carries text behind the result. The result keys
// have a small "r", unlike "Bump Result:" in the single-sensor report above.
const std::string kSensorReport =
    "SN: ST12 \r\nFirmware ver:3.00\r\nTime:2024-04-01 09:00:30\r\nBump result:Fail\r\nDetector info\r\n"
    "SN:MG1\r\nFirmware ver:1.1\r\nBeeper:Pass\r\nBuzzer:Fail\r\nLed:Pass now\r\n"
    "Sensor 1#\r\nSensor type:CO ppm\r\nBump result:Pass\r\n"
    "Sensor 2#\r\nSensor type:H2S ppm\r\nBump result:N/A\r\n"
    "Sensor 3#\r\nSensor type:O2 %VOL\r\nBump result:Fail\r\n"
    "Gas bottle lot: LOT-A \r\nGas bottle lot:LOT-B\r\n";

TEST(SummarySensorReport, SectionsGiveNamesAndResultsWithNotApplicableAsDashes) {
  const SummaryRow row = SummaryReportReader(0, "en").BuildRowFromSensorReport("7_X_20240401_090030", kSensorReport, 12);
  EXPECT_EQ(S(RowText(row.SensorNames)), "CO/H2S/O2");
  // Names and results are joined in section order, so entry n of one belongs to entry n of the
  // other. The N/A of sensor 2 therefore keeps its place as "---" and isn't skipped.
  EXPECT_EQ(S(RowText(row.SensorResults)), "Passed/---/Failed");
  EXPECT_EQ(S(RowText(row.Operation)), "Bump Test");
  EXPECT_EQ(S(RowText(row.Result)), "Failed");
  EXPECT_EQ(S(RowText(row.DockSN)), "ST12");
  EXPECT_EQ(S(RowText(row.DetectorSN)), "MG1");
  // Repeated gas lot lines are joined with a slash after the spaces around each value are trimmed.
  EXPECT_EQ(S(RowText(row.GasLot)), "LOT-A/LOT-B");
  EXPECT_EQ(S(RowText(row.Led)), "Passed");
  EXPECT_EQ(S(RowText(row.Buzzer)), "Passed");  // family 12 reads "Beeper:"
  // The text is unchanged and only the family differs: 16 takes "Buzzer:Fail" where 12 took
  // "Beeper:Pass".
  const SummaryRow family16 = SummaryReportReader(0, "en").BuildRowFromSensorReport("", kSensorReport, 16);
  EXPECT_EQ(S(RowText(family16.Buzzer)), "Failed");
}

TEST(SummarySensorReport, ACalibrationReadsTheCalibrationResultOfEachSection) {
  // Section 1 holds both results with opposite values, so reading the wrong key would show as
  // "Failed". Section 2 has no result and a type without a unit, which must give "---" and the
  // plain name "CO".
  const std::string text =
      "Calibration result:Pass\r\nSensor 1#\r\nSensor type:CO2 %VOL\r\nCalibration result:Pass\r\nBump result:Fail\r\n"
      "Sensor 2#\r\nSensor type:CO\r\n";
  const SummaryRow row = SummaryReportReader(0, "en").BuildRowFromSensorReport("", text, 15);
  EXPECT_EQ(S(RowText(row.Operation)), "Calibration");
  EXPECT_EQ(S(RowText(row.SensorNames)), "CO2/CO");
  EXPECT_EQ(S(RowText(row.SensorResults)), "Passed/---");
  EXPECT_EQ(S(RowText(row.Buzzer)), "---");
  EXPECT_EQ(S(RowText(row.Led)), "---");
  // Without sections this form leaves the names empty, whereas the CSV form fills four places with
  // dashes.
  EXPECT_EQ(S(RowText(SummaryReportReader(0, "en").BuildRowFromSensorReport("", "Bump result:Pass", 15).SensorNames)), "");
}

// Builds a CSV report whose first line is blank and whose second carries the name and the marker.
// Some values are wrapped as ="..." and must come out bare, so ="DOX1" reads as DOX1.
std::string CsvReport(const std::string& marker, const std::string& sections) {
  return "\r\nGX920_B_20240307_121314," + marker + "\r\nSN,=\"DOX1\"\r\nFirmware ver,2.0\r\nTime,=\"2024-03-07 12:13:14\"\r\n" +
         "Test location,Hall, north\r\nDetector info\r\nSN,=\"DF3\"\r\nFirmware ver,1.5\r\nBuzzer,Pass\r\nLed,Pass\r\n" +
         sections + "Gas bottle lot,=\"L6-A\"\r\nGas bottle lot,=\"L6-B\"\r\nGas bottle lot,=\"L6-C\"\r\n";
}

// The two sensors have mirrored results: bump gives Pass then Fail, calibration Fail then Pass. A
// reader that took the wrong key or swapped the sections would give the reverse order.
const std::string kTwoSections =
    "Sensor 1#\r\nSensor type,CO ppm\r\nBump result,Pass\r\nCalibration result,Fail\r\n"
    "Sensor 2#\r\nSensor type,O2 %VOL\r\nBump result,Fail\r\nCalibration result,Pass\r\n";

// The marker's first letter picks the operation, B or C, and its second the overall result, P or
// F. The sections don't override it: BP gives "Passed" although sensor 2 failed its bump test.
TEST(SummaryCsvReport, FirstLineMarkerGivesOperationAndResult) {
  struct Case {
    const char* marker;
    const char *operation, *result, *sensors, *buzzer, *led;
  } cases[] = {
      {"BP", "Bump Test", "Passed", "Passed/Failed/---/---", "Passed", "Passed"},
      {"CF", "Calibration", "Failed", "Failed/Passed/---/---", "---", "---"},
      {"BF", "Bump Test", "Failed", "Passed/Failed/---/---", "Passed", "Passed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    const SummaryRow row = SummaryReportReader(0, "en").BuildRowFromCsvReport(CsvReport(c.marker, kTwoSections));
    EXPECT_EQ(S(RowText(row.Operation)), c.operation);
    EXPECT_EQ(S(RowText(row.Result)), c.result);
    // The CSV form has four sensor places, so two sections leave the last two as "---".
    EXPECT_EQ(S(RowText(row.SensorNames)), "CO/O2/---/---");
    EXPECT_EQ(S(RowText(row.SensorResults)), c.sensors);
    EXPECT_EQ(S(RowText(row.Buzzer)), c.buzzer);
    EXPECT_EQ(S(RowText(row.Led)), c.led);
    EXPECT_EQ(S(RowText(row.Date)), "03/07/2024");
    EXPECT_EQ(S(RowText(row.Time)), "12:13:14");
    EXPECT_EQ(S(RowText(row.DockSN)), "DOX1");
    EXPECT_EQ(S(RowText(row.DetectorSN)), "DF3");
    // Only the first comma separates key from value; the one inside "Hall, north" belongs to the
    // location.
    EXPECT_EQ(S(RowText(row.Location)), "Hall, north");
    // The report lists three lots and the row shows the first two; L6-C is left out.
    EXPECT_EQ(S(RowText(row.GasLot)), "L6-A/L6-B");
    // SensorName counts from 0, so entry 1 is the section headed "Sensor 2#".
    EXPECT_EQ(S(RowText(row.SensorName[1])), "O2");
  }
}

TEST(SummaryCsvReport, ShortOrEmptyTextsGiveARowWithoutReadingPastThem) {
  // Each text stops at an awkward point: before the name line, inside it, in the middle of a date,
  // at a key without its separator, and after a section heading with no sensor type.
  for (const char* text : {"", "\r\n", "\r\nP", "\r\nX_Y_2024", "Led", "Sensor 1#\r\n"}) {
    SCOPED_TRACE(text);
    const SummaryRow row = SummaryReportReader(0, "en").BuildRowFromCsvReport(text);
    EXPECT_EQ(S(RowText(row.SensorNames)), "---/---/---/---");
    EXPECT_FALSE(RowText(row.Result).empty());
  }
}

// The value must be exactly "Pass" or "pass". A leading space, further capitals or a longer word
// such as "Passed" all count as not passed.
TEST(SummaryPassTests, OnlyPassInEitherCaseOfItsFirstLetterPasses) {
  struct Case {
    const char* value;
    bool passed;
  } cases[] = {{"Pass", true}, {"pass", true}, {"PASS", false}, {" Pass", false}, {"Passed", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The last argument selects the key form: false looks for "Bump Result:" with a colon, true
    // for "Calibration result," with a comma.
    EXPECT_EQ(IsBumpPassed(std::string("Bump Result:") + c.value + "\r\n", false), c.passed);
    EXPECT_EQ(IsCalibrationPassed(std::string("Calibration result,") + c.value, true), c.passed);
    EXPECT_EQ(IsSensorBumpPassed(std::string("Bump result:") + c.value), c.passed);
  }
  // Keys are matched with their case. The report-level test wants a capital "R" and the
  // sensor-level one a small "r", so each fails here on the other's spelling.
  EXPECT_FALSE(IsBumpPassed("Bump result:Pass", false));
  EXPECT_FALSE(IsSensorCalibrationPassed("Calibration Result:Pass"));
}

TEST(SummaryComparators, LabelsSortWithoutCaseGreatestFirst) {
  // True means the first label goes first. The serial number is compared before the date, so "abc"
  // from 2019 precedes "ABB" from 2024, as c is greater than b.
  EXPECT_TRUE(CompareTxtReportLabels("abc 2019/01/01 00:00:00", "ABB 2024/01/01 00:00:00"));
  EXPECT_FALSE(CompareTxtReportLabels("ABB 2024/01/01 00:00:00", "abc 2019/01/01 00:00:00"));
  // This pair shows the case folding: by plain character codes "sg1" would be greater than "SG1",
  // but once folded the serials tie and the later date wins.
  EXPECT_TRUE(CompareTxtReportLabels("SG1 2024/01/02 00:00:00", "sg1 2024/01/01 23:59:59"));
  // Labels that differ only in case are equal, and a comparator for std::sort must give false for
  // equal elements.
  EXPECT_FALSE(CompareTxtReportLabels("SG1", "sg1"));
}

TEST(SummaryComparators, SessionNamesCountACsvReportAtSecondZero) {
  // The second part gives year and month, and the third gives day, hour, minute and second:
  // 05101500 in 202403 is 5 March 2024, 10:15:00.
  const ReportFileEntry csvLater{{"SER", "202403", "05101500.CSV", "", ""}};
  const ReportFileEntry csvEarlier{{"SER", "202403", "05100959.CSV", "", ""}};
  const ReportFileEntry sameMinute{{"SER", "202403", "05101559.CSV", "", ""}};
  const ReportFileEntry badMonth{{"SER", "202413", "05101500.CSV", "", ""}};
  EXPECT_TRUE(CompareSessionName(csvLater, csvEarlier));
  EXPECT_FALSE(CompareSessionName(csvEarlier, csvLater));
  EXPECT_EQ(SessionNameTime(sameMinute).second, 0);
  // 10:15:00 and 10:15:59 both count as 10:15:00, so neither file goes before the other.
  EXPECT_FALSE(CompareSessionName(csvLater, sameMinute));
  EXPECT_FALSE(CompareSessionName(sameMinute, csvLater));
  EXPECT_FALSE(CompareSessionName(csvLater, badMonth));
  EXPECT_FALSE(CompareSessionName(badMonth, csvLater));
  // A text report keeps its seconds: 05101530 ends in second 30.
  const ReportFileEntry txt{{"SER", "202403", "05101530", "GX800T1_202403", "x.TXT"}};
  EXPECT_EQ(SessionNameTime(txt).second, 30);
}

// The start, 28 February 2024 23:30:00, lies just before midnight and a leap day. One hour leads
// to 29 February 00:30:00, and 366 days back to 27 February 2023, since 365 days reach 28 February
// 2023.
TEST(SummaryTimeShift, MovesByExactlyTheSecondsGiven) {
  struct Case {
    int seconds;
    ReportTime want;
  } cases[] = {
      {3600, {2024, 2, 29, 0, 30, 0}},
      {86400 + 3600 + 60 + 1, {2024, 3, 1, 0, 31, 1}},
      {-2, {2024, 2, 28, 23, 29, 58}},
      {-366 * 86400, {2023, 2, 27, 23, 30, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    const ReportTime got = SecondsToTimeSpan({2024, 2, 28, 23, 30, 0}, c.seconds);
    // std::tie compares all six fields at once, so ReportTime needs no equality operator of its
    // own.
    EXPECT_EQ(std::tie(got.year, got.month, got.day, got.hour, got.minute, got.second),
              std::tie(c.want.year, c.want.month, c.want.day, c.want.hour, c.want.minute, c.want.second));
  }
}

}  // namespace
