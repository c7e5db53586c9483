/*
 * Takes a workbook column of names and stores the new ones as users without an id. The overload
 * with a path reads the column, logs a refusal and passes the column on even then; the other turns
 * its error into the result before touching the table. Each cell then counts as a data type error,
 * skipped, added or failed, and a failed insert neither stops the loop nor undoes earlier ones.
 */
#include "database/user_import.h"

#include <glog/logging.h>

#include <cstring>
#include <set>
#include <string_view>

#include "platform/legacy_code_page.h"
#include "platform/workbook_helper.h"

namespace {

constexpr char kBlanks[] = " \t\r\n\v\f";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // For " Ann " first is 1 and the last non-blank is 3, so the length is 3.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

UserImportResult ImportUsers(const std::filesystem::path& workbook, UserTable& table,
                             const UserRecord& instrument) {
  const WorkbookColumn column =
      WorkbookHelper::ReadColumn(workbook, kUserImportColumn, kUserImportFirstRow);
  if (!column.Ok()) {
    LOG(WARNING) << "user import: " << workbook << " refused: " << column.error;
  }
  return ImportUsers(column, table, instrument);
}

UserImportResult ImportUsers(const WorkbookColumn& column, UserTable& table,
                             const UserRecord& instrument) {
  UserImportResult result;
  if (!column.Ok()) {
    result.error = column.error;
    result.unreadable = column.unreadable;
    return result;
  }
  std::set<std::string> seen;  // names of this workbook already handled
  for (const WorkbookCell& cell : column.cells) {
    using Kind = WorkbookCell::Kind;
    if (cell.kind == Kind::kBoolean || cell.kind == Kind::kError) {
      result.dataTypeErrorRows.push_back(cell.row);
      continue;
    }
    if (cell.kind != Kind::kText) {
      ++result.skipped;
      continue;
    }
    // Trimmed returns a view into the converted temporary, so the name is copied within this same
    // statement.
    const std::string name(Trimmed(LegacyCodePage::Configured().FromUtf8(cell.text)));
    UserRecord record = instrument;
    record.userId.fill('\0');
    record.userName.fill('\0');
    // A name enters the set before it is checked or stored, so a repeat is skipped even if its
    // first insert failed.
    if (name.empty() || !seen.insert(name).second) {
      ++result.skipped;
      continue;
    }
    // A name as long as the field is refused too, as it would leave no room for the terminator.
    if (name.size() >= record.userName.size()) {
      LOG(WARNING) << "user import: the name in row " << cell.row << " has " << name.size()
                   << " bytes, more than the 63 a user name holds; skipped";
      ++result.skipped;
      continue;
    }
    std::memcpy(record.userName.data(), name.data(), name.size());
    if (table.ExistsByNameWithoutId(record)) {
      ++result.skipped;
    } else if (table.Insert(record)) {
      result.added.push_back(name);
    } else {
      LOG(WARNING) << "user import: the name in row " << cell.row << " was not stored";
      ++result.failed;
    }
  }
  return result;
}
