/*
 * Stands in for the database behind the user table. A select copies the matching rows of the
 * shared UserRows into the table's own selection, sorts them and puts the cursor on the first; the
 * count and the cursor methods then work on that copy. The Exists checks and Insert go to the
 * shared rows directly, so an inserted row shows up in a selection only after the next select.
 */
#pragma once

// An in-memory user table with the statements the configuration views run, for their widget
// tests: rows of one store, selections by product model and instrument serial number.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "model/product/user_table.h"

// An in-memory user table with the statements the view runs.
struct UserRows {
  std::vector<UserRecord> rows;
  // Counts the rows added through Insert, apart from those a test placed in the store itself.
  int inserts = 0;
};

class MemoryUserTable : public UserTable {
 public:
  // Keeps a reference, so the store must outlive the table; tables on the same store see each
  // other's inserts.
  explicit MemoryUserTable(UserRows& store) : store_(store) {}
  bool SelectOrderById(std::int16_t productModel, const char* sn) override {
    Select(productModel, sn, [](const UserRecord& a, const UserRecord& b) {
      return std::strcmp(a.userId.data(), b.userId.data()) < 0;
    });
    return true;
  }
  bool SelectWithIdOrderByName(std::int16_t productModel, const char* sn) override {
    // Rows without an id are kept here too; only the order differs from SelectOrderById.
    Select(productModel, sn, [](const UserRecord& a, const UserRecord& b) {
      return std::strcmp(a.userName.data(), b.userName.data()) < 0;
    });
    return true;
  }
  // Rows without an id only.
  bool SelectWithoutIdOrderByName(std::int16_t productModel, const char* sn) override {
    SelectWithIdOrderByName(productModel, sn);
    // Erasing keeps the order of the remaining rows, so they stay sorted by name, and the cursor
    // is still at 0.
    selection_.erase(std::remove_if(selection_.begin(), selection_.end(),
                                    [](const UserRecord& row) { return row.userId[0] != 0; }),
                     selection_.end());
    return true;
  }
  bool ExistsById(const UserRecord& record) override {
    return std::any_of(store_.rows.begin(), store_.rows.end(), [&](const UserRecord& row) {
      return std::strcmp(row.userId.data(), record.userId.data()) == 0 &&
             std::strcmp(row.instrumentSn.data(), record.instrumentSn.data()) == 0 &&
             row.productModel == record.productModel &&
             (record.userName[0] == 0 || std::strcmp(row.userName.data(), record.userName.data()) == 0);
    });
  }
  bool ExistsByNameWithoutId(const UserRecord& record) override {
    return std::any_of(store_.rows.begin(), store_.rows.end(), [&](const UserRecord& row) {
      return std::strcmp(row.userName.data(), record.userName.data()) == 0 && row.userId[0] == 0 &&
             std::strcmp(row.instrumentSn.data(), record.instrumentSn.data()) == 0 &&
             row.productModel == record.productModel;
    });
  }
  int GetCount() const override { return static_cast<int>(selection_.size()); }
  void MoveFirst() override { at_ = 0; }
  // Steps first and then tests, so a loop reads the current row before it calls this. On two rows
  // it gives true, then false.
  bool MoveNext() override { return ++at_ < selection_.size(); }
  // Past the end, or with nothing selected, this gives an empty record.
  UserRecord ReadCurrent() const override { return at_ < selection_.size() ? selection_[at_] : UserRecord{}; }
  bool Insert(const UserRecord& record) override {
    // No check for duplicates: a caller that wants none asks one of the Exists methods first.
    store_.rows.push_back(record);
    ++store_.inserts;
    return true;
  }

 private:
  template <class Less>
  void Select(std::int16_t productModel, const char* sn, Less less) {
    selection_.clear();
    for (const UserRecord& row : store_.rows) {
      if (row.productModel == productModel && std::strcmp(row.instrumentSn.data(), sn) == 0) selection_.push_back(row);
    }
    // Stable, so rows with equal keys stay in the order of the store.
    std::stable_sort(selection_.begin(), selection_.end(), less);
    at_ = 0;
  }
  UserRows& store_;
  std::vector<UserRecord> selection_;
  std::size_t at_ = 0;
};

// Text into a record's fixed field, cut to leave room for its closing NUL.
template <std::size_t N>
void SetField(std::array<char, N>& field, std::string_view text) {
  // Clearing the whole field first supplies the closing NUL and leaves nothing of a longer former
  // text.
  field.fill('\0');
  std::copy_n(text.data(), std::min(text.size(), N - 1), field.data());
}

inline UserRecord Row(std::string_view name, std::string_view id, std::string_view sn, std::int16_t model) {
  UserRecord r{};
  SetField(r.userName, name);
  SetField(r.userId, id);
  SetField(r.instrumentSn, sn);
  r.productModel = model;
  return r;
}

