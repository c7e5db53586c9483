#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "model/product/user_table.h"

struct WorkbookColumn;

// What an import of users from a workbook did.
struct UserImportResult {
  // Empty when the workbook was read; otherwise why it was refused (nothing was stored).
  std::string error;
  // With an error: the file was opened but is damaged or no workbook that could be read.
  bool unreadable = false;
  // The names stored, in workbook order (legacy code page).
  std::vector<std::string> added;
  // Names already stored for the instrument, repeats within the workbook, numbers, empty
  // cells and names too long for a user record.
  int skipped = 0;
  // Names whose insert failed: not stored, and never counted as added.
  int failed = 0;
  // Rows of boolean and error cells, which the user is told about one by one.
  std::vector<std::uint32_t> dataTypeErrorRows;

  bool Read() const { return error.empty(); }
};

// The user names of an import: column C of the first worksheet, from row 2 (row 1 is a header)
// down to the sheet's last used row.
inline constexpr std::uint32_t kUserImportColumn = 3;
inline constexpr std::uint32_t kUserImportFirstRow = 2;

// Stores every name of the workbook that the instrument does not have yet as a user without
// an id. `instrument` gives the serial number, device model and product model of the rows.
// Names are trimmed as the user dialog trims what it adds.
UserImportResult ImportUsers(const std::filesystem::path& workbook, UserTable& table,
                             const UserRecord& instrument);
// The same for a column already read.
UserImportResult ImportUsers(const WorkbookColumn& column, UserTable& table,
                             const UserRecord& instrument);
