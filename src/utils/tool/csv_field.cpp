/*
 * Builds CSV text by appending to one string, quoting a field only where its content requires it.
 */
#include "utils/tool/csv_field.h"

void AppendCsvField(std::string& line, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    line.append(text);
    return;
  }
  line.push_back('"');
  for (const char c : text) {
    // A text a"b comes out as "a""b".
    if (c == '"') line.push_back('"');
    line.push_back(c);
  }
  line.push_back('"');
}

std::string CsvField(std::string_view text) {
  std::string field;
  AppendCsvField(field, text);
  return field;
}

std::string JoinCsvLine(std::initializer_list<std::string_view> fields) {
  std::string line;
  bool first = true;
  for (const std::string_view field : fields) {
    // The comma precedes every field but the first, so an empty list gives only CR LF.
    if (!first) line.push_back(',');
    first = false;
    AppendCsvField(line, field);
  }
  return line + "\r\n";
}
