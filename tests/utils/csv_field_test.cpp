// CSV fields: only texts holding a separator, a quote or a line break are quoted, inner quotes
// doubled; everything else keeps its bytes.
#include <gtest/gtest.h>

#include "utils/tool/csv_field.h"

namespace {

TEST(CsvField, QuotesOnlyWhatWouldBreakTheLine) {
  struct Case {
    const char* text;
    const char* field;
  };
  const Case cases[] = {
      {"", ""},
      {"GX800-0001", "GX800-0001"},
      {"  spaces kept ", "  spaces kept "},
      {"Caf\xe9 \x80", "Caf\xe9 \x80"},  // code page bytes pass untouched
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"line1\r\nline2", "\"line1\r\nline2\""},
      {"cr\ronly", "\"cr\ronly\""},
      {"lf\nonly", "\"lf\nonly\""},
      {";semicolon\ttab", ";semicolon\ttab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CsvField(c.text), c.field) << c.text;
    std::string line = "1,";
    AppendCsvField(line, c.text);
    EXPECT_EQ(line, std::string("1,") + c.field);
  }
}

}  // namespace
