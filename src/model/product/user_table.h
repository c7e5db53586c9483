#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// One row of the user database's user table. Texts are NUL-terminated 8-bit texts in the
// legacy code page.
struct UserRecord {
  std::array<char, 64> userName{};
  std::array<char, 11> userId{};
  std::array<char, 13> instrumentSn{};
  // The caller's device model code; not a column of the table.
  std::int16_t deviceKind = 255;
  std::int16_t productModel = 255;
};

// Accessor over the user table. Each accessor keeps the rows of its own last statement as its
// selection: a statement run through another accessor (another thread, another view) never
// replaces them. Insert, delete and update leave no selection open.
class UserTable {
 public:
  virtual ~UserTable() = default;
  virtual UserRecord MakeEmptyRecord() const { return UserRecord{}; }

  // ---- the selections; false when the statement failed ----
  // The rows of one instrument ordered by user id (as text: "10" before "9").
  virtual bool SelectOrderById(std::int16_t productModel, const char* instrumentSn) = 0;
  // The rows whose user id is not NULL (users without an id hold the empty text, so they
  // are included), ordered by name.
  virtual bool SelectWithIdOrderByName([[maybe_unused]] std::int16_t productModel,
                                       [[maybe_unused]] const char* instrumentSn) {
    return false;
  }
  // The rows whose user id is the empty text, ordered by name.
  virtual bool SelectWithoutIdOrderByName([[maybe_unused]] std::int16_t productModel,
                                          [[maybe_unused]] const char* instrumentSn) {
    return false;
  }

  // ---- reading the selection ----
  // Rows of the open selection, -1 without one.
  virtual int GetCount() const = 0;
  virtual void MoveFirst() = 0;
  // False without a selection or at its end; otherwise one row on (possibly past the last).
  virtual bool MoveNext() = 0;
  // The current row; without a selection the empty record, past the last row a record with
  // empty texts and product model 0.
  virtual UserRecord ReadCurrent() const = 0;
  // The row at index, counted from the first row every time; the empty record without a
  // selection.
  virtual UserRecord GetAt(int index) {
    if (GetCount() < 0) return MakeEmptyRecord();
    MoveFirst();
    for (int i = 0; i < index && MoveNext(); ++i) {
    }
    return ReadCurrent();
  }

  // ---- statements that change or probe the table; false when nothing ran or nothing was
  // found. An accessor without a database behind it changes nothing. ----
  virtual bool Insert([[maybe_unused]] const UserRecord& record) { return false; }
  // Deletes the user with the record's id and name; false when the id is not stored.
  virtual bool DeleteById([[maybe_unused]] const UserRecord& record) { return false; }
  // Deletes the users without an id that carry the record's name; false when there is none.
  virtual bool DeleteByName([[maybe_unused]] const UserRecord& record) { return false; }
  // Renames the old record's user to the new record's name and id; true when the statement
  // ran, also when no row matched.
  virtual bool Update([[maybe_unused]] const UserRecord& oldRecord,
                      [[maybe_unused]] const UserRecord& newRecord) {
    return false;
  }
  // At least one row with the record's id, name, serial number and product model.
  virtual bool ExistsExact([[maybe_unused]] const UserRecord& record) { return false; }
  // A row with the record's id, serial number and product model, and its name unless the
  // record's name is empty. The rows found stay the selection.
  virtual bool ExistsById([[maybe_unused]] const UserRecord& record) { return false; }
  // A row without an id that carries the record's name (possibly empty).
  virtual bool ExistsByNameWithoutId([[maybe_unused]] const UserRecord& record) { return false; }
};

// Makes a fresh accessor for one search or view; none when no user database is available.
using UserTableFactory = std::function<std::unique_ptr<UserTable>()>;
