#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ole_date_time.h"

// One event of an instrument's disk event log, as the owner passes it to the event grid.
struct EventGridRecord {
  std::int32_t code = 0;       // 18 to 29
  OleDateTime time;            // when it happened, local time; not valid shows no date
  std::int32_t channel = 0;    // 0 to 2
  std::int32_t alarmType = 0;  // 0 to 3
  float reading = 0;
  std::string serialNumber;  // UTF-8
  std::string notes;         // UTF-8
};

// The rows of the event grid in the order added. Cells are made from the records when shown;
// the sort role gives values (times, readings), so sorting never compares shown texts. A row is
// kept in fixed-size fields, each distinct serial number or note once for all rows: a disk's
// log holds a million events of a few instruments.
class EventGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kEvent, kDate, kTime, kChannel, kAlarm, kReading, kSerialNumber, kNotes, kColumnCount };
  static constexpr int kSortRole = Qt::UserRole + 1;

  explicit EventGridModel(QObject* parent = nullptr);

  // Texts of the tables; a number outside them shows as that number.
  static std::string GetEventName(std::int32_t code);
  static std::string GetChannelName(std::int32_t index);
  static std::string GetAlarmName(std::int32_t index);
  // "Fillter"-menu categories: the event names that pass each.
  static std::vector<std::string> AlarmEventNames();
  static std::vector<std::string> FaultEventNames();
  static std::vector<std::string> OperationEventNames();

  // Date order by the POSIX locale name ("zh..." year first); the environment's by default.
  void SetDateLocale(std::string localeName);

  // Room for this many rows in all, so that a known number of rows is stored without regrowing.
  void Reserve(std::size_t rows);
  // Stores a row; the view learns of the rows stored since the last ShowAddedRows in one step.
  void Append(const EventGridRecord& record);
  void ShowAddedRows();
  void RemoveAll();
  std::size_t StoredRowCount() const { return rows_.size(); }
  // The UTF-8 text of a cell as the grid shows it (any stored row).
  std::string CellText(int row, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  struct Row {
    OleDateTime time;
    float reading;
    std::int32_t code;
    std::int32_t channel;
    std::int32_t alarmType;
    std::uint32_t serialNumber;  // index into texts_
    std::uint32_t notes;
  };
  std::uint32_t TextIndex(const std::string& text);

  std::vector<Row> rows_;
  std::deque<std::string> texts_;  // never moved, so that the index may view them
  std::unordered_map<std::string_view, std::uint32_t> textIndex_;
  std::size_t shown_ = 0;  // rows the view knows of
  std::string dateLocale_;
};
