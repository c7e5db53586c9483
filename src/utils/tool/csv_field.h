#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

// A field of a CSV line as RFC 4180 reads it: a text holding a comma, a double quote, CR or LF
// is put in double quotes with its inner quotes doubled; any other text stays as it is, so that
// lines without such texts keep their bytes. The exports apply it to the fields that hold free
// text (names, serial numbers, notes).
std::string CsvField(std::string_view text);
// Appends CsvField(text) to line.
void AppendCsvField(std::string& line, std::string_view text);
// The fields, each as CsvField gives it, joined by "," and ended by CR LF.
std::string JoinCsvLine(std::initializer_list<std::string_view> fields);

// Where an export streams its bytes; false once a write failed.
using CsvSink = std::function<bool(std::string_view bytes)>;
