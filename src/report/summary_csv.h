#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "report/summary_row.h"

// The summary as a CSV file: the header line, then one line per row numbered 1 to n, fields as
// the rows hold them (8-bit, unchanged) and quoted only when they hold a comma, a quote, CR or
// LF; CR LF line ends, no byte-order mark. When files were left out because they could not be
// read, a last line says so: the note (8-bit) and their number, so that the file never looks
// complete when it is not.
std::string SummaryCsvText(const std::vector<SummaryLine>& lines, std::size_t unreadable = 0,
                           std::string_view unreadableNote = {});
