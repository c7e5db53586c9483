#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

// The one connection to the user database, "DorodUser.db" in the writable data root. Every
// statement runs under the connection's mutex, so the user-interface thread and the search
// workers may use it at once. A failed statement affects only its own call.
class UserDbConnection {
 public:
  static constexpr char kFileName[] = "DorodUser.db";
  // UI text "Connect database failed!".
  static constexpr int kTextConnectFailed = 105;
  // UI text: the user database is damaged (a page SQLite finds malformed).
  static constexpr int kTextDamaged = 8106;

  // A value bound to a statement's parameter: text (UTF-8) or an integer.
  using Value = std::variant<std::string, std::int64_t>;
  // Called once per result row while the connection is held.
  using RowReader = std::function<void(sqlite3_stmt*)>;

  explicit UserDbConnection(std::filesystem::path file);
  ~UserDbConnection();
  UserDbConnection(const UserDbConnection&) = delete;
  UserDbConnection& operator=(const UserDbConnection&) = delete;

  // Opens the file and creates the user table when missing; false, with SQLite's reason
  // logged, when the file cannot be opened or is not a database.
  bool Open();
  bool IsConnected() const;
  const std::filesystem::path& File() const { return file_; }

  // Runs one fixed statement with its values bound in order (parameters ?1, ?2, ...) and
  // hands every result row to readRow. False, with SQLite's message logged as a warning, when
  // the statement fails; false without a word when the database never opened. A file found
  // damaged is also said to the user, once a connection (UI text 8106), so that an empty list
  // is never taken for no users.
  bool Execute(const char* statement, std::initializer_list<Value> values,
               const RowReader& readRow = {});

 private:
  bool ExecuteLocked(const char* statement, std::initializer_list<Value> values, const RowReader& readRow);
  bool Bind(sqlite3_stmt* statement, std::initializer_list<Value> values);
  bool Fail(const char* statement);

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  sqlite3* db_ = nullptr;
  bool damageFound_ = false;  // under mutex_
  std::atomic<bool> damageReported_{false};
};

// The process-wide connection, created and opened on first use from whichever thread comes
// first. An open failure reaches the user once (UI text 105) through the error sink, outside
// any lock; the connection then stays closed for the run and its statements return false.
UserDbConnection& GetUserDbConnection();
// Deletes the process-wide connection (at exit, and in tests); the next use opens it again.
void ResetUserDbConnection();
