#pragma once

#include <string>
#include <string_view>

// A field of a CSV line as RFC 4180 reads it: a text holding a comma, a double quote, CR or LF
// is put in double quotes with its inner quotes doubled; any other text stays as it is, so that
// lines without such texts keep their bytes. The exports apply it to the fields that hold free
// text (names, serial numbers, notes).
std::string CsvField(std::string_view text);
// Appends CsvField(text) to line.
void AppendCsvField(std::string& line, std::string_view text);
