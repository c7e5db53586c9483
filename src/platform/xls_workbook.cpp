/*
 * Reads one column of the first worksheet of an .xls file through freexl. ReadColumn opens the
 * file, turns away encrypted workbooks, asks for the date system and the sheet's size, and then
 * walks the rows, turning each value into a cell. Dates arrive from freexl as text and go through
 * SerialDay to become day numbers again. A cell that cannot be read fails the whole column.
 */
#include "platform/xls_workbook.h"

#include <freexl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/ole_date_time.h"

namespace {

// Closes the workbook on every way out of ReadColumn, early returns included.
struct Handle {
  const void* xls = nullptr;
  ~Handle() {
    if (xls != nullptr) freexl_close(xls);
  }
};

// A workbook saved with a password by the spreadsheet program is a compound file holding the
// stream "EncryptedPackage" instead of a workbook; its name is in the directory in UTF-16.
bool HoldsEncryptedPackage(const std::filesystem::path& file) {
  // The length is given because the literal holds NUL bytes, at which a plain C string would end:
  // 16 letters of two bytes each make 32.
  static const std::string kName(std::string_view("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32));
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reads the whole file and searches its bytes without parsing the directory; ReadColumn calls it
  // only after freexl has failed to open the file.
  return bytes.find(kName) != std::string::npos;
}

std::string Reason(int rc) {
  switch (rc) {
    case FREEXL_INSUFFICIENT_MEMORY: return "the workbook is too large to read";
    case FREEXL_FILE_NOT_FOUND: return "the workbook cannot be opened";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return "the file holds no workbook";
    default: return "the workbook is damaged (freexl error " + std::to_string(rc) + ")";
  }
}

// Days from the 1900 date system's day zero to the 1904 system's.
constexpr double kDays1904 = 1462;

// freexl turns a date or time cell into text ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or
// "HH:MM:SS"); the spreadsheet program hands out its serial day number, the fraction being the
// time of day, counted from the workbook's own day zero. A time-only cell is a fraction of a day.
std::optional<double> SerialDay(const char* text, int type, bool dates1904) {
  if (text == nullptr) return std::nullopt;
  // The defaults are day zero of the 1900 system as OleDateTime counts it, so a time-only cell
  // keeps just its fraction: 06:00:00 becomes 0.25.
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
  int used = 0;
  const std::string value(text);
  bool parsed = false;
  if (type == FREEXL_CELL_TIME) {
    // %n stores how many characters were consumed and does not add to sscanf's count, hence 3 for
    // three fields.
    parsed = std::sscanf(value.c_str(), "%2d:%2d:%2d%n", &hour, &minute, &second, &used) == 3;
  } else if (type == FREEXL_CELL_DATE) {
    parsed = std::sscanf(value.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used) == 3;
  } else {
    parsed = std::sscanf(value.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &year, &month, &day, &hour, &minute,
                         &second, &used) == 6;
  }
  // Refuses text left over after the last field, which sscanf alone would let pass.
  if (!parsed || static_cast<std::size_t>(used) != value.size()) return std::nullopt;
  const OleDateTime date = OleDateTime::FromFields(year, month, day, hour, minute, second);
  if (!date.IsValid()) return std::nullopt;
  // A time-only cell has no date to shift. In a 1904 workbook 1904-01-01 is day 1462 by the 1900
  // count and comes out as 0.
  if (type == FREEXL_CELL_TIME || !dates1904) return date.Days();
  return date.Days() - kDays1904;
}

}  // namespace

WorkbookColumn XlsWorkbook::ReadColumn(const std::filesystem::path& file, std::uint32_t column,
                                       std::uint32_t firstRow) {
  WorkbookColumn out;
  Handle handle;
  int rc = freexl_open(file.c_str(), &handle.xls);
  if (rc != FREEXL_OK) {
    // The file is searched only to give a better reason than freexl's code for a failed open.
    out.error = HoldsEncryptedPackage(file) ? "the workbook is encrypted" : Reason(rc);
    return out;
  }
  unsigned int password = 0;
  if (freexl_get_info(handle.xls, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
      password == FREEXL_BIFF_OBFUSCATED) {
    out.error = "the workbook is encrypted";
    return out;
  }
  unsigned int sheets = 0;
  if (freexl_get_info(handle.xls, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
    out.error = "the workbook has no worksheet";
    return out;
  }
  unsigned int dateMode = FREEXL_BIFF_DATEMODE_1900;
  const bool dates1904 = freexl_get_info(handle.xls, FREEXL_BIFF_DATEMODE, &dateMode) == FREEXL_OK &&
                         dateMode == FREEXL_BIFF_DATEMODE_1904;
  unsigned int rows = 0;
  unsigned short columns = 0;
  // The sheet must be selected first, since the dimensions and cell values are those of the active
  // worksheet.
  if ((rc = freexl_select_active_worksheet(handle.xls, 0)) != FREEXL_OK ||
      (rc = freexl_worksheet_dimensions(handle.xls, &rows, &columns)) != FREEXL_OK) {
    out.error = Reason(rc);
    return out;
  }
  out.lastRow = std::min<std::uint32_t>(rows, WorkbookReader::kMaxRows);
  // A column outside the sheet is a success without cells, with lastRow still set. Past this test
  // column fits an unsigned short, so the cast below loses nothing.
  if (column == 0 || column > columns) return out;
  // Rows count from 1 here and from 0 in freexl, hence row - 1 below; a firstRow of 0 is raised to
  // 1 so that this cannot wrap around.
  for (std::uint32_t row = std::max<std::uint32_t>(firstRow, 1); row <= out.lastRow; ++row) {
    FreeXL_CellValue value{};
    rc = freexl_get_cell_value(handle.xls, row - 1, static_cast<unsigned short>(column - 1), &value);
    if (rc != FREEXL_OK) {
      out.error = Reason(rc);
      // The cells read so far are dropped, so that a caller never sees part of a column beside an
      // error.
      out.cells.clear();
      return out;
    }
    WorkbookCell cell;
    cell.row = row;
    switch (value.type) {
      // This continues the row loop, not the switch, so an empty cell is left out of the result.
      case FREEXL_CELL_NULL: continue;
      case FREEXL_CELL_TEXT:
      case FREEXL_CELL_SST_TEXT:
        cell.kind = WorkbookCell::Kind::kText;
        // Assigning a null pointer to a std::string is undefined, so a missing text becomes an
        // empty one.
        cell.text = value.value.text_value != nullptr ? value.value.text_value : "";
        break;
      case FREEXL_CELL_INT:
        cell.kind = WorkbookCell::Kind::kNumber;
        cell.number = value.value.int_value;
        break;
      case FREEXL_CELL_DOUBLE:
        cell.kind = WorkbookCell::Kind::kNumber;
        cell.number = value.value.double_value;
        break;
      case FREEXL_CELL_DATE:
      case FREEXL_CELL_DATETIME:
      case FREEXL_CELL_TIME: {
        const std::optional<double> serial = SerialDay(value.value.text_value, value.type, dates1904);
        if (!serial) {
          out.error = "a date cell in row " + std::to_string(row) + " cannot be read";
          out.cells.clear();
          return out;
        }
        cell.kind = WorkbookCell::Kind::kNumber;
        cell.number = *serial;
        break;
      }
      default:  // freexl knows no other kind
        continue;
    }
    out.cells.push_back(std::move(cell));
  }
  return out;
}
