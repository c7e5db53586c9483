// The decoders over the program's own tables: names, units and words reach the record line.
#include <gtest/gtest.h>

#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "record_builder.h"

namespace {

// Decodes one hand-built bump record with the built-in tables and checks the full sentence made
// from it, then a few table entries directly. The order is parse, set the sensor format, then ask
// for the text.
TEST(DefaultDatalogTables, BumpLineFromTheProgramTables) {
  DefaultDatalogTables tables;
  DatalogGasLib library;
  DatalogParser parser(tables);
  parser.SetGasLibrary(&library);
  std::vector<std::uint8_t> p(30, 0);
  PutTime(&p[0], 2024, 3, 5, 8, 9, 10);
  p[7] = 1;
  // The sensor type is the low 12 bits, so 0x1002 must be looked up as 0x002.
  WriteU16Be(&p[8], 0x1002);  // H2S; bits 12-15 are ignored
  p[10] = 1;
  // The reading is in thousandths: 25000 with one decimal becomes 25.0.
  WriteU32Be(&p[15], 25000);
  const auto record = Frame(11, p);
  ASSERT_EQ(parser.ParseRecord(record.data(), record.size(), 5), 0);
  parser.SetSensorFormat(2, 1, 2);
  // The date order is asked of the tables, so the check holds for either setting.
  const std::string dateTime = tables.DatesYearFirst() ? "2024/03/05 08:09:10" : "03/05/2024 08:09:10";
  EXPECT_EQ(parser.RecordText(),
            "H2S sensor, index 1#, bump at " + dateTime + ", with 25.0 (ppm) ppm gas, Passed.");
  EXPECT_FALSE(tables.IsSensorDefined(0x2E));
  EXPECT_EQ(tables.UnitName(5), "mg/m\u00b3");
  EXPECT_GT(tables.DefaultGasLibrary().GetMolecularWeightById(1), 0.0f);
}

}  // namespace
