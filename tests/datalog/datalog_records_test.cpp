// Decoder behaviour beyond the record lines: the current kind, formats by kind, alarm texts and
// durations, bump and calibration value texts, and the getters that answer for other kinds.
#include <gtest/gtest.h>

#include "datalog/datalog_parser.h"
#include "fake_tables.h"
#include "record_builder.h"

namespace {

// Builds 30-byte payloads for alarm, bump and calibration records, frames them and checks what the
// parser's getters return. Data flows in two steps: ParseRecord stores the raw fields, then
// SetSensorFormat or SetBumpCalFormat chooses unit, decimals and gas for the texts. Several tests
// therefore decode once and change the format afterwards. The parser keeps its records between
// calls, and some tests parse two kinds in a row to see what carries over.
std::vector<std::uint8_t> AlarmPayload() {
  std::vector<std::uint8_t> p(30, 0);
  WriteU16Be(&p[0], 0x01);
  p[2] = 0x71;
  PutTime(&p[3], 2024, 3, 5, 8, 9, 10);
  WriteU32Be(&p[10], 1234);
  WriteU32Be(&p[14], 12500);
  PutTime(&p[18], 2024, 3, 6, 9, 9, 10);
  WriteU32Be(&p[25], 2500);
  return p;
}

std::vector<std::uint8_t> BumpPayload() {
  std::vector<std::uint8_t> p(30, 0);
  PutTime(&p[0], 2024, 3, 5, 8, 9, 10);
  p[7] = 1;
  WriteU16Be(&p[8], 0x01);
  p[10] = 1;
  WriteU32Be(&p[11], 0x00020003);
  WriteU32Be(&p[15], 50000);
  WriteU16Be(&p[19], 2);
  return p;
}

std::vector<std::uint8_t> CalibrationPayload() {
  std::vector<std::uint8_t> p(30, 0);
  PutTime(&p[0], 2024, 3, 5, 8, 9, 10);
  p[7] = 3;
  WriteU16Be(&p[8], 0x03);
  p[10] = 1;
  WriteU32Be(&p[11], 11);
  WriteU32Be(&p[15], 250000);
  WriteU32Be(&p[19], 5);
  WriteU32Be(&p[23], 500000);
  WriteU16Be(&p[27], 1);
  return p;
}

class DatalogRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { parser.SetGasLibrary(&tables.gases); }
  std::uint16_t Parse(std::uint8_t kind, const std::vector<std::uint8_t>& payload) {
    const auto record = Frame(kind, payload);
    return parser.ParseRecord(record.data(), record.size(), 5);
  }

  FakeTables tables;
  DatalogParser parser{tables};
};

TEST_F(DatalogRecordsTest, CurrentKindFollowsTheFrameChecks) {
  ASSERT_EQ(Parse(2, std::vector<std::uint8_t>(30, 0)), 6);  // status with a bad date
  EXPECT_EQ(parser.GetKind(), 2);
  // One payload byte fewer than in the other records puts the frame just under the 32-byte
  // minimum.
  const auto shortRecord = Frame(1, std::vector<std::uint8_t>(29, 0));
  EXPECT_EQ(parser.ParseRecord(shortRecord.data(), shortRecord.size(), 5), 1);
  EXPECT_EQ(parser.GetKind(), 2) << "a record under 32 bytes leaves the kind";
  // The kind is refused with 2, but it still becomes the current kind.
  EXPECT_EQ(Parse(15, std::vector<std::uint8_t>(30, 0)), 2);
  EXPECT_EQ(parser.GetKind(), 15);
  EXPECT_EQ(parser.ParseRecord(nullptr, 32, 5), 1);
}

TEST_F(DatalogRecordsTest, AlarmGettersAndFieldTexts) {
  ASSERT_EQ(Parse(1, AlarmPayload()), 0);
  parser.SetSensorFormat(2, 1, 1);
  EXPECT_EQ(parser.GetSensorId(), 0x01);
  EXPECT_EQ(parser.GetColumnCount(), 8);
  EXPECT_EQ(parser.GetEventNameText(), "High");
  // From 08:09:10 on 5 March to 09:09:10 on 6 March is 25 hours, 90000 seconds; the text keeps
  // counting hours instead of turning to days.
  EXPECT_EQ(parser.GetEventDuration(), 25u * 3600u);
  EXPECT_EQ(parser.GetDurationText(), "25:00:00");
  EXPECT_EQ(parser.GetStartDateText(), "3/5/2024");
  EXPECT_EQ(parser.GetStartTimeText(), "08:09:10");
  EXPECT_EQ(parser.GetPeakText(), "12.5");
  EXPECT_EQ(parser.GetUnitText(), "ppm");
  const auto& alarm = parser.GetAlarmRecord();
  // Values 1 and 2 and the peak are ppb counts shown in the unit: 1234 ppb is 1.2 ppm.
  const char* const kFields[] = {"CO", "High", "03/05/2024 08:09:10", "1.2", "12.5",
                                 "03/06/2024 09:09:10", "2.5", ""};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(alarm.GetFieldText(i), kFields[i]) << "field " << i;
  EXPECT_EQ(alarm.GetFieldText(8), "");
  DatalogRawTime stop;
  ASSERT_TRUE(alarm.GetTimeField(1, &stop));
  EXPECT_EQ(stop[5], 9);
  EXPECT_FALSE(alarm.GetTimeField(2, &stop));
  // Changed after the record was parsed: the date order is looked up when the text is made, not
  // stored with the record.
  tables.yearFirst = true;
  EXPECT_EQ(alarm.GetFieldText(2), "2024/03/05 08:09:10");
}

TEST_F(DatalogRecordsTest, AlarmStopBeforeStartLastsNoTime) {
  auto payload = AlarmPayload();
  PutTime(&payload[18], 2024, 3, 5, 8, 9, 9);  // one second before the start
  ASSERT_EQ(Parse(1, payload), 0);
  // The duration is unsigned, so the negative difference has to become 0 rather than wrap to a
  // huge number.
  EXPECT_EQ(parser.GetEventDuration(), 0u);
  EXPECT_EQ(parser.GetDurationText(), "0:00:00");
}

TEST_F(DatalogRecordsTest, AlarmNumberTextsByKind) {
  auto payload = AlarmPayload();
  // Each half byte is one decimal digit, and leading zeros are kept. The five bytes overwrite the
  // value that kind 1 holds at offset 25.
  const std::uint8_t bcd[] = {0x00, 0x00, 0x01, 0x23, 0x45};
  std::copy(std::begin(bcd), std::end(bcd), payload.begin() + 25);
  ASSERT_EQ(Parse(9, payload), 0);
  EXPECT_EQ(parser.GetAlarmRecord().GetFieldText(7), "0000012345");
  EXPECT_EQ(parser.RecordText(), "") << "kind 9 has no line";
  EXPECT_EQ(parser.GetEventNameText(), "High");

  // A kind-1 record after it has no user of its own.
  ASSERT_EQ(Parse(1, AlarmPayload()), 0);
  EXPECT_EQ(parser.GetAlarmRecord().GetFieldText(7), "");
  ASSERT_EQ(Parse(9, payload), 0);

  // Here the half byte F ends the number, so 12 34 5F gives "12345" and the bytes after it do not
  // show.
  const std::uint8_t digits[] = {0x12, 0x34, 0x5F, 0x00, 0x00};
  std::copy(std::begin(digits), std::end(digits), payload.begin() + 25);
  // In kind 1 this offset is the first byte of the value 1234; kind 16 gives the byte out by
  // itself.
  payload[10] = 0xAB;
  ASSERT_EQ(Parse(16, payload), 0);
  EXPECT_EQ(parser.GetAlarmRecord().GetFieldText(7), "12345");
  EXPECT_EQ(parser.GetAlarmRecord().GetKind10Byte(), 0xAB);
}

TEST_F(DatalogRecordsTest, PeakInMassUnitUsesTheDefaultLibrary) {
  ASSERT_EQ(Parse(1, AlarmPayload()), 0);
  parser.SetSensorFormat(5, 2, 1);  // mg/m3 of CO, 28.01 g/mol
  // 12500 x 28.01 / 24465.1 = 14.31...
  EXPECT_EQ(parser.GetPeakText(), "14.31");
  // The -1 passes through the normal formatting and so appears with the two decimals asked for.
  parser.SetSensorFormat(5, 2, 99);  // no molecular weight: -1
  EXPECT_EQ(parser.GetPeakText(), "-1.00");
  EXPECT_EQ(parser.GetUnitText(), "mg/m\u00b3");
  parser.SetSensorFormat(6, 2, 1);  // "μmol/mol" is 8 characters: kept whole
  EXPECT_EQ(parser.GetUnitText(), "\u03bcmol/mol");
}

TEST_F(DatalogRecordsTest, OtherKindsAnswerNeutrally) {
  ASSERT_EQ(Parse(11, BumpPayload()), 0);
  EXPECT_EQ(parser.GetEventNameText(), " ");
  EXPECT_EQ(parser.GetEventDuration(), 0u);
  EXPECT_FALSE(parser.GetDurationText());
  EXPECT_FALSE(parser.GetStartDateText());
  EXPECT_FALSE(parser.GetStartTimeText());
  EXPECT_FALSE(parser.GetPeakText());
  EXPECT_EQ(parser.GetUnitText(), "");
  EXPECT_EQ(parser.GetColumnCount(), 6);
  EXPECT_EQ(parser.GetSensorId(), 0x01);
  // The refused status record still becomes the current kind, so the sensor and column getters
  // stop answering for the bump record before it.
  ASSERT_EQ(Parse(2, std::vector<std::uint8_t>(30, 0)), 6);
  EXPECT_EQ(parser.GetSensorId(), 0xFFFF);
  EXPECT_EQ(parser.GetColumnCount(), 0);
}

TEST_F(DatalogRecordsTest, BumpCalFormatOnlyForItsKinds) {
  // Kinds 7 and 13 share one payload, as do 12 and 14, so the kind alone decides whether
  // SetBumpCalFormat takes effect.
  ASSERT_EQ(Parse(7, BumpPayload()), 0);
  parser.SetSensorFormat(2, 2, 1);
  parser.SetBumpCalFormat(7, 0);  // kind 7: ignored
  EXPECT_EQ(parser.GetBumpRecord().GetUnitId(), 2);
  ASSERT_EQ(Parse(13, BumpPayload()), 0);
  parser.SetBumpCalFormat(7, 0);
  EXPECT_EQ(parser.GetBumpRecord().GetUnitId(), 7);
  EXPECT_EQ(parser.GetBumpRecord().GetConcentrationText(), "50000 (ppb)");
  ASSERT_EQ(Parse(12, CalibrationPayload()), 0);
  parser.SetBumpCalFormat(4, 1);  // kind 12: ignored
  EXPECT_EQ(parser.GetCalibrationRecord().GetUnitId(), 0);
  ASSERT_EQ(Parse(14, CalibrationPayload()), 0);
  parser.SetBumpCalFormat(4, 1);
  EXPECT_EQ(parser.GetCalibrationRecord().GetUnitId(), 4);
}

TEST_F(DatalogRecordsTest, BumpFieldsAndTheCallersGasId) {
  ASSERT_EQ(Parse(11, BumpPayload()), 0);
  EXPECT_EQ(parser.GetBumpRecord().GetGasId(), 2);
  parser.SetSensorFormat(8, 1, 1);  // μg/m3 of the caller's gas 1, not the record's 2
  // A reference to the parser's own record, so it shows the gas id that SetSensorFormat has just
  // replaced.
  const auto& bump = parser.GetBumpRecord();
  EXPECT_EQ(bump.GetGasId(), 1);
  // 50000 x 28.01 / 24.4651 = 57244.8
  EXPECT_EQ(bump.GetConcentrationText(), "57244.8 (\u03bcg/m\u00b3)");
  const char* const kFields[] = {"1", "", "03/05/2024 08:09:10", "CO", "Passed", "3", "57244.8 (\u03bcg/m\u00b3)",
                                 "", "\u03bcg/m\u00b3"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(bump.GetFieldText(i), kFields[i]) << "field " << i;
  EXPECT_EQ(bump.GetFieldName(1), "Bump pass");
  EXPECT_EQ(bump.GetResultText(0), "Failed");
  EXPECT_EQ(bump.GetDateText(), "3/5/2024");
}

TEST_F(DatalogRecordsTest, CalibrationReadingAndSpanTexts) {
  ASSERT_EQ(Parse(8, CalibrationPayload()), 0);
  EXPECT_EQ(parser.GetCalibrationGasId(), 1);
  parser.SetSensorFormat(4, 1, 2);
  const auto& cal = parser.GetCalibrationRecord();
  EXPECT_EQ(parser.GetCalibrationGasId(), 2);
  EXPECT_TRUE(cal.IsUntyped());
  EXPECT_EQ(cal.GetGasConcentrationText(), "0.5 (%LEL)");
  EXPECT_EQ(cal.GetSpanValue(), "1.0 (%LEL)");
  EXPECT_EQ(cal.GetValue32(), 500000u);
  struct ReadingCase {
    std::uint8_t unit;
    std::uint32_t divisor;
    const char* text;
  };
  // With unit 4 the divisor 0xFFFFFFFF selects the fixed step: 250000 / 500000 = 0.5. Any other
  // divisor here gives a percentage of itself, as in 250000 / 1000000 x 100 = 25.0. Zero yields an
  // empty text instead of a division.
  const ReadingCase kCases[] = {
      {4, 0xFFFFFFFF, "0.5 (%LEL)"},  // %LEL in 1/500000 steps
      {1, 0xFFFFFFFF, "0.0 (10^-6)"},  // 250000 / 4294967295 x 100
      {4, 1000000, "25.0 (%LEL)"},
      {4, 0, ""},  // nothing to divide by
  };
  for (const auto& c : kCases) {
    parser.SetSensorFormat(c.unit, 1, 2);
    EXPECT_EQ(cal.GetReadingText(c.divisor), c.text) << "divisor " << c.divisor;
  }
  // These texts depend on the format left by the loop's last round, unit 4 with one decimal.
  const char* const kFields[] = {"03/05/2024 08:09:10", "3", "O2", "Passed", "11", "250000",
                                 "0", "0", "0.5 (%LEL)", "%LEL", ""};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(cal.GetFieldText(i), kFields[i]) << "field " << i;
  EXPECT_EQ(cal.GetResultText(2), "");
}

TEST_F(DatalogRecordsTest, Kind17StoresTypeFlagAndFullYear) {
  auto payload = CalibrationPayload();
  // Kind 17 uses the seven date bytes differently: 0x82 is the flag in bit 7 plus type 2, and the
  // year is a single byte, 24, which the record expands to 2024.
  const std::uint8_t head[] = {0x82, 24, 3, 5, 8, 9, 10};
  std::copy(std::begin(head), std::end(head), payload.begin());
  ASSERT_EQ(Parse(17, payload), 0);
  const auto& cal = parser.GetCalibrationRecord();
  EXPECT_FALSE(cal.IsUntyped());
  EXPECT_EQ(cal.GetType(), 2);
  EXPECT_TRUE(cal.GetFlagBit7());
  EXPECT_EQ(cal.GetDateTimeText(), "03/05/2024 08:09:10");
  EXPECT_EQ(cal.CopyDate()[1], 0xE8);  // 2024 = 0x07E8
  ASSERT_EQ(Parse(8, CalibrationPayload()), 0);
  EXPECT_TRUE(parser.GetCalibrationRecord().IsUntyped());
  EXPECT_EQ(parser.GetCalibrationRecord().GetType(), 2) << "other kinds leave the type";
}

// Fields are stored as they are read and are not rolled back. A refused record thus leaves a
// mixture, here a new date and index with the old result, so a caller has to look at the result
// code before using the getters.
TEST_F(DatalogRecordsTest, FailedCheckKeepsEarlierFields) {
  ASSERT_EQ(Parse(11, BumpPayload()), 0);
  auto payload = BumpPayload();
  PutTime(&payload[0], 2025, 1, 2, 3, 4, 5);
  payload[7] = 9;
  payload[10] = 2;  // bad result: date and index already taken
  ASSERT_EQ(Parse(11, payload), 9);
  EXPECT_EQ(parser.GetBumpRecord().GetDateTimeText(), "01/02/2025 03:04:05");
  EXPECT_EQ(parser.GetBumpRecord().GetSensorIndex(), 9);
  EXPECT_TRUE(parser.GetBumpRecord().IsPassed()) << "the result is the earlier record's";
}

TEST_F(DatalogRecordsTest, SensorRemoveFieldTextsRefuseBadIndexes) {
  std::vector<std::uint8_t> p(30, 0);
  PutTime(&p[0], 2024, 3, 5, 8, 9, 10);
  p[7] = 4;
  WriteU16Be(&p[8], 0x02);
  const char serial[] = "AB12CD34EF56";
  // Copies the 12 characters without the literal's terminator, so the field has to be read by its
  // length.
  std::copy(serial, serial + 12, p.begin() + 10);
  ASSERT_EQ(Parse(4, p), 0);
  const auto& removed = parser.GetSensorRemoveRecord();
  EXPECT_EQ(removed.GetFieldText(3), "AB12CD34EF56");
  // Four is one past the last field and -1 lies below the first; both give an empty text.
  EXPECT_EQ(removed.GetFieldText(4), "");
  EXPECT_EQ(removed.GetFieldText(-1), "");
}

TEST_F(DatalogRecordsTest, StatusAndBatteryFieldTexts) {
  std::vector<std::uint8_t> p(30, 0);
  PutTime(&p[0], 2024, 3, 5, 8, 9, 10);
  p[7] = 1;
  p[8] = 0x02;
  p[10] = 1;
  // The voltage is carried as the bit pattern of a 32-bit float, high byte first.
  WriteU32Be(&p[11], 0x40600000);  // 3.5 V
  ASSERT_EQ(Parse(2, p), 0);
  const auto& status = parser.GetStatusRecord();
  // The seventh entry is one past the last field and stays empty.
  const char* const kFields[] = {"03/05/2024 08:09:10", "Power On", "Yes Key Pressed",
                                 "Battery not Low", "Charger On", "3.50 V", ""};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(status.GetFieldText(i), kFields[i]) << "field " << i;
  EXPECT_EQ(status.GetDateTime().year, 2024);
}

}  // namespace
