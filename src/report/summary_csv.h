#pragma once

#include <string>
#include <vector>

#include "report/summary_row.h"

// The summary as a CSV file: the header line, then one line per row numbered 1 to n, fields as
// the rows hold them (8-bit, unchanged) and quoted only when they hold a comma, a quote, CR or
// LF; CR LF line ends, no byte-order mark.
std::string SummaryCsvText(const std::vector<SummaryLine>& lines);
