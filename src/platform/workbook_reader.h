#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// One cell of a worksheet column, as the spreadsheet program would hand it out.
struct WorkbookCell {
  enum class Kind { kEmpty, kText, kNumber, kBoolean, kError };
  std::uint32_t row = 0;  // from 1
  Kind kind = Kind::kEmpty;
  std::string text;       // kText: UTF-8; kError: the error's text ("#N/A") when known
  double number = 0;      // kNumber; kBoolean: 0 or 1
};

// The cells of one column from a first row down to the worksheet's last used row, or the
// reason the workbook could not be read.
struct WorkbookColumn {
  // Cells the sheet holds in that column, in row order; rows without a cell are left out.
  std::vector<WorkbookCell> cells;
  // The last row that holds any cell of the sheet, 0 for an empty sheet.
  std::uint32_t lastRow = 0;
  // Empty when the workbook was read.
  std::string error;
  // With an error: the file was opened, but what it holds is no workbook that could be read
  // (damaged, encrypted, too large, or of another kind), rather than a file that could not be
  // opened or a reader that could not be run.
  bool unreadable = false;

  bool Ok() const { return error.empty(); }
};

// Reads one column of the first worksheet of an .xls or .xlsx workbook, told apart by their
// leading bytes, not by the file name. Workbooks are untrusted input: a damaged, encrypted or
// oversized one gives a reason, never a crash or a partial column.
class WorkbookReader {
 public:
  // Largest workbook file read.
  static constexpr std::uintmax_t kMaxFileSize = 64u << 20;
  // Excel's own bounds.
  static constexpr std::uint32_t kMaxRows = 1048576;
  static constexpr std::uint32_t kMaxColumns = 16384;

  // Column `column` (1 = A) from row `firstRow` on.
  static WorkbookColumn ReadColumn(const std::filesystem::path& file, std::uint32_t column,
                                   std::uint32_t firstRow);
  // The same for an .xlsx workbook held in memory.
  static WorkbookColumn ReadXlsxColumn(std::string_view bytes, std::uint32_t column,
                                       std::uint32_t firstRow);
};
