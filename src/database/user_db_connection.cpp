#include "database/user_db_connection.h"

#include <glog/logging.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <memory>

#include "utils/kivrel/error_sink.h"
#include "utils/kivrel/kvcommon.h"

namespace {

// NULL allowed and no key: rows are told apart by the callers' conditions. TEXT columns
// compare bytes (binary collation), so ids sort as text.
constexpr char kCreateTable[] =
    "CREATE TABLE IF NOT EXISTS \"User\" (UserId TEXT, UserName TEXT, InstrumentSN TEXT, "
    "ProductModel INTEGER)";

// A statement waits this long for another process (the sqlite3 shell) to release the file.
constexpr int kBusyTimeoutMs = 2000;

struct StatementCloser {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementCloser>;

std::mutex instanceMutex;
std::unique_ptr<UserDbConnection> instance;
std::atomic<bool> openFailureToReport{false};

}  // namespace

UserDbConnection::UserDbConnection(std::filesystem::path file) : file_(std::move(file)) {}

UserDbConnection::~UserDbConnection() {
  std::lock_guard lock(mutex_);
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

bool UserDbConnection::Open() {
  std::lock_guard lock(mutex_);
  if (db_ != nullptr) return true;
  // The users' names and ids are the user's alone; SQLite gives its journals the file's mode.
  if (const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) ::close(fd);
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file_.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    LOG(WARNING) << "user database " << file_ << " can't be opened: "
                 << (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return false;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // SQLite reads the file only at the first statement: a file that is no database fails here.
  char* message = nullptr;
  if (sqlite3_exec(db, kCreateTable, nullptr, nullptr, &message) != SQLITE_OK) {
    LOG(WARNING) << "user database " << file_ << " can't be used: "
                 << (message != nullptr ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    sqlite3_close_v2(db);
    return false;
  }
  db_ = db;
  return true;
}

bool UserDbConnection::IsConnected() const {
  std::lock_guard lock(mutex_);
  return db_ != nullptr;
}

bool UserDbConnection::Execute(const char* statement, std::initializer_list<Value> values,
                               const RowReader& readRow) {
  bool ran = false;
  bool damaged = false;
  {
    std::lock_guard lock(mutex_);
    ran = ExecuteLocked(statement, values, readRow);
    damaged = damageFound_;
  }
  // Outside the lock, as the open failure: the sink may wait for the user-interface thread.
  if (damaged && !damageReported_.exchange(true)) GetErrorSink().ShowInfo(kTextDamaged);
  return ran;
}

bool UserDbConnection::ExecuteLocked(const char* statement, std::initializer_list<Value> values,
                                     const RowReader& readRow) {
  if (db_ == nullptr) return false;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_, statement, -1, &raw, nullptr) != SQLITE_OK) return Fail(statement);
  const StatementPtr prepared(raw);
  if (!Bind(raw, values)) return Fail(statement);
  for (;;) {
    const int rc = sqlite3_step(raw);
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return Fail(statement);
    if (readRow) readRow(raw);
  }
}

bool UserDbConnection::Bind(sqlite3_stmt* statement, std::initializer_list<Value> values) {
  int index = 1;
  for (const Value& value : values) {
    int rc = SQLITE_OK;
    if (const auto* text = std::get_if<std::string>(&value)) {
      rc = sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                             SQLITE_TRANSIENT);
    } else {
      rc = sqlite3_bind_int64(statement, index, std::get<std::int64_t>(value));
    }
    if (rc != SQLITE_OK) return false;
    ++index;
  }
  return true;
}

bool UserDbConnection::Fail(const char* statement) {
  const int code = sqlite3_errcode(db_) & 0xFF;
  if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) damageFound_ = true;
  LOG(WARNING) << "user database " << file_ << ": statement failed: " << sqlite3_errmsg(db_) << " (" << statement
               << ")";
  return false;
}

UserDbConnection& GetUserDbConnection() {
  UserDbConnection* connection = nullptr;
  {
    std::lock_guard lock(instanceMutex);
    if (!instance) {
      instance = std::make_unique<UserDbConnection>(GetCommonUtils().InstallRoot() /
                                                    UserDbConnection::kFileName);
      if (!instance->Open()) openFailureToReport.store(true);
    }
    connection = instance.get();
  }
  // Reported outside the lock: the sink may wait for the user-interface thread, which may
  // itself be waiting here for the connection.
  if (openFailureToReport.exchange(false)) {
    GetErrorSink().ShowInfo(UserDbConnection::kTextConnectFailed);
  }
  return *connection;
}

void ResetUserDbConnection() {
  std::lock_guard lock(instanceMutex);
  instance.reset();
  openFailureToReport.store(false);
}
