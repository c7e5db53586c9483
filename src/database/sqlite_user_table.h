#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <vector>

#include "database/user_db_connection.h"
#include "model/product/user_table.h"

// The user table in the SQLite user database. Each statement is one fixed text with every
// value bound as a parameter; texts turn between the records' legacy code page and the
// database's UTF-8. The rows of the last selection or existence check are kept in the
// accessor itself.
class SqliteUserTable final : public UserTable {
 public:
  // Works on the process-wide connection, looked up at every statement.
  SqliteUserTable() = default;
  explicit SqliteUserTable(UserDbConnection& connection) : connection_(&connection) {}

  bool SelectOrderById(std::int16_t productModel, const char* instrumentSn) override;
  bool SelectWithIdOrderByName(std::int16_t productModel, const char* instrumentSn) override;
  bool SelectWithoutIdOrderByName(std::int16_t productModel, const char* instrumentSn) override;

  int GetCount() const override;
  void MoveFirst() override;
  bool MoveNext() override;
  UserRecord ReadCurrent() const override;

  bool Insert(const UserRecord& record) override;
  bool DeleteById(const UserRecord& record) override;
  bool DeleteByName(const UserRecord& record) override;
  bool Update(const UserRecord& oldRecord, const UserRecord& newRecord) override;
  bool ExistsExact(const UserRecord& record) override;
  bool ExistsById(const UserRecord& record) override;
  bool ExistsByNameWithoutId(const UserRecord& record) override;

 private:
  UserDbConnection& Connection() const;
  // Runs a statement that returns rows; they become the selection when it ran.
  bool Select(const char* statement, std::initializer_list<UserDbConnection::Value> values);
  // Runs a statement that returns none; no selection is open afterwards.
  bool Change(const char* statement, std::initializer_list<UserDbConnection::Value> values);

  UserDbConnection* connection_ = nullptr;
  std::optional<std::vector<UserRecord>> rows_;
  std::size_t current_ = 0;
};

// The factory the program installs at start-up: a fresh accessor on the process-wide
// connection for every search and view.
UserTableFactory MakeUserTableFactory();
