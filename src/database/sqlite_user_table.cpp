/*
 * Runs fixed SQL statements for user records and keeps the rows of the last query in memory, with
 * a cursor over them. Queries go through Select, which replaces rows and cursor; inserts, deletes
 * and updates go through Change, which drops them. The existence checks are queries as well, and
 * the deletes begin with one, so any of these calls ends a walk over an earlier selection. Values
 * are bound by position, so the order of each value list must match the numbers in its statement.
 */
#include "database/sqlite_user_table.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/legacy_code_page.h"

namespace {

// ReadRow reads these columns by index, 0 to 3, so a change of order here needs the same change
// there.
#define USER_COLUMNS "SELECT UserId, UserName, InstrumentSN, ProductModel FROM \"User\" "

// ?1 UserId, ?2 UserName, ?3 InstrumentSN, ?4 ProductModel in every statement on a record.
constexpr char kInsert[] =
    "INSERT INTO \"User\" (UserId, UserName, InstrumentSN, ProductModel) VALUES (?1, ?2, ?3, ?4)";
constexpr char kExistsExact[] = USER_COLUMNS
    "WHERE UserId = ?1 AND UserName = ?2 AND InstrumentSN = ?3 AND ProductModel = ?4";
constexpr char kExistsByIdAnyName[] = USER_COLUMNS
    "WHERE UserId = ?1 AND InstrumentSN = ?3 AND ProductModel = ?4";
constexpr char kExistsByNameWithoutId[] = USER_COLUMNS
    "WHERE UserName = ?2 AND InstrumentSN = ?3 AND ProductModel = ?4 AND UserId = ''";
constexpr char kDeleteById[] =
    "DELETE FROM \"User\" "
    "WHERE UserId = ?1 AND UserName = ?2 AND InstrumentSN = ?3 AND ProductModel = ?4";
// Only users without an id: a named user may carry the same name on a shared product model.
constexpr char kDeleteByName[] =
    "DELETE FROM \"User\" "
    "WHERE UserName = ?2 AND InstrumentSN = ?3 AND ProductModel = ?4 AND UserId = ''";

// ?1 new UserName, ?2 new UserId, ?3 old UserName, ?4 old UserId, ?5 InstrumentSN,
// ?6 ProductModel (both of the new record).
constexpr char kUpdateByNameAndId[] =
    "UPDATE \"User\" SET UserName = ?1, UserId = ?2 "
    "WHERE UserName = ?3 AND UserId = ?4 AND InstrumentSN = ?5 AND ProductModel = ?6";
// ?3 is absent here and in the next statement, though Update binds six values to each. SQLite
// accepts this because the highest number used, ?6, sets how many parameters there are.
constexpr char kUpdateByIdAnyName[] =
    "UPDATE \"User\" SET UserName = ?1, UserId = ?2 "
    "WHERE UserId = ?4 AND InstrumentSN = ?5 AND ProductModel = ?6";
constexpr char kUpdateByIdWithoutName[] =
    "UPDATE \"User\" SET UserName = ?1, UserId = ?2 "
    "WHERE UserName = '' AND UserId = ?4 AND InstrumentSN = ?5 AND ProductModel = ?6";

// ?1 ProductModel, ?2 InstrumentSN.
constexpr char kSelectOrderById[] = USER_COLUMNS
    "WHERE ProductModel = ?1 AND InstrumentSN = ?2 ORDER BY UserId";
constexpr char kSelectWithIdOrderByName[] = USER_COLUMNS
    "WHERE ProductModel = ?1 AND InstrumentSN = ?2 AND UserId IS NOT NULL ORDER BY UserName";
constexpr char kSelectWithoutIdOrderByName[] = USER_COLUMNS
    "WHERE ProductModel = ?1 AND InstrumentSN = ?2 AND UserId = '' ORDER BY UserName";

#undef USER_COLUMNS

// The single-gas detectors' user-list model code, whose update ignores the old name.
constexpr std::int16_t kSingleGasProductModel = 1;

// The length is bounded by N, so a field filled to its last byte without a terminator is still
// read within its bounds.
template <std::size_t N>
std::string_view FieldText(const std::array<char, N>& field) {
  return {field.data(), strnlen(field.data(), N)};
}

template <std::size_t N>
UserDbConnection::Value Utf8(const std::array<char, N>& field) {
  return LegacyCodePage::Configured().ToUtf8(FieldText(field));
}

// A null pointer is turned into empty text, since a string_view can't be built from null.
UserDbConnection::Value Utf8(const char* text) {
  return LegacyCodePage::Configured().ToUtf8(text != nullptr ? std::string_view(text) : "");
}

// Widening keeps the sign: -1 is stored as -1, and ReadRow turns its low 16 bits, 0xFFFF, back
// into -1.
UserDbConnection::Value Integer(std::int16_t value) { return std::int64_t{value}; }

// A text column into a record field: leading white space dropped, turned into the legacy
// code page, cut to the field. A value that is not text (NULL) leaves the field empty.
template <std::size_t N>
void ReadText(sqlite3_stmt* row, int column, std::array<char, N>& field) {
  // Cleared before the type check, so that a NULL column gives an empty field, and so that the
  // bytes after a short copy are zero.
  field.fill('\0');
  if (sqlite3_column_type(row, column) != SQLITE_TEXT) return;
  // The text is fetched before its length: sqlite3_column_bytes then counts the bytes of this same
  // UTF-8 form. The pointer holds only until the next step, so the text is copied out below.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  std::string_view text(bytes, static_cast<std::size_t>(sqlite3_column_bytes(row, column)));
  // For text that is all white space the search gives npos, which min turns into the full length,
  // so everything is removed.
  text.remove_prefix(std::min(text.find_first_not_of(" \t\r\n\v\f"), text.size()));
  const std::string legacy = LegacyCodePage::Configured().FromUtf8(text);
  // Copying at most N - 1 bytes leaves the last zero in place as terminator.
  std::memcpy(field.data(), legacy.data(), std::min(legacy.size(), N - 1));
}

UserRecord ReadRow(sqlite3_stmt* row) {
  UserRecord record;
  ReadText(row, 0, record.userId);
  ReadText(row, 1, record.userName);
  ReadText(row, 2, record.instrumentSn);
  // NULL reads as 0; other values keep their low 16 bits.
  record.productModel = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(sqlite3_column_int64(row, 3) & 0xFFFF));
  return record;
}

}  // namespace

// The shared connection is looked up per call and not stored, because ResetUserDbConnection
// deletes it and a kept reference would dangle.
UserDbConnection& SqliteUserTable::Connection() const {
  return connection_ != nullptr ? *connection_ : GetUserDbConnection();
}

bool SqliteUserTable::Select(const char* statement,
                             std::initializer_list<UserDbConnection::Value> values) {
  // Dropped before the statement runs, so that after a failure GetCount gives -1 and not the count
  // of an older selection.
  rows_.reset();
  std::vector<UserRecord> rows;
  // Rows gather in a local vector, so a statement that fails partway leaves no partial selection.
  // The callback runs while the connection's mutex is held and must not execute another statement,
  // which would deadlock.
  if (!Connection().Execute(statement, values,
                            [&rows](sqlite3_stmt* row) { rows.push_back(ReadRow(row)); })) {
    return false;
  }
  rows_ = std::move(rows);
  current_ = 0;
  return true;
}

bool SqliteUserTable::Change(const char* statement,
                             std::initializer_list<UserDbConnection::Value> values) {
  rows_.reset();
  return Connection().Execute(statement, values);
}

// ---- selections ----

bool SqliteUserTable::SelectOrderById(std::int16_t productModel, const char* instrumentSn) {
  // The product model comes first here, unlike in the statements on a record, where it is ?4.
  return Select(kSelectOrderById, {Integer(productModel), Utf8(instrumentSn)});
}

bool SqliteUserTable::SelectWithIdOrderByName(std::int16_t productModel,
                                              const char* instrumentSn) {
  return Select(kSelectWithIdOrderByName, {Integer(productModel), Utf8(instrumentSn)});
}

bool SqliteUserTable::SelectWithoutIdOrderByName(std::int16_t productModel,
                                                 const char* instrumentSn) {
  return Select(kSelectWithoutIdOrderByName, {Integer(productModel), Utf8(instrumentSn)});
}

// ---- reading the selection ----

int SqliteUserTable::GetCount() const {
  // -1 means no selection is open; a selection that found nothing gives 0.
  return rows_ ? static_cast<int>(rows_->size()) : -1;
}

void SqliteUserTable::MoveFirst() {
  if (rows_) current_ = 0;
}

bool SqliteUserTable::MoveNext() {
  // The cursor may go one past the last row: with two rows, the first two calls return true and
  // the third false. After the second, ReadCurrent gives its end record.
  if (!rows_ || current_ >= rows_->size()) return false;
  ++current_;
  return true;
}

UserRecord SqliteUserTable::ReadCurrent() const {
  if (!rows_) return MakeEmptyRecord();
  // An empty selection gets here at once, as 0 >= 0. The end record has product model 0, whatever
  // MakeEmptyRecord sets.
  if (current_ >= rows_->size()) {
    UserRecord end = MakeEmptyRecord();
    end.productModel = 0;
    return end;
  }
  return (*rows_)[current_];
}

// ---- statements on a record ----

bool SqliteUserTable::Insert(const UserRecord& record) {
  return Change(kInsert, {Utf8(record.userId), Utf8(record.userName), Utf8(record.instrumentSn),
                          Integer(record.productModel)});
}

// rows_ is dereferenced only after Select succeeded, which guarantees it holds a vector. A failed
// query gives false, just like a user not found.
bool SqliteUserTable::ExistsExact(const UserRecord& record) {
  return Select(kExistsExact, {Utf8(record.userId), Utf8(record.userName),
                               Utf8(record.instrumentSn), Integer(record.productModel)}) &&
         !rows_->empty();
}

bool SqliteUserTable::ExistsById(const UserRecord& record) {
  if (record.userName[0] != '\0') return ExistsExact(record);
  // ?2 is bound but unused, so that every statement on a record numbers its values alike.
  return Select(kExistsByIdAnyName, {Utf8(record.userId), Utf8(record.userName),
                                     Utf8(record.instrumentSn), Integer(record.productModel)}) &&
         !rows_->empty();
}

// The record's own id plays no part in the match, even when it is filled in.
bool SqliteUserTable::ExistsByNameWithoutId(const UserRecord& record) {
  return Select(kExistsByNameWithoutId, {Utf8(record.userId), Utf8(record.userName),
                                         Utf8(record.instrumentSn), Integer(record.productModel)}) &&
         !rows_->empty();
}

bool SqliteUserTable::DeleteById(const UserRecord& record) {
  if (!ExistsById(record)) return false;
  return Change(kDeleteById, {Utf8(record.userId), Utf8(record.userName),
                              Utf8(record.instrumentSn), Integer(record.productModel)});
}

bool SqliteUserTable::DeleteByName(const UserRecord& record) {
  // A DELETE that matches no row still succeeds in SQLite; this check is what makes a missing user
  // return false.
  if (!ExistsByNameWithoutId(record)) return false;
  return Change(kDeleteByName, {Utf8(record.userId), Utf8(record.userName),
                                Utf8(record.instrumentSn), Integer(record.productModel)});
}

// Serial number and product model come from the new record and serve only as conditions, so an
// update can't move a user to another instrument. With an empty old name and id 7, product model 1
// updates every user with id 7 on that instrument, other models only those without a name. True
// means the statement ran, even if no row matched.
bool SqliteUserTable::Update(const UserRecord& oldRecord, const UserRecord& newRecord) {
  const char* statement = kUpdateByNameAndId;
  if (oldRecord.userName[0] == '\0') {
    statement = newRecord.productModel == kSingleGasProductModel ? kUpdateByIdAnyName
                                                                  : kUpdateByIdWithoutName;
  }
  return Change(statement, {Utf8(newRecord.userName), Utf8(newRecord.userId),
                            Utf8(oldRecord.userName), Utf8(oldRecord.userId),
                            Utf8(newRecord.instrumentSn), Integer(newRecord.productModel)});
}

// Default construction leaves connection_ null, which selects the shared connection.
UserTableFactory MakeUserTableFactory() {
  return [] { return std::make_unique<SqliteUserTable>(); };
}
