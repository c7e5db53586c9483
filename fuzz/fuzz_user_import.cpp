// Random workbook columns into the user import, stored in a real user database: every cell is
// added, skipped, failed or named as a wrong data type, and every name added is in the table
// once, whatever the text (cut to a user record, changed to the legacy code page, trimmed).
//
// Input: one cell a line; its first byte gives the kind (T text, N number, B boolean, E error,
// anything else an empty row) and the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "database/sqlite_user_table.h"
#include "database/user_db_connection.h"
#include "database/user_import.h"
#include "fuzz_files.h"
#include "platform/workbook_reader.h"

namespace {

WorkbookColumn ColumnOf(std::string_view input) {
  WorkbookColumn column;
  std::uint32_t row = kUserImportFirstRow;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    WorkbookCell cell;
    cell.row = row++;
    const std::string_view value = line.empty() ? line : line.substr(1);
    switch (line.empty() ? '-' : line.front()) {
      case 'T': cell.kind = WorkbookCell::Kind::kText; break;
      case 'N': cell.kind = WorkbookCell::Kind::kNumber; break;
      case 'B': cell.kind = WorkbookCell::Kind::kBoolean; break;
      case 'E': cell.kind = WorkbookCell::Kind::kError; break;
      default: continue;
    }
    cell.text = std::string(value);
    column.cells.push_back(std::move(cell));
  }
  column.lastRow = row - 1;
  return column;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const WorkbookColumn column = ColumnOf(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::filesystem::path file = FuzzFolder() / UserDbConnection::kFileName;
  std::filesystem::remove(file);
  UserDbConnection connection(file);
  if (!connection.Open()) std::abort();
  SqliteUserTable table(connection);
  UserRecord instrument;
  std::memcpy(instrument.instrumentSn.data(), "GX0000000001", 12);
  instrument.deviceKind = 7;
  instrument.productModel = 11;

  const UserImportResult result = ImportUsers(column, table, instrument);
  if (!result.Read()) std::abort();
  const std::size_t handled = result.added.size() + static_cast<std::size_t>(result.skipped) +
                              static_cast<std::size_t>(result.failed) + result.dataTypeErrorRows.size();
  if (handled != column.cells.size() || result.failed != 0) std::abort();
  if (!table.SelectWithoutIdOrderByName(instrument.productModel, instrument.instrumentSn.data())) std::abort();
  if (table.GetCount() != static_cast<int>(result.added.size())) std::abort();
  return 0;
}
