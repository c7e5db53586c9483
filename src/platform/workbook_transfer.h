#pragma once

#include <string>
#include <string_view>

#include "platform/workbook_reader.h"

// The plain text in which the workbook helper process hands a column back. One line each:
//   "error <reason>"                          the workbook was refused, or
//   "column <last row>", then per cell "<row> <kind> <value>", then "end".
// Kinds: T text, N number, B boolean, E error. Numbers in C notation; in texts, backslash,
// tab, CR and LF are escaped ("\\\\", "\\t", "\\r", "\\n") so a line is one cell.
//
// The text comes from a process that parsed a stranger's file: Decode checks every line (rows
// rising within the sheet's bounds, known kinds, numbers that parse, texts of valid UTF-8 no
// longer than a cell can hold) and refuses the whole column on the first fault.
namespace WorkbookTransfer {

// The longest text a cell holds in the spreadsheet program, in bytes of UTF-8 (32,767
// characters of up to three bytes).
inline constexpr std::size_t kMaxCellBytes = 32767 * 3;

std::string Encode(const WorkbookColumn& column);
WorkbookColumn Decode(std::string_view text);

}  // namespace WorkbookTransfer
