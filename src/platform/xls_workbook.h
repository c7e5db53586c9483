#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/workbook_reader.h"

// An .xls workbook (BIFF in a compound file) read through freexl. freexl hands out booleans
// and error values as numbers and dates as texts; both become numbers here, as they are to the
// spreadsheet program: a date or time is its serial day number in the workbook's date system.
class XlsWorkbook {
 public:
  static WorkbookColumn ReadColumn(const std::filesystem::path& file, std::uint32_t column,
                                   std::uint32_t firstRow);
};
