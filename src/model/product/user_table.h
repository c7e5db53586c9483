#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// One row of the user database's user table.
struct UserRecord {
  std::array<char, 64> userName{};
  std::array<char, 11> userId{};
  std::array<char, 13> instrumentSn{};
  std::int16_t deviceKind = 255;
  std::int16_t productModel = 255;
};

// Accessor over the user table, one selection at a time. The database behind it comes with
// its own implementation; a model's search only walks the rows of one instrument.
class UserTable {
 public:
  virtual ~UserTable() = default;
  virtual UserRecord MakeEmptyRecord() const { return UserRecord{}; }
  // Opens the rows of one instrument ordered by user id; false when the selection failed.
  virtual bool SelectOrderById(std::int16_t productModel, const char* instrumentSn) = 0;
  // Rows of the open selection, -1 without one.
  virtual int GetCount() const = 0;
  virtual void MoveFirst() = 0;
  virtual bool MoveNext() = 0;
  virtual UserRecord ReadCurrent() const = 0;
};

// Makes a fresh accessor for one search; none when no user database is available.
using UserTableFactory = std::function<std::unique_ptr<UserTable>()>;
