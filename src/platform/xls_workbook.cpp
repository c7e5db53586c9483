#include "platform/xls_workbook.h"

#include <freexl.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Handle {
  const void* xls = nullptr;
  ~Handle() {
    if (xls != nullptr) freexl_close(xls);
  }
};

// A workbook saved with a password by the spreadsheet program is a compound file holding the
// stream "EncryptedPackage" instead of a workbook; its name is in the directory in UTF-16.
bool HoldsEncryptedPackage(const std::filesystem::path& file) {
  static const std::string kName(std::string_view("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32));
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

}  // namespace

WorkbookColumn XlsWorkbook::ReadColumn(const std::filesystem::path& file, std::uint32_t column,
                                       std::uint32_t firstRow) {
  WorkbookColumn out;
  Handle handle;
  int rc = freexl_open(file.c_str(), &handle.xls);
  if (rc != FREEXL_OK) {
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
  unsigned int rows = 0;
  unsigned short columns = 0;
  if ((rc = freexl_select_active_worksheet(handle.xls, 0)) != FREEXL_OK ||
      (rc = freexl_worksheet_dimensions(handle.xls, &rows, &columns)) != FREEXL_OK) {
    out.error = Reason(rc);
    return out;
  }
  out.lastRow = std::min<std::uint32_t>(rows, WorkbookReader::kMaxRows);
  if (column == 0 || column > columns) return out;
  for (std::uint32_t row = std::max<std::uint32_t>(firstRow, 1); row <= out.lastRow; ++row) {
    FreeXL_CellValue value{};
    rc = freexl_get_cell_value(handle.xls, row - 1, static_cast<unsigned short>(column - 1), &value);
    if (rc != FREEXL_OK) {
      out.error = Reason(rc);
      out.cells.clear();
      return out;
    }
    WorkbookCell cell;
    cell.row = row;
    switch (value.type) {
      case FREEXL_CELL_NULL: continue;
      case FREEXL_CELL_TEXT:
      case FREEXL_CELL_SST_TEXT:
        cell.kind = WorkbookCell::Kind::kText;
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
      default:  // dates and times
        cell.kind = WorkbookCell::Kind::kNumber;
        break;
    }
    out.cells.push_back(std::move(cell));
  }
  return out;
}
